#include "main/adhoc/SavedExtracts.h"
#include "main/core/testkit/RegistryTest.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::adhoc;

namespace {

class SavedExtractsDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
    }

    SavedExtracts as(const QString& user)
    {
        return SavedExtracts(prompter, conn(), user, [this](const QString&) { return ++counter; });
    }

    static ExtractDefinition definition(const QString& sql)
    {
        ExtractDefinition d;
        d.recordSource = "C";
        d.outputType = "D";
        d.fieldsTables = "Patients, MedicalSum";
        d.sql = sql;
        d.fields = {{2230, 0}, {390, 2}, {20, 1}};
        return d;
    }

    // The only definition: "Smiths" by ABC, selecting with sql; nothing asked or said yet.
    void onlySmiths(const QString& sql)
    {
        conn().execute("DELETE FROM ExtractID");
        conn().execute("DELETE FROM ExtractFields");
        prompter.answerInput(QString("Smiths"));
        ASSERT_TRUE(as("ABC").Save(definition(sql)));
        prompter.clear();
    }

    ui::ScriptedPrompter prompter;
    std::int64_t counter = 0; // a fresh registry's counter: the reserved ids are skipped
};

} // namespace

TEST_P(SavedExtractsDb, SaveReloadOverwriteAndDelete)
{
    prompter.answerInput(QString("O'Hara's cases"));
    ASSERT_TRUE(as("ABC").Save(definition("SELECT 1 FROM Patients")));
    auto loaded = as("ABC").Load("O'Hara's cases");
    ASSERT_TRUE(loaded);
    EXPECT_GT(loaded->id, 9);
    EXPECT_EQ(loaded->editor, "ABC");
    EXPECT_EQ(loaded->outputType, "D");
    ASSERT_EQ(loaded->fields.size(), 3u);
    EXPECT_EQ(loaded->fields[1].itemNumber, 390);
    EXPECT_EQ(loaded->fields[1].orderBy, 2);
    EXPECT_EQ(loaded->fields[0].orderBy, 0);
    EXPECT_EQ(as("ABC").Names(), QStringList({"O'Hara's cases"}));

    // Another author may neither overwrite nor delete it.
    prompter.answerInput(QString("O'Hara's cases")).answer(ui::Answer::Yes);
    EXPECT_FALSE(as("XYZ").Save(definition("SELECT 2 FROM Patients")));
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Only the author: ABC of the query"));
    EXPECT_EQ(as("XYZ").Delete("O'Hara's cases"), SavedExtracts::Deletion::NotDeleted);
    EXPECT_EQ(as("ABC").Load("O'Hara's cases")->sql, "SELECT 1 FROM Patients");

    // The author rewrites it in place.
    prompter.answerInput(QString("O'Hara's cases")).answer(ui::Answer::Yes);
    ExtractDefinition again = definition("SELECT 3 FROM Patients");
    again.fields = {{390, 1}};
    ASSERT_TRUE(as("ABC").Save(again));
    loaded = as("ABC").Load("O'Hara's cases");
    EXPECT_EQ(loaded->sql, "SELECT 3 FROM Patients");
    EXPECT_EQ(loaded->fields.size(), 1u);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM ExtractID").toInt(), 1);

    prompter.answer(ui::Answer::Yes);
    EXPECT_EQ(as("ABC").Delete("O'Hara's cases"), SavedExtracts::Deletion::Deleted);
    EXPECT_TRUE(as("ABC").Names().isEmpty());
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM ExtractFields").toInt(), 0);
}

TEST_P(SavedExtractsDb, NothingToSaveOrNoName)
{
    EXPECT_FALSE(as("ABC").Save(definition("")));
    EXPECT_EQ(prompter.lastMessage().text(), "There is no SQL statement to save.");
    prompter.answerInput(std::nullopt);
    EXPECT_FALSE(as("ABC").Save(definition("SELECT 1 FROM Patients")));
    EXPECT_EQ(prompter.lastMessage().text(), "You must enter a name for this extract.");
    // The built-in definitions are never listed.
    conn().execute("INSERT INTO ExtractID (ExtractID, ExtractName) VALUES (4, 'NAACCR call for data')");
    EXPECT_TRUE(as("ABC").Names().isEmpty());
}

