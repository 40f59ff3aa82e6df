#include "platform/dataobjects/RecordObjects.h"

#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace quendle::dataobjects {

namespace detail {

struct TableSchema {
    QString name;        // the catalog's spelling
    int first = 0;       // first flattened column
    int count = 0;       // number of columns
    int keyColumn = -1;  // flattened column of the key
};

// The numbered tables of one kind as the catalog has them, with every column flattened into
// one list: column c of the row is column (c - first) of its table.
struct KindSchema {
    RecordKind kind;
    QString key;
    std::vector<TableSchema> tables;
    QStringList columns;                // flattened column names
    std::vector<bool> numeric;          // by flattened column
    std::vector<int> tableOf;           // by flattened column
    QHash<QString, int> byName;         // upper-cased name -> column (table 1 first)
    std::vector<int> fieldColumn;       // by dictionary index: column of an own field, else -1
    std::vector<int> fieldOf;           // by flattened column: dictionary index of its field, else 0
    int projectColumn[NAACCRInfo::ProjectIdCount] = {}; // PROJECT1..20 in table 1, -1 when absent
    // By dictionary index: the column whose name is the field's (as CurrentRow names it), else -1;
    // the record texts read the row through it instead of by name.
    std::vector<int> byField;
    std::vector<int> abstractSource; // by dictionary index: byField, or -2 for a long-text item
    // By flattened column: the index in the layout's Placements() of the field whose value the
    // column gives an abstract record (through abstractSource), else -1.
    std::vector<int> placementOf;
    std::vector<int> textPlacements; // the placements of the long-text items, in order
    int remarksColumn = -1;
    QString selectFrom; // SELECT every column FROM the numbered tables joined on the key
};

// The texts of a row as read lie one after another in `packed`, each value a view of its part
// (QString::fromRawData): a record text reads them from one block instead of one heap block per
// value. Such a value lives only as long as its row: every value that leaves the row is an owned
// copy (see owned()). A value written later is a text of its own.
//
// `placed` lists where in `packed` an abstract row's values lie that are not empty and fill a
// placement of its record, in placement order: most of a record's fields are Null, and its text
// visits only these. It and `projects` hold while `asRead`, until the row's values are first
// written (see forgetAsRead).
struct RowData {
    struct PlacedSpan {
        std::uint32_t placement = 0;
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    std::vector<FieldValue> values;
    std::vector<FieldValue> original;
    std::vector<bool> changed;
    // Changed columns written without their values as read (SetStamp).
    std::vector<int> stamps;
    std::vector<bool> tableExists;
    bool isNew = false;
    QString packed;
    bool asRead = false;
    std::vector<PlacedSpan> placed;
    std::uint32_t projects = 0; // of an abstract row: bit m set when PROJECT(m + 1) is -1
};

} // namespace detail

using detail::KindSchema;
using detail::RowData;

namespace {

const QString kSource = QStringLiteral("BxDataObjects");

// A record text reads a row's values in the record's order, not the row's: asked for all at once
// first, they arrive together instead of one wait for memory per value.
void prefetchValues(const RowData& r)
{
    const char* from = reinterpret_cast<const char*>(r.packed.constData());
    const char* to = from + r.packed.size() * qsizetype(sizeof(QChar));
    for (; from < to; from += 64)
        __builtin_prefetch(from);
}

// A value that may leave its row: a view into the row's texts becomes a text of its own.
FieldValue owned(const FieldValue& v)
{
    if (!v || v->isEmpty() || v->data_ptr().isMutable())
        return v;
    return QString(v->constData(), v->size());
}

// A value of the row as a record text reads it: a null view for Null, else a view that is not
// null (empty or not).
QStringView rowText(const RowData& r, int column)
{
    const FieldValue& v = r.values[std::size_t(column)];
    if (!v)
        return {};
    return v->isEmpty() ? QStringView(u"") : QStringView(*v);
}

// Bit m set when the row's PROJECT(m + 1) value is -1, blanks aside.
std::uint32_t projectMask(const KindSchema& s, const RowData& r)
{
    std::uint32_t mask = 0;
    for (int m = 0; m < NAACCRInfo::ProjectIdCount; ++m) {
        const int c = s.projectColumn[m];
        const QStringView v = c >= 0 ? rowText(r, c) : QStringView();
        // Two characters compare as they are; only longer texts need trimming.
        if (v.size() >= 2 && (v.size() == 2 ? v == u"-1" : v.trimmed() == u"-1"))
            mask |= 1u << m;
    }
    return mask;
}

// Puts the row's texts one after another into r.packed, each value a view of its part; notes
// an abstract row's placed values and projects.
void packTexts(const KindSchema& s, RowData& r)
{
    qsizetype total = 0;
    for (const FieldValue& v : r.values)
        if (v)
            total += v->size();
    if (total > INT32_MAX)
        throw AppError(7, kSource, QStringLiteral("Out of memory: the row's texts are too long."));
    r.packed = QString(total, Qt::Uninitialized);
    r.placed.clear();
    const bool abstract = s.kind == RecordKind::Abstract;
    QChar* const begin = r.packed.data();
    QChar* d = begin;
    for (std::size_t c = 0; c < r.values.size(); ++c) {
        FieldValue& v = r.values[c];
        if (!v || v->isEmpty())
            continue;
        const qsizetype n = v->size();
        if (abstract && s.placementOf[c] >= 0)
            r.placed.push_back({std::uint32_t(s.placementOf[c]), std::uint32_t(d - begin), std::uint32_t(n)});
        std::copy_n(v->constData(), n, d);
        v = QString::fromRawData(d, n);
        d += n;
    }
    r.asRead = true;
    if (abstract)
        r.projects = projectMask(s, r);
    std::sort(r.placed.begin(), r.placed.end(),
              [](const RowData::PlacedSpan& a, const RowData::PlacedSpan& b) { return a.placement < b.placement; });
}

// The row's values are written: what was noted of them as read no longer holds.
void forgetAsRead(RowData& r)
{
    r.asRead = false;
    r.placed = {};
}

// The database layer's number for a value too long for its field.
constexpr int kFieldTooSmall = 3163;

[[noreturn]] void noCurrentRow()
{
    throw AppError(errnum::NoCurrentRecord, kSource,
                   QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                                  "operation requires a current record."));
}

[[noreturn]] void notFound(const QString& what)
{
    throw AppError(errnum::ItemNotFound, kSource,
                   QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                  "ordinal. (%1)")
                       .arg(what));
}

