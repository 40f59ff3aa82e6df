/*
 * Tests the configurable search result columns. It covers saving checked choices with their places
 * and listing them back ahead of candidate patient fields. It also covers building patient and
 * abstract SELECT lists from the layout's tables, and falling back to the default headers when a
 * stored field doesn't fit the layout. Widths are saved by position. A save is refused when the
 * stored columns changed since the window read them, including when two workstations save at once.
 */
#include "main/core/CoreState.h"
#include "main/core/testkit/Workstation.h"
#include "main/search/CaseSearch.h"
#include "main/search/SearchColumns.h"
#include "main/search/tests/SearchFixture.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::search;

namespace {

class SearchColumnsDb : public search::testing::SearchDb {
protected:
    // Stores the given fields, all checked, as user ABC over the columns just read, so the save is
    // never refused.
    void configure(const QStringList& fields)
    {
        std::vector<ColumnChoice> choices;
        for (const QString& f : fields)
            choices.push_back({f, true});
        EXPECT_TRUE(saveColumnChoices(conn(), choices, "ABC", readStoredColumns(conn())));
    }
};

TEST_P(SearchColumnsDb, ChoicesListTheConfiguredFieldsFirstThenTheCandidates)
{
    // Checked at places 0, 2 and 5: stored with those places, listed first on reopening.
    std::vector<ColumnChoice> choices{{"SEX", true},   {"RACE1", false}, {"DatePtUpdated", true},
                                      {"NAMEX", false}, {"SOCSEC", false}, {"RACE2", true}};
    EXPECT_TRUE(saveColumnChoices(conn(), choices, "ABC", readStoredColumns(conn())));
    const auto rows = readOutputColumns(conn());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fieldName, "SEX");
    // A column's sequence is its place in the choice list, not its rank among checked ones.
    EXPECT_EQ(rows[1].sequence, 2);
    EXPECT_EQ(rows[2].sequence, 5);
    // Saved columns start at width 500.
    EXPECT_EQ(rows[2].width, 500);
    EXPECT_EQ(conn().scalar("SELECT userid FROM SearchOutputColumns WHERE FieldName = 'RACE2'").toString(), "ABC");

    // Configured columns come first in sequence order, followed by unchecked candidates.
    const auto listed = loadColumnChoices(conn(), layout());
    ASSERT_GT(listed.size(), 3u);
    EXPECT_EQ(listed[0], (ColumnChoice{"SEX", true}));
    EXPECT_EQ(listed[1], (ColumnChoice{"DatePtUpdated", true}));
    EXPECT_EQ(listed[2], (ColumnChoice{"RACE2", true}));
    int lastIndex = 0;
    // Candidates are patient-table fields in dictionary order. They exclude item numbers of 9999
    // and above, item 20, and the fields already configured.
    for (std::size_t i = 3; i < listed.size(); ++i) {
        EXPECT_FALSE(listed[i].checked);
        const int at = layout().IndexOfField(listed[i].fieldName);
        EXPECT_GT(layout().PatientTableNumber(at), 0) << listed[i].fieldName.toStdString();
        EXPECT_LT(layout().ItemNumber(at), 9999);
        EXPECT_NE(layout().ItemNumber(at), 20);
        EXPECT_GT(at, lastIndex) << "dictionary order";
        lastIndex = at;
        EXPECT_NE(listed[i].fieldName, "SEX");
    }

    // Saving with nothing checked empties the table: the search goes back to its default list.
    for (auto& c : choices)
        c.checked = false;
    EXPECT_TRUE(saveColumnChoices(conn(), choices, "ABC", readStoredColumns(conn())));
    EXPECT_TRUE(readOutputColumns(conn()).empty());
    // With no rows stored, the search at width 9000 shows the default headers.
    EXPECT_EQ(searchCases(conn(), layout(), {"A", "", "", "", {1, 3}}, 9000).headers, defaultResultHeaders(9000));
}

TEST_P(SearchColumnsDb, ChoicesAreSavedOnlyOverTheStoredColumnsAsRead)
{
    // Only a change to the stored names, order or set of rows refuses the save. Widths rewritten
    // by a search leave it allowed.
    const struct {
        const char* what;
        const char* otherSql; // another user's write after the window read the columns
        bool saved;
    } cases[] = {
        {"nobody acting", nullptr, true},
        {"another set saved", "UPDATE SearchOutputColumns SET FieldName = 'RACE2' WHERE FieldName = 'RACE1'", false},
        {"another order saved", "UPDATE SearchOutputColumns SET Sequence = 2 - Sequence", false},
        {"a column added", "INSERT INTO SearchOutputColumns (FieldName, Sequence) VALUES ('NAMEX', 5)", false},
        {"every column removed", "DELETE FROM SearchOutputColumns", false},
        {"the widths a search wrote", "UPDATE SearchOutputColumns SET FieldWidth = 1200", true},
    };
    // A separate connection, so its writes are committed apart from the test's own.
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure({"SEX", "RACE1"});
        db::RowsAsRead stored;
        // The rows read here are what the later save compares against.
        const auto listed = loadColumnChoices(conn(), layout(), &stored);
        ASSERT_EQ(listed[1], (ColumnChoice{"RACE1", true}));
        if (c.otherSql)
            other->execute(c.otherSql);
        const auto before = readOutputColumns(conn());
        EXPECT_EQ(saveColumnChoices(conn(), {{"DatePtUpdated", true}}, "ABC", stored), c.saved);
        const auto after = readOutputColumns(conn());
        if (c.saved) {
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0].fieldName, "DatePtUpdated");
        } else {
            ASSERT_EQ(after.size(), before.size());
            for (std::size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ(after[i].fieldName, before[i].fieldName);
        }
        // Whether saved or refused, no transaction is left open.
        EXPECT_FALSE(conn().inTransaction());
    }
}

