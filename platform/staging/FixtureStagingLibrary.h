#pragma once

#include "platform/staging/StagingLibrary.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <optional>
#include <vector>

namespace quendle::staging {

// A staging library driven by a small JSON document of our own: schemas chosen by site and
// histology ranges, their tables (pattern, rows of codes and a description, notes, footnotes),
// and calculation cases chosen by input values. It knows only what its document says: nothing
// it returns is a real staging result.
//
//   { "version": "...",
//     "schemas": [ { "number": 1, "name": "...", "sites": ["C500-C509"], "histologies": ["8000-8999"],
//                    "tables": [ { "number": 1, "pattern": "1-1-0",
//                                  "rows": [ { "codes": ["000"], "description": "..." } ],
//                                  "notes": ["..."], "footnotes": ["..."] } ] } ],
//     "cases": [ { "when": { "PSite": "C504", "CSExt": "100" }, "flags": 1, "message": "...",
//                  "codes": { "DerivedT": "10", ... },
//                  "texts": { "T": "T1", "TDescriptor": "c", "N": ..., "NDescriptor", "M", "MDescriptor",
//                             "StageGroup", "SS1977", "SS2000" } } ],
//     "default": { "flags": 1, "message": "..." } }
//
// A case matches when every input it names equals the record's input, blanks trimmed; the first
// matching case wins, else the default. A code list entry of null leaves that cell without a code.
class FixtureStagingLibrary : public StagingLibrary {
public:
    // Throws AppError when the document is not such JSON.
    static std::shared_ptr<FixtureStagingLibrary> fromJson(const QByteArray& json);
    // The demonstration schemas shipped with the program.
    static std::shared_ptr<FixtureStagingLibrary> demo();

    QString version() override { return m_version; }
    void calculate(CalcRecord& record) override;
    std::int32_t schemaNumber(const QString& site, const QString& histology) override;
    std::int32_t numberOfRows(std::int32_t schema, std::int32_t table) override;
    QString schemaName(std::int32_t schema) override;
    QString tablePattern(std::int32_t schema, std::int32_t table) override;
    std::int32_t codeString(std::int32_t schema, std::int32_t table, std::int32_t row, std::int32_t column,
                            QString* code) override;
    std::int32_t descriptionString(std::int32_t schema, std::int32_t table, std::int32_t row,
                                   QString* description) override;
    std::int32_t numberOfNotes(std::int32_t schema, std::int32_t table) override;
    std::int32_t numberOfFootnotes(std::int32_t schema, std::int32_t table) override;
    QString tableNote(std::int32_t schema, std::int32_t table, std::int32_t note) override;
    QString tableFootnote(std::int32_t schema, std::int32_t table, std::int32_t footnote) override;

    // How many calculations ran (tests check that a refused record never reaches the library).
    int calculations() const { return m_calculations; }

    struct Row {
        std::vector<std::optional<QString>> codes;
        QString description;
    };
    struct Table {
        int number = 0;
        QString pattern;
        std::vector<Row> rows;
        QStringList notes;
        QStringList footnotes;
    };
    struct Schema {
        int number = 0;
        QString name;
        QStringList sites;
        QStringList histologies;
        std::vector<Table> tables;
    };
    struct Case {
        QMap<QString, QString> when;
        std::int32_t flags = 1;
        QString message;
        QMap<QString, QString> codes;
        QMap<QString, QString> texts;
    };

private:
    const Schema* schema(std::int32_t number) const;
    const Table* table(std::int32_t schema, std::int32_t table) const;
    const Row* row(std::int32_t schema, std::int32_t table, std::int32_t row) const;

    QString m_version;
    std::vector<Schema> m_schemas;
    std::vector<Case> m_cases;
    Case m_default;
    int m_calculations = 0;
};

// The demonstration document (JSON text).
QByteArray DemoStagingSchemas();

} // namespace quendle::staging