bool ownField(RecordKind kind, const NAACCRInfo& info, int i)
{
    switch (kind) {
    case RecordKind::Patient: return info.IsPatientField(i);
    case RecordKind::Tumor: return info.IsTumorField(i);
    case RecordKind::Abstract: break;
    }
    return info.IsAbstractField(i);
}

int tableNumberOf(RecordKind kind, const NAACCRInfo& info, int i)
{
    switch (kind) {
    case RecordKind::Patient: return info.PatientTableNumber(i);
    case RecordKind::Tumor: return info.TumorTableNumber(i);
    case RecordKind::Abstract: break;
    }
    return info.AbstractTableNumber(i);
}

int tableCount(RecordKind kind, const NAACCRInfo& info)
{
    switch (kind) {
    case RecordKind::Patient: return info.PatientTableCount();
    case RecordKind::Tumor: return info.TumorTableCount();
    case RecordKind::Abstract: break;
    }
    return info.AbstractTableCount();
}

std::shared_ptr<KindSchema> buildSchema(db::Connection& conn, const NAACCRInfo& info, RecordKind kind)
{
    auto s = std::make_shared<KindSchema>();
    s->kind = kind;
    s->key = caseTableKey(kind);
    const int count = std::max(1, tableCount(kind, info));
    for (int n = 1; n <= count; ++n) {
        detail::TableSchema t;
        t.name = db::checkedTableName(conn, caseTableName(kind, n));
        t.first = int(s->columns.size());
        const QSqlRecord rec = conn.database().record(t.name);
        for (int c = 0; c < rec.count(); ++c) {
            const QString column = rec.fieldName(c);
            const int flat = int(s->columns.size());
            s->columns << column;
            s->numeric.push_back(isNumericCaseColumn(column));
            s->tableOf.push_back(n - 1);
            if (!s->byName.contains(column.toUpper()))
                s->byName.insert(column.toUpper(), flat);
            if (column.compare(s->key, Qt::CaseInsensitive) == 0)
                t.keyColumn = flat;
        }
        t.count = int(s->columns.size()) - t.first;
        if (t.keyColumn < 0)
            throw AppError(errnum::ItemNotFound, kSource, QStringLiteral("The table %1 has no key column %2.").arg(t.name, s->key));
        s->tables.push_back(t);
    }
    s->fieldColumn.assign(size_t(info.FieldCount()) + 1, -1);
    for (int i = 1; i <= info.FieldCount(); ++i) {
        if (!ownField(kind, info, i))
            continue;
        const int n = tableNumberOf(kind, info, i);
        if (n < 1 || n > int(s->tables.size()))
            continue;
        const detail::TableSchema& t = s->tables[size_t(n) - 1];
        int found = -1;
        for (int c = t.first; c < t.first + t.count; ++c)
            if (s->columns[c].compare(info.FieldName(i), Qt::CaseInsensitive) == 0)
                found = c;
        if (found < 0)
            throw AppError(errnum::ItemNotFound, kSource,
                           QStringLiteral("The table %1 has no column for the field %2.").arg(t.name, info.FieldName(i)));
        s->fieldColumn[size_t(i)] = found;
    }
    s->fieldOf.assign(size_t(s->columns.size()), 0);
    for (int i = 1; i <= info.FieldCount(); ++i)
        if (s->fieldColumn[size_t(i)] >= 0)
            s->fieldOf[size_t(s->fieldColumn[size_t(i)])] = i;
    for (int m = 1; m <= NAACCRInfo::ProjectIdCount; ++m) {
        const int c = s->byName.value(QStringLiteral("PROJECT%1").arg(m), -1);
        s->projectColumn[m - 1] = (c >= 0 && s->tableOf[size_t(c)] == 0) ? c : -1;
    }
    s->byField.assign(size_t(info.FieldCount()) + 1, -1);
    for (auto it = s->byName.cbegin(); it != s->byName.cend(); ++it)
        if (const int i = info.IndexOfField(it.key()); i > 0)
            s->byField[size_t(i)] = it.value();
    s->abstractSource = s->byField;
    if (info.TextFieldCount() > 0)
        for (int i = 1; i <= info.FieldCount(); ++i)
            if (info.IsTextField(i))
                s->abstractSource[size_t(i)] = -2;
    const std::vector<FieldPlacement>& placements = info.Placements();
    s->placementOf.assign(size_t(s->columns.size()), -1);
    for (size_t k = 0; k < placements.size(); ++k) {
        const int c = s->abstractSource[size_t(placements[k].index)];
        if (c >= 0)
            s->placementOf[size_t(c)] = int(k);
        else if (c == -2)
            s->textPlacements.push_back(int(k));
    }
    s->remarksColumn = s->byName.value(QStringLiteral("REMARKS"), -1);
    QStringList select;
    for (int c = 0; c < s->columns.size(); ++c)
        select << QStringLiteral("t%1.%2").arg(s->tableOf[size_t(c)] + 1).arg(db::checkedIdentifier(s->columns[c]));
    s->selectFrom = QStringLiteral("SELECT %1 FROM %2 t1").arg(select.join(QStringLiteral(", ")), s->tables[0].name);
    for (size_t t = 1; t < s->tables.size(); ++t)
        s->selectFrom +=
            QStringLiteral(" LEFT JOIN %1 t%2 ON t%2.%3 = t1.%3").arg(s->tables[t].name).arg(t + 1).arg(s->key);
    return s;
}

