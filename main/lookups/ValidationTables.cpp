/*
 * Loads every validation table named by the layout into one ValidationTableCache and finds an
 * item's rows in it. Each entry records an item number, its table name padded to a fixed width,
 * and the first row and row count of that table within the shared RowCode/RowLabel arrays. An
 * entry that names the same table as an earlier entry reuses that entry's rows. The counts are
 * int16 values, so each one is checked against the array bounds and the int16 range.
 * LoadValidationTablesOrAbort fills a separate cache and swaps it in only after a full load, so a
 * failure leaves the program's cache as it was.
 */
#include "main/lookups/ValidationTables.h"

#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <limits>
#include <memory>

namespace quendle::core {

namespace {
// Held through a unique_ptr, so a reset or a finished load replaces the whole cache in a single
// assignment.
std::unique_ptr<ValidationTableCache>& cacheInstance()
{
    static auto cache = std::make_unique<ValidationTableCache>();
    return cache;
}

// Cuts the value and then pads it to exactly the given length. "AB" with length 4 gives "AB  ";
// "ABCDEF" gives "ABCD".
QString fixedText(const QString& value, int length)
{
    return value.left(length).leftJustified(length, u' ');
}

[[noreturn]] void subscriptOutOfRange()
{
    throw AppError(errnum::SubscriptOutOfRange, "LoadValidationTables", "Subscript out of range");
}

// Any value outside -32768..32767 throws AppError 6 "Overflow" instead of wrapping around.
std::int16_t toInteger(qint64 value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw AppError(6, "LoadValidationTables", "Overflow");
    return static_cast<std::int16_t>(value);
}
} // namespace

ValidationTableCache& validationTableCache()
{
    return *cacheInstance();
}

void resetValidationTableCache()
{
    cacheInstance() = std::make_unique<ValidationTableCache>();
}

int LoadValidationTables(db::Connection& control, const QString& layoutTable, db::Connection& catvals,
                         const std::function<void(int)>& progress, ValidationTableCache& cache)
{
    // Progress 0 is reported even when the layout names no table.
    if (progress)
        progress(0);
    const QString layout = db::checkedIdentifier(layoutTable);
    db::Recordset entries = db::Recordset::open(
        control, "select NAACCR_Item_No, promptingvalue as tablename from " + layout +
                     " where prompting = 'T' and promptingvalue is not null order by " +
                     control.dialect().orderTerm("naaccr_item_no"));
    // With no entries, 0 is returned before the cache is touched. More than 501 entries throws
    // before anything is written.
    const int n = entries.recordCount();
    if (n == 0)
        return 0;
    if (n > ValidationTableCache::kMaxEntries)
        subscriptOutOfRange();

    // With 4 entries the step is 25, so the progress reported is 0, 25, 50 and 75. 100 is not
    // reported here.
    const double step = 100.0 / n;
    cache.FoundRowCount = 0;
    // LastRow -1 makes the first row land at index 0. FoundFirstRow is not reset here.
    cache.LastRow = -1;
    cache.TableCount = toInteger(n);
    for (int i = 0; i < n; ++i, entries.moveNext()) {
        if (progress)
            progress(static_cast<int>(step * i));
        cache.TableItemNo[i] = toInteger(entries.integer("NAACCR_Item_No"));
        cache.TableName[i] = fixedText(entries.text("tablename"), ValidationTableCache::kNameLength);
        cache.TableFirstRow[i] = 0;
        cache.TableRowCount[i] = 0;

        // Sharing compares the raw names after they are cut and padded. "SexTab" and "sextab", or
        // names that differ only past 24 characters, are treated alike only in the second case.
        bool shared = false;
        for (int j = 0; j < i; ++j) {
            if (cache.TableName[j] == cache.TableName[i]) {
                cache.TableFirstRow[i] = cache.TableFirstRow[j];
                cache.TableRowCount[i] = cache.TableRowCount[j];
                shared = true;
                break;
            }
        }
        if (shared)
            continue;

        // The name comes from the layout table: only a plain name is spliced into the query.
        const QString t = db::checkedIdentifier(TrimBlanks(entries.text("tablename")).toUpper());
        QString sql;
        const QString byValue = " order by " + catvals.dialect().orderTerm("value");
        const QString byLabel = " order by " + catvals.dialect().orderTerm("label");
        // HOSPCODES is sorted by label. The site and place tables take only rows with preferred =
        // -1, sorted by value. Any other table is counted first: 8 rows sort by value, 11 rows
        // sort by label.
        if (t == u"HOSPCODES") {
            sql = "select value, label from " + t + byLabel;
        } else if (t == u"BXSITES" || t == u"PLACE_BIRTHTAB" || t == u"PLACE_DEATHTAB") {
            sql = "select value, label from " + t + " WHERE preferred = -1" + byValue;
        } else {
            const qint64 rows = catvals.count("select value, label from " + t);
            sql = "select value, label from " + t + (rows <= 10 ? byValue : byLabel);
        }
        db::Recordset rows = db::Recordset::open(catvals, sql, {}, db::CursorKind::ForwardOnly);
        // An empty table leaves its entry with first row 0 and count 0.
        if (rows.eof())
            continue;
        const int first = cache.LastRow + 1;
        int count = 0;
        for (; !rows.eof(); rows.moveNext()) {
            // The check comes before the increment, so the last index used is at most 10000.
            if (cache.LastRow + 1 >= ValidationTableCache::kMaxRows)
                subscriptOutOfRange();
            ++cache.LastRow;
            const QVariant code = rows.value(0);
            // A Null code is stored as a single blank padded to 15 characters. Other codes are
            // trimmed first.
            cache.RowCode[cache.LastRow] =
                fixedText(code.isNull() ? QStringLiteral(" ") : TrimBlanks(code.toString()), ValidationTableCache::kCodeLength);
            cache.RowLabel[cache.LastRow] = fixedText(rows.text("label"), ValidationTableCache::kLabelLength);
            ++count;
        }
        cache.TableFirstRow[i] = toInteger(first);
        cache.TableRowCount[i] = toInteger(count);
    }
    return 1;
}

int FindValidationTable(const std::int16_t& iItemNo, ValidationTableCache& cache)
{
    // The loop is bounded by both TableCount and the array size. The first matching entry wins.
    for (int i = 0; i < cache.TableCount && i < ValidationTableCache::kMaxEntries; ++i) {
        if (cache.TableItemNo[i] == iItemNo) {
            // The Found fields are set even when the matching table has no rows.
            cache.FoundFirstRow = cache.TableFirstRow[i];
            cache.FoundRowCount = cache.TableRowCount[i];
            return cache.TableRowCount[i];
        }
    }
    return 0;
}

QString ValidationTablesFailureText(long number, const QString& description)
{
    return "Cannot Open Validation Tables in CATVALS -- Run Aborted.\nError Number: " + QString::number(number) + "\n" +
           description;
}

bool LoadValidationTablesOrAbort(ui::Prompter& prompter, const QString& layoutTable,
                                 const std::function<void(int)>& progress)
{
    auto& s = coreState();
    try {
        // A closed or missing connection becomes an AppError, so it gets the same abort message as
        // a failed query.
        if (!s.gconControl || !s.gconControl->isOpen() || !s.gconCatvals || !s.gconCatvals->isOpen())
            throw AppError(errnum::ObjectClosed, "LoadValidationTables", "Operation is not allowed when the object is closed.");
        // Nothing is cached into the program's cache until the whole load has succeeded.
        auto fresh = std::make_unique<ValidationTableCache>();
        // A result of 0, meaning no tables, keeps the old cache and still returns true.
        if (LoadValidationTables(*s.gconControl, layoutTable, *s.gconCatvals, progress, *fresh) == 1)
            cacheInstance() = std::move(fresh);
        return true;
    } catch (const AppError& e) {
        prompter.msgBox(ValidationTablesFailureText(e.number(), e.description()), ui::Buttons::OK, ui::Icon::Critical,
                        QStringLiteral("Quendle"));
        return false;
    }
}

} // namespace quendle::core