TEST_P(SavedExtractsDb, QuestionsComeBeforeTheTransactionOpens)
{
    // Notes whether a transaction is open each time the user is asked or a number is drawn.
    struct Watching : ui::ScriptedPrompter {
        db::Connection* connection = nullptr;
        std::vector<bool> inTransaction;
        ui::Answer showMessage(const ui::MessageRequest& request) override
        {
            inTransaction.push_back(connection->inTransaction());
            return ScriptedPrompter::showMessage(request);
        }
    } watching;
    watching.connection = &conn();
    bool drawnInTransaction = false;
    const auto as = [&](const QString& user) {
        return SavedExtracts(watching, conn(), user, [&](const QString&) {
            drawnInTransaction = drawnInTransaction || conn().inTransaction();
            return ++counter;
        });
    };
    watching.answerInput(QString("Smiths"));
    ASSERT_TRUE(as("ABC").Save(definition("SELECT 1 FROM Patients")));
    // The number is drawn inside the transaction that writes, after the name's check: a save
    // refused by it uses none.
    EXPECT_TRUE(drawnInTransaction);

    // The overwrite question and the author's refusal are asked with no transaction open.
    watching.answerInput(QString("Smiths")).answer(ui::Answer::No);
    EXPECT_FALSE(as("ABC").Save(definition("SELECT 2 FROM Patients")));
    watching.answerInput(QString("Smiths")).answer(ui::Answer::Yes);
    EXPECT_FALSE(as("XYZ").Save(definition("SELECT 2 FROM Patients")));
    watching.answerInput(QString("Smiths")).answer(ui::Answer::Yes);
    ExtractDefinition again = definition("SELECT 3 FROM Patients");
    again.fields = {{390, 1}, {20, 0}};
    ASSERT_TRUE(as("ABC").Save(again));
    EXPECT_EQ(watching.inTransaction, std::vector<bool>(4, false));
    EXPECT_EQ(as("ABC").Load("Smiths")->sql, "SELECT 3 FROM Patients");
}

TEST_P(SavedExtractsDb, ADelimitedDefinitionKeepsItsDelimiter)
{
    ExtractDefinition d = definition("SELECT 1 FROM Patients");
    d.delimiter = ", ";
    prompter.answerInput(QString("Commas"));
    ASSERT_TRUE(as("ABC").Save(d));
    EXPECT_EQ(as("ABC").Load("Commas")->delimiter, ", ");

    // A registry made before delimiters were kept: definitions load without one, and the first
    // save gives the registry their column.
    conn().execute("ALTER TABLE ExtractID DROP COLUMN Delimiter");
    ASSERT_FALSE(conn().columns("ExtractID").contains("Delimiter", Qt::CaseInsensitive));
    const auto old = as("ABC").Load("Commas");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->outputType, "D");
    EXPECT_EQ(old->delimiter, "");
    d.delimiter = "tab";
    prompter.answerInput(QString("Tabs"));
    ASSERT_TRUE(as("ABC").Save(d));
    EXPECT_EQ(as("ABC").Load("Tabs")->delimiter, "tab");
    EXPECT_EQ(as("ABC").Load("Commas")->delimiter, "");
}

