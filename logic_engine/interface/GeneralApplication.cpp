// Application parameters, the out-of-service and broadcast messages, the driver's error list,
// and the copy of record fields into audit rows by the mapping tables.
#include "logic_engine/interface/ErrorReports.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "logic_engine/interface/RowAccess.h"
#include "platform/script/VbError.h"

namespace quendle::fennick {

namespace {

// The number used for a mapping that names a destination column the table lacks.
constexpr int kItemNotFound = 3265;

AppError itemNotFound(const QString& name)
{
    // The missing name is appended in parentheses only when one is given; name X gives
    // "...ordinal. (X)".
    return AppError(kItemNotFound, QStringLiteral("fnkMapping"),
                    QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                   "ordinal.") + (name.isEmpty() ? QString() : QStringLiteral(" (") + name + ')'));
}

// The value a DateYYYYMMDD conversion writes: the date as mm/dd/yyyy, or Null when the source
// holds no valid date (the audit never gets a made-up date).
Variant convertDate(const Variant& source)
{
    if (source.isNull() || source.isEmpty())
        return Variant::null();
    // The source is read as yyyymmdd text and sliced at positions 4–5, 6–7 and 0–3 into
    // mm/dd/yyyy. Text shorter than eight characters, or slices that vb::toDate rejects, give
    // Null.
    const QString t = vb::cstr(source);
    const QString mdy = t.mid(4, 2) + '/' + t.mid(6, 2) + '/' + t.left(4);
    if (t.size() < 8 || !vb::toDate(mdy))
        return Variant::null();
    return Variant(mdy);
}

} // namespace

QString LinkageEngine::agmGetAppParm(const QString& key)
{
    try {
        // A key that is not in the table gives an empty string, the same as a failure after it has
        // been reported.
        return data().appParm(key).value_or(QString());
    } catch (const AppError& e) {
        // The driver's error list is shown first; the plain description appears only when that
        // list showed nothing.
        if (!agmShowOdbcErrors(e)) {
            Notice n;
            n.text = e.description();
            // Error 3024 gets an added hint about the database location.
            if (e.number() == 3024)
                n.text += QStringLiteral("\r\n\r\nCannot find the Data module of the database; Check that the .INI file "
                                         "or \r\nCommand line parameter is correct, then restart the application");
            notifier().show(n);
        }
        return {};
    }
}

bool LinkageEngine::agmOutOfService()
{
    try {
        const QString text = data().appParm(QStringLiteral("OutOfService")).value_or(QString());
        // A missing or empty OutOfService parameter means the application is in service.
        if (text.isEmpty())
            return false;
        Notice n;
        n.text = text;
        n.title = QStringLiteral("Out of Service Message");
        n.icon = Notice::Icon::Critical;
        notifier().show(n);
        return true;
    } catch (const AppError& e) {
        // Results differ by failure: when driver errors were listed the answer is "in service"
        // (false), while any other failure is reported and counts as out of service (true).
        if (agmShowOdbcErrors(e))
            return false;
        reportPlain(e);
        return true;
    }
}

bool LinkageEngine::agmBroadcast()
{
    try {
        const QString text = data().appParm(QStringLiteral("Broadcast")).value_or(QString());
        // m_lastBroadcast is updated only after a message is shown, so the same message is shown
        // once and a changed one is shown again.
        if (!text.isEmpty() && text != m_lastBroadcast) {
            Notice n;
            n.text = text;
            n.title = QStringLiteral("Application Broadcast Message");
            notifier().show(n);
            m_lastBroadcast = text;
        }
        return true;
    } catch (const AppError& e) {
        // Listed driver errors still count as success (true); only a failure reported in plain
        // text gives false.
        if (agmShowOdbcErrors(e))
            return true;
        reportPlain(e);
        return false;
    }
}

bool LinkageEngine::agmShowOdbcErrors(const AppError& e)
{
    // Every trap of the run lists its failure here first: a lost connection leaves the trap
    // unlisted and ends the run, whose caller names it once.
    if (db::isConnectionLost(e))
        throw AppError(e);
    // Only a DriverFailure carries a driver error list. Any other AppError returns false, so the
    // caller shows its own text.
    const auto* failure = dynamic_cast<const DriverFailure*>(&e);
    if (!failure)
        return false;
    QString text;
    for (const db::DriverError& d : failure->errors())
        text += QStringLiteral(" Number: ") + QString::number(d.number) + QStringLiteral(" Description: ")
            + d.description + QStringLiteral("\r\n");
    // A DriverFailure with an empty list counts as nothing shown.
    if (text.isEmpty())
        return false;
    Notice n;
    n.text = text;
    notifier().show(n);
    return true;
}

