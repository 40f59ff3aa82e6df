// The decision of a linkage run: fixed checks, the histology exclusion, then the linkage rules
// of the abstract's site applied to each tumour.
#include "logic_engine/base/EngineError.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "logic_engine/interface/RowAccess.h"
#include "platform/script/VbError.h"

#include <limits>

namespace quendle::fennick {

namespace {

// Ranges of histologies that always go to a registrar.
bool inExcludedRange(std::int32_t h)
{
    static constexpr std::pair<int, int> kRanges[] = {{8720, 8790}, {8800, 9175}, {9510, 9514}, {9590, 9729},
                                                      {9731, 9989}};
    for (const auto& [from, to] : kRanges)
        if (h >= from && h <= to)
            return true;
    return false;
}

std::int32_t toLong(const std::optional<std::int64_t>& v, bool& nullValue)
{
    nullValue = !v.has_value();
    if (!v)
        return 0;
    if (*v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        vb::raise(vb::Overflow, QStringLiteral("LoadLinkageRules"));
    return static_cast<std::int32_t>(*v);
}

std::int32_t requireLong(const std::optional<std::int64_t>& v)
{
    bool isNull = false;
    const std::int32_t n = toLong(v, isNull);
    if (isNull)
        vb::raise(vb::InvalidUseOfNull, QStringLiteral("LoadLinkageRules"));
    return n;
}

} // namespace

bool ManualReviewHistologies(const QString& histology)
{
    if (!vb::isNumeric(Variant(histology)))
        return true;
    try {
        // Histology codes are four digits; a number beyond 32 bits is a failure, as it always was
        // beyond 16.
        return inExcludedRange(vb::clng(Variant(histology)));
    } catch (const AppError& e) {
        throw passOn(e, QStringLiteral("ManualReviewHistologies"));
    }
}

QString LinkageEngine::fnkEvaluateResults(const QString& siteCode, Rows& tumorRows, Rows& abstractRows, bool realData)
{
    busy(true);
    QString decision;
    try {
        if (abstractRows.current < 0)
            abstractRows.current = 0;
        const int a = abstractRows.current;
        int exact = 0;
        if (realData) {
            tumorRows.current = 0;
            if (rowCount(tumorRows) == 0) {
                decision = QStringLiteral("New:NoTumors");
            } else {
                for (int t = 0; t < rowCount(tumorRows); ++t)
                    if (vb::equals(cell(tumorRows, t, QStringLiteral("intSamenessScore")), Variant(6)))
                        ++exact;
                if (exact == 1) {
                    for (int t = 0; t < rowCount(tumorRows); ++t) {
                        if (!vb::equals(cell(tumorRows, t, QStringLiteral("intSamenessScore")), Variant(6)))
                            continue;
                        setCell(tumorRows, t, QStringLiteral("strRuleName"), Variant(QStringLiteral("OnlyExact")));
                        setCell(tumorRows, t, QStringLiteral("lngDisposition"), Variant(1));
                        tumorRows.current = t;
                        decision = QStringLiteral("Consolidate:") + cellText(tumorRows, t, QStringLiteral("strRuleName"))
                            + QLatin1Char(':') + keyText(cell(tumorRows, t, QStringLiteral("lngMedRefID")))
                            + QLatin1Char(':') + keyText(cell(tumorRows, t, QStringLiteral("lngTID")));
                        break;
                    }
                } else if (exact > 1) {
                    decision = QStringLiteral("Review:Multi 6");
                }
            }
        }
        if (exact == 0 && ManualReviewHistologies(cellText(abstractRows, a, QStringLiteral("strHistologyValue"))))
            decision = QStringLiteral("Review:ExcludedHist");
        if (decision.isEmpty()) {
            const QString type = cellText(abstractRows, a, QStringLiteral("strHistologyType"));
            if (type == QLatin1String("S")) {
                decision = QStringLiteral("Error:FindRuleSet");
                if (LoadSiteRules(siteCode))
                    decision = ApplyLinkageRules(tumorRows, siteCode, abstractRows);
            } else {
                // Neither shown nor passed on: the decision stays empty, which the run records
                // as the disposition "Error" without a message.
                throw EngineError::raised(0x447, QStringLiteral("fnkEvaluateResults"),
                                          QStringLiteral("Histology Type unexpected:") + type, 10012);
            }
        }
    } catch (const EngineError& e) {
        if (e.number() != engineErrorNumber(0x447))
            agmShowOdbcErrors(e);
    } catch (const AppError& e) {
        agmShowOdbcErrors(e);
    }
    busy(false);
    return decision;
}

bool LinkageEngine::LoadSiteRules(const QString& siteCode)
{
    m_rules.clear();
    try {
        const int index = findMasterIndex(siteCode, 0, Master::Sites);
        if (index < 0)
            return false;
        LoadLinkageRules(master(Master::Sites).at(index).id);
        LoadLinkageRules(0);
        return true;
    } catch (const AppError& e) {
        if (!agmShowOdbcErrors(e))
            notifier().show(textNotice(e.description()));
        return false;
    }
}

void LinkageEngine::LoadLinkageRules(std::int32_t siteId)
{
    try {
        const std::vector<LinkageRuleRow> rows = data().linkageRules(siteId);
        const size_t first = m_rules.size();
        m_rules.resize(first + rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const LinkageRuleRow& r = rows[i];
            LinkageRule rule;
            bool isNull = false;
            rule.lngRAID = toLong(r.lngRAID, isNull);
            rule.strRuleName = r.strRuleName.value_or(QString());
            rule.lngLRSTID = requireLong(r.lngLRSTID);
            rule.histology = requireLong(r.lngHistologyCodeResult);
            rule.laterality = requireLong(r.lngLateralityCodeResult);
            rule.behavior = requireLong(r.lngBehaviorCodeResult);
            rule.dxDate = requireLong(r.lngDxDateCodeResult);
            rule.dxFacility = requireLong(r.lngDxFacilityCodeResult);
            rule.lngDisposition = requireLong(r.lngDisposition);
            rule.loaded = true;
            m_rules[first + i] = std::move(rule);
        }
    } catch (const AppError& e) {
        if (!agmShowOdbcErrors(e))
            notifier().show(textNotice(e.description()));
    }
}

QString LinkageEngine::ApplyLinkageRules(Rows& tumorRows, const QString& siteCode, Rows& abstractRows)
{
    busy(true);
    try {
        const QStringList groupCodes = data().siteGroupCodes(siteCode);
        tumorRows.current = 0;
        int tumors = 0;
        int news = 0;
        int consolidates = 0;
        const LinkageRule* firstNew = nullptr;
        const LinkageRule* consolidateRule = nullptr;
        QString consolidateMedRefId;
        QString consolidateTid;
        while (tumorRows.current >= 0 && tumorRows.current < rowCount(tumorRows)) {
            const int t = tumorRows.current;
            ++tumors;
            int relation = 2;
            if (vb::equals(cell(tumorRows, t, QStringLiteral("lngSiteCodeResult")), Variant(1)))
                relation = 1;
            else if (groupCodes.contains(cellText(tumorRows, t, QStringLiteral("strSiteCode"))))
                relation = 3;

            const Variant results[] = {cell(tumorRows, t, QStringLiteral("lngHistologyCodeResult")),
                                       cell(tumorRows, t, QStringLiteral("lngLateralityCodeResult")),
                                       cell(tumorRows, t, QStringLiteral("lngBehaviourCodeResult")),
                                       cell(tumorRows, t, QStringLiteral("lngDxDateCodeResult")),
                                       cell(tumorRows, t, QStringLiteral("lngDxFacilityCodeResult"))};
            const LinkageRule* chosen = nullptr;
            for (const LinkageRule& rule : m_rules) {
                if (!rule.loaded || rule.lngLRSTID != relation)
                    continue;
                const std::int32_t wanted[] = {rule.histology, rule.laterality, rule.behavior, rule.dxDate,
                                               rule.dxFacility};
                bool applies = true;
                for (int i = 0; i < 5 && applies; ++i)
                    applies = wanted[i] == 0 || vb::equals(results[i], Variant(wanted[i]));
                if (applies) {
                    chosen = &rule;
                    break;
                }
            }

            if (chosen) {
                std::int32_t disposition = chosen->lngDisposition;
                if (disposition > 2)
                    disposition = RunCustomLogicSet(disposition, chosen->strRuleName, abstractRows, tumorRows, 2);
                const int row = tumorRows.current; // a routine may have replaced the rows
                if (disposition == 0) {
                    ++news;
                    if (!firstNew)
                        firstNew = chosen;
                } else if (disposition == 1) {
                    ++consolidates;
                    consolidateRule = chosen;
                    consolidateMedRefId = keyText(cell(tumorRows, row, QStringLiteral("lngMedRefID")));
                    consolidateTid = keyText(cell(tumorRows, row, QStringLiteral("lngTID")));
                }
                setCell(tumorRows, row, QStringLiteral("strRuleName"), Variant(chosen->strRuleName));
                setCell(tumorRows, row, QStringLiteral("lngDisposition"), Variant(disposition));
            } else {
                setCell(tumorRows, t, QStringLiteral("strRuleName"), Variant(QStringLiteral("None")));
                setCell(tumorRows, t, QStringLiteral("lngDisposition"), Variant(2));
            }
            ++tumorRows.current;
        }
        busy(false);
        if (news == tumors)
            return QStringLiteral("New:") + (firstNew ? firstNew->strRuleName : QStringLiteral("NoRule"));
        if (consolidates == 1)
            return QStringLiteral("Consolidate:") + consolidateRule->strRuleName + QLatin1Char(':') + consolidateMedRefId
                + QLatin1Char(':') + consolidateTid;
        return QStringLiteral("Review");
    } catch (const AppError& e) {
        if (!agmShowOdbcErrors(e))
            notifier().show(textNotice(e.description()));
        busy(false);
        return QStringLiteral("Error");
    }
}

} // namespace quendle::fennick
