/*
 * Reads the matching rows and the linkage settings from the main database into plain structs,
 * converting each column the way a Variant conversion would. An empty column where a value is
 * required raises "Invalid use of Null", text that is not a number raises "Type mismatch", and a
 * number beyond 16 bits raises Overflow. readMatchingParameters fetches every row before
 * converting any, LoadMatchingParameters shows its failures instead of passing them on, and
 * LoadConsolidationParameters reads tblFnkParameters, then tblQndParameters, whose
 * VoidDuplicateAbstract replaces the first table's.
 */
#include "main/linkage/LinkageSettings.h"

#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <limits>

namespace quendle::linkage {

namespace {

// A column the row does not have raises ItemNotFound with the column's name; its value may still
// be null.
QVariant column(const QSqlRecord& record, const char* name, const QString& source)
{
    const int i = record.indexOf(QString::fromLatin1(name));
    if (i < 0)
        throw AppError(errnum::ItemNotFound, source,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name "
                                      "or ordinal (%1).")
                           .arg(QString::fromLatin1(name)));
    return record.value(i);
}

// A null value and an absent (invalid) one both count as empty.
bool isNull(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

// The value as a number, or nothing when it is not numeric (text is trimmed first).
std::optional<double> numeric(const QVariant& v)
{
    if (isNull(v))
        return std::nullopt;
    bool ok = false;
    // Examples: " 12 " gives 12 and "1e3" gives 1000; "abc", and any text that reads as infinity
    // or NaN, give nothing.
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Keeps the two failures apart: an empty value is "Invalid use of Null", while text that is
// present but not numeric is "Type mismatch".
double required(const QVariant& v, const char* name, const QString& source)
{
    if (isNull(v))
        throw AppError(errnum::InvalidUseOfNull, source, QStringLiteral("Invalid use of Null (%1).").arg(QString::fromLatin1(name)));
    const auto d = numeric(v);
    if (!d)
        throw AppError(errnum::TypeMismatch, source, QStringLiteral("Type mismatch (%1).").arg(QString::fromLatin1(name)));
    return *d;
}

bool asBoolean(const QVariant& v, const char* name, const QString& source)
{
    // Any non-zero number is true, so -1 and 0.5 both read as true.
    return required(v, name, source) != 0;
}

qint16 asInt16(const QVariant& v, const char* name, const QString& source)
{
    // Examples: 2.5 gives 2 and 3.5 gives 4; 32767.4 gives 32767, while 32767.5 rounds to 32768
    // and raises Overflow.
    const double r = std::nearbyint(required(v, name, source)); // rounds half to even
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        throw AppError(6, source, QStringLiteral("Overflow (%1).").arg(QString::fromLatin1(name)));
    return static_cast<qint16>(r);
}

// The lenient reading: an empty or non-numeric value gives false rather than raising.
bool booleanWhenNumeric(const QVariant& v)
{
    const auto d = numeric(v);
    return d && *d != 0;
}

} // namespace

void readMatchingParameters(db::Connection& main, std::vector<MatchingParameter>& list)
{
    const QString source = QStringLiteral("LoadMatchingParameters");
    QSqlQuery q = main.exec(QStringLiteral("SELECT * FROM tblMatchingParameters WHERE ignore <> 1"));
    std::vector<QSqlRecord> rows;
    // Every row is fetched before any is converted, so a fetch failure or the row limit leaves
    // list as it was.
    while (q.next()) {
        rows.push_back(q.record());
        // The check runs after each push, so the 32767th row raises and at most 32766 rows are
        // accepted.
        if (rows.size() >= 32767)
            throw AppError(6, source, QStringLiteral("Overflow (more than 32766 matching rows)."));
    }
    // The list is cleared only here. A conversion failure below leaves the rows converted so far
    // in it.
    list.clear();
    list.reserve(rows.size());
    for (const QSqlRecord& r : rows) {
        auto value = [&](const char* name) { return column(r, name, source); };
        MatchingParameter p;
        const QVariant field = value("FieldName");
        // Only a null FieldName raises here; an empty text is kept and fails later, when the
        // matcher looks for its column.
        if (isNull(field))
            throw AppError(errnum::InvalidUseOfNull, source, QStringLiteral("Invalid use of Null (FieldName)."));
        p.FieldName = field.toString();
        p.Weight = required(value("Weight"), "Weight", source);
        const QVariant missing = value("MissingValues");
        // When MissingValues is empty, the struct's default value stands.
        if (!isNull(missing))
            p.MissingValues = missing.toString();
        p.ExactMatch = asInt16(value("ExactMatch"), "ExactMatch", source);
        const QVariant comparator = value("StringComparatorParam");
        // StringComparatorParam is optional and stays 0 when empty, but when present it must still
        // fit 16 bits.
        if (!isNull(comparator))
            p.StringComparatorParam = asInt16(comparator, "StringComparatorParam", source);
        const QVariant alias = value("AliasName");
        if (!isNull(alias))
            p.AliasName = alias.toString();
        list.push_back(std::move(p));
    }
}

void LoadMatchingParameters(db::Connection& main, std::vector<MatchingParameter>& list)
{
    try {
        readMatchingParameters(main, list);
    } catch (const AppError& e) {
        // Only AppError is caught; any other exception reaches the caller. The message ends with
        // "description(number)".
        ui::prompter().msgBox(QStringLiteral("Error reading matching parameters table.\n%1(%2)")
                                  .arg(e.description())
                                  .arg(e.number()),
                              ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
    }
}

void LoadConsolidationParameters(db::Connection& main, LinkageSettings& s)
{
    const QString source = QStringLiteral("LoadConsolidationParameters");
    {
        QSqlQuery q = main.exec(QStringLiteral("SELECT * FROM tblFnkParameters"));
        // Only the first row is read. An empty table leaves every setting as it was.
        if (q.next()) {
            // The record is fetched again for each column, so each lambda reads the current row.
            auto b = [&](const char* name) { return asBoolean(column(q.record(), name, source), name, source); };
            auto i = [&](const char* name) { return asInt16(column(q.record(), name, source), name, source); };
            s.gblnLinkDuringImport = b("LinkDuringImport");
            s.gblnConsolidateDuringImport = b("ConsolidateDuringImport");
            s.gblnManualLinkInPending = b("ManualLinkInPending");
            s.gblnManualConsolidateInPending = b("ManualConsolidateInPending");
            s.giSurePatientMatch = i("SurePatientMatch");
            s.giPotentialPatientMatch = i("PotentialPatientMatch");
            s.giScoreDifferenceForPatientLink = i("ScoreDifferenceForPatientLink");
            // Unlike the other columns here, an empty or non-numeric value gives false instead of
            // raising.
            s.gblnVoidDuplicateAbstract = booleanWhenNumeric(column(q.record(), "VoidDuplicateAbstract", source));
        }
    }
    QSqlQuery q = main.exec(QStringLiteral("SELECT * FROM tblQndParameters"));
    // An empty tblQndParameters leaves the value read from tblFnkParameters in place.
    if (!q.next())
        return;
    // This replaces the value from tblFnkParameters, even with false when this column is empty.
    s.gblnVoidDuplicateAbstract = booleanWhenNumeric(column(q.record(), "VoidDuplicateAbstract", source));
    s.gblnViewUnconsolidatedAbstracts = booleanWhenNumeric(column(q.record(), "ViewUnconsolidatedAbstracts", source));
}

} // namespace quendle::linkage
