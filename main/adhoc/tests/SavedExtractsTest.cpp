#include "main/adhoc/SavedExtracts.h"
#include "main/core/testkit/RegistryTest.h"
#include "platform/db/Connection.h"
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
    EXPECT_FALSE(as("XYZ").Delete("O'Hara's cases"));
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
    EXPECT_TRUE(as("ABC").Delete("O'Hara's cases"));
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
    EXPECT_FALSE(drawnInTransaction);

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

QUENDLE_DB_TEST(SavedExtractsDb);
