/*
 * Checks the case search against a generated registry. For a set of criteria, expected() works out
 * from the fixture's generated records which rows should be listed, and found() turns the search
 * result into the same sorted (ID text, status word) pairs so the two can be compared. Further
 * tests check the default headers and cells, when buildCaseSearch adds the patients branch, the
 * messages for criteria that cannot be searched, and the helpers statusWord, resultIdText and
 * isValidSearchDate, which need no database.
 */
#include "main/search/CaseSearch.h"
#include "main/search/tests/SearchFixture.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quendle;
using namespace quendle::search;
using search::testing::GeneratedRecord;

namespace {

class CaseSearchDb : public search::testing::SearchDb {
protected:
    // What the search must list, worked out from the generated records.
    std::vector<std::pair<QString, QString>> expected(const SearchCriteria& c)
    {
        // Projects 1 and 2 count as analytic in this reckoning, so patient records are expected
        // only when one of them is chosen.
        bool analytic = false;
        for (int p : c.projects)
            analytic = analytic || p == 1 || p == 2;
        std::vector<std::pair<QString, QString>> rows;
        for (const GeneratedRecord& r : records) {
            // Patient records need an analytic project, and abstracts are dropped once status1
            // reaches 100. With projects {3, 4}, for example, only abstracts with a status below
            // 100 remain.
            if (r.patient ? !analytic : r.status1 >= 100)
                continue;
            // The name is a trimmed, case-blind prefix, so "o'n" is expected to list the same rows
            // as "O'N".
            const QString name = c.name.trimmed().toUpper();
            if (!name.isEmpty() && !r.name.toUpper().startsWith(name))
                continue;
            if (!c.ssn.trimmed().isEmpty() && !r.ssn.startsWith(c.ssn.trimmed()))
                continue;
            // A case number matches a patient's own id or an abstract's patientId. So "1008" over
            // projects {3, 4} expects the abstracts linked to patient 1008.
            if (!c.caseNumber.isEmpty() && (r.patient ? r.id : r.patientId) != c.caseNumber.toLongLong())
                continue;
            // The typed date is compared in the stored form that core_birth produces.
            if (!c.birthDate.isEmpty() && r.birth != core_birth(c.birthDate))
                continue;
            // A record must belong to at least one of the chosen projects; an empty project list
            // would expect nothing.
            if (std::none_of(c.projects.begin(), c.projects.end(), [&](int p) { return r.projects.count(p) > 0; }))
                continue;
            rows.emplace_back(resultIdText(QString::number(r.id)), statusWord(r.status1));
        }
        // Both sides are sorted, so the comparison ignores the order in which the search returns
        // rows.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static QString core_birth(const QString& mmddyyyy)
    {
        // Reorders MM/DD/YYYY by position into year, month, day: "04/16/1955" becomes "1955" +
        // "04" + "16" = "19550416".
        return mmddyyyy.mid(6) + mmddyyyy.left(2) + mmddyyyy.mid(3, 2);
    }
    static std::vector<std::pair<QString, QString>> found(const SearchResult& result)
    {
        std::vector<std::pair<QString, QString>> rows;
        for (const ResultRow& r : result.rows)
            rows.emplace_back(r.id, r.type);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_P(CaseSearchDb, FindsWhatTheCriteriaAndProjectsSelect)
{
    struct Case {
        const char* what;
        SearchCriteria criteria;
    };
    // expected() matches names only as plain prefixes. So the "%", "_" and quote cases pass only
    // if the search takes those characters literally and the quoted text cannot change the
    // condition.
    const std::vector<Case> cases = {
        {"name prefix, every project", {"AB", "", "", "", {1, 2, 3, 4}}},
        {"name with an apostrophe", {"O'B", "", "", "", {1, 2, 3, 4}}},
        {"apostrophe typed in small letters", {"o'n", "", "", "", {1, 3}}},
        {"whole name key", {"D'ARCY,ANN,", "", "", "", {1, 2, 3, 4}}},
        {"non-analytic projects only: abstracts alone", {"A", "", "", "", {3, 4}}},
        {"social security prefix", {"", "1234500", "", "", {1, 2, 3, 4}}},
        {"name and social security together", {"SMITH", "12345", "", "", {2, 4}}},
        {"case number, non-analytic projects", {"", "", "1008", "", {3, 4}}},
        {"case number, analytic project", {"", "", "1007", "", {1, 3}}},
        {"birth date", {"", "", "", "04/16/1955", {1, 2, 3, 4}}},
        {"a percent sign is no wildcard", {"%", "", "", "", {1, 2, 3, 4}}},
        {"an underscore is no wildcard", {"A_", "", "", "", {1, 2, 3, 4}}},
        {"quotes cannot widen the search", {"X' OR '1'='1", "", "", "", {1, 2, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SearchResult result = searchCases(conn(), layout(), c.criteria, 9000);
        EXPECT_EQ(found(result), expected(c.criteria));
    }
    // The table is still whole after the quoted name.
    EXPECT_EQ(conn().count("SELECT * FROM PATIENTS"), 60);
}

TEST_P(CaseSearchDb, TheGeneratedRegistryHasRowsForEveryCase)
{
    // Guards the table above against passing on empty results.
    for (const SearchCriteria& c : {SearchCriteria{"O'B", "", "", "", {1, 2, 3, 4}},
                                    SearchCriteria{"", "", "1008", "", {3, 4}},
                                    SearchCriteria{"", "", "", "04/16/1955", {1, 2, 3, 4}},
                                    SearchCriteria{"", "", "1007", "", {1, 3}}})
        EXPECT_FALSE(expected(c).empty()) << c.name.toStdString() << c.caseNumber.toStdString();
}

TEST_P(CaseSearchDb, DefaultColumnsAreOrderedByNameAndShowTheStoredValues)
{
    const SearchResult result = searchCases(conn(), layout(), {"A", "", "", "", {1, 2, 3, 4}}, 9000);
    ASSERT_GT(result.rows.size(), 2u);
    for (std::size_t i = 1; i < result.rows.size(); ++i)
        EXPECT_LE(result.rows[i - 1].cells[0], result.rows[i].cells[0]);
    EXPECT_EQ(result.headers, defaultResultHeaders(9000));
    const ResultRow& first = result.rows.front();
    // The default layout has three cells holding the stored name, SSN and birth value,
    // unformatted.
    ASSERT_EQ(first.cells.size(), 3);
    // The listed ID is padded, so the generated record is found by comparing resultIdText of its
    // id.
    const auto r = std::find_if(records.begin(), records.end(),
                                [&](const GeneratedRecord& g) { return resultIdText(QString::number(g.id)) == first.id; });
    ASSERT_NE(r, records.end());
    EXPECT_EQ(first.cells, (QStringList{r->name, r->ssn, r->birth}));
}

TEST_P(CaseSearchDb, PatientsComeInOnlyWithAnAnalyticProject)
{
    const auto kinds = readProjectKinds(conn());
    // Projects {3, 4} contain no analytic project, so no PATIENTS branch is built. {4, 2} contains
    // project 2, so the patients are joined in with UNION ALL.
    const CaseSearchQuery none = buildCaseSearch({"A", "", "", "", {3, 4}}, kinds, std::nullopt);
    EXPECT_FALSE(none.withPatients);
    EXPECT_FALSE(none.sql.contains("PATIENTS"));
    const CaseSearchQuery some = buildCaseSearch({"A", "", "", "", {4, 2}}, kinds, std::nullopt);
    EXPECT_TRUE(some.withPatients);
    EXPECT_TRUE(some.sql.contains("UNION ALL"));
    // Projects enter the condition in increasing number, whatever the order chosen.
    EXPECT_LT(some.sql.indexOf("PROJECT2 = -1"), some.sql.indexOf("PROJECT4 = -1"));
    EXPECT_EQ(some.params.size(), 2);
}

TEST_P(CaseSearchDb, RefusesWhatCannotBeSearched)
{
    const auto kinds = readProjectKinds(conn());
    struct Case {
        const char* what;
        SearchCriteria criteria;
        QString message;
    };
    // Each message is the AppError description that buildCaseSearch raises before any query runs.
    const std::vector<Case> cases = {
        {"no project", {"A", "", "", "", {}}, "Please select project(s) from the list before you run the query."},
        {"case number not a number", {"", "", "12.5", "", {1}}, "The case number 12.5 is not a whole number."},
        {"birth date not a date", {"", "", "", "02/30/1960", {1}}, "Invalid date."},
        {"birth date with a one-digit month", {"", "", "", "1/31/1965", {1}}, "Invalid date."},
        {"project outside 1-20", {"A", "", "", "", {21}}, "Project number 21 is outside 1 to 20."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AppError e = testsupport::caughtAppError([&] { buildCaseSearch(c.criteria, kinds, std::nullopt); });
        EXPECT_EQ(e.description(), c.message);
    }
}

QUENDLE_DB_TEST(CaseSearchDb);

// Statuses 99, 98 and 97 have their own words; 0 and a null value both read "Analytic Case".
// resultIdText trims and right-aligns in ten characters: " 57 " becomes eight spaces and "57", and
// "123456789012" keeps its last ten digits, "3456789012".
TEST(CaseSearchWords, StatusWordsAndIdTexts)
{
    EXPECT_EQ(statusWord(99), "Pending");
    EXPECT_EQ(statusWord(98), "Non-Analytic");
    EXPECT_EQ(statusWord(97), "Void");
    EXPECT_EQ(statusWord(0), "Analytic Case");
    EXPECT_EQ(statusWord(QVariant()), "Analytic Case");
    EXPECT_EQ(resultIdText(" 57 "), "        57");
    EXPECT_EQ(resultIdText("123456789012"), "3456789012");
}

TEST(CaseSearchWords, BirthDateBox)
{
    // Month and day need two digits each, the year two or four, and the separators must be
    // slashes. A month of 13 is refused.
    for (const char* good : {"01/31/1965", "01/31/65", "12/01/2000"})
        EXPECT_TRUE(isValidSearchDate(good)) << good;
    for (const char* bad : {"1/31/1965", "01/31/196", "", "13/01/1965", "01-31-1965"})
        EXPECT_FALSE(isValidSearchDate(bad)) << bad;
}

} // namespace
