/*
 * Tests DoctorTable's add, find, change, remove and use count against DOCTORQUERY and the
 * abstracts tables, with a scripted prompter whose last message each check reads. table() names
 * three physician fields; the tests store the ones paired with 1 in ABSTRACTS and the one paired
 * with 2 in ABSTRACTS_2. holdGroup puts the DOC lock group in use by another user, so changes can
 * be tried under the lock.
 */
#include "main/core/DataServices.h"
#include "main/reference/DoctorTable.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/ui/ScriptedPrompter.h"

using namespace quendle;
using namespace quendle::reference;

class DoctorTableDb : public reference::testing::ReferenceWithMainDb {
protected:
    void SetUp() override
    {
        ReferenceWithMainDb::SetUp();
        promptThrough(prompter);
    }
    DoctorTable table()
    {
        return DoctorTable(conn(), conn(), core::DataServices(), prompter,
                           {{1, "PhysManaging"}, {1, "PhysSurgery"}, {2, "PhysFollowUp"}});
    }
    static DoctorFields doctor(const QString& id, const QString& last)
    {
        DoctorFields f;
        f.id = id;
        // Eleven values; index 0 is the last name and index 2 the name that add requires.
        f.values = {last, "ANN", "DR " + last, "", "", "", "", "", "", "", ""};
        return f;
    }
    ui::ScriptedPrompter prompter;
};

TEST_P(DoctorTableDb, AddFindChange)
{
    auto t = table();
    DoctorFields incomplete = doctor("123", "SMITH");
    incomplete.values[2].clear();
    EXPECT_FALSE(t.add(incomplete));
    EXPECT_EQ(prompter.lastMessage().text(), "Missing Name or ID.");
    ASSERT_TRUE(t.add(doctor("123", "SMITH")));
    EXPECT_EQ(prompter.lastMessage().text(), "New doctor has been successfully added.");
    // A city left blank is stored as empty text, not null.
    EXPECT_EQ(conn().scalar("SELECT CITY FROM DOCTORQUERY").toString(), "");
    EXPECT_FALSE(conn().scalar("SELECT CITY FROM DOCTORQUERY").isNull());
    // A second add with an existing identifier is refused whatever its other values.
    EXPECT_FALSE(t.add(doctor("123", "OTHER")));
    EXPECT_EQ(prompter.lastMessage().text(), "Doctor already exists.");

    EXPECT_FALSE(t.find(" "));
    EXPECT_EQ(prompter.lastMessage().text(), "Doctor ID is missing.");
    EXPECT_FALSE(t.find("999"));
    EXPECT_EQ(prompter.lastMessage().text(), "Doctor ID 999 not found.");
    // Find trims the identifier, so " 123 " finds 123; a blank one is refused with its own
    // message.
    const auto found = t.find(" 123 ");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->values[0], "SMITH");

    holdGroup("DOC");
    // While another user holds the DOC group, the change is not saved and the lock service's
    // message is shown.
    EXPECT_EQ(t.change(doctor("123", "JONES")), DoctorTable::Change::NotSaved);
    EXPECT_EQ(prompter.lastMessage().text(), core::testing::groupInUseText("DOC", "ZZZ")); // the lock service's box
    holdGroup("DOC", false);
    EXPECT_EQ(conn().scalar("SELECT LASTNAME FROM DOCTORQUERY").toString(), "SMITH");
    EXPECT_EQ(t.change(doctor("123", "JONES")), DoctorTable::Change::Saved);
    EXPECT_EQ(conn().scalar("SELECT LASTNAME FROM DOCTORQUERY").toString(), "JONES");
    // Changing an identifier that is not stored saves nothing.
    EXPECT_EQ(t.change(doctor("124", "X")), DoctorTable::Change::NotSaved);
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate Doctor ID.  Information change cancelled.");
}

TEST_P(DoctorTableDb, DeleteOnlyWhenNoPhysicianFieldNamesTheDoctor)
{
    conn().execute("INSERT INTO DOCTORQUERY (DOCID, NAMEX) VALUES ('1', 'ONE'), ('2', 'TWO'), ('3', NULL)");
    conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PhysManaging, PhysSurgery) VALUES (1, '9', '1'), (2, '01', NULL)");
    conn().execute("INSERT INTO ABSTRACTS_2 (AbsRefID, PhysFollowUp) VALUES (1, '2')");
    auto t = table();
    // Uses match the identifier exactly: '1' in PhysSurgery counts for doctor 1, but '01' and '9'
    // do not; doctor 2's one use is in ABSTRACTS_2.
    EXPECT_EQ(t.countUse("1"), 1);
    EXPECT_EQ(t.countUse("2"), 1);
    EXPECT_FALSE(t.remove("1"));
    // The refusal names the doctor by identifier and NAMEX.
    EXPECT_EQ(prompter.lastMessage().text(), "Doctor ID 1 - ONE - is used in some abstracts.  Delete canceled.");
    EXPECT_FALSE(t.remove("2"));
    EXPECT_TRUE(t.remove("3"));
    EXPECT_EQ(prompter.lastMessage().text(), "Doctor has been successfully deleted.");
    // An empty identifier is reported as not found, with nothing after "ID".
    EXPECT_FALSE(t.remove(""));
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate Doctor ID .  Delete cancelled.");
    // Without physician fields nothing counts as a use.
    DoctorTable none(conn(), conn(), core::DataServices(), prompter, {});
    EXPECT_EQ(none.countUse("1"), 0);
}

QUENDLE_DB_TEST(DoctorTableDb);
