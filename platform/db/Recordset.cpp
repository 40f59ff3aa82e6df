/*
 * Wraps a query result in a cursor. open() runs the statement through the Connection and either
 * copies every row at once (static) or keeps the QSqlQuery and buffers one row at a time
 * (forward-only). The move methods shift m_pos, and every read goes through requireField and
 * requireRow. While an edit is pending, reads come from the pending buffer instead. openTable adds
 * a table and key columns, and only those enable addNew/setValue/update/deleteCurrent, which build
 * INSERT … RETURNING, an optimistic UPDATE and a DELETE by key, all with '?' parameters; each edit
 * starts with addNew or setValue and ends with update or cancelUpdate, and moving also drops it.
 */
#include "platform/db/Recordset.h"

#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/error/AppError.h"

#include <QSqlField>
#include <QSqlRecord>

namespace quendle::db {

namespace {
// The error number arrives as qint64 and is narrowed to int for the AppError, whose source is
// always "Quendle".
[[noreturn]] void throwAdo(qint64 number, const QString& text)
{
    throw AppError(int(number), "Quendle", text);
}

// Both an invalid QVariant and a valid but null one count as Null.
bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}
} // namespace

Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

Recordset Recordset::open(Connection& connection, const QString& sql, const QVariantList& params, CursorKind kind)
{
    Recordset rs;
    rs.m_conn = &connection;
    rs.m_kind = kind;
    auto q = std::make_unique<QSqlQuery>(connection.exec(sql, params, true));
    // Field names and their tables are taken before any row is read, so a forward-only recordset
    // knows its width even when it has no rows.
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i) {
        rs.m_fields << rec.fieldName(i);
        // The source table of each column lets fieldIndex resolve "Table.Column" names.
        rs.m_fieldTables << rec.field(i).tableName();
    }
    rs.m_open = true;
    if (kind == CursorKind::Static) {
        const int n = rec.count();
        // Each row becomes a vector of the record's width; for example, 3 columns and 2 rows give
        // m_rows two vectors of 3.
        while (q->next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q->value(i);
            rs.m_rows.push_back(std::move(row));
        }
        // Rows cut short by a failure (the session lost while reading) are not all the rows.
        if (q->lastError().type() != QSqlError::NoError)
            connection.fail(q->lastError());
        // A static recordset keeps no query, so m_query stays null and close() has nothing to
        // finish.
        q->finish();
    } else {
        rs.m_query = std::move(q);
        // Reading the first row at once means eof() right after open already tells whether the
        // result is empty.
        rs.readForward();
    }
    return rs;
}

Recordset Recordset::fromRows(QStringList fields, QVector<QVector<QVariant>> rows)
{
    Recordset rs;
    rs.m_kind = CursorKind::Static;
    // Empty table names, one per field, keep fieldIndex's lookup in range; a "Table.Column" name
    // then falls back to the first column with that name.
    rs.m_fieldTables = QStringList(fields.size(), QString());
    rs.m_fields = std::move(fields);
    rs.m_rows = std::move(rows);
    rs.m_open = true;
    return rs;
}

Recordset Recordset::openTable(Connection& connection, const QString& table, const QStringList& keyColumns,
                               const QString& where, const QVariantList& params, const QString& orderBy)
{
    // Only the table name is checked; where and orderBy are appended as given, with their values
    // passed through params.
    QString sql = "SELECT * FROM " + checkedIdentifier(table);
    if (!where.isEmpty())
        sql += " WHERE " + where;
    if (!orderBy.isEmpty())
        sql += " ORDER BY " + orderBy;
    Recordset rs = open(connection, sql, params, CursorKind::Static);
    rs.m_table = table;
    for (const QString& k : keyColumns)
        rs.m_keys << checkedIdentifier(k);
    // Every key column must be a field of the result, otherwise ItemNotFound is thrown even though
    // the query already ran.
    for (const QString& k : keyColumns)
        rs.requireFieldIndex(k);
    return rs;
}

// After close, both eof() and bof() report true and any pending edit is dropped.
void Recordset::close()
{
    if (m_query)
        m_query->finish();
    m_query.reset();
    m_rows.clear();
    m_open = false;
    m_editMode = EditMode::None;
}

// Replaces the single buffered row. At the end of the stream the query is finished, and the
// connection's fail is called only when the stream stopped on an error rather than running out.
void Recordset::readForward()
{
    m_rows.clear();
    if (m_query->next()) {
        const int n = m_fields.size();
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = m_query->value(i);
        m_rows.push_back(std::move(row));
        m_forwardEof = false;
    } else {
        m_forwardEof = true;
        const QSqlError error = m_query->lastError();
        m_query->finish();
        if (error.type() != QSqlError::NoError && m_conn)
            m_conn->fail(error);
    }
}

bool Recordset::eof() const
{
    if (!m_open)
        return true;
    if (m_kind == CursorKind::ForwardOnly)
        return m_forwardEof;
    return m_pos >= m_rows.size();
}