std::vector<int> LinkageEngine::agmMapFieldsFromOneRecordToAnother(
    const QString& sourceTable, const QString& destinationTable, LinkageSource& source, Rows& destination,
    const std::vector<std::pair<QString, Variant>>& extraFields, bool singleRecord)
{
    std::vector<int> added;
    try {
        const std::optional<std::int32_t> id = data().mappingId(sourceTable, destinationTable);
        // A table pair with no mapping row is reported as AppError 3021 with the no-current-record
        // text.
        if (!id)
            throw AppError(3021, QStringLiteral("fnkMapping"),
                           QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                          "Requested operation requires a current record."));
        const std::vector<MappingField> fields = data().mappingFields(*id);
        // Destination columns are resolved once; a name the table lacks is a failure.
        std::vector<int> columns;
        columns.reserve(fields.size());
        for (const MappingField& f : fields) {
            const int c = columnOf(destination, f.destination);
            if (c < 0)
                throw itemNotFound(f.destination);
            // The destination's column name is rewritten to the spelling the mapping uses.
            destination.columns[c] = f.destination; // the spelling the mapping gives
            columns.push_back(c);
        }
        std::vector<int> extraColumns;
        for (const auto& [name, value] : extraFields) {
            const int c = columnOf(destination, name);
            if (c < 0)
                throw itemNotFound(name);
            extraColumns.push_back(c);
        }
        // Reads from the source's current position to its end. With singleRecord set, only that
        // one row is copied and the source is not moved.
        while (!source.atEnd()) {
            // Each new row has a slot for every destination column; columns that no mapping or
            // extra field names stay as a default Variant.
            std::vector<Variant> row(static_cast<size_t>(destination.columns.size()));
            for (size_t i = 0; i < fields.size(); ++i) {
                const MappingField& f = fields[i];
                Variant value;
                // A source starting with a double quote is a literal: the text up to the next
                // quote is stored, and any conversion is ignored. A source written as "Y" (with
                // its quotes) stores Y. A missing closing quote raises InvalidProcedureCall.
                if (f.source.startsWith(QLatin1Char('"'))) {
                    const int close = f.source.indexOf(QLatin1Char('"'), 1);
                    if (close < 0)
                        vb::raise(vb::InvalidProcedureCall, QStringLiteral("fnkMapping"));
                    value = Variant(f.source.mid(1, close - 1));
                } else if (f.conversion.compare(QLatin1String("DateYYYYMMDD"), Qt::CaseInsensitive) == 0) {
                    value = convertDate(source.field(f.source));
                } else if (f.conversion.compare(QLatin1String("RemoveLeadingZeros"), Qt::CaseInsensitive) == 0) {
                    const Variant v = source.field(f.source);
                    // The text goes through vb::val, so "007" is stored as 7; a Null source stays
                    // Null.
                    value = v.isNull() ? v : Variant(vb::val(vb::textOf(v)));
                } else {
                    value = source.field(f.source);
                }
                row[size_t(columns[i])] = std::move(value);
            }
            // Extra fields are written after the mapped ones, so an extra field wins if it names
            // the same column as a mapping.
            for (size_t i = 0; i < extraFields.size(); ++i)
                row[size_t(extraColumns[i])] = extraFields[i].second;
            destination.rows.push_back(std::move(row));
            // The indexes of the appended rows are returned, so the caller can find what this call
            // added.
            added.push_back(int(destination.rows.size()) - 1);
            if (singleRecord)
                break;
            source.moveNext();
        }
    } catch (const AppError& e) {
        if (!agmShowOdbcErrors(e)) {
            Notice n;
            n.text = QStringLiteral("agmMapFieldsFromOneRecordToAnother ") + QString::number(e.number())
                + QLatin1Char(':') + e.description();
            notifier().show(n);
        }
        // Every other failure ends with ReportedFailure, telling the caller it has already been
        // shown. A lost connection leaves earlier, through the rethrow in agmShowOdbcErrors.
        throw ReportedFailure{};
    }
    return added;
}

Variant RowsSource::field(const QString& name) const
{
    // An unknown column raises itemNotFound. A current row outside the rows, or a row too short
    // for the column, gives an empty Variant instead.
    const int c = columnOf(m_rows, name);
    if (c < 0)
        throw itemNotFound(name);
    const int r = m_rows.current;
    if (r < 0 || r >= int(m_rows.rows.size()) || c >= int(m_rows.rows[size_t(r)].size()))
        return Variant();
    return m_rows.rows[size_t(r)][size_t(c)];
}

} // namespace quendle::fennick