// Delete goes only over the definition the question was asked on: another user's change of it
// while "Delete ...?" is up keeps it and says so; its deletion meanwhile is said plainly, never
// "has been deleted", which only this delete's own removal says.
TEST_P(SavedExtractsDb, DeleteSaysItWasDoneOnlyWhenItDeletedTheDefinitionAsRead)
{
    const struct Road {
        const char* name;
        const char* theirs; // another user's write while the question is up
        SavedExtracts::Deletion outcome;
        const char* said;
        qint64 rowsLeft;
    } roads[] = {
        {"nobody acting", nullptr, SavedExtracts::Deletion::Deleted, "Smiths has been deleted.", 0},
        {"its statement saved", "UPDATE ExtractID SET SQLStmt = 'SELECT 9 FROM Patients'",
         SavedExtracts::Deletion::NotDeleted, "Smiths was changed by another user since it was read.  Nothing was deleted.",
         1},
        {"a field added", "INSERT INTO ExtractFields (ExtractId, Field, Seq) SELECT ExtractID, 440, 9 FROM ExtractID",
         SavedExtracts::Deletion::NotDeleted, "Smiths was changed by another user since it was read.  Nothing was deleted.",
         1},
        {"deleted", "DELETE FROM ExtractID", SavedExtracts::Deletion::Gone, "Smiths was deleted by another user.", 0},
    };
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        onlySmiths("SELECT 1 FROM Patients");
        prompter.whenAsked([&] {
            if (road.theirs)
                other->execute(road.theirs);
        });
        prompter.answer(ui::Answer::Yes);
        EXPECT_EQ(as("ABC").Delete("Smiths"), road.outcome);
        prompter.whenAsked({});
        EXPECT_EQ(prompter.lastMessage().text(), road.said);
        EXPECT_EQ(conn().count("SELECT 1 FROM ExtractID"), road.rowsLeft);
    }
}

// Save over a definition goes only over it as it was read when the overwrite question was asked:
// another user's save of it while the question is up is kept and said, its deletion is said. A new
// name that another user saves while the name is being typed is asked about as a definition of that
// name, and no number is drawn for the insert the check refused.
TEST_P(SavedExtractsDb, SaveWritesOnlyOverTheDefinitionAsRead)
{
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    const struct Road {
        const char* name;
        const char* theirs;
        const char* said;
        const char* stored; // the statement stored afterwards; none: no definition
    } roads[] = {
        {"nobody acting", nullptr, nullptr, "SELECT 2 FROM Patients"},
        {"its statement saved", "UPDATE ExtractID SET SQLStmt = 'SELECT 9 FROM Patients'",
         "Smiths was changed by another user since it was read.  Nothing was saved.", "SELECT 9 FROM Patients"},
        {"deleted", "DELETE FROM ExtractID", "Smiths was deleted by another user since it was read.  Nothing was saved.",
         nullptr},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        onlySmiths("SELECT 1 FROM Patients");
        int asked = 0;
        prompter.whenAsked([&] {
            if (++asked == 2 && road.theirs) // at the overwrite question, after the name
                other->execute(road.theirs);
        });
        prompter.answerInput(QString("Smiths")).answer(ui::Answer::Yes);
        EXPECT_EQ(as("ABC").Save(definition("SELECT 2 FROM Patients")), road.said == nullptr);
        prompter.whenAsked({});
        EXPECT_EQ(prompter.messages().size(), road.said ? 2u : 1u);
        if (road.said) {
            EXPECT_EQ(prompter.lastMessage().text(), road.said);
        }
        EXPECT_EQ(conn().count("SELECT 1 FROM ExtractID"), road.stored ? 1 : 0);
        if (road.stored) {
            EXPECT_EQ(as("ABC").Load("Smiths")->sql, road.stored);
        }
    }

    conn().execute("DELETE FROM ExtractID");
    conn().execute("DELETE FROM ExtractFields");
    const std::int64_t before = counter;
    prompter.clear();
    int asked = 0;
    prompter.whenAsked([&] {
        if (++asked == 1) // while the name is typed
            other->execute("INSERT INTO ExtractID (ExtractID, ExtractName, SQLStmt, editor) "
                           "VALUES (50, 'Smiths', 'SELECT 9 FROM Patients', 'ABC')");
    });
    prompter.answerInput(QString("Smiths")).answer(ui::Answer::No);
    EXPECT_FALSE(as("ABC").Save(definition("SELECT 2 FROM Patients")));
    prompter.whenAsked({});
    EXPECT_EQ(core::testing::messageTexts(prompter),
              QStringList{"Smiths has already been defined. Do you want to overwrite the previous definition?"});
    EXPECT_EQ(as("ABC").Load("Smiths")->sql, "SELECT 9 FROM Patients");
    EXPECT_EQ(counter, before);
}

QUENDLE_DB_TEST(SavedExtractsDb);
