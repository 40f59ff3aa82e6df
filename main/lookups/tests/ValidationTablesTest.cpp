/*
 * Tests for loading the validation table cache. The fixture creates a layout table on the control
 * connection and code tables on the catvals connection, then points the core state at both
 * connections. The tests load the cache and check four things: the entries come in item order;
 * each entry's rows are sorted by code or by label; equal table names share rows; and a load that
 * fails aborts with a message and leaves the cache empty.
 */
#include "main/lookups/ValidationTables.h"
#include "main/shell/testkit/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

// Each test starts from these same eight layout rows and four code tables. Only the CATVALS tables
// hold the rows the cache reads.
class ValidationTablesDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        control = db::Connection::connect(controlConnect);
        catvals = db::Connection::connect(catvalsConnect);
        control->execute("CREATE TABLE LayoutTest (NAACCR_Item_No INTEGER, FieldName VARCHAR(30), Prompting VARCHAR(1), "
                         "promptingvalue VARCHAR(40))");
        // Row 230 names "sextab", which differs from SexTab only in letter case. Row 240 repeats
        // SexTab. Row 600 has Prompting 'X' and row 700 has no table. The tests expect six
        // entries, so the last two rows are never loaded.
        const QVariantList layout[] = {
            {220, "Sex", "T", "SexTab"},     {230, "Sex2", "T", "sextab"}, {240, "Sex3", "T", "SexTab"},
            {250, "Empty", "T", "EmptyTab"}, {400, "PSite", "T", "BxSites"}, {500, "Big", "T", "BigTab"},
            {600, "NotT", "X", "SexTab"},    {700, "NoTable", "T", QVariant()},
        };
        for (const QVariantList& row : layout)
            control->execute("INSERT INTO LayoutTest VALUES (?, ?, ?, ?)", row);
        for (const char* t : {"SexTab", "EmptyTab", "BigTab"})
            catvals->execute(QString("CREATE TABLE %1 (value VARCHAR(15), label VARCHAR(255))").arg(t));
        catvals->execute("CREATE TABLE BxSites (value VARCHAR(15), label VARCHAR(255), HelpID INTEGER, preferred SMALLINT)");
        // The rows are inserted out of code order, so the cache's code sort has to put "1" first.
        for (const QVariantList& r : {QVariantList{"2", "Female"}, {"1", "Male"}, {"9", "Unknown"}})
            catvals->execute("INSERT INTO SexTab VALUES (?, ?)", r);
        // Only C50.9 and C18.0 are flagged preferred (-1). C34.1 is expected to be left out, which
        // gives two rows, with C18.0 first by code.
        for (const QVariantList& r : {QVariantList{"C50.9", "Breast", 1, -1}, {"C34.1", "Lung", 2, 0}, {"C18.0", "Colon", 3, -1}})
            catvals->execute("INSERT INTO BxSites VALUES (?, ?, ?, ?)", r);
        // Eleven rows: listed by label. One code is Null, one label too long for the cache.
        for (int i = 0; i < 10; ++i)
            catvals->execute("INSERT INTO BigTab VALUES (?, ?)", {QString("  %1 ").arg(i), QString("Label %1").arg(char('J' - i))});
        // The label is "A" followed by 80 x's, 81 characters in all. It sorts before "Label A"
        // ('A' < 'L') and is expected to be cut to 64 characters. For i = 0..9 the labels run
        // "Label J" down to "Label A", so "Label A" has the code "  9 ".
        catvals->execute("INSERT INTO BigTab VALUES (NULL, ?)", {"A" + QString(80, 'x')});
        // The load finds both databases through these core state fields, not through the fixture's
        // members.
        coreState().gconControl = control;
        coreState().gconCatvals = catvals;
    }
    // Codes are stored padded to 15 characters (a Null code is 15 blanks), so the helper trims
    // them before comparing.
    QString code(int row) const { return validationTableCache().RowCode[row].trimmed(); }
    std::shared_ptr<db::Connection> control, catvals;
};

