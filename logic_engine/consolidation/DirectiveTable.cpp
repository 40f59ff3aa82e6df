#include "logic_engine/consolidation/DirectiveTable.h"

#include <stdexcept>

namespace quendle::fennick {

DirectiveTable::DirectiveTable()
{
    // Keyword, procedure, flag, takes a flag. Order of comparison as the dispatch has always used.
    struct Row {
        const char* keyword;
        const char* procedure;
        bool flag;
        bool takesFlag;
    };
    static const Row rows[] = {
        {"KnownOverUnknown", "KnownOverUnknown", false, false},
        {"CheckRaceCodingSystem", "CheckRaceCodingSystem", true, true},
        {"FacilityType", "FacilityType", false, true},
        {"Filler", "Filler", false, false},
        {"GoldenReporter", "GoldenReporter", false, true},
        {"Hierarchy", "Hierarchy", true, true},
        {"Longer", "Longer", false, true},
        {"ManualIfAmbiguous", "ManualIfAmbiguous", false, true},
        {"MostCompleteAddressByDate", "MostCompleteAddressByDate", true, true},
        {"MostCompleteDate", "MostCompleteDate", true, true},
        {"MostEarlyCollection", "MostEarlyCollection", false, true},
        {"MostElements", "MostElements", true, true},
        {"MostFrequent", "MostFrequent", false, true},
        {"MostFrequentCollection", "MostFrequentCollection", false, true},
        {"MostRecent", "MostRecent", false, true},
        {"MostRecentCollection", "MostRecentCollection", false, true},
        {"NameSuffix", "NameSuffix", false, false},
        {"SameSourceAs", "SameSourceAs", false, false},
        {"NextMostFrequentCollection", "NextMostFrequentCollection", false, false},
        {"VerifyDCandLastContact", "VerifyDCandLastContact", false, false},
        {"HighestCode", "HighestCode", false, false},
        {"LowestCode", "LowestCode", false, false},
        {"EliminateByPresence", "EliminateByPresence", false, false},
        {"EliminateIfMeetsCondition", "EliminateIfMeetsCondition", false, false},
        {"UpdateIfMeetsCondition", "UpdateIfMeetsCondition", false, false},
        {"AnalyticEliminatesNonanalytic", "AnalyticEliminatesNonanalytic", false, false},
        {"ManualIfMeetsCondition", "ManualIfMeetsCondition", false, true},
        {"EarliestDate", "EarliestDate", false, false},
        {"EarliestMostCompleteDate", "EarliestMostCompleteDate", true, true},
        {"DoNotConsolidateIfAmbiguous", "DoNotConsolidateIfAmbiguous", false, true},
        {"FullnameOverInitial", "FullnameOverInitial", false, false},
        {"LatestDate", "LatestDate", false, false},
        {"SelectIfMeetsCondition", "selectIfMeetsCondition", false, false},
        {"Earliest", "MostEarly", false, true},
    };
    for (const Row& r : rows) {
        m_keywords.push_back({QString::fromLatin1(r.keyword), QString::fromLatin1(r.procedure), r.flag, r.takesFlag, {}});
        m_upperKeywords.push_back(m_keywords.back().keyword.toUpper());
    }
}

void DirectiveTable::Register(const QString& keyword, DirectiveProc proc)
{
    for (Keyword& k : m_keywords) {
        if (k.keyword.compare(keyword, Qt::CaseInsensitive) == 0) {
            k.proc = std::move(proc);
            return;
        }
    }
    throw std::invalid_argument("not a directive keyword: " + keyword.toStdString());
}

const DirectiveTable::Keyword* DirectiveTable::Find(const QString& name) const
{
    const QString upper = name.toUpper();
    for (size_t i = 0; i < m_keywords.size(); ++i)
        if (m_upperKeywords[i] == upper)
            return &m_keywords[i];
    return nullptr;
}

} // namespace quendle::fennick