bool Recordset::bof() const
{
    if (!m_open)
        return true;
    // For a forward-only recordset this is true only when the stream was empty at open: it hit its
    // end while m_pos was still 0.
    return m_kind == CursorKind::Static ? (m_pos < 0 || m_rows.isEmpty()) : m_forwardEof && m_pos == 0;
}

// m_pos counts moves. In a static recordset it may reach the row count, which eof() then reports;
// a forward-only recordset reads its next row instead.
void Recordset::moveNext()
{
    if (eof())
        throwAdo(errnum::NoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                       "requires a current record.");
    m_editMode = EditMode::None;
    if (m_kind == CursorKind::ForwardOnly) {
        ++m_pos;
        readForward();
    } else {
        ++m_pos;
    }
}

void Recordset::requireStatic(const char* what) const
{
    if (m_kind != CursorKind::Static)
        throwAdo(kGenericError, QString("The forward-only recordset cannot %1.").arg(what));
}

void Recordset::movePrevious()
{
    requireStatic("move backwards");
    m_editMode = EditMode::None;
    // m_pos stops at -1, which bof() and requireRow treat as having no current row.
    if (m_pos >= 0)
        --m_pos;
}

void Recordset::moveFirst()
{
    // A forward-only cursor accepts moveFirst only as a no-op before its first move (m_pos 0);
    // after that it throws.
    if (m_kind == CursorKind::ForwardOnly) {
        if (m_pos != 0)
            requireStatic("move back to the first row");
        return;
    }
    m_editMode = EditMode::None;
    m_pos = 0;
}

void Recordset::moveLast()
{
    requireStatic("move to the last row");
    m_editMode = EditMode::None;
    // On an empty recordset m_pos becomes 0, so eof() stays true.
    m_pos = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1;
}

int Recordset::recordCount() const
{
    return m_kind == CursorKind::Static ? int(m_rows.size()) : -1;
}

// Exact names win first, ignoring case. Next, "Orders.Id" splits into table "Orders" and column
// "Id": a column Id from Orders is chosen, else the first column named Id. A name with its dot at
// position 0 is not split.
int Recordset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    const int dot = name.lastIndexOf('.');
    if (dot > 0) {
        const QString table = name.left(dot);
        const QString column = name.mid(dot + 1);
        int fallback = -1;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].compare(column, Qt::CaseInsensitive) != 0)
                continue;
            if (m_fieldTables[i].compare(table, Qt::CaseInsensitive) == 0)
                return i;
            if (fallback < 0)
                fallback = i;
        }
        return fallback;
    }
    return -1;
}

