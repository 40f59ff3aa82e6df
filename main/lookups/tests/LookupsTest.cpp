/*
 * Tests the pick lists against a catalogue database. The parameterized fixture creates BxSites and
 * Histology2 with known rows, points gconCatvals at that database, and clears lookupState, because
 * the state is static. TearDown deletes every pick-list window, so windows made in one test never
 * reach the next. The cases cover search words, bounds and NUL text, the choice of table by item,
 * generic windows shared by table, parsing of lookup texts, hospital and county lists, ordering of
 * missing labels, and preloading from a dictionary.
 */
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/Lookups.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/NulText.h"
#include "platform/db/Recordset.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

class LookupsDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        catvals = db::Connection::connect(catvalsConnect);
        // The lookup readers read from gconCatvals, so it must point at this test database.
        coreState().gconCatvals = catvals;
        catvals->execute("CREATE TABLE BxSites (value VARCHAR(15), label VARCHAR(255), HelpID INTEGER, preferred SMALLINT)");
        catvals->execute("CREATE TABLE Histology2 (value VARCHAR(15), strHistologyBehaviour VARCHAR(1), label VARCHAR(255), "
                         "HelpID INTEGER)");
        // Four sites with help IDs 11 to 14, all with preferred -1.
        for (const QVariantList& r : {QVariantList{"C81.9", "Hodgkin's lymphoma, NOS", 11, -1},
                                      {"C34.1", "Upper lobe, lung", 12, -1},
                                      {"C34.3", "Lower lobe, lung", 13, -1},
                                      {"C50.9", "Breast, NOS", 14, -1}})
            catvals->execute("INSERT INTO BxSites VALUES (?, ?, ?, ?)", r);
        catvals->execute("INSERT INTO Histology2 VALUES ('8000', '3', 'Neoplasm, malignant', 5)");
        lookupState() = LookupState{};
    }
    void TearDown() override
    {
        // The windows are deleted before the database fixture is torn down.
        ResetLookupWindows();
        ProgramDb::TearDown();
    }
    // Reads the code column of every row. It expects each row to have a cell in column 1.
    QStringList codes(const frmLookup& w) const
    {
        QStringList c;
        for (int r = 0; r < w.grdList->rowCount(); ++r)
            c << w.grdList->item(r, 1)->text();
        return c;
    }
    std::shared_ptr<db::Connection> catvals;
};

// Item 400 selects BxSites. In label order, "Breast, NOS" comes before "Hodgkin's", "Lower lobe"
// and "Upper lobe", so the first row is C50.9 with help ID 14.
TEST_P(LookupsDb, SearchTakesEveryWordWholeAsABoundValue)
{
    lookupState().giCurrentItemNo = 400;
    frmLookup& w = ShowPrimarySiteLookup(true, false, "BxSites");
    EXPECT_EQ(w.windowTitle(), "PSite Lookup");
    EXPECT_EQ(codes(w), (QStringList{"C50.9", "C81.9", "C34.3", "C34.1"})); // label order
    EXPECT_EQ(w.grdList->item(0, 0)->text(), "14");

    struct Case {
        const char* text;
        QStringList expected;
    };
    // No label or code contains '%', so that case finds nothing and the grid keeps its rows.
    const Case cases[] = {
        {"hodgkin's", {"C81.9"}},            // an apostrophe is only text
        {"  LOBE   lung ", {"C34.3", "C34.1"}}, // runs of blanks count as one; any letter case
        {"upper lung", {"C34.1"}},           // every word must occur
        {"c50", {"C50.9"}},                  // the code counts too
        {"", {"C50.9", "C81.9", "C34.3", "C34.1"}},
        {"%", {}},                           // wildcard characters match themselves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prompter->clear();
        w.txtSearch->setText(c.text);
        const QStringList before = codes(w);
        const bool found = SearchLookupTable(w, *prompter);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(found);
            EXPECT_EQ(prompter->lastMessage().text(), "No matching items found.");
            EXPECT_EQ(prompter->lastMessage().title(), "Tallowin");
            EXPECT_EQ(codes(w), before); // the rows stay
        } else {
            EXPECT_TRUE(found);
            EXPECT_EQ(codes(w), c.expected);
        }
    }
    // After all the searches the table still holds its 4 rows, so no search text changed the data.
    EXPECT_EQ(catvals->count("SELECT * FROM BxSites"), 4);
}

// A site window with item 420 searches Histology2. The code and its behaviour are joined as
// "8000/3", and the help ID comes from that table.
TEST_P(LookupsDb, SearchFollowsTheSelectedItemAndJoinsHistologyCodes)
{
    frmLookup& w = ShowPrimarySiteLookup(false, false, "BxSites");
    lookupState().giCurrentItemNo = 420; // the item chooses the table, not the window
    w.txtSearch->setText("malignant");
    ASSERT_TRUE(SearchLookupTable(w, *prompter));
    EXPECT_EQ(codes(w), QStringList{"8000/3"});
    EXPECT_EQ(w.grdList->item(0, 0)->text(), "5");

    // Item 77 names no table, so it gives no query without a fallback. With "SexTab" as the
    // fallback, the two words give four bound values.
    EXPECT_FALSE(BuildLookupSearch(77, "x", catvals->dialect()).has_value());
    const auto q = BuildLookupSearch(77, "a b", catvals->dialect(), "SexTab");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->params.size(), 4);
    EXPECT_EQ(SearchWords("  a   b  "), (QStringList{"a", "b"}));
    EXPECT_EQ(SearchWords("   "), QStringList{QString()});
}