TEST_P(SearchColumnsDb, ConfiguredColumnsComeFromTheTablesTheLayoutNames)
{
    configure({"SEX", "DatePtUpdated", "NAMEX", "BIRTHDATE", "RACE1"});
    const OutputColumnLists lists = BuildOutputColumnLists(readOutputColumns(conn()), layout());
    // Each field is qualified by the table the layout names, so DatePtUpdated comes from
    // PATIENTS_2.
    EXPECT_EQ(lists.patientColumns,
              "PATIENTS.SEX, PATIENTS_2.DatePtUpdated, PATIENTS.NAMEX, PATIENTS.BIRTHDATE, PATIENTS.RACE1");
    // DatePtUpdated is on no abstract table: blanks under its name keep the columns in step.
    EXPECT_EQ(lists.abstractColumns,
              "ABSTRACTS.SEX, '   ' AS DatePtUpdated, ABSTRACTS.NAMEX, ABSTRACTS.BIRTHDATE, ABSTRACTS.RACE1");

    const std::vector<ResultHeader> headers = AddConfiguredColumnHeaders(lists, layout(), 6000);
    const int race1 = layout().IndexOfField("RACE1");
    const int birth = layout().IndexOfField("BIRTHDATE");
    // Seven headers in all. The date field's header is its title padded with fifty spaces and "D",
    // and RACE1 is the one with the flag set.
    ASSERT_EQ(headers.size(), 7u);
    EXPECT_EQ(headers[0], (ResultHeader{"ID", 600, false}));
    EXPECT_EQ(headers[1], (ResultHeader{"Type", 1000, false}));
    EXPECT_EQ(headers[4], (ResultHeader{"Name", 1500, false}));
    EXPECT_EQ(headers[5], (ResultHeader{layout().FieldTitle(birth) + QString(50, ' ') + "D", 500, false}));
    EXPECT_EQ(headers[6], (ResultHeader{layout().FieldTitle(race1), 500, true}));

    // The search fills the columns in the configured order, for patients and abstracts alike.
    const SearchResult result = searchCases(conn(), layout(), {"O'B", "", "", "", {1, 2, 3, 4}}, 6000);
    EXPECT_EQ(result.headers, headers);
    ASSERT_FALSE(result.rows.empty());
    bool sawCase = false, sawAbstract = false;
    for (const ResultRow& r : result.rows) {
        ASSERT_EQ(r.cells.size(), 5);
        // The third cell is NAMEX, the third configured column.
        EXPECT_TRUE(r.cells[2].startsWith("O'B"));
        (r.isCase() ? sawCase : sawAbstract) = true;
        if (!r.isCase()) {
            EXPECT_EQ(r.cells[1], "   ");
        }
    }
    EXPECT_TRUE(sawCase);
    EXPECT_TRUE(sawAbstract);
}

TEST_P(SearchColumnsDb, ColumnsThatDoNotFitTheLayoutFallBackToTheDefaultList)
{
    // Names outside the layout, including ones with SQL punctuation, make BuildOutputColumnLists
    // raise AppError. The search then uses the default headers and still returns rows, and
    // PATIENTS is left in place.
    for (const char* field : {"NoSuchField", "SEX; DROP TABLE PATIENTS", "SEX, PatientID"}) {
        SCOPED_TRACE(field);
        conn().execute("DELETE FROM SearchOutputColumns");
        conn().execute("INSERT INTO SearchOutputColumns (userid, FieldName, FieldWidth, Sequence) VALUES ('ABC', ?, 500, 0)",
                       {QString::fromLatin1(field)});
        testsupport::caughtAppError([&] { BuildOutputColumnLists(readOutputColumns(conn()), layout()); });
        const SearchResult result = searchCases(conn(), layout(), {"AB", "", "", "", {1, 2, 3, 4}}, 9000);
        EXPECT_EQ(result.headers, defaultResultHeaders(9000));
        EXPECT_FALSE(result.rows.empty());
    }
    EXPECT_TRUE(conn().tableExists("PATIENTS"));
}

