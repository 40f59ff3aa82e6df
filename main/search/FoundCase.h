#pragma once

#include "main/search/CaseSearch.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace quendle::ui {
class Prompter;
}

namespace quendle::search {

// What opening a found case needs from the rest of the program; tests give their own.
struct CaseOpenServices {
    std::function<bool(long level)> hasRight;                // the current user's right
    std::function<bool(const QString& idText)> isCaseLocked; // held by another user
    std::function<void(const QString& text)> notice;         // the self-closing notice
    std::function<void(std::int64_t caseId)> openView;
    std::function<void(std::int64_t caseId)> openUpdate;
};

enum class OpenOutcome { NoRow, Refused, NotACase, Locked, Opened };

// View (read-only) or Update of the selected result row. Update needs the EDITOR right, View
// one of VIEWER, EDITOR or LINKER (the rights of the search itself); a refusal is told. Only a
// case ("Analytic Case") opens: an abstract gets the notice "Update Analytic cases only!". A
// case another user holds opens nothing, silently.
OpenOutcome openFoundCase(ui::Prompter& prompter, const ResultRow* row, bool forUpdate, const CaseOpenServices& services);

// The program's services: rights from USERS for gstrUserID, locks from the data services, the
// notice window, and the case editor's windows.
CaseOpenServices programCaseOpenServices(ui::Prompter& prompter);

// Opens the case editor's View Case window on a case; replaceable.
std::function<void(std::int64_t caseId)>& caseViewOpener();

} // namespace quendle::search
