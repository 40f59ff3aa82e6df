#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quendle::fennick {

class ConsolidationEngine;

// What a directive procedure receives: the layout field's name, its parameters as parsed
// (none, or a list that may have no element), and the extra flag its keyword row gives
// (`KeepCandidates` for the directives that take it, an unread flag for the others). The
// procedure may overwrite the flag; the dispatch ignores it afterwards.
struct DirectiveCall {
    const QString& fieldName;
    std::optional<QStringList>& parameters;
    bool flag;
};

// A directive procedure: works on the engine's state for its field (value grid, candidate rows,
// Chosen, Disposition, log) and returns false when the field is settled, true when the next
// directive is to run. It re-raises its own failures with its name and CR LF before the
// description (see passOn in EngineError.h).
using DirectiveProc = std::function<bool(ConsolidationEngine& engine, DirectiveCall& call)>;

// The keyword table of the dispatch: every directive keyword the rule table may hold, in the
// order of comparison, with the name of the procedure that carries it out and the flag it
// receives. Implementations register into it by keyword (the directives folder's
// RegisterStandardDirectives, called by the engine's factory); a keyword outside the table cannot be
// registered. "KnownOverUnknown" is carried out by the engine itself and needs no procedure.
class DirectiveTable {
public:
    struct Keyword {
        QString keyword;       // as written in the rule table, compared ignoring case
        QString procedure;     // the procedure's name (its name in error call paths)
        bool flag;             // the extra argument the dispatch passes
        bool takesFlag;        // whether the procedure takes that argument at all
        DirectiveProc proc;    // empty until registered
    };

    DirectiveTable();

    // Registers proc for keyword (any letter case); throws std::invalid_argument for a keyword
    // the table does not hold. A later registration replaces an earlier one.
    void Register(const QString& keyword, DirectiveProc proc);

    // The row whose keyword equals name ignoring case, first in table order; nullptr when none.
    const Keyword* Find(const QString& name) const;

    const std::vector<Keyword>& keywords() const { return m_keywords; }

private:
    std::vector<Keyword> m_keywords;
    std::vector<QString> m_upperKeywords; // the keywords in upper case, in table order
};

} // namespace quendle::fennick
