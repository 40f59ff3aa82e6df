#include "main/core/DataServices.h"
#include "main/reference/HospitalTable.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/ui/ScriptedPrompter.h"

using namespace quendle;
using namespace quendle::reference;

class HospitalTableDb : public reference::testing::ReferenceWithMainDb {
protected:
    HospitalTable table() { return HospitalTable(conn(), conn(), core::DataServices(), prompter); }
    ui::ScriptedPrompter prompter;
};

TEST_P(HospitalTableDb, AddPadsTheCodeAndFindTakesEitherForm)
{
    auto t = table();
    EXPECT_FALSE(t.add({"", "NAME", {}, {}}));
    EXPECT_EQ(prompter.lastMessage().text(), "Missing Name or ID.");
    ASSERT_TRUE(t.add({" 12 ", "NORTH HOSPITAL", "ANN", "555"}));
    EXPECT_EQ(conn().scalar("SELECT value FROM HOSPCODES").toString(), "000000000000012");
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('7', 'A CLINIC')");
    const QStringList entries = t.entries();
    ASSERT_EQ(entries, QStringList({"A CLINIC\t7", "NORTH HOSPITAL\t000000000000012"}));
    EXPECT_EQ(t.find(entries, "12"), 1);
    EXPECT_EQ(t.find(entries, "000000000000012"), 1);
    EXPECT_EQ(t.find(entries, "7"), 0);
    EXPECT_EQ(t.find(entries, "007"), -1); // by text: the stored 7 is neither 007 nor its 15-digit form
    EXPECT_EQ(t.find(entries, "99"), -1);
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to find Hospital ID: 99");
    EXPECT_EQ(HospitalTable::entryOfCode(entries, "12"), 1);
    const auto shown = t.show("12");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "NORTH HOSPITAL");
    EXPECT_EQ(shown->contact, "ANN");
    // 12 typed again passes the first check, as stored padded, and is refused as a duplicate.
    EXPECT_FALSE(t.add({"12", "OTHER", {}, {}}));
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error: Duplicate value"));
    EXPECT_FALSE(t.add({"8", "north hospital", {}, {}}));
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error: Duplicate value"));
    EXPECT_FALSE(t.add({"7", "NEW", {}, {}}));
    EXPECT_EQ(prompter.lastMessage().text(), "Hospital ID already exists.");
}

TEST_P(HospitalTableDb, ChangeUnderTheLock)
{
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('7', 'A CLINIC')");
    auto t = table();
    holdGroup("HOS");
    EXPECT_FALSE(t.change({"7", "B CLINIC", "BOB", {}}));
    EXPECT_EQ(conn().scalar("SELECT label FROM HOSPCODES").toString(), "A CLINIC");
    holdGroup("HOS", false);
    EXPECT_TRUE(t.change({"7", " B CLINIC ", "BOB", {}}));
    EXPECT_EQ(conn().scalar("SELECT label FROM HOSPCODES").toString(), "B CLINIC");
    EXPECT_EQ(conn().scalar("SELECT ContactName FROM HOSPCODES").toString(), "BOB");
    EXPECT_FALSE(t.change({"8", "X", {}, {}}));
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate Hospital ID.  Name change cancelled.");
}

TEST_P(HospitalTableDb, DeleteOnlyWhenUnused)
{
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('7', 'A CLINIC'), ('8', 'B CLINIC')");
    conn().execute("INSERT INTO ABSTRACTS (AbsRefID, REPHOSP) VALUES (1, '7'), (2, '007')");
    conn().execute("INSERT INTO ABSTRACTS_2 (AbsRefID, HosRefFrom, HosRefTo) VALUES (1, '7', '7')");
    auto t = table();
    EXPECT_EQ(t.countUse("7"), 2);
    EXPECT_FALSE(t.remove("7"));
    EXPECT_EQ(prompter.lastMessage().text(), "Hospital ID 7, A CLINIC occurs in abstracts 2 time(s).  Delete canceled.");
    EXPECT_TRUE(t.remove("8"));
    EXPECT_FALSE(t.remove("8"));
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate Hospital ID 8.  Delete cancelled.");
    EXPECT_EQ(conn().count("SELECT 1 FROM HOSPCODES"), 1);
}

QUENDLE_DB_TEST(HospitalTableDb);