FieldValue fromSql(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

// The bound form of a stored value in a column.
QVariant toSql(const KindSchema& s, int column, const FieldValue& value)
{
    if (!value)
        return {};
    if (!s.numeric[size_t(column)])
        return db::textValue(*owned(value));
    const QString t = value->trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok)
        throw AppError(errnum::TypeMismatch, kSource,
                       QStringLiteral("Type mismatch: \"%1\" is not a number for %2.").arg(*value, s.columns[column]));
    return n;
}

// A text longer than its field's length in the dictionary is refused before anything is written:
// one engine would store it whole and the other fail the save.
void checkLength(const NAACCRInfo& info, const KindSchema& s, int column, const FieldValue& value)
{
    const int i = s.fieldOf[size_t(column)];
    if (!value || i == 0 || s.numeric[size_t(column)])
        return;
    const int length = info.FieldLength(i);
    if (length > 0 && value->size() > length)
        throw AppError(kFieldTooSmall, kSource,
                       QStringLiteral("The value for %1 has %2 characters; the field holds at most %3.")
                           .arg(info.FieldName(i))
                           .arg(value->size())
                           .arg(length));
}

// Comparison of two stored values: numbers as numbers when both read as numbers.
int compareValues(const QString& a, const QString& b, bool numeric)
{
    if (numeric) {
        bool okA = false, okB = false;
        const qlonglong x = a.trimmed().toLongLong(&okA);
        const qlonglong y = b.trimmed().toLongLong(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.compare(b);
}

bool matches(const FieldValue& v, const Criterion& c, bool numeric)
{
    using Op = Criterion::Op;
    switch (c.op) {
    case Op::IsNull: return !v;
    case Op::IsNotNull: return v.has_value();
    case Op::In:
        if (!v)
            return false;
        return std::any_of(c.values.begin(), c.values.end(),
                           [&](const QVariant& x) { return compareValues(*v, x.toString(), numeric) == 0; });
    default: break;
    }
    if (!v || c.value.isNull())
        return false; // SQL: a comparison with Null is never true
    const int r = compareValues(*v, c.value.toString(), numeric);
    switch (c.op) {
    case Op::Equal: return r == 0;
    case Op::NotEqual: return r != 0;
    case Op::Less: return r < 0;
    case Op::LessOrEqual: return r <= 0;
    case Op::Greater: return r > 0;
    case Op::GreaterOrEqual: return r >= 0;
    default: break;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- RecordObject

RecordObject::RecordObject(std::shared_ptr<db::Connection> connection, std::shared_ptr<const NAACCRInfo> layout,
                           std::shared_ptr<const KindSchema> schema, OpenMode mode)
    : m_conn(std::move(connection)), m_layout(std::move(layout)), m_schema(std::move(schema)), m_mode(mode),
      m_rows(std::make_unique<std::vector<RowData>>())
{
}

RecordObject::~RecordObject() = default;

RecordKind RecordObject::kind() const { return m_schema->kind; }

const std::vector<RowData>& RecordObject::rows() const { return *m_rows; }

void RecordObject::load(const QString& where, const QVariantList& params, const Criteria& criteria)
{
    const KindSchema& s = *m_schema;
    QString sql = s.selectFrom;
    QStringList conditions;
    QVariantList bound = params;
    if (!where.isEmpty())
        conditions << where;
    auto qualified = [&](const QString& name) {
        const int c = columnOf(name);
        if (c < 0)
            notFound(name);
        return std::make_pair(
            QStringLiteral("t%1.%2").arg(s.tableOf[size_t(c)] + 1).arg(db::checkedIdentifier(s.columns[c])), c);
    };
    using Op = Criterion::Op;
    for (const Criterion& cr : criteria.conditions) {
        const auto [col, c] = qualified(cr.column);
        auto bind = [&](const QVariant& v) { return toSql(s, c, v.isNull() ? FieldValue() : FieldValue(v.toString())); };
        switch (cr.op) {
        case Op::IsNull: conditions << col + QStringLiteral(" IS NULL"); break;
        case Op::IsNotNull: conditions << col + QStringLiteral(" IS NOT NULL"); break;
        case Op::In: {
            if (cr.values.isEmpty()) {
                conditions << QStringLiteral("1 = 0");
                break;
            }
            QStringList marks;
            for (const QVariant& v : cr.values) {
                marks << QStringLiteral("?");
                bound << bind(v);
            }
            conditions << col + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            break;
        }
        default: {
            static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
            conditions << col + QLatin1Char(' ') + QLatin1String(ops[int(cr.op)]) + QStringLiteral(" ?");
            bound << bind(cr.value);
        }
        }
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QStringList order;
    for (const QString& o : criteria.orderBy) {
        QString name = o.trimmed();
        bool descending = false;
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            name = name.left(name.size() - 5).trimmed();
            descending = true;
        } else if (name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            name = name.left(name.size() - 4).trimmed();
        }
        order << m_conn->dialect().orderTerm(qualified(name).first, descending);
    }
    order << QStringLiteral("t1.") + s.key;
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));

    QSqlQuery q = m_conn->exec(sql, bound);
    const int width = int(s.columns.size());
    m_rows->clear();
    while (q.next()) {
        RowData r;
        r.values.resize(size_t(width));
        for (int c = 0; c < width; ++c)
            r.values[size_t(c)] = fromSql(q.value(c));
        packTexts(s, r);
        r.original = r.values;
        r.changed.assign(size_t(width), false);
        r.tableExists.resize(s.tables.size());
        for (size_t t = 0; t < s.tables.size(); ++t)
            r.tableExists[t] = r.values[size_t(s.tables[t].keyColumn)].has_value();
        m_rows->push_back(std::move(r));
    }
    m_pos = 0;
}

bool RecordObject::IsEOF() const { return m_pos < 0 || m_pos >= int(m_rows->size()); }
bool RecordObject::IsBOF() const { return m_rows->empty() || m_pos < 0; }
// Rows are mostly walked in order, each read whole: while the row at `at` is worked on, the next
// rows are fetched in two steps, the placed values (or value slots) of the one after next and the
// texts of the next (whose placed values came with the step before).
void RecordObject::fetchAhead(int at) const
{
    const auto& rows = *m_rows;
    const std::size_t next = std::size_t(at + 1);
    if (next + 1 < rows.size()) {
        // An abstract's record reads its placed values; another row's reads the value slots.
        const RowData& r = rows[next + 1];
        auto prefetch = [](const auto& cells) {
            const char* from = reinterpret_cast<const char*>(cells.data());
            const char* to = reinterpret_cast<const char*>(cells.data() + cells.size());
            for (; from < to; from += 64)
                __builtin_prefetch(from);
        };
        if (r.asRead && m_schema->kind == RecordKind::Abstract)
            prefetch(r.placed);
        else
            prefetch(r.values);
    }
    if (next < rows.size())
        prefetchValues(rows[next]);
}

void RecordObject::MoveFirst()
{
    m_pos = 0;
    fetchAhead(-1);
    fetchAhead(0);
}
void RecordObject::MoveNext()
{
    if (IsEOF())
        noCurrentRow();
    ++m_pos;
    fetchAhead(m_pos);
}
int RecordObject::RecordCount() const { return int(m_rows->size()); }
void RecordObject::Close()
{
    m_rows->clear();
    m_pos = 0;
}
int RecordObject::Bookmark() const
{
    if (IsEOF())
        noCurrentRow();
    return m_pos;
}
void RecordObject::MoveTo(int bookmark)
{
    if (bookmark < 0 || bookmark >= int(m_rows->size()))
        throw AppError(3001, kSource, QStringLiteral("The bookmark is not valid."));
    m_pos = bookmark;
}

RowData& RecordObject::current()
{
    if (IsEOF())
        noCurrentRow();
    return (*m_rows)[size_t(m_pos)];
}

const RowData& RecordObject::current() const
{
    if (IsEOF())
        noCurrentRow();
    return (*m_rows)[size_t(m_pos)];
}

int RecordObject::columnOf(const QString& name) const
{
    const int i = m_layout->IndexOfField(name);
    if (i > 0 && m_schema->fieldColumn[size_t(i)] >= 0)
        return m_schema->fieldColumn[size_t(i)];
    return m_schema->byName.value(name.toUpper(), -1);
}

void RecordObject::Find(const Criterion& criterion)
{
    const int c = columnOf(criterion.column);
    if (c < 0)
        notFound(criterion.column);
    const bool numeric = m_schema->numeric[size_t(c)];
    for (m_pos = 0; m_pos < int(m_rows->size()); ++m_pos)
        if (matches((*m_rows)[size_t(m_pos)].values[size_t(c)], criterion, numeric))
            return;
}

FieldValue RecordObject::Fields(int index) const
{
    if (index < 1 || index > m_layout->FieldCount())
        notFound(QString::number(index));
    const RowData& r = current();
    const int c = m_schema->fieldColumn[size_t(index)];
    if (c < 0)
        return std::nullopt; // a field of another kind
    const FieldValue& v = r.values[size_t(c)];
    if (!v || !m_display)
        return owned(v);
    return owned(displayValue(*m_layout, index, *v));
}

FieldValue RecordObject::Fields(const QString& name) const
{
    const int i = m_layout->IndexOfField(name);
    if (i > 0 && m_schema->fieldColumn[size_t(i)] >= 0)
        return Fields(i);
    const int c = m_schema->byName.value(name.toUpper(), -1);
    if (c >= 0)
        return owned(current().values[size_t(c)]);
    if (i > 0) {
        current();
        return std::nullopt;
    }
    notFound(name);
}

void RecordObject::setColumn(int column, const FieldValue& stored)
{
    if (m_mode == OpenMode::ReadOnly)
        throw AppError(3251, kSource, QStringLiteral("Current Recordset does not support updating."));
    RowData& r = current();
    toSql(*m_schema, column, stored); // a value the column cannot hold fails here, not at Update
    checkLength(*m_layout, *m_schema, column, stored);
    if (r.values[size_t(column)] == stored)
        return;
    forgetAsRead(r);
    r.values[size_t(column)] = stored;
    r.changed[size_t(column)] = true;
    std::erase(r.stamps, column);
    // The key is one value across the numbered tables.
    if (column == m_schema->tables[0].keyColumn)
        for (const auto& t : m_schema->tables) {
            r.values[size_t(t.keyColumn)] = stored;
            r.changed[size_t(t.keyColumn)] = true;
        }
}

void RecordObject::SetField(int index, const FieldValue& value)
{
    if (index < 1 || index > m_layout->FieldCount())
        notFound(QString::number(index));
    const int c = m_schema->fieldColumn[size_t(index)];
    if (c < 0)
        notFound(m_layout->FieldName(index));
    setColumn(c, value && m_display ? FieldValue(storedValue(*m_layout, index, *value)) : value);
}

void RecordObject::SetField(const QString& name, const FieldValue& value)
{
    const int i = m_layout->IndexOfField(name);
    if (i > 0 && m_schema->fieldColumn[size_t(i)] >= 0)
        return SetField(i, value);
    const int c = m_schema->byName.value(name.toUpper(), -1);
    if (c < 0)
        notFound(name);
    setColumn(c, value);
}

void RecordObject::SetStamp(const QString& name, const FieldValue& value)
{
    SetField(name, value);
    RowData& r = current();
    const int i = m_layout->IndexOfField(name);
    const int c = i > 0 && m_schema->fieldColumn[size_t(i)] >= 0 ? m_schema->fieldColumn[size_t(i)]
                                                                 : m_schema->byName.value(name.toUpper(), -1);
    if (r.changed[size_t(c)] && c != m_schema->tables[0].keyColumn)
        r.stamps.push_back(c);
}

NamedValues RecordObject::CurrentRow() const
{
    const RowData& r = current();
    NamedValues out;
    for (qsizetype c = 0; c < m_schema->columns.size(); ++c)
        out.emplace(m_schema->columns[c], owned(r.values[size_t(c)])); // table 1 first: emplace keeps the first
    return out;
}

bool RecordObject::IsChanged() const
{
    const RowData& r = current();
    return r.isNew || std::find(r.changed.begin(), r.changed.end(), true) != r.changed.end();
}

void RecordObject::AddNew(std::int64_t key)
{
    if (m_mode == OpenMode::ReadOnly)
        throw AppError(3251, kSource, QStringLiteral("Current Recordset does not support updating."));
    const KindSchema& s = *m_schema;
    const QString keyText = QString::number(key);
    const bool taken =
        std::any_of(m_rows->begin(), m_rows->end(),
                    [&](const RowData& r) { return r.values[size_t(s.tables[0].keyColumn)] == FieldValue(keyText); }) ||
        m_conn->scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(s.tables[0].name, s.key), {qlonglong(key)})
            .isValid();
    if (taken)
        throw AppError(-2147217900, kSource,
                       QStringLiteral("The %1 %2 already exists in %3.").arg(s.key, keyText, s.tables[0].name));
    RowData r;
    const size_t width = size_t(s.columns.size());
    r.values.resize(width);
    r.original.resize(width);
    r.changed.assign(width, false);
    r.tableExists.assign(s.tables.size(), false);
    r.isNew = true;
    for (const auto& t : s.tables) {
        r.values[size_t(t.keyColumn)] = keyText;
        r.changed[size_t(t.keyColumn)] = true;
    }
    m_beforeAddNew = IsEOF() ? -1 : m_pos;
    m_rows->push_back(std::move(r));
    m_pos = int(m_rows->size()) - 1;
}

void RecordObject::Update(db::Join join)
{
    if (m_mode == OpenMode::ReadOnly)
        throw AppError(3251, kSource, QStringLiteral("Current Recordset does not support updating."));
    RowData& r = current();
    const KindSchema& s = *m_schema;
    const FieldValue key = r.original[size_t(s.tables[0].keyColumn)] ? r.original[size_t(s.tables[0].keyColumn)]
                                                                      : r.values[size_t(s.tables[0].keyColumn)];
    struct Statement {
        QString sql;
        QVariantList params;
        bool optimistic;
    };
    std::vector<Statement> statements;
    for (size_t t = 0; t < s.tables.size(); ++t) {
        const auto& table = s.tables[t];
        QStringList names;
        QVariantList values;
        for (int c = table.first; c < table.first + table.count; ++c) {
            const bool include = r.tableExists[t] ? bool(r.changed[size_t(c)])
                                                  : (r.isNew ? r.values[size_t(c)].has_value() || c == table.keyColumn
                                                             : bool(r.changed[size_t(c)]));
            if (!include)
                continue;
            names << db::checkedIdentifier(s.columns[c]);
            values << toSql(s, c, r.values[size_t(c)]);
        }
        if (!r.tableExists[t] && (r.isNew || !names.isEmpty())) {
            if (!names.contains(s.columns[table.keyColumn], Qt::CaseInsensitive)) {
                names.prepend(s.columns[table.keyColumn]);
                values.prepend(toSql(s, table.keyColumn, key));
            }
            QStringList marks;
            for (int k = 0; k < names.size(); ++k)
                marks << QStringLiteral("?");
            statements.push_back({QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                  values, false});
        } else if (r.tableExists[t] && !names.isEmpty()) {
            QStringList sets, guards;
            QVariantList params = values;
            params << toSql(s, table.keyColumn, key);
            for (int c = table.first; c < table.first + table.count; ++c) {
                if (!r.changed[size_t(c)])
                    continue;
                sets << db::checkedIdentifier(s.columns[c]) + QStringLiteral(" = ?");
                if (c == table.keyColumn || std::find(r.stamps.begin(), r.stamps.end(), c) != r.stamps.end())
                    continue;
                guards << m_conn->dialect().nullSafeEquals(s.columns[c], QStringLiteral("?"));
                params << toSql(s, c, r.original[size_t(c)]);
            }
            statements.push_back({QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
                                      .arg(table.name, sets.join(QStringLiteral(", ")), s.key,
                                           guards.isEmpty() ? QString()
                                                            : QStringLiteral(" AND ") + guards.join(QStringLiteral(" AND "))),
                                  params, true});
        }
    }
    if (statements.empty())
        return;
    // On PostgreSQL the inserts of a new row spanning tables go as one statement (each table's
    // insert but the last in a WITH clause): one round trip to the server instead of one a table.
    // A failure of any of them fails the one statement, and is reported as such.
    const bool allInserts = std::none_of(statements.begin(), statements.end(),
                                         [](const Statement& st) { return st.optimistic; });
    if (m_conn->engine() == db::Engine::PostgreSQL && statements.size() > 1 && allInserts) {
        QStringList ctes;
        QVariantList params;
        for (size_t i = 0; i + 1 < statements.size(); ++i) {
            ctes << QStringLiteral("w%1 AS (%2)").arg(i + 1).arg(statements[i].sql);
            params << statements[i].params;
        }
        params << statements.back().params;
        statements = {{QStringLiteral("WITH ") + ctes.join(QStringLiteral(", ")) + QLatin1Char(' ') +
                           statements.back().sql,
                       params, false}};
    }
    // By default a savepoint of its own inside a caller's transaction: a failed statement then
    // leaves the caller's transaction usable on PostgreSQL too.
    db::atomically(*m_conn, join, [&] {
        for (const Statement& st : statements) {
            const int n = m_conn->execute(st.sql, st.params);
            if (st.optimistic && n != 1)
                throw AppError(int(db::kRowChangedError), kSource,
                               QStringLiteral("Row cannot be located for updating. Some values may have been changed "
                                              "since it was last read."));
        }
    });
    r.original = r.values;
    r.changed.assign(r.changed.size(), false);
    r.stamps.clear();
    r.tableExists.assign(r.tableExists.size(), true);
    r.isNew = false;
}

RecordObject::KeptRow RecordObject::KeepRow() const
{
    return {m_pos, std::make_shared<const RowData>(current())};
}

void RecordObject::RestoreRow(const KeptRow& kept)
{
    if (!kept.row || kept.position < 0 || kept.position >= int(m_rows->size()))
        noCurrentRow();
    (*m_rows)[size_t(kept.position)] = *kept.row;
}

void RecordObject::CancelUpdate()
{
    if (IsEOF())
        return;
    RowData& r = current();
    if (r.isNew) {
        m_rows->erase(m_rows->begin() + m_pos);
        m_pos = m_beforeAddNew >= 0 && m_beforeAddNew < int(m_rows->size()) ? m_beforeAddNew : int(m_rows->size());
        m_beforeAddNew = -1;
        return;
    }
    forgetAsRead(r);
    r.values = r.original;
    r.changed.assign(r.changed.size(), false);
    r.stamps.clear();
}

QString RecordObject::FieldName(int index) const { return m_layout->FieldName(index); }
QString RecordObject::FieldTitle(int index) const { return m_layout->FieldTitle(index); }
bool RecordObject::IsOwnField(int index) const
{
    return index >= 1 && index <= m_layout->FieldCount() && m_schema->fieldColumn[size_t(index)] >= 0;
}
QString RecordObject::FieldKind(int index) const
{
    const NAACCRInfo& info = *m_layout;
    if (info.IsTextField(index))
        return QStringLiteral("X");
    if (info.EntryCheck(index).startsWith(QLatin1Char('H')) || info.PromptKind(index) == QLatin1String("H"))
        return QStringLiteral("H");
    return info.PromptKind(index);
}

// ---------------------------------------------------------------- kinds

FieldValue Tumor::MaxValue(const QString& column) const
{
    const int c = columnOf(column);
    if (c < 0)
        notFound(column);
    bool allNumbers = true;
    for (const RowData& r : rows()) {
        const FieldValue& v = r.values[size_t(c)];
        bool ok = true;
        if (v)
            v->trimmed().toLongLong(&ok);
        allNumbers = allNumbers && ok;
    }
    FieldValue best;
    for (const RowData& r : rows()) {
        const FieldValue& v = r.values[size_t(c)];
        if (v && (!best || compareValues(*v, *best, allNumbers) > 0))
            best = v;
    }
    return owned(best);
}

QString Abstracts::FieldStart(int index) const { return QString::number(layout().FieldStart(index)); }
QString Abstracts::FieldLength(int index) const { return QString::number(layout().FieldLength(index)); }
QString Abstracts::FieldType(int index) const { return layout().DataType(index); }

// ---------------------------------------------------------------- factory

RecordObjectFactory::RecordObjectFactory(std::shared_ptr<db::Connection> main, std::shared_ptr<const NAACCRInfo> layout,
                                         Counter counter)
    : m_conn(std::move(main)), m_layout(std::move(layout)), m_counter(std::move(counter))
{
    if (!m_conn || !m_layout)
        throw AppError(errnum::ObjectNotSet, kSource, QStringLiteral("Object variable or With block variable not set"));
}

RecordObjectFactory::~RecordObjectFactory() = default;

std::shared_ptr<const KindSchema> RecordObjectFactory::schema(RecordKind kind)
{
    auto& s = m_schemas[int(kind)];
    if (!s)
        s = buildSchema(*m_conn, *m_layout, kind);
    return s;
}

std::unique_ptr<Abstracts> RecordObjectFactory::GetAbstracts(std::int64_t absRefId, std::int64_t patientId,
                                                             std::int64_t medRefId, const Criteria& criteria)
{
    std::unique_ptr<Abstracts> a(new Abstracts(m_conn, m_layout, schema(RecordKind::Abstract), m_mode));
    QStringList where;
    QVariantList params;
    if (absRefId != -1) {
        where << QStringLiteral("t1.AbsRefID = ?");
        params << qlonglong(absRefId);
    }
    if (patientId != -1) {
        where << QStringLiteral("t1.PatientID = ?");
        params << qlonglong(patientId);
    }
    if (medRefId != -1) {
        where << QStringLiteral("t1.MedRefID = ?");
        params << qlonglong(medRefId);
    }
    if (!where.isEmpty() || !criteria.empty())
        a->load(where.join(QStringLiteral(" AND ")), params, criteria);
    return a;
}

std::unique_ptr<Patient> RecordObjectFactory::GetPatient(std::int64_t patientId)
{
    std::unique_ptr<Patient> p(new Patient(m_conn, m_layout, schema(RecordKind::Patient), m_mode));
    if (patientId != -1)
        p->load(QStringLiteral("t1.PatientID = ?"), {qlonglong(patientId)}, {});
    return p;
}

std::unique_ptr<Tumor> RecordObjectFactory::GetTumors(std::int64_t medRefId, std::int64_t patientId,
                                                      const Criteria& criteria)
{
    std::unique_ptr<Tumor> t(new Tumor(m_conn, m_layout, schema(RecordKind::Tumor), m_mode));
    QStringList where;
    QVariantList params;
    if (medRefId != -1) {
        where << QStringLiteral("t1.MedRefID = ?");
        params << qlonglong(medRefId);
    }
    if (patientId != -1) {
        where << QStringLiteral("t1.PatientID = ?");
        params << qlonglong(patientId);
    }
    if (!where.isEmpty() || !criteria.empty())
        t->load(where.join(QStringLiteral(" AND ")), params, criteria);
    return t;
}

std::int64_t RecordObjectFactory::NextID(const QString& table)
{
    if (!m_counter)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("NextID"), QStringLiteral("No counter routine is set for new identifiers."));
    const std::int64_t value = m_counter(table);
    if (value == 0)
        throw AppError(errnum::NoCurrentRecord, QStringLiteral("NextID"),
                       QStringLiteral("The counter %1 is missing from BaseIDs.").arg(table));
    if (value < 0)
        throw AppError(3218, QStringLiteral("NextID"),
                       QStringLiteral("No new identifier for %1: the counter could not be updated.").arg(table));
    return value;
}

