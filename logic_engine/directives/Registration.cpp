#include "logic_engine/consolidation/DirectiveTable.h"
#include "logic_engine/directives/Directives.h"

namespace quendle::fennick {

void RegisterStandardDirectives(DirectiveTable& t)
{
    using E = ConsolidationEngine;
    using C = DirectiveCall;
    t.Register(QStringLiteral("Filler"), [](E& e, C& c) { return Filler(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("ManualIfAmbiguous"),
               [](E& e, C& c) { return ManualIfAmbiguous(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("MostFrequent"),
               [](E& e, C& c) { return MostFrequent(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("MostFrequentCollection"),
               [](E& e, C& c) { return MostFrequentCollection(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("MostRecent"), [](E& e, C& c) { return MostRecent(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("MostRecentCollection"),
               [](E& e, C& c) { return MostRecentCollection(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("VerifyDCandLastContact"),
               [](E& e, C& c) { return VerifyDCandLastContact(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("Longer"), [](E& e, C& c) { return Longer(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("MostCompleteDate"),
               [](E& e, C& c) { return MostCompleteDate(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("MostElements"),
               [](E& e, C& c) { return MostElements(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("Hierarchy"), [](E& e, C& c) { return Hierarchy(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("GoldenReporter"),
               [](E& e, C& c) { return GoldenReporter(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("FacilityType"),
               [](E& e, C& c) { return FacilityType(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("SameSourceAs"), [](E& e, C& c) { return SameSourceAs(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("CheckRaceCodingSystem"),
               [](E& e, C& c) { return CheckRaceCodingSystem(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("UpdateIfMeetsCondition"),
               [](E& e, C& c) { return UpdateIfMeetsCondition(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("ManualIfMeetsCondition"),
               [](E& e, C& c) { return ManualIfMeetsCondition(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("EliminateIfMeetsCondition"),
               [](E& e, C& c) { return EliminateIfMeetsCondition(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("SelectIfMeetsCondition"),
               [](E& e, C& c) { return selectIfMeetsCondition(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("EliminateByPresence"),
               [](E& e, C& c) { return EliminateByPresence(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("HighestCode"), [](E& e, C& c) { return HighestCode(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("LowestCode"), [](E& e, C& c) { return LowestCode(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("AnalyticEliminatesNonanalytic"),
               [](E& e, C& c) { return AnalyticEliminatesNonanalytic(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("FullnameOverInitial"),
               [](E& e, C& c) { return FullnameOverInitial(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("DoNotConsolidateIfAmbiguous"),
               [](E& e, C& c) { return DoNotConsolidateIfAmbiguous(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("NextMostFrequentCollection"),
               [](E& e, C& c) { return NextMostFrequentCollection(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("MostEarlyCollection"),
               [](E& e, C& c) { return MostEarlyCollection(e, c.fieldName, c.parameters, c.flag); });
    t.Register(QStringLiteral("NameSuffix"), [](E& e, C& c) { return NameSuffix(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("MostCompleteAddressByDate"),
               [](E& e, C& c) { return MostCompleteAddressByDate(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("EarliestDate"), [](E& e, C& c) { return EarliestDate(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("LatestDate"), [](E& e, C& c) { return LatestDate(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("EarliestMostCompleteDate"),
               [](E& e, C& c) { return EarliestMostCompleteDate(e, c.fieldName, c.parameters); });
    t.Register(QStringLiteral("Earliest"), [](E& e, C& c) { return MostEarly(e, c.fieldName, c.parameters, c.flag); });
}

} // namespace quendle::fennick
