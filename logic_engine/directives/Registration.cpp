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
}

} // namespace quendle::fennick