TEST_P(SearchColumnsDb, WidthsAreSavedByPositionFromTheThirdColumn)
{
    struct Case {
        const char* what;
        std::vector<int> headerWidths;
        std::vector<int> stored;
    };
    // Header widths from index 2 onward go to the rows in sequence order. With the five defaults,
    // 1200, 800 and 700 fill the first three rows, and the fourth keeps 500. Fewer than three
    // headers write nothing, and extra headers are ignored.
    const std::vector<Case> cases = {
        {"no headers: nothing written", {}, {500, 500, 500, 500}},
        {"two headers: nothing written", {900, 1500}, {500, 500, 500, 500}},
        {"the five default columns: the first three rows", {900, 1500, 1200, 800, 700}, {1200, 800, 700, 500}},
        {"more headers than rows", {1, 2, 3, 4, 5, 6, 7, 8}, {3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure({"SEX", "NAMEX", "SOCSEC", "RACE1"});
        SaveOutputColumns(conn(), c.headerWidths);
        std::vector<int> stored;
        for (const OutputColumnRow& r : readOutputColumns(conn()))
            stored.push_back(r.width);
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_P(SearchColumnsDb, TwoSavesAtOnceFromTheSameColumnsOneLandsTheOtherIsRefused)
{
    // Two administrators' columns windows, opened on the same stored columns: action 0 reads them
    // as the window opens, action 1 saves the one field the administrator checked.
    struct Window {
        db::RowsAsRead stored;
    };
    // Each window runs its actions on its own workstation connection. Opening reports how many
    // rows it read.
    const auto columnsWindow = [&](const QString& user, const QString& field) {
        auto window = std::make_shared<Window>();
        const auto open = [window](ui::ScriptedPrompter&) {
            window->stored = readStoredColumns(*core::coreState().gconMain);
            return QString::number(window->stored.rows().size());
        };
        const auto save = [window, user, field](ui::ScriptedPrompter&) {
            return saveColumnChoices(*core::coreState().gconMain, {{field, true}}, user, window->stored)
                ? QString("saved")
                : QString("refused");
        };
        return std::make_unique<core::testing::Workstation>(
            db().connectionString(), user, std::vector<core::testing::Workstation::Action>{open, save});
    };
    auto ann = columnsWindow("ANN", "SEX");
    auto bob = columnsWindow("BOB", "NAMEX");
    ASSERT_TRUE(ann->started() && bob->started());
    const struct {
        const char* what;
        QStringList stored;
    } cases[] = {{"no columns stored", {}}, {"columns stored", {"RACE1", "SOCSEC"}}};
    for (const auto& c : cases) {
        // Four rounds alternate who saves first, for both an empty table and two stored columns.
        for (int round = 0; round < 4; ++round) {
            const bool annFirst = round % 2 == 0;
            SCOPED_TRACE(
                QString("%1, round %2: %3 first").arg(c.what).arg(round).arg(annFirst ? "ANN" : "BOB").toStdString());
            conn().execute("DELETE FROM SearchOutputColumns");
            for (const QString& field : c.stored)
                conn().execute("INSERT INTO SearchOutputColumns (FieldName, Sequence) VALUES (?, 0)", {field});
            for (auto* w : {ann.get(), bob.get()}) {
                w->go(0);
                ASSERT_EQ(w->outcome(), QString::number(c.stored.size()));
            }
            const core::testing::Started annSaves{*ann, 1};
            const core::testing::Started bobSaves{*bob, 1};
            // Hands the helper a share-mode lock statement and the two saves in this round's
            // order.
            core::testing::runAtOnce(GetParam(), db().connectionString(),
                                     "LOCK TABLE SearchOutputColumns IN SHARE MODE", annFirst ? annSaves : bobSaves,
                                     annFirst ? bobSaves : annSaves);
            const std::string got = ("ANN " + ann->outcome() + ", BOB " + bob->outcome()).toStdString();
            QStringList stored;
            for (const OutputColumnRow& r : readOutputColumns(conn()))
                stored << r.fieldName;

            // The later save finds the columns another administrator saved since its window read
            // them: refused, the other's kept whole (on SQLite either may come first).
            const bool annLanded = GetParam() == db::Engine::PostgreSQL ? annFirst : got.starts_with("ANN saved");
            EXPECT_EQ(got, annLanded ? "ANN saved, BOB refused" : "ANN refused, BOB saved");
            // Only the winner's single field remains stored.
            EXPECT_EQ(stored.join(", ").toStdString(), annLanded ? "SEX" : "NAMEX");
        }
    }
}

QUENDLE_DB_TEST(SearchColumnsDb);

} // namespace

// The table must be readable for the window, and a dropped table raises AppError.
TEST_P(SearchColumnsDb, TheColumnsWindowNeedsAReadableColumnsTable)
{
    EXPECT_NO_THROW(checkOutputColumnsReadable(conn()));
    conn().dropTable("SearchOutputColumns");
    testsupport::caughtAppError([&] { checkOutputColumnsReadable(conn()); });
}