TEST_P(ValidationTablesDb, LoadsEveryNamedTableOnceInItsOrder)
{
    std::vector<int> progress;
    // The failure text joins everything the prompter showed, so a failed load explains itself.
    ASSERT_TRUE(LoadValidationTablesOrAbort(*prompter, "LayoutTest", [&](int p) { progress.push_back(p); }))
        << shownTexts().join("|").toStdString();
    const auto& c = validationTableCache();
    ASSERT_EQ(c.TableCount, 6);
    const std::int16_t items[] = {220, 230, 240, 250, 400, 500};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.TableItemNo[i], items[i]);
    // Table names are kept padded to 24 characters.
    EXPECT_EQ(c.TableName[0], QString("SexTab").leftJustified(24));
    // Ten rows or fewer: code order.
    EXPECT_EQ(c.TableFirstRow[0], 0);
    EXPECT_EQ(c.TableRowCount[0], 3);
    EXPECT_EQ(code(0), "1");
    EXPECT_EQ(c.RowLabel[0].trimmed(), "Male");
    // A name differing only in letter case is another table; an equal name shares the rows.
    EXPECT_EQ(c.TableFirstRow[1], 3);
    EXPECT_EQ(c.TableFirstRow[2], 0);
    EXPECT_EQ(c.TableRowCount[2], 3);
    // Empty table.
    EXPECT_EQ(c.TableRowCount[3], 0);
    // Sites: preferred rows only, by code.
    EXPECT_EQ(c.TableRowCount[4], 2);
    EXPECT_EQ(code(c.TableFirstRow[4]), "C18.0");
    // Eleven rows: label order; a Null code is one blank, labels cut to 64.
    const int big = c.TableFirstRow[5];
    EXPECT_EQ(c.TableRowCount[5], 11);
    EXPECT_EQ(c.RowCode[big], QString(15, ' '));
    EXPECT_EQ(c.RowLabel[big].size(), 64);
    // The row at big is the Null-code row, whose label starts with "A". The next row is "Label A".
    EXPECT_EQ(code(big + 1), "9"); // "Label A"
    EXPECT_EQ(c.LastRow, big + 10);
    EXPECT_EQ(progress.back(), 83);
}

TEST_P(ValidationTablesDb, FindGivesTheFirstEntryOfTheItem)
{
    ASSERT_TRUE(LoadValidationTablesOrAbort(*prompter, "LayoutTest"));
    auto& c = validationTableCache();
    // The call returns the item's row count and sets FoundFirstRow and FoundRowCount.
    EXPECT_EQ(FindValidationTable(400), 2);
    EXPECT_EQ(c.FoundRowCount, 2);
    const auto first = c.FoundFirstRow;
    // Both are set to -1 so the next check can show that an unknown item writes neither of them.
    c.FoundFirstRow = c.FoundRowCount = -1;
    EXPECT_EQ(FindValidationTable(999), 0); // unknown item: Found* kept
    EXPECT_EQ(c.FoundFirstRow, -1);
    // An empty table also returns 0, but unlike an unknown item it does set FoundRowCount, here to
    // 0.
    EXPECT_EQ(FindValidationTable(250), 0); // empty table
    EXPECT_EQ(c.FoundRowCount, 0);
    EXPECT_EQ(FindValidationTable(400), 2);
    EXPECT_EQ(c.FoundFirstRow, first);
}

TEST_P(ValidationTablesDb, AFailedLoadAbortsAndKeepsNothing)
{
    struct Case {
        const char* what;
        QString sql;
    };
    const Case cases[] = {
        {"missing table", "INSERT INTO LayoutTest VALUES (800, 'Gone', 'T', 'NoSuchTab')"},
        {"name that is not plain", "INSERT INTO LayoutTest VALUES (800, 'Odd', 'T', 'SexTab; DROP TABLE SexTab')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cache is reset first so that TableCount 0 reflects this case's load alone.
        resetValidationTableCache();
        // This removes the row left by the previous case, so each case adds exactly one failing
        // row 800.
        control->execute("DELETE FROM LayoutTest WHERE NAACCR_Item_No = 800");
        control->execute(c.sql);
        EXPECT_FALSE(LoadValidationTablesOrAbort(*prompter, "LayoutTest"));
        EXPECT_TRUE(prompter->lastMessage().text().startsWith(
            "Cannot Open Validation Tables in CATVALS -- Run Aborted.\nError Number: "));
        EXPECT_EQ(prompter->lastMessage().title(), "Quendle");
        EXPECT_EQ(validationTableCache().TableCount, 0);
    }
    EXPECT_TRUE(catvals->tableExists("SexTab"));
}

TEST_P(ValidationTablesDb, ALayoutWithoutTablesLeavesTheCacheAsItWas)
{
    // With every 'T' row gone, no table is named, and the call returns 0 without touching the
    // cache's counts.
    control->execute("DELETE FROM LayoutTest WHERE Prompting = 'T'");
    validationTableCache().TableCount = 0;
    EXPECT_EQ(LoadValidationTables(*control, "LayoutTest", *catvals), 0);
    EXPECT_EQ(validationTableCache().TableCount, 0);
    EXPECT_EQ(validationTableCache().LastRow, 0);
}

QUENDLE_DB_TEST(ValidationTablesDb);
