// Comparison of the incoming abstract with each existing tumour, item by item, and the
// sameness score.
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/interface/LinkageDates.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "logic_engine/interface/RowAccess.h"
#include "platform/script/VbError.h"

#include <cstdlib>

namespace quendle::fennick {

namespace {

// A chain holds the code and at most ten levels of groups; deeper data or a cycle stops there.
constexpr int kMaxChain = 11;

// One level of a code's group chain: the master entry's id and its code.
struct ChainElement {
    std::int32_t id;
    QString code;
};

// Any result other than "No" or "Error" counts as a match, for example "Exact", "First3", "Group
// x" or a rule's text.
bool isMatch(const QString& result)
{
    return result != QLatin1String("No") && result != QLatin1String("Error");
}

// The lower and the higher of two codes by plain character-code order.
std::pair<QString, QString> ordered(const QString& a, const QString& b)
{
    // Equivalency rows are looked up by lower then higher code, so one row serves both argument
    // orders: ("B","A") is looked up as ("A","B").
    return a < b ? std::pair(a, b) : std::pair(b, a);
}

// Column names for one coded item: the value compared, the actual-result text, the 1/2 code
// result, the master table it is looked up in, and the stem of its equivalency table.
struct Item {
    const char* value;
    const char* actual;
    const char* code;
    Master table;
    const char* itemName;
};

// These three items are compared the same way through CompareMasterCodes; histology, facility and
// date have their own handling.
const Item kCodedItems[] = {
    {"strsitevalue", "strSiteActualResult", "lngSiteCodeResult", Master::Sites, "Site"},
    {"strLateralityValue", "strLateralityActualResult", "lngLateralityCodeResult", Master::Lateralities, "Laterality"},
    {"strbehaviourvalue", "strBehaviourActualResult", "lngBehaviourCodeResult", Master::Behaviors, "Behavior"},
};

} // namespace

// Each code is expanded into a chain: its own master entry, then its parent groups. The chains are
// then paired element by element, checking each element of a against each of b. A shared id gives
// "Group <code>". Otherwise an equivalency row for the pair gives that row's text. The outer loop
// stops at the first element of a that produced a result.
QString LinkageEngine::CompareMasterCodes(const QString& itemName, Master table, const QString& a, const QString& b)
{
    // An empty code on either side is "No" before any lookup; equal codes are "Exact" without a
    // lookup.
    if (a.isEmpty() || b.isEmpty())
        return QStringLiteral("No");
    if (a == b)
        return QStringLiteral("Exact");
    QString result;
    try {
        const MasterTable& t = master(table);
        auto chainOf = [&](const QString& code) {
            std::vector<ChainElement> chain;
            int index = findMasterIndex(code, 0, table);
            while (true) {
                if (index < 0) {
                    // A code with no master entry, or a group id with no entry, sets "Error".
                    result = QStringLiteral("Error");
                    break;
                }
                const MasterEntry& e = t.at(index);
                chain.push_back({e.id, e.code});
                // A chain ends at a top-level entry (groupId 0) or at kMaxChain elements, so a
                // cycle in the group data cannot loop forever.
                if (e.groupId == 0 || int(chain.size()) >= kMaxChain)
                    break;
                index = findMasterIndex(QString(), e.groupId, table);
            }
            return chain;
        };
        const std::vector<ChainElement> chainA = chainOf(a);
        const std::vector<ChainElement> chainB = chainOf(b);
        // Item name "Site" gives tblSiteEquivalencies; the facility comparison passes
        // "ReportingHospital", which gives tblReportingHospitalEquivalencies.
        const QString equivalencyTable = QStringLiteral("tbl") + itemName + QStringLiteral("Equivalencies");
        for (const ChainElement& i : chainA) {
            for (const ChainElement& j : chainB) {
                if (i.id != j.id) {
                    const auto [lower, higher] = ordered(i.code, j.code);
                    if (const auto rule = data().equivalency(equivalencyTable, lower, higher)) {
                        result = *rule;
                        break;
                    }
                } else {
                    result = QStringLiteral("Group ") + j.code;
                }
            }
            if (!result.isEmpty())
                break;
        }
    } catch (const AppError& e) {
        // A failure is reported in the simple form, and the comparison falls back to whatever
        // result was set, or "No".
        reportSimple(e);
    }
    return result.isEmpty() ? QStringLiteral("No") : result;
}

// Tried in this order: exact equality, then the same first three characters, then either code
// starting with 800, then the equivalency table. "8140" and "8141" give "First3"; "8000" and
// "8140" give "1-800".
QString LinkageEngine::HistologyEquivalency(const QString& h1, const QString& h2)
{
    if (h1.isEmpty() || h2.isEmpty())
        return QStringLiteral("No");
    if (h1 == h2)
        return QStringLiteral("Exact");
    if (h1.left(3) == h2.left(3))
        return QStringLiteral("First3");
    if (h1.left(3) == QLatin1String("800") || h2.left(3) == QLatin1String("800"))
        return QStringLiteral("1-800");
    try {
        const auto [lower, higher] = ordered(h1, h2);
        if (const auto rule = data().equivalency(QStringLiteral("tblHistologyEquivalencies"), lower, higher))
            return *rule;
    } catch (const AppError& e) {
        reportSimple(e);
    }
    return QStringLiteral("No");
}

QString LinkageEngine::CompareHistologies(const QString& incoming, const QString& existing, int& cachedIndex)
{
    // A cachedIndex of -1 means not yet looked up. A found incoming histology is looked up once
    // and reused for every tumour. One that is not found stays negative and is looked up again on
    // each call.
    if (cachedIndex == -1)
        cachedIndex = incoming.isEmpty() ? -1 : findMasterIndex(incoming, 0, Master::Histologies);
    const int other = existing.isEmpty() ? -1 : findMasterIndex(existing, 0, Master::Histologies);
    // A histology missing from the master table on either side gives "Error", which counts as no
    // match.
    if (cachedIndex < 0 || other < 0)
        return QStringLiteral("Error");
    return HistologyEquivalency(incoming, existing);
}

void LinkageEngine::compareDates(Rows& tumorRows, int t, const Rows& abstractRows, int& score)
{
    const int a = abstractRows.current;
    const Variant av = cell(abstractRows, a, QStringLiteral("strdxdateValue"));
    const Variant tv = cell(tumorRows, t, QStringLiteral("strdxdateValue"));
    QString result;
    // Code 1 means a match and 2 none; only code 1 adds to the score.
    int code = 2;
    const auto isOneOf = [](int c) { return c == DateYearUnknown || c == DateMonthUnknown; };
    // A tumour without a date, or a year or month flagged unknown on either side, gives "9999".
    if (tv.isNull()) {
        result = QStringLiteral("9999");
    } else if (!av.isNull() && vb::textOf(tv) == vb::textOf(av)) {
        result = QStringLiteral("Exact");
        code = 1;
    } else if (isOneOf(ClassifyValue(av, true, {}, false)) || isOneOf(ClassifyValue(tv, true, {}, false))) {
        result = QStringLiteral("9999");
    } else {
        auto dateOf = [](QString text) {
            // Positions 6–7 are the day in yyyymmdd text; an unknown day "99" is taken as 15
            // before the text is parsed.
            if (text.mid(6, 2) == QLatin1String("99"))
                text = text.left(6) + QStringLiteral("15") + text.mid(8);
            return vb::dateFromYmd(text);
        };
        const auto ad = dateOf(vb::textOf(av));
        const auto td = dateOf(vb::textOf(tv));
        if (!ad || !td) {
            result = QStringLiteral("9999");
        } else {
            const std::int32_t months = vb::monthsDiff(*ad, *td);
            // With a spread of 6, a difference of -8 months gives "-8 months" and code 2, while a
            // difference of 5 gives "WithinSpread" and code 1.
            if (std::abs(months) > m_dxDateSpread) {
                result = QString::number(months) + QStringLiteral(" months");
            } else {
                result = QStringLiteral("WithinSpread");
                code = 1;
            }
        }
    }
    setCell(tumorRows, t, QStringLiteral("strDxDateActualResult"), Variant(result));
    setCell(tumorRows, t, QStringLiteral("lngDxDateCodeResult"), Variant(code));
    if (code == 1)
        ++score;
}

// Walks the tumour rows from their current position to the end, writing each item's actual result,
// code result and the sameness score into the tumour row. tumorRows.current is left past the last
// row. Any AppError stops the walk, is reported as an engine error and gives false.
bool LinkageEngine::fnkCalculateEquivalency(Rows& abstractRows, Rows& tumorRows, bool /*realData*/, Rows& facilityRows)
{
    int cachedHistology = -1;
    // A negative position on either row set is moved to the first row.
    if (abstractRows.current < 0)
        abstractRows.current = 0;
    const int a = abstractRows.current;
    if (tumorRows.current < 0)
        tumorRows.current = 0;
    try {
        // Having no abstract row is an error only while tumours remain; with no tumours the call
        // does nothing and returns true.
        if (a >= rowCount(abstractRows) && tumorRows.current < rowCount(tumorRows))
            throw AppError(3021, QStringLiteral("fnkCalculateEquivalency"),
                           QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                          "Requested operation requires a current record."));
        for (; tumorRows.current < rowCount(tumorRows); ++tumorRows.current) {
            const int t = tumorRows.current;
            // The score starts at 0, so a tumour whose comparison throws further down keeps a
            // score of 0.
            setCell(tumorRows, t, QStringLiteral("intSamenessScore"), Variant(0));

            // Whole-record shortcut: the four codes equal and the dates within the spread.
            {
                const char* same[] = {"strHistologyValue", "strsitevalue", "strLateralityValue", "strbehaviourvalue"};
                bool applies = true;
                for (const char* c : same) {
                    const Variant x = cell(abstractRows, a, QLatin1String(c));
                    const Variant y = cell(tumorRows, t, QLatin1String(c));
                    if (x.isNull() || y.isNull() || vb::textOf(x) != vb::textOf(y)) {
                        applies = false;
                        break;
                    }
                }
                const Variant ad = cell(abstractRows, a, QStringLiteral("strdxdateValue"));
                const Variant td = cell(tumorRows, t, QStringLiteral("strdxdateValue"));
                if (applies) {
                    // Histology, site and behaviour must also be non-empty; laterality only has to
                    // be equal and non-null, so two empty lateralities still qualify.
                    for (const char* c : {"strHistologyValue", "strsitevalue", "strbehaviourvalue"})
                        if (cellText(abstractRows, a, QLatin1String(c)).isEmpty())
                            applies = false;
                    if (ad.isNull() || td.isNull() || vb::textOf(ad).isEmpty())
                        applies = false;
                }
                if (applies) {
                    try {
                        QString first = vb::textOf(ad);
                        QString second = vb::textOf(td);
                        // Any AppError from the month count cancels the shortcut instead of
                        // failing the whole comparison.
                        applies = MonthsBetween(QStringLiteral("m"), first, second) <= m_dxDateSpread;
                    } catch (const AppError&) {
                        applies = false;
                    }
                }
                if (applies) {
                    // Six is the score for all six items matching, with disposition 1; the
                    // per-item result cells are not written for a tumour that takes this path.
                    setCell(tumorRows, t, QStringLiteral("intSamenessScore"), Variant(6));
                    setCell(tumorRows, t, QStringLiteral("lngDisposition"), Variant(1));
                    continue;
                }
            }

            int score = 0;
            // Histology.
            const QString histology = CompareHistologies(cellText(abstractRows, a, QStringLiteral("strHistologyValue")),
                                                         cellText(tumorRows, t, QStringLiteral("strHistologyValue")),
                                                         cachedHistology);
            setCell(tumorRows, t, QStringLiteral("strHistologyActualResult"), Variant(histology));
            // Once the incoming histology is found, its type from the master table is copied onto
            // the abstract row.
            if (cachedHistology >= 0)
                setCell(abstractRows, a, QStringLiteral("strHistologyType"),
                        Variant(master(Master::Histologies).at(cachedHistology).type));
            setCell(tumorRows, t, QStringLiteral("lngHistologyCodeResult"), Variant(isMatch(histology) ? 1 : 2));
            score += isMatch(histology) ? 1 : 0;

            // Site, laterality, behaviour.
            for (const Item& item : kCodedItems) {
                const QString r = CompareMasterCodes(QLatin1String(item.itemName), item.table,
                                                     cellText(abstractRows, a, QLatin1String(item.value)),
                                                     cellText(tumorRows, t, QLatin1String(item.value)));
                setCell(tumorRows, t, QLatin1String(item.actual), Variant(r));
                setCell(tumorRows, t, QLatin1String(item.code), Variant(isMatch(r) ? 1 : 2));
                score += isMatch(r) ? 1 : 0;
            }

            // Diagnosing facility: any abstract of this tumour from a matching facility.
            const Variant medRefId = cell(tumorRows, t, QStringLiteral("lngMedRefID"));
            // A tumour without a MedRefID raises InvalidUseOfNull, which ends the walk for every
            // remaining tumour.
            if (medRefId.isNull() || medRefId.isEmpty())
                vb::raise(vb::InvalidUseOfNull, QStringLiteral("fnkCalculateEquivalency"));
            // The defaults are facility "000000" with code 2; they are overwritten only by a
            // facility row of this tumour that matches.
            setCell(tumorRows, t, QStringLiteral("strDxFacilityValue"), Variant(QStringLiteral("000000")));
            setCell(tumorRows, t, QStringLiteral("lngDxFacilityCodeResult"), Variant(2));
            const QString incomingFacility = cellText(abstractRows, a, QStringLiteral("strDxFacilityValue"));
            for (int f = 0; f < rowCount(facilityRows); ++f) {
                // MedRefIDs are compared in binary mode with numbers and text mixed, so 42 and
                // "42" are equal.
                if (!vb::equals(cell(facilityRows, f, QStringLiteral("lngMedRefID")), medRefId, vb::CompareMode::Binary,
                                vb::MixedCompare::NumericText))
                    continue;
                const QString facility = cellText(facilityRows, f, QStringLiteral("strDxFacilityValue"));
                const QString r = CompareMasterCodes(QStringLiteral("ReportingHospital"), Master::ReportingHospitals,
                                                     incomingFacility, facility);
                // The actual result is written for each facility row examined, so without a match
                // the last one examined remains.
                setCell(tumorRows, t, QStringLiteral("strDxFacilityActualResult"), Variant(r));
                if (isMatch(r)) {
                    setCell(tumorRows, t, QStringLiteral("lngDxFacilityCodeResult"), Variant(1));
                    setCell(tumorRows, t, QStringLiteral("strDxFacilityValue"), Variant(facility));
                    ++score;
                    break;
                }
            }

            // The diagnosis date is compared last; it adds its point to the score before the total
            // is stored.
            compareDates(tumorRows, t, abstractRows, score);
            setCell(tumorRows, t, QStringLiteral("intSamenessScore"), Variant(score));
        }
        return true;
    } catch (const AppError& e) {
        reportEngine(e, QStringLiteral("fnkCalculateEquivalency"));
        return false;
    }
}

} // namespace quendle::fennick