void Recordset::requireField(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throwAdo(errnum::ItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

int Recordset::requireFieldIndex(const QString& name) const
{
    const int i = fieldIndex(name);
    requireField(i);
    return i;
}

void Recordset::requireRow() const
{
    // A row being added needs no current row.
    if (m_editMode == EditMode::AddNew)
        return;
    if (eof() || (m_kind == CursorKind::Static && m_pos < 0))
        throwAdo(errnum::NoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                       "requires a current record.");
}

QVariant Recordset::value(int index) const
{
    requireField(index);
    // While editing, the pending buffer is read, so values set by setValue show before update().
    if (m_editMode != EditMode::None)
        return m_pending[index];
    requireRow();
    // A forward-only recordset holds its current row at index 0.
    return m_kind == CursorKind::Static ? m_rows[m_pos][index] : m_rows[0][index];
}

// Reads stored rows only, so pending edits do not show here.
QVariant Recordset::valueAt(int row, int index) const
{
    requireField(index);
    requireStatic("read a row by its number");
    if (row < 0 || row >= m_rows.size())
        throwAdo(errnum::NoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                       "requires a current record.");
    return m_rows[row][index];
}

QVariant Recordset::value(const QString& name) const
{
    return value(requireFieldIndex(name));
}

bool Recordset::isNull(const QString& name) const
{
    return isNullValue(value(name));
}

QString Recordset::text(const QString& name) const
{
    const QVariant v = value(name);
    return isNullValue(v) ? QString() : v.toString();
}

std::optional<QString> Recordset::optionalText(const QString& name) const
{
    const QVariant v = value(name);
    if (isNullValue(v))
        return std::nullopt;
    return v.toString();
}

qint64 Recordset::integer(const QString& name, qint64 nullValue) const
{
    const QVariant v = value(name);
    return isNullValue(v) ? nullValue : v.toLongLong();
}

void Recordset::requireTable() const
{
    // Only openTable sets a table and keys; recordsets from open() or fromRows() refuse edits with
    // 3251.
    if (m_table.isEmpty() || m_keys.isEmpty())
        throwAdo(3251, "Current Recordset does not support updating. This may be a limitation of the provider, or of "
                       "the selected locktype.");
}

void Recordset::addNew()
{
    requireTable();
    m_editMode = EditMode::AddNew;
    // Every pending value starts invalid (Null) and no column is marked changed, so update() sends
    // only the columns set.
    m_pending = QVector<QVariant>(m_fields.size());
    m_changed = QVector<bool>(m_fields.size(), false);
}

void Recordset::setValue(const QString& name, const QVariant& value)
{
    requireTable();
    const int i = requireFieldIndex(name);
    // The first setValue copies the current row into the pending buffer and starts an Edit; later
    // calls change that same buffer.
    if (m_editMode == EditMode::None) {
        requireRow();
        m_pending = m_rows[m_pos];
        m_changed = QVector<bool>(m_fields.size(), false);
        m_editMode = EditMode::Edit;
    }
    m_pending[i] = value;
    m_changed[i] = true;
}

void Recordset::cancelUpdate()
{
    m_editMode = EditMode::None;
}

void Recordset::update()
{
    requireTable();
    if (m_editMode == EditMode::None)
        return;
    const Dialect& d = m_conn->dialect();
    QStringList cols;
    QVariantList params;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_changed[i])
            cols << m_fields[i];

    if (m_editMode == EditMode::AddNew) {
        QStringList marks;
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_changed[i]) {
                marks << "?";
                params << m_pending[i];
            }
        // With no column set, the insert uses DEFAULT VALUES. RETURNING sends back the keys, which
        // are kept for generatedKey and written into the new row.
        QString sql = cols.isEmpty() ? "INSERT INTO " + m_table + " DEFAULT VALUES"
                                     : QString("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(m_table, cols.join(", "), marks.join(", "));
        sql += " RETURNING " + m_keys.join(", ");
        QSqlQuery q = m_conn->exec(sql, params);
        m_lastKey.clear();
        if (q.next()) {
            for (int k = 0; k < m_keys.size(); ++k) {
                m_lastKey << q.value(k);
                m_pending[fieldIndex(m_keys[k])] = q.value(k);
            }
        }
        q.finish();
        // The new row is appended at the end and becomes current, whatever ORDER BY the recordset
        // was opened with.
        m_rows.push_back(m_pending);
        m_pos = int(m_rows.size()) - 1;
        m_editMode = EditMode::None;
        return;
    }

    if (cols.isEmpty()) {
        m_editMode = EditMode::None;
        return;
    }
    // Optimistic: the row must still hold its key and the old values of the changed columns.
    QStringList sets;
    for (const QString& c : cols)
        sets << c + " = ?";
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_changed[i])
            params << m_pending[i];
    QStringList conds;
    const QVector<QVariant>& original = m_rows[m_pos];
    for (const QString& k : m_keys) {
        conds << k + " = ?";
        params << original[fieldIndex(k)];
    }
    // Parameters follow the SQL in order: new values, then keys, then original values. For
    // example, changing NAME from "A" to "B" on ID 7 binds B, 7, A; an originally Null column is
    // matched with IS NULL and binds nothing.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_changed[i])
            continue;
        if (isNullValue(original[i])) {
            conds << m_fields[i] + " IS NULL";
        } else {
            conds << d.nullSafeEquals(m_fields[i], "?");
            params << original[i];
        }
    }
    const QString sql = QString("UPDATE %1 SET %2 WHERE %3").arg(m_table, sets.join(", "), conds.join(" AND "));
    const int n = m_conn->execute(sql, params);
    // The check runs before the edit ends, so on failure the stored row is unchanged and the
    // pending edit stays, to be retried or cancelled.
    if (n != 1)
        throwAdo(kRowChangedError,
                 "Row cannot be located for updating. Some values may have been changed since it was last read.");
    m_rows[m_pos] = m_pending;
    m_editMode = EditMode::None;
}

void Recordset::deleteCurrent()
{
    requireTable();
    // Any pending edit is discarded before deleting; the row is found only by the key values it
    // had when read.
    m_editMode = EditMode::None;
    requireRow();
    QStringList conds;
    QVariantList params;
    for (const QString& k : m_keys) {
        conds << k + " = ?";
        params << m_rows[m_pos][fieldIndex(k)];
    }
    const int n = m_conn->execute(QString("DELETE FROM %1 WHERE %2").arg(m_table, conds.join(" AND ")), params);
    if (n != 1)
        throwAdo(kRowChangedError, "Key value for this row was changed or deleted at the data store. The local row "
                                   "is now deleted.");
    // The row leaves m_rows only after exactly one row was deleted; m_pos then stands on the next
    // row, or at the end where eof() is true.
    m_rows.removeAt(m_pos);
}

// An empty name gives the first key; with no insert yet, or a column that is not a key, the result
// is an invalid QVariant.
QVariant Recordset::generatedKey(const QString& keyColumn) const
{
    if (m_lastKey.isEmpty())
        return {};
    if (keyColumn.isEmpty())
        return m_lastKey.first();
    for (int k = 0; k < m_keys.size(); ++k)
        if (m_keys[k].compare(keyColumn, Qt::CaseInsensitive) == 0)
            return m_lastKey.value(k);
    return {};
}

} // namespace quendle::db
