#pragma once

#include "main/search/SearchColumns.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::search {

// The word a result row shows for its STATUS1: 99 "Pending", 98 "Non-Analytic", 97 "Void",
// anything else (a case) "Analytic Case".
QString statusWord(const QVariant& status1);
inline const QString kAnalyticCase = QStringLiteral("Analytic Case");
// An identifier as the result list shows it: trimmed, right-aligned in ten characters.
QString resultIdText(const QString& id);

// What the user asks for: the four boxes as typed and the chosen project numbers.
struct SearchCriteria {
    QString name;       // a prefix of NAMEX
    QString ssn;        // a prefix of SOCSEC
    QString caseNumber; // PATIENTID
    QString birthDate;  // mm/dd/yyyy or mm/dd/yy
    std::vector<int> projects;

    bool blank() const;
};

// A project's number and type (1 analytic, 2 non-analytic).
struct ProjectKind {
    int id = 0;
    int type = 0;
};
// Every project of PROJECTS, in one read.
std::vector<ProjectKind> readProjectKinds(db::Connection& main);

// The search statement: the abstracts not filed in a case (STATUS1 below 100) that meet every
// given criterion and belong to one of the chosen projects, and the patients as well when an
// analytic project is chosen. Every typed value is bound: names and social security numbers as
// prefixes (wildcards in them taken literally, names without regard to case), the case number
// as a number, the birth date as yyyymmdd. Default columns are ordered by NAMEX; configured
// columns of abstracts alone by AbsRefID. Raises an AppError when a project number is outside
// 1-20, the case number is not a whole number or the birth date is not a date.
struct CaseSearchQuery {
    QString sql;
    QVariantList params;
    bool withPatients = false;
    std::optional<OutputColumnLists> columns; // set when configured columns are used
};
CaseSearchQuery buildCaseSearch(const SearchCriteria& criteria, const std::vector<ProjectKind>& projects,
                                const std::optional<OutputColumnLists>& columns);

// A found record as the result list shows it.
struct ResultRow {
    QString id;   // resultIdText of AbsRefID (PatientID for a case)
    QString type; // statusWord
    QStringList cells;
    bool isCase() const { return type == kAnalyticCase; }
};
struct SearchResult {
    std::vector<ResultHeader> headers;
    std::vector<ResultRow> rows;
};

// Runs a built search. Rows arrive in the statement's order; each one is handed to onRow as it
// is read (the list fills as the rows come), then kept in the result. Default columns show the
// name, the social security number right-aligned in nine characters and the stored birth date;
// configured columns show each field's value as text (Null as empty).
SearchResult runCaseSearch(db::Connection& main, const CaseSearchQuery& query, const dataobjects::NAACCRInfo& layout,
                           int listWidth, const std::function<void(const ResultRow&)>& onRow = {});

// The whole search as the Search button runs it: the stored output columns when there are any
// and they fit the layout (otherwise the default columns, silently), one read of the projects,
// the statement and its rows.
SearchResult searchCases(db::Connection& main, const dataobjects::NAACCRInfo& layout, const SearchCriteria& criteria,
                         int listWidth, const std::function<void(const ResultRow&)>& onRow = {});

// The birth-date box's check: a date mm/dd/yyyy or mm/dd/yy (two digits for month and day).
bool isValidSearchDate(const QString& text);

} // namespace quendle::search
