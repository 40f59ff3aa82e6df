#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quendle::reference {

// One table of the delivered validation-code data, as its CSV file holds it.
struct ValidationTable {
    QString name;           // the file name without ".csv"
    QStringList comments;   // comment lines, without the leading "#" and blanks
    QStringList columns;    // the header row
    QList<QStringList> rows;

    // Index of a column, names compared without letter case; -1 when absent.
    int columnIndex(const QString& column) const;
};

// One CREATE TABLE of schema.sql, with what the loader and the checks need from it.
struct TableDefinition {
    QString name;
    QString statement;      // the CREATE TABLE text, without its semicolon
    QStringList columns;    // in definition order
    QStringList key;        // PRIMARY KEY columns; empty when the table has none
    QList<QStringList> uniques;
};

// The delivered validation-code data: data/validation/schema.sql and one <table>.csv per table.
//
// CSV form: UTF-8; lines starting with "#" are comments; the first other line is the header;
// fields are separated by commas and may be quoted with double quotes (a quote inside is doubled,
// a quoted field may hold commas and line breaks); an empty field stands for Null.
class ValidationData {
public:
    // Parses one CSV text into `table` (its name is left as it is). False with a message naming the
    // line on malformed text: an unterminated quote, text after a closing quote, no header, a row
    // whose field count differs from the header's, an empty or repeated column name.
    static bool parseCsv(const QByteArray& text, ValidationTable& table, QString* error);

    // Splits schema.sql into its statements (comments removed) and reads each CREATE TABLE.
    static bool parseSchema(const QString& sql, QList<TableDefinition>& definitions, QStringList& statements,
                            QString* error);

    // Reads schema.sql and every *.csv of the folder. Fails when a file cannot be read or parsed,
    // a name is not a plain identifier, a CSV has no CREATE TABLE or a column its table lacks, or a
    // CREATE TABLE has no CSV.
    bool loadFolder(const QString& folder, QString* error);

    const QList<ValidationTable>& tables() const { return m_tables; }
    const QList<TableDefinition>& definitions() const { return m_definitions; }
    // Statements of schema.sql in file order (tables, then indexes as written).
    const QStringList& schemaStatements() const { return m_statements; }

    // Lookups by name, compared without letter case (the database treats names so); nullptr when absent.
    const ValidationTable* table(const QString& name) const;
    const TableDefinition* definition(const QString& name) const;

    // "INSERT INTO T (c1, c2) VALUES (?, ?)" for the table's CSV columns; the setup step binds
    // each row's fields through bindValue. Empty when a name is not a plain identifier.
    static QString insertStatement(const ValidationTable& table);
    static QVariant bindValue(const QString& field);

    // Key texts (fields of the key columns joined by "|") that occur more than once in the rows.
    static QStringList duplicateKeys(const ValidationTable& table, const QStringList& keyColumns);

    // The data folder inside a source tree or an installed program folder.
    static QString folderIn(const QString& root);

private:
    QList<ValidationTable> m_tables;
    QList<TableDefinition> m_definitions;
    QStringList m_statements;
};

}  // namespace quendle::reference