// A pasted text of tens of thousands of characters, hundreds of words or a NUL character made a
// query the engines refuse; it is refused with a message before any query, the rows kept.
TEST_P(LookupsDb, ASearchTextBeyondItsBoundsOrHoldingNulIsRefusedWithAMessage)
{
    // Each case reloads the full list first, because the 20-word case leaves only the 2 lung rows.
    lookupState().giCurrentItemNo = 400;
    frmLookup& w = ShowPrimarySiteLookup(true, false, "BxSites");
    const QString tooLong = "The search text is too long: use at most 255 characters and 20 words.";
    struct Case {
        const char* what;
        QString text;
        QString message; // empty: searched
        int rows;
    };
    // The 255-character case has blanks around it. Its trimmed length of 255 is allowed, so it is
    // searched and finds nothing.
    const Case cases[] = {
        {"tens of thousands of characters", QString(30000, u'x'), tooLong, 4},
        {"hundreds of words", QString("lung ").repeated(600), tooLong, 4},
        {"256 characters", QString(256, u'x'), tooLong, 4},
        {"21 words", QString("lung ").repeated(21), tooLong, 4},
        {"255 characters", "  " + QString(255, u'x') + "  ", "No matching items found.", 4},
        {"20 words", QString("lung ").repeated(20), QString(), 2},
        {"a NUL character", QString("lung") + QChar(0), db::nulTextRefusal(), 4},
        {"only a NUL character", QString(QChar(0)), db::nulTextRefusal(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowPrimarySiteLookup(true, false, "BxSites");
        prompter->clear();
        w.txtSearch->setText(c.text);
        bool found = false;
        ASSERT_NO_THROW(found = SearchLookupTable(w, *prompter));
        EXPECT_EQ(found, c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter->messages().empty());
        } else {
            ASSERT_EQ(prompter->messages().size(), 1u);
            EXPECT_EQ(prompter->lastMessage().text(), c.message);
            EXPECT_EQ(prompter->lastMessage().title(), "Tallowin");
        }
        EXPECT_EQ(w.grdList->rowCount(), c.rows);
    }
}

// A new window is filled even though blnLoadGrid is false. "bxsites" with item 401 finds the same
// window through its Tag in another letter case, and adds no new key.
TEST_P(LookupsDb, GenericWindowsAreSharedByTable)
{
    lookupState().gstrCurrentFieldName = "PrimarySite";
    frmLookup& first = ShowGridLookup("BxSites", false, false, 400);
    EXPECT_EQ(codes(first).size(), 4); // filled when made
    EXPECT_EQ(first.windowTitle(), "PrimarySite");
    frmLookup& other = ShowGridLookup("bxsites", true, false, 401);
    EXPECT_EQ(&other, &first); // found by its table
    EXPECT_EQ(gcolGridLookups().size(), 1);
}

TEST(LookupSpecs, NameTableAndPreload)
{
    // "x" is dropped because only the first argument becomes the table.
    const LookupSpec a = ParseLookupSpec("SpecialGeneric(SexTab, x) PRELOAD");
    EXPECT_EQ(a.name, "SPECIALGENERIC");
    EXPECT_EQ(a.table, "SexTab");
    EXPECT_TRUE(a.preload);
    const LookupSpec b = ParseLookupSpec("SPECIALGENERIC preload");
    EXPECT_EQ(b.name, "SPECIALGENERIC PRELOAD");
    EXPECT_FALSE(b.preload); // no parentheses: nothing preloads
}

// With empty tables, both the list and the count are 0. The hospital labels are listed in label
// order, cut to 50 characters, followed by a tab and the code.
TEST_P(LookupsDb, HospitalAndCountyLists)
{
    catvals->execute("CREATE TABLE HOSPCODES (value VARCHAR(15), label VARCHAR(100))");
    catvals->execute("CREATE TABLE COUNTYTAB (COUNTYSTATE VARCHAR(2), CountyNum INTEGER, CountyName VARCHAR(64))");
    QListWidget list;
    FillHospitalList(&list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(CountHospitals(), 0);
    catvals->execute("INSERT INTO HOSPCODES VALUES ('0001', ?)", {QString(60, 'B')});
    catvals->execute("INSERT INTO HOSPCODES VALUES ('0002', 'Abbey''s Hospital')");
    FillHospitalList(&list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), "Abbey's Hospital\t0002");
    EXPECT_EQ(list.item(1)->text(), QString(50, 'B') + "\t0001");
    EXPECT_EQ(CountHospitals(), 2);

    for (const QVariantList& r : {QVariantList{"NY", 7, "Kings"}, {"NY", 5, "Bronx"}, {"*", 999, "Unknown"},
                                  {"NJ", 7, "Essex"}})
        catvals->execute("INSERT INTO COUNTYTAB VALUES (?, ?, ?)", r);
    dataobjects::NAACCRInfo layout =
        dataobjects::testkit::LayoutBuilder().field(80, "DxState", 2).field(90, "DxCounty", 3).build();
    const int state = layout.IndexOfItem(80), county = layout.IndexOfItem(90);
    // A blank state gives 2 message lines instead of counties.
    FillCountyList(&list, layout, 90, county, *prompter);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), "DxState is blank therefore unable to display County list choices.");
    // State "NY" gives 3 entries. The county value "007" selects the row whose stored number is 7.
    layout.SetValue(state, "NY");
    layout.SetValue(county, "007");
    FillCountyList(&list, layout, 90, county, *prompter);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), " 5\tBronx");
    EXPECT_EQ(list.currentRow(), 1); // "007" is county 7
    EXPECT_EQ(list.item(1)->data(Qt::UserRole).toLongLong(), 7);
    // An unknown state lists only the "*" row. Once that row is deleted the list is empty and a
    // "Dx County" message is shown.
    layout.SetValue(state, "X'");
    FillCountyList(&list, layout, 90, county, *prompter);
    EXPECT_EQ(list.count(), 1); // only the "*" row
    catvals->execute("DELETE FROM COUNTYTAB WHERE COUNTYSTATE = '*'");
    FillCountyList(&list, layout, 90, county, *prompter);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(prompter->lastMessage().text(), "No counties are associated with DxState X'.");
    EXPECT_EQ(prompter->lastMessage().title(), "Dx County");

    // Both helpers take bound values and return the number of records found.
    EXPECT_EQ(OpenCatvalsQuery("SELECT * FROM COUNTYTAB WHERE COUNTYSTATE = ?", {"NY"}), 2);
    EXPECT_EQ(CountQueryRecords("SELECT * FROM USERS WHERE USERID = ?", {"none"}), 0);
    EXPECT_TRUE(grsQuery().isOpen());
}