namespace {

// The record of an abstract row, made by build(info, kind, projectIds, valueOf, length) as a
// text or as its bytes.
template <typename Build>
auto abstractRecord(const NAACCRInfo& info, const KindSchema& s, const RowData& r, int length, Build&& build)
{
    prefetchValues(r);
    // As valuesFromRow(CurrentRow(), true) and buildRecordText make it, without the named row.
    // The long texts are split only when the part built reaches one of them.
    bool texts = length < 0;
    for (int j = 1; j <= info.TextFieldCount() && !texts; ++j)
        texts = info.FieldStart(info.TextFieldIndex(j)) <= length;
    TextItems items;
    if (texts) {
        const FieldValue* remarks = s.remarksColumn >= 0 ? &r.values[size_t(s.remarksColumn)] : nullptr;
        info.SplitTextFields(remarks && *remarks ? **remarks : QString(), items);
    }
    const bool asRead = r.asRead;
    char16_t idChars[NAACCRInfo::ProjectIdCount];
    QStringView ids;
    if (s.projectColumn[0] >= 0) {
        const std::uint32_t projects = asRead ? r.projects : projectMask(s, r);
        for (int m = 0; m < NAACCRInfo::ProjectIdCount; ++m)
            idChars[m] = projects & (1u << m) ? u'1' : u' ';
        ids = QStringView(idChars, NAACCRInfo::ProjectIdCount);
    }
    if (!asRead)
        return build(info, 1, ids, [&](int i) -> QStringView {
            const int c = s.abstractSource[size_t(i)];
            if (c == -2)
                return items[size_t(i)];
            return c < 0 ? QStringView() : rowText(r, c);
        }, length);
    // The placed values and, when built, the long texts, merged in placement order.
    thread_local std::vector<PlacedValue> given;
    const std::vector<FieldPlacement>& placements = info.Placements();
    const QChar* packed = r.packed.constData();
    auto text = s.textPlacements.cbegin();
    const auto textEnd = texts ? s.textPlacements.cend() : text;
    given.resize(r.placed.size() + std::size_t(textEnd - text));
    PlacedValue* out = given.data();
    for (const RowData::PlacedSpan& p : r.placed) {
        for (; text != textEnd && *text < int(p.placement); ++text)
            *out++ = {*text, items[size_t(placements[size_t(*text)].index)]};
        *out++ = {int(p.placement), QStringView(packed + p.at, qsizetype(p.size))};
    }
    for (; text != textEnd; ++text)
        *out++ = {*text, items[size_t(placements[size_t(*text)].index)]};
    return build(info, 1, ids, PlacedValues(given), length);
}

// The consolidated record of a patient and tumour row: the tumour's value where the field is a
// tumour field and its row has one, else the patient's.
template <typename Build>
auto consolidatedRecord(const NAACCRInfo& info, const KindSchema& ps, const RowData& pr, const KindSchema& ts,
                        const RowData& tr, int length, Build&& build)
{
    prefetchValues(pr);
    prefetchValues(tr);
    auto value = [&](const KindSchema& s, const RowData& r, int i) -> QStringView {
        const int c = s.byField[size_t(i)];
        return c < 0 ? QStringView() : rowText(r, c);
    };
    return build(info, 1, QStringView(), [&](int i) -> QStringView {
        const QStringView t = info.IsTumorField(i) ? value(ts, tr, i) : QStringView();
        if (!t.isNull())
            return t;
        return info.IsPatientField(i) ? value(ps, pr, i) : QStringView();
    }, length);
}

const auto asText = [](auto&&... a) { return buildRecordText(a...); };
const auto asBytes = [](auto&&... a) { return buildRecordBytes(a...); };

} // namespace

