/*
 * Tests ImportDetailPanel, which fills nine boxes from the first row of a detail query, keeps the
 * rows' AbsRefIDs as a key list and moves along that list. Also tests PrintGridQuery, which
 * returns how many rows a query copies and leaves TempImpDtl empty. The fixture gives import 7
 * five rows (one voided with AbsRefID 0, one with no AbsRefID) and import 8 one row. DetailIDs run
 * 1 to 6 in array order, which fixes the key order.
 */
#include "main/history/ImportDetailSearch.h"
#include "main/history/tests/HistoryFixture.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::history;
using Move = ImportDetailPanel::Move;

namespace {

class ImportDetailPanelTest : public quendle::history::testing::HistoryDb {
protected:
    void SetUp() override
    {
        HistoryDb::SetUp();
        // Import 7: abstracts 30, 10, 20 (in DetailID order), a voided record (AbsRefID 0) and a
        // row without AbsRefID; import 8: abstract 40.
        const struct {
            QVariant abs;
            const char* patient;
            const char* name;
            int import;
        } rows[] = {{30, "5", "SMITH,A", 7}, {10, "6", "O'NEIL,B", 7}, {20, "7", "JONES,C", 7},
                    {0, "VOID", "DOE,J", 7},  {QVariant(), "8", "GRAY,D", 7}, {40, "9", "BROWN,E", 8}};
        int detail = 0;
        for (const auto& r : rows)
            conn().execute("INSERT INTO ImportDetail (AbsRefID, PatientID, NameX, Abstractor, DxDate, Status, Score, "
                           "Projects, ImportID, DetailID) VALUES (?, ?, ?, 'ABC', '20040101', 99, NULL, ' STATE', ?, ?)",
                           {r.abs, QString::fromLatin1(r.patient), QString::fromLatin1(r.name), r.import, ++detail});
    }
};

TEST_P(ImportDetailPanelTest, FillShowsTheFirstRowAndListsTheKeys)
{
    ImportDetailPanel panel(conn());
    // Before any fill, each of the nine boxes holds a single space.
    EXPECT_EQ(panel.boxes(), QStringList(9, " "));
    // fill returns all 5 rows, but the row with a null AbsRefID is left out of the keys, which
    // keep DetailID order rather than sorted order.
    EXPECT_EQ(panel.fill(importDetailOf(7)), 5);
    EXPECT_EQ(panel.keys(), (std::vector<qint64>{30, 10, 20, 0}));
    // The null Score shows as one space; the last box is ImportID 7.
    EXPECT_EQ(panel.boxes(), (QStringList{"30", "5", "SMITH,A", "ABC", "20040101", "99", " ", " STATE", "7"}));

    // No row: error 3021, and the panel keeps what it showed.
    const AppError e = testsupport::caughtAppError([&] {
        // A query that finds no row raises 3021, and the boxes and the four keys stay as they
        // were.
        panel.fill(buildDetailQuery({DetailSearch::Kind::Equal, "NameX", "ZZ", {}}));
    });
    EXPECT_EQ(e.number(), 3021);
    EXPECT_EQ(panel.boxes()[0], "30");
    EXPECT_EQ(panel.keys().size(), 4u);
}

TEST_P(ImportDetailPanelTest, MovesWalkTheKeyListAndSayWhenAtAnEnd)
{
    ImportDetailPanel panel(conn());
    panel.fill(importDetailOf(7));
    struct Step {
        Move move;
        QString shown; // AbsRefID in box 0 afterwards
        QString message;
    };
    // Moving past either end keeps the shown row and returns a message; Back and Forward give
    // capitalised text, while First and Last always give lowercase text, even when already there.
    // A move that succeeds returns an empty string. Trace: 30 → 10 → 20 → 0, then the end is hit.
    const std::vector<Step> steps = {
        {Move::Back, "30", "This is the First Record in the Selected Range"},
        {Move::Forward, "10", ""},
        {Move::Forward, "20", ""},
        {Move::Forward, "0", ""},
        {Move::Forward, "0", "This is the Last Record in the Selected Range"},
        {Move::Back, "20", ""},
        {Move::First, "30", "This is the first record in the selected range"},
        {Move::First, "30", "This is the first record in the selected range"},
        {Move::Last, "0", "This is the last record in the selected range"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel.move(steps[i].move), steps[i].message);
        EXPECT_EQ(panel.boxes()[0], steps[i].shown);
    }
    // The void row is read by its AbsRefID 0: its own values show.
    EXPECT_EQ(panel.boxes()[1], "VOID");
    // After a move the current query is the one-row read of that AbsRefID.
    EXPECT_EQ(panel.query().text, " WHERE AbsRefID  = 0");
    // Refilling with the one-row query narrows the key list to that single AbsRefID.
    EXPECT_EQ(panel.fill(panel.query()), 1);
    EXPECT_EQ(panel.keys(), (std::vector<qint64>{0}));
}

TEST_P(ImportDetailPanelTest, MovesBeforeAnyFillReadNothing)
{
    ImportDetailPanel panel(conn());
    // With an empty key list, every move reports an end and the boxes stay blank.
    EXPECT_EQ(panel.move(Move::Back), "This is the First Record in the Selected Range");
    EXPECT_EQ(panel.move(Move::Forward), "This is the Last Record in the Selected Range");
    EXPECT_EQ(panel.move(Move::First), "This is the first record in the selected range");
    EXPECT_EQ(panel.move(Move::Last), "This is the last record in the selected range");
    EXPECT_EQ(panel.boxes(), QStringList(9, " "));
}

TEST_P(ImportDetailPanelTest, PrintGridQueryCopiesTheRowsAndLeavesTheScratchTableEmpty)
{
    struct Case {
        const char* what;
        DetailQuery query;
        qint64 copied;
    };
    const std::vector<Case> cases = {
        {"every row", buildDetailQuery({}), 6},
        {"one import", importDetailOf(7), 5},
        {"a name with an apostrophe", buildDetailQuery({DetailSearch::Kind::Equal, "NameX", "O'N", {}}), 1},
        {"nothing found", buildDetailQuery({DetailSearch::Kind::Range, "AbsRefID", "100", "200"}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintGridQuery(conn(), c.query), c.copied);
        // Checked after each call, not just the last, so that no case leaves scratch rows behind.
        EXPECT_EQ(conn().count("SELECT * FROM TempImpDtl"), 0);
    }
    EXPECT_EQ(conn().count("SELECT * FROM ImportDetail"), 6);
}

QUENDLE_DB_TEST(ImportDetailPanelTest);

} // namespace