// A row with a Null label sorts first, both in the site grid and in the hospital list, where it
// shows as an empty label before the tab.
TEST_P(LookupsDb, RowsWithoutALabelComeFirstOnBothEngines)
{
    catvals->execute("INSERT INTO BxSites VALUES ('C99.9', NULL, 15, -1)");
    lookupState().giCurrentItemNo = 400;
    frmLookup& w = ShowPrimarySiteLookup(true, false, "BxSites");
    EXPECT_EQ(codes(w), (QStringList{"C99.9", "C50.9", "C81.9", "C34.3", "C34.1"}));

    catvals->execute("CREATE TABLE HOSPCODES (value VARCHAR(15), label VARCHAR(100))");
    catvals->execute("INSERT INTO HOSPCODES VALUES ('0002', 'Abbey Hospital')");
    catvals->execute("INSERT INTO HOSPCODES VALUES ('0003', NULL)");
    QListWidget list;
    FillHospitalList(&list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), "\t0003");
}

QUENDLE_DB_TEST(LookupsDb);

// Item 400 fills the site window without showing it. Item 410 has no preload. Item 220 makes the
// SexTab window under key "220". Item 221 names "sextab", which finds that same window, so no new
// entry is added. Item 222 has no parentheses and is skipped, which leaves exactly one generic
// entry.
TEST_P(LookupsDb, PreloadFillsEachListOnceAndShowsNothing)
{
    catvals->execute("CREATE TABLE SexTab (value VARCHAR(15), label VARCHAR(255))");
    catvals->execute("INSERT INTO SexTab VALUES ('1', 'Male')");
    const dataobjects::NAACCRInfo layout = dataobjects::testkit::LayoutBuilder()
                                               .field(400, "PrimarySite", 4).lookup("PRIMARYSITE(BxSites) preload")
                                               .field(410, "Laterality", 1).lookup("PrimarySite(BxSites)")
                                               .field(220, "Sex", 1).lookup("SPECIALGENERIC(SexTab) Preload")
                                               .field(221, "Sex2", 1).lookup("SPECIALGENERIC(sextab, x) preload")
                                               .field(222, "Sex3", 1).lookup("SPECIALGENERIC preload")
                                               .build();
    LoadSpecialLookups(&layout);
    frmLookup& sites = ShowPrimarySiteLookup(false, false, "BxSites");
    EXPECT_EQ(codes(sites).size(), 4);
    EXPECT_FALSE(sites.isVisible());
    ASSERT_EQ(gcolGridLookups().size(), 1); // one window for the table, under the first field's item
    ASSERT_TRUE(gcolGridLookups().contains("220"));
    EXPECT_EQ(codes(*gcolGridLookups().value("220")), QStringList{"1"});
}