QString RecordObjectFactory::AbstractBuffer(const Abstracts& abstracts, int length) const
{
    return abstractRecord(*m_layout, *abstracts.m_schema, abstracts.current(), length, asText);
}

RecordBytes RecordObjectFactory::AbstractBytes(const Abstracts& abstracts, int length) const
{
    return abstractRecord(*m_layout, *abstracts.m_schema, abstracts.current(), length, asBytes);
}

QString RecordObjectFactory::ConsolidatedBuffer(const Patient& patient, const Tumor& tumor, int length) const
{
    return consolidatedRecord(*m_layout, *patient.m_schema, patient.current(), *tumor.m_schema, tumor.current(),
                              length, asText);
}

RecordBytes RecordObjectFactory::ConsolidatedBytes(const Patient& patient, const Tumor& tumor, int length) const
{
    return consolidatedRecord(*m_layout, *patient.m_schema, patient.current(), *tumor.m_schema, tumor.current(),
                              length, asBytes);
}

void setProjectFlagsFromRecord(RecordObject& object, const QString& projectIds)
{
    for (int m = 1; m <= NAACCRInfo::ProjectIdCount; ++m) {
        const QChar ch = m <= projectIds.size() ? projectIds.at(m - 1) : QLatin1Char(' ');
        object.SetField(QStringLiteral("PROJECT%1").arg(m),
                        ch >= QLatin1Char('1') && ch <= QLatin1Char('9') ? QStringLiteral("-1") : QStringLiteral("0"));
    }
}

} // namespace quendle::dataobjects
