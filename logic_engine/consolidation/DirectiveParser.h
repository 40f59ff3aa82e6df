#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quendle::fennick {

// One entry of a field's directive string: its name (trimmed, case as written) and its
// parameters: none (no parenthesis), or a list of trimmed texts, which may have no element.
struct Directive {
    QString name;
    std::optional<QStringList> parameters;
};

// Splits a directive string at ";" into entries. A condition directive keeps everything after
// its first "(" as one parameter; other directives lose their parentheses and split at ",",
// except inside an inner parenthesised group. An empty string raises 9 (subscript out of
// range); a "(" with no ")" after it inside a nested list raises 5. Failures leave with
// "ParseDirectiveString" before the description and help context 5 when they had none.
std::vector<Directive> ParseDirectiveString(const QString& directivesText);

// False for the four directives whose parameter is one condition text (UpdateIfMeetsCondition,
// EliminateByPresence, EliminateIfMeetsCondition, ManualIfMeetsCondition; any case, blanks
// around ignored); true for every other name, whose parameters are a comma-separated list.
bool TakesParameterList(const QString& name);

} // namespace quendle::fennick
