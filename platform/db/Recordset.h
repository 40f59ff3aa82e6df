#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

namespace quendle::db {

class Connection;

enum class CursorKind {
    ForwardOnly, // streams rows; no record count, no moving back
    Static,      // reads every row at open; scrollable, counted
};

// Rows of one query. Fields by index or by name (case-insensitive, "Table.Column" accepted);
// a Null value is an invalid/null QVariant, distinct from "".
// Opened with openTable(), a static recordset also edits its one table by key:
// AddNew/Update/Delete, with an optimistic update that fails when the row changed underneath.
class Recordset {
public:
    Recordset() = default;
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    static Recordset open(Connection& connection, const QString& sql, const QVariantList& params = {},
                          CursorKind kind = CursorKind::Static);
    // A static, read-only recordset over rows read elsewhere (the read-only executor).
    static Recordset fromRows(QStringList fields, QVector<QVector<QVariant>> rows);
    // SELECT * FROM table [WHERE where] [ORDER BY orderBy], editable by keyColumns.
    static Recordset openTable(Connection& connection, const QString& table, const QStringList& keyColumns,
                               const QString& where = {}, const QVariantList& params = {},
                               const QString& orderBy = {});

    bool isOpen() const { return m_open; }
    void close();

    bool eof() const;
    bool bof() const;
    void moveNext();
    void movePrevious(); // static only
    void moveFirst();    // static only (forward: only before the first move)
    void moveLast();     // static only
    int position() const { return m_pos; }
    // Number of rows, or -1 for a forward-only recordset.
    int recordCount() const;

    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int index) const { return m_fields.at(index); }
    // -1 when no such field.
    int fieldIndex(const QString& name) const;

    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    // Static only: the value of any row (0-based), wherever the cursor stands.
    QVariant valueAt(int row, int index) const;
    bool isNull(const QString& name) const;
    // The value as text; Null gives "".
    QString text(const QString& name) const;
    std::optional<QString> optionalText(const QString& name) const;
    qint64 integer(const QString& name, qint64 nullValue = 0) const;

    // Editing (openTable only).
    void addNew();
    void setValue(const QString& name, const QVariant& value);
    void update();
    void cancelUpdate();
    void deleteCurrent();
    bool editing() const { return m_editMode != EditMode::None; }
    // Key values of the row last inserted, as the database generated them.
    QVariant generatedKey(const QString& keyColumn = {}) const;

private:
    enum class EditMode { None, Edit, AddNew };

    void requireField(int index) const;
    int requireFieldIndex(const QString& name) const;
    void requireRow() const;
    void requireStatic(const char* what) const;
    void requireTable() const;
    void readForward();

    Connection* m_conn = nullptr;
    bool m_open = false;
    CursorKind m_kind = CursorKind::Static;
    std::unique_ptr<QSqlQuery> m_query; // forward-only
    QStringList m_fields;
    QStringList m_fieldTables;
    QVector<QVector<QVariant>> m_rows; // static: all rows; forward: the current row only
    int m_pos = 0;
    bool m_forwardEof = false;

    // Editing.
    QString m_table;
    QStringList m_keys;
    EditMode m_editMode = EditMode::None;
    QVector<QVariant> m_pending;
    QVector<bool> m_changed;
    QVector<QVariant> m_lastKey;
};

} // namespace quendle::db
