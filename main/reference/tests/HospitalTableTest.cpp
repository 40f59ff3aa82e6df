/*
 * Tests HospitalTable's add, find, show, change, remove and use count on HOSPCODES and the
 * abstracts tables, with a scripted prompter whose last message each check reads. add pads a new
 * code to fifteen digits, while look-ups treat codes that differ only in leading zeros as one
 * facility and leave stored forms as they are. holdGroup puts the HOS lock group in use by another
 * user.
 */
#include "main/core/DataServices.h"
#include "main/reference/HospitalTable.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/ui/ScriptedPrompter.h"

using namespace quendle;
using namespace quendle::reference;

class HospitalTableDb : public reference::testing::ReferenceWithMainDb {
protected:
    void SetUp() override
    {
        ReferenceWithMainDb::SetUp();
        promptThrough(prompter);
    }
    HospitalTable table() { return HospitalTable(conn(), conn(), core::DataServices(), prompter); }
    ui::ScriptedPrompter prompter;
};

TEST_P(HospitalTableDb, AddPadsTheCodeAndFindTakesEitherForm)
{
    auto t = table();
    // An empty code is refused as missing.
    EXPECT_FALSE(t.add({"", "NAME", {}, {}}));
    EXPECT_EQ(prompter.lastMessage().text(), "Missing Name or ID.");
    ASSERT_TRUE(t.add({" 12 ", "NORTH HOSPITAL", "ANN", "555"}));
    // " 12 " is trimmed and padded with leading zeros to fifteen digits.
    EXPECT_EQ(conn().scalar("SELECT value FROM HOSPCODES").toString(), "000000000000012");
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('7', 'A CLINIC')");
    // Entries read "name, tab, code" in name order, with codes as stored: 7 unpadded, 12 padded.
    const QStringList entries = t.entries();
    ASSERT_EQ(entries, QStringList({"A CLINIC\t7", "NORTH HOSPITAL\t000000000000012"}));
    // find returns the index of the matching entry: 12 and its padded form both give 1, 7 and 007
    // both give 0, and a code not present gives -1 with a message.
    EXPECT_EQ(t.find(entries, "12"), 1);
    EXPECT_EQ(t.find(entries, "000000000000012"), 1);
    EXPECT_EQ(t.find(entries, "7"), 0);
    EXPECT_EQ(t.find(entries, "007"), 0); // leading zeros make no other code
    EXPECT_EQ(t.find(entries, "99"), -1);
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to find Hospital ID: 99");
    // entryOfCode looks up the same index from a code without going through an instance.
    EXPECT_EQ(HospitalTable::entryOfCode(entries, "12"), 1);
    const auto shown = t.show("12");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "NORTH HOSPITAL");
    EXPECT_EQ(shown->contact, "ANN");
    // 12 typed again is the stored padded code.
    EXPECT_FALSE(t.add({"12", "OTHER", {}, {}}));
    EXPECT_EQ(prompter.lastMessage().text(), "Hospital ID already exists.");
    // A name differing only in case from a stored one is refused with a message beginning "Error:
    // Duplicate value".
    EXPECT_FALSE(t.add({"8", "north hospital", {}, {}}));
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error: Duplicate value"));
    // The unpadded 7 inserted directly still blocks adding 7.
    EXPECT_FALSE(t.add({"7", "NEW", {}, {}}));
    EXPECT_EQ(prompter.lastMessage().text(), "Hospital ID already exists.");
}

TEST_P(HospitalTableDb, ChangeUnderTheLock)
{
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('7', 'A CLINIC')");
    auto t = table();
    holdGroup("HOS");
    // While another user holds HOS, the change is not saved and the label is unchanged.
    EXPECT_EQ(t.change({"7", "B CLINIC", "BOB", {}}), HospitalTable::Change::NotSaved);
    EXPECT_EQ(prompter.lastMessage().text(), core::testing::groupInUseText("HOS", "ZZZ")); // the lock service's box
    EXPECT_EQ(conn().scalar("SELECT label FROM HOSPCODES").toString(), "A CLINIC");
    holdGroup("HOS", false);
    // The new name is trimmed before it is stored.
    EXPECT_EQ(t.change({"7", " B CLINIC ", "BOB", {}}), HospitalTable::Change::Saved);
    EXPECT_EQ(conn().scalar("SELECT label FROM HOSPCODES").toString(), "B CLINIC");
    EXPECT_EQ(conn().scalar("SELECT ContactName FROM HOSPCODES").toString(), "BOB");
    EXPECT_EQ(t.change({"8", "X", {}, {}}), HospitalTable::Change::NotSaved);
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate Hospital ID.  Name change cancelled.");
}

