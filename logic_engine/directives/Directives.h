#pragma once

// The directive procedures of the consolidation engine. Each works on the engine's state for its
// field and answers false when the field is settled, true when the next directive is to run.
// Those that other directives call are declared here with plain arguments.

#include "logic_engine/directives/SupportRoutines.h"
#include "platform/script/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quendle::script {
class Evaluator;
}

namespace quendle::fennick {

class ConsolidationEngine;
class DirectiveTable;

// Registers every directive keyword's procedure into table (the engine's factory fills its
// table through this: standardDirectives() in ConsolidationEntry.h).
void RegisterStandardDirectives(DirectiveTable& table);

using DirectiveParams = std::optional<QStringList>;

// A member of a field collection: its value-grid field and its name as written.
struct CollectionMember {
    int field = 0;
    QString name;
};

// The ranking MostFrequentCollection hands back in gathering mode: the distinct values, their
// counts (same positions), the positions ordered by ascending count (equal counts by descending
// value) and the members.
struct CollectionRanking {
    std::vector<Variant> keys;
    std::vector<Variant> counts;
    std::vector<int> order;
    std::vector<CollectionMember> spec;
};

bool Filler(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool ManualIfAmbiguous(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool MostFrequent(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                  bool keepEliminations);
// ranking null: builds the members from params and hands out the values. ranking given: gathers
// the ranking without choosing (members taken from ranking->spec when it has any).
bool MostFrequentCollection(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                            CollectionRanking* ranking = nullptr);

bool MostRecent(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                bool keepEliminations);
bool MostRecentCollection(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                          bool keepEliminations);
bool VerifyDCandLastContact(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
// The checks of VerifyDCandLastContact over the given rows (the directive passes the field's
// original candidate list); the log columns are added by the directive.
bool VerifyDCRows(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                  const std::vector<int>& rows);

bool Longer(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params, bool keepEliminations);
bool MostCompleteDate(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                      bool keepEliminations);
bool MostElements(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                  bool keepEliminations);

bool Hierarchy(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
               bool keepEliminations);
bool GoldenReporter(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                    bool keepEliminations);
bool FacilityType(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                  bool keepEliminations);
bool SameSourceAs(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);

bool CheckRaceCodingSystem(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                           bool keepEliminations);

// --- Conditions.
// A row's value as a quoted condition literal (inner double quotes doubled; Null and Empty give "").
QString QuotedConditionValue(const Variant& value);
// The text with every layout field name between double quotes (any case) replaced, in one pass,
// by the row's value as a quoted literal.
QString SubstituteFieldValues(const ConsolidationEngine& engine, const QString& text, int row);
std::vector<QString> SubstituteFieldNameByFieldValue(const ConsolidationEngine& engine,
                                                     const std::vector<QString>& texts, int row);
// Whether the condition pieces (from SplitOnBounds) hold over the field's candidate rows: each
// piece holds when some row satisfies it; the keywords between pieces combine them.
bool ConditionHolds(ConsolidationEngine& engine, int field, const std::vector<QString>& pieces,
                    const script::Evaluator& evaluator);
QString SubstituteQuotedFieldNames(const ConsolidationEngine& engine, const QString& condition, int row);
// Codes and ranges separated by commas into codes; range numbers zero-filled to the width of
// the text before the dash.
std::vector<Variant> ConvertStringListToArray(const QString& listText);
QString PadValue(const QString& value, const QString& padCode, int width);

bool UpdateIfMeetsCondition(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool ManualIfMeetsCondition(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool EliminateIfMeetsCondition(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool selectIfMeetsCondition(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool EliminateByPresence(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);

bool HighestCode(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool LowestCode(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
// Whether the row's class of case (field "ClassCase") is 0, 1, 2, 6 or 7, compared as numbers.
bool IsAnalyticClassCase(const ConsolidationEngine& engine, int row);
bool AnalyticEliminatesNonanalytic(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool FullnameOverInitial(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool DoNotConsolidateIfAmbiguous(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);

bool NextMostFrequentCollection(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
// NextMostFrequentCollection over the given rows (the directive passes the field's original list).
bool NextMostFrequentCollectionOver(ConsolidationEngine& engine, const QString& fieldName,
                                    const DirectiveParams& params, const std::vector<int>& rows);
bool MostEarlyCollection(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                         bool keepCandidates);

bool NameSuffix(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
// Keeps the candidates of the most complete address (weights one item per part) and chooses
// every address field from the first of them when the best candidates agree.
bool MostCompleteAddress(ConsolidationEngine& engine, int field, std::vector<AddressPart>& parts,
                         const QString& weights);
bool MostCompleteAddressByDate(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
// The directive with the field's original rows supplied by the caller.
bool MostCompleteAddressByDateOver(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params,
                                   const std::function<std::vector<int>()>& originalRows);

// -1, 0 or 1 as a sorts before, equal to or after b by character code.
int CompareText(const QString& a, const QString& b);
bool EarliestDate(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool LatestDate(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
bool EarliestMostCompleteDate(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params);
// The keyword "Earliest".
bool MostEarly(ConsolidationEngine& engine, const QString& fieldName, const DirectiveParams& params, bool keepCandidates);

} // namespace quendle::fennick
