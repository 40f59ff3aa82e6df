#include "platform/dataobjects/LayoutCheck.h"

#include "platform/db/Identifier.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace quendle::dataobjects {

namespace {

QString describe(const LayoutRow& r)
{
    return QStringLiteral("item %1 (%2)").arg(r.itemNumber).arg(r.fieldName);
}

} // namespace

QStringList checkLayout(const std::vector<LayoutRow>& input, const LayoutSettings& s)
{
    QStringList problems;
    std::vector<LayoutRow> rows = input;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LayoutRow& a, const LayoutRow& b) { return a.entrySequence < b.entrySequence; });

    const int n = static_cast<int>(rows.size());
    if (n < 1 || n > 500)
        problems << QStringLiteral("The layout has %1 items; it must have 1 to 500.").arg(n);

    // Record geometry.
    if (s.recordLengthI < 1 || s.recordLengthI > s.recordLengthC || s.recordLengthC > s.recordLengthA
        || s.recordLengthA > 32765)
        problems << QStringLiteral("Record lengths I %1, C %2, A %3 must satisfy 0 < I <= C <= A <= 32765.")
                        .arg(s.recordLengthI)
                        .arg(s.recordLengthC)
                        .arg(s.recordLengthA);
    if (s.recordTypeStart < 1 || s.recordTypeStart > s.recordLengthI)
        problems << QStringLiteral("RecordTypeStart %1 lies outside the type I record.").arg(s.recordTypeStart);
    if (s.versionStart < 1 || s.versionStart > s.recordLengthI)
        problems << QStringLiteral("VersionStart %1 lies outside the type I record.").arg(s.versionStart);
    if (s.projectIdsStart < 1 || s.projectIdsStart + 19 > s.recordLengthI)
        problems << QStringLiteral("The twenty project-id columns from %1 lie outside the type I record.")
                        .arg(s.projectIdsStart);
    if (s.version.isEmpty())
        problems << QStringLiteral("The layout has no version.");
    if (s.tumorTableCount < 1 || s.tumorTableCount > 2)
        problems << QStringLiteral("TumorTableCount %1 must be 1 or 2.").arg(s.tumorTableCount);
    if (s.abstractTableCount < 1 || s.abstractTableCount > 3)
        problems << QStringLiteral("AbstractTableCount %1 must be 1 to 3.").arg(s.abstractTableCount);
    if (!db::isPlainIdentifier(s.dictionaryTable))
        problems << QStringLiteral("The layout table name \"%1\" is not a plain name.").arg(s.dictionaryTable);

    QSet<QString> names;
    QSet<int> items, sequences;
    QHash<int, int> parentOf; // item -> parent item
    for (int i = 1; i <= n; ++i) {
        const LayoutRow& r = rows[i - 1];
        if (!db::isPlainIdentifier(r.fieldName) || r.fieldName.size() > 20)
            problems << QStringLiteral("%1: the field name must be 1 to 20 letters, digits or \"_\".").arg(describe(r));
        if (names.contains(r.fieldName.toUpper()))
            problems << QStringLiteral("%1: the field name is used twice.").arg(describe(r));
        names.insert(r.fieldName.toUpper());
        if (r.itemNumber < 1 || r.itemNumber > 9999)
            problems << QStringLiteral("%1: the item number must be 1 to 9999.").arg(describe(r));
        if (items.contains(r.itemNumber))
            problems << QStringLiteral("%1: the item number is used twice.").arg(describe(r));
        items.insert(r.itemNumber);
        if (sequences.contains(r.entrySequence))
            problems << QStringLiteral("%1: EntrySequence %2 is used twice.").arg(describe(r)).arg(r.entrySequence);
        sequences.insert(r.entrySequence);
        if (r.parentItem > 0)
            parentOf.insert(r.itemNumber, r.parentItem);

        const bool text = r.prompting == QLatin1String("X");
        if (text && i > 20)
            problems << QStringLiteral("%1: a long-text item must lie at dictionary index 1 to 20, not %2.")
                            .arg(describe(r))
                            .arg(i);
        const bool positioned = r.fieldLength > 0;
        if (r.fieldLength < 0 || (positioned && r.columnStart < 1) || (!positioned && r.columnStart != 0))
            problems << QStringLiteral("%1: start %2 and length %3 do not make a place in the record.")
                            .arg(describe(r))
                            .arg(r.columnStart)
                            .arg(r.fieldLength);
        if (positioned && r.columnStart + r.fieldLength - 1 > s.recordLengthA)
            problems << QStringLiteral("%1: ends at column %2, beyond the type A record.")
                            .arg(describe(r))
                            .arg(r.columnStart + r.fieldLength - 1);
        if (r.justification == QLatin1String("D") && r.fieldLength != 8 && positioned)
            problems << QStringLiteral("%1: a date must be 8 characters long.").arg(describe(r));

        if (r.patTable < 0 || r.patTable > 2)
            problems << QStringLiteral("%1: PatTable %2 is not 0, 1 or 2.").arg(describe(r)).arg(r.patTable);
        if (r.medTable < 0 || r.medTable > s.tumorTableCount)
            problems << QStringLiteral("%1: MedTable %2 is beyond the tumour tables.").arg(describe(r)).arg(r.medTable);
        if (r.absTable < 0 || r.absTable > s.abstractTableCount)
            problems << QStringLiteral("%1: QndAbsTable %2 is beyond the abstract tables.").arg(describe(r)).arg(r.absTable);
        if (r.patGrid != (r.patTable > 0) || r.medGrid != (r.medTable > 0))
            problems << QStringLiteral("%1: PatGrid and MedGrid must agree with PatTable and MedTable.").arg(describe(r));
        const QString upper = r.fieldName.toUpper();
        const bool updateDate = upper == QLatin1String("DATEPTUPDATED") || upper == QLatin1String("DATETUMUPDATED");
        if (positioned && !text && !updateDate && r.absTable < 1)
            problems << QStringLiteral("%1: a positioned item must be in an abstract table.").arg(describe(r));
        if (text && (r.patTable || r.medTable || r.absTable))
            problems << QStringLiteral("%1: a long-text item is kept in REMARKS, not in a table column.").arg(describe(r));
    }

    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it)
        if (!items.contains(it.value()))
            problems << QStringLiteral("item %1: its parent item %2 is not in the layout.").arg(it.key()).arg(it.value());

    // Overlaps, by start column; an item may overlap only its parent (or a part of the same parent's chain).
    auto related = [&](int a, int b) {
        for (int p = parentOf.value(a, 0), guard = 0; p && guard < 10; p = parentOf.value(p, 0), ++guard)
            if (p == b)
                return true;
        for (int p = parentOf.value(b, 0), guard = 0; p && guard < 10; p = parentOf.value(p, 0), ++guard)
            if (p == a)
                return true;
        return false;
    };
    std::vector<const LayoutRow*> placed;
    for (const LayoutRow& r : rows)
        if (r.fieldLength > 0 && r.columnStart > 0)
            placed.push_back(&r);
    std::sort(placed.begin(), placed.end(),
              [](const LayoutRow* a, const LayoutRow* b) { return a->columnStart < b->columnStart; });
    for (size_t i = 0; i < placed.size(); ++i) {
        const int end = placed[i]->columnStart + placed[i]->fieldLength - 1;
        for (size_t j = i + 1; j < placed.size() && placed[j]->columnStart <= end; ++j)
            if (!related(placed[i]->itemNumber, placed[j]->itemNumber))
                problems << QStringLiteral("%1 and %2 overlap.").arg(describe(*placed[i]), describe(*placed[j]));
    }
    return problems;
}

} // namespace quendle::dataobjects