TEST_P(HospitalTableDb, DeleteOnlyWhenUnused)
{
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('7', 'A CLINIC'), ('8', 'B CLINIC')");
    conn().execute("INSERT INTO ABSTRACTS (AbsRefID, REPHOSP) VALUES (1, '7'), (2, '007')");
    conn().execute("INSERT INTO ABSTRACTS_2 (AbsRefID, HosRefFrom, HosRefTo) VALUES (1, '7', '7')");
    auto t = table();
    // Three: the two ABSTRACTS rows (7 and 007) and the one ABSTRACTS_2 row that names 7 in both
    // of its columns.
    EXPECT_EQ(t.countUse("7"), 3);
    EXPECT_FALSE(t.remove("7"));
    EXPECT_EQ(prompter.lastMessage().text(),
              "Hospital ID 7, A CLINIC occurs in abstracts 3 time(s).  Delete canceled.");
    EXPECT_TRUE(t.remove("8"));
    // Removing a code a second time finds nothing and says so.
    EXPECT_FALSE(t.remove("8"));
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate Hospital ID 8.  Delete cancelled.");
    EXPECT_EQ(conn().count("SELECT 1 FROM HOSPCODES"), 1);
}

// One facility's code in its three stored forms: the abstracts' ten digits, the file import's
// number, this window's fifteen digits. Every look-up by code takes any of them for the others;
// the stored forms stay as they are.
TEST_P(HospitalTableDb, CodesThatDifferOnlyInLeadingZerosAreOneFacility)
{
    // The same facility stored as a bare number, padded to fifteen digits, and a zero code.
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('101', 'IMPORTED HOSPITAL'), "
                   "('000000000000102', 'ADDED HOSPITAL'), ('0', 'ZERO CLINIC')");
    conn().execute("INSERT INTO ABSTRACTS (AbsRefID, REPHOSP) VALUES (1, '0000000101'), (2, '0000000000')");
    conn().execute("INSERT INTO ABSTRACTS_2 (AbsRefID, HosRefFrom, HosRefTo) VALUES (1, NULL, '0000000102')");
    auto t = table();
    const struct {
        const char* code;
        const char* name;
        std::int64_t uses;
    } cases[] = {
        {"0000000101", "IMPORTED HOSPITAL", 1}, {"000000000000101", "IMPORTED HOSPITAL", 1},
        {"101", "IMPORTED HOSPITAL", 1},        {"102", "ADDED HOSPITAL", 1},
        {"0000000102", "ADDED HOSPITAL", 1},    {"0000000000", "ZERO CLINIC", 1},
    };
    // Each form, ten digits, fifteen digits or bare, shows the same facility, counts its one use
    // and blocks an add.
    for (const auto& c : cases) {
        const auto shown = t.show(c.code);
        ASSERT_TRUE(shown) << c.code;
        EXPECT_EQ(shown->name, c.name) << c.code;
        EXPECT_EQ(t.countUse(c.code), c.uses) << c.code;
        EXPECT_FALSE(t.add({c.code, "NEW HOSPITAL", {}, {}})) << c.code;
        EXPECT_EQ(prompter.lastMessage().text(), "Hospital ID already exists.") << c.code;
    }
    // 1010 is another number than 101, and an empty code counts no uses.
    EXPECT_EQ(t.countUse("1010"), 0);
    EXPECT_EQ(t.countUse(""), 0);
    const QStringList entries = t.entries();
    // find maps a typed form to the entry holding whichever form is stored.
    EXPECT_EQ(t.find(entries, "0000000101"), entries.indexOf("IMPORTED HOSPITAL\t101"));
    EXPECT_EQ(t.find(entries, "102"), entries.indexOf("ADDED HOSPITAL\t000000000000102"));

    EXPECT_EQ(t.change({"0000000102", "ADDED HOSPITAL", "ANN", {}}), HospitalTable::Change::Saved);
    // A change by the ten-digit form writes to the row stored with fifteen digits.
    EXPECT_EQ(conn().scalar("SELECT ContactName FROM HOSPCODES WHERE value = '000000000000102'").toString(), "ANN");
    EXPECT_FALSE(t.remove("0000000101"));
    // The refusal quotes the code as typed, not as stored.
    EXPECT_EQ(prompter.lastMessage().text(),
              "Hospital ID 0000000101, IMPORTED HOSPITAL occurs in abstracts 1 time(s).  Delete canceled.");
    conn().execute("DELETE FROM ABSTRACTS_2");
    EXPECT_TRUE(t.remove("0000000102"));
    // Once ABSTRACTS_2 no longer uses 102, it can be removed, and only its row goes.
    EXPECT_EQ(conn().count("SELECT 1 FROM HOSPCODES WHERE value = '000000000000102'"), 0);
    // The other forms are kept as stored.
    EXPECT_EQ(conn().scalar("SELECT value FROM HOSPCODES WHERE label = 'IMPORTED HOSPITAL'").toString(), "101");
}

QUENDLE_DB_TEST(HospitalTableDb);
