/*
 * Tests how edit configurations move between the edit state, the engine, and the preferences and
 * EditConfigExceptions tables, with the engine started on the demo metafile. FillConfig is checked
 * for built-in defaults on empty or unknown names, for a stored row with its date record handed to
 * the engine, for per-edit options rebuilt from flag columns, and for refusal of a set the
 * metafile lacks. SaveConfig is checked for numbering, row replacement, moving the default mark
 * and leaving the tables untouched when it throws, and RemoveConfig for deleting a row with its
 * exceptions. Each database test runs once per database engine parameter.
 */
#include "main/edits/testkit/EditsTestSupport.h"

#include "main/edits/EditConfigStore.h"
#include "platform/db/Recordset.h"

using namespace quendle;
using namespace quendle::edits;
using namespace quendle::edits::testing;

namespace {

const QString kCodesAndDates = QStringLiteral("Quendle Demo - Codes and Dates");
const QString kRequired = QStringLiteral("Quendle Demo - Required");

// Fixture helpers look edits up from index 1 of gEditEntries, because slot 0 holds no edit: 33
// edits give 34 entries.
class ConfigStore : public StartedEdits {
protected:
    // The option the engine holds for the named edit of the loaded set.
    std::int32_t engineOption(const QString& editName)
    {
        const EditState& s = editState();
        for (std::size_t e = 1; e < s.gEditEntries.size(); ++e) {
            if (s.gEditEntries[e].EditName == editName) {
                std::int32_t option = -1;
                // Asks the engine, not the edit state, for the option at the entry's Position in
                // the loaded set. A failed lookup yields -1.
                EXPECT_EQ(engine.EditOptions(s.glngEditSetHandle, s.gEditEntries[e].Position, &option), 0);
                return option;
            }
        }
        ADD_FAILURE() << "no edit " << editName.toStdString();
        return -1;
    }
    EditEntry& entry(const QString& editName)
    {
        EditState& s = editState();
        for (std::size_t e = 1; e < s.gEditEntries.size(); ++e)
            if (s.gEditEntries[e].EditName == editName)
                return s.gEditEntries[e];
        // Throws instead of returning -1, because it must return a reference.
        throw std::runtime_error("no edit " + editName.toStdString());
    }
    // The whole stored configuration, for comparing before and after.
    QString dump()
    {
        QString text;
        for (const char* sql : {"SELECT * FROM preferences ORDER BY configid",
                                "SELECT * FROM EditConfigExceptions ORDER BY configid, EditName"}) {
            db::Recordset rs = db::Recordset::open(conn(), sql);
            for (; !rs.eof(); rs.moveNext()) {
                for (int f = 0; f < rs.fieldCount(); ++f)
                    text += rs.value(f).toString() + (rs.value(f).isNull() ? "<null>" : "") + "|";
                text += "\n";
            }
        }
        return text;
    }
    // With abstracts false the save applies to consolidated records; the second save in the
    // empty-table test reads back ApplyTo "C".
    bool save(const QString& name, bool abstracts = true, bool timeOut = false)
    {
        return SaveConfig(conn(), name, SaveChoices{abstracts, timeOut});
    }
};

TEST_P(ConfigStore, AnEmptyNameOrAnUnknownOneLoadsTheBuiltInDefaults)
{
    for (const QString& name : {QString(), QStringLiteral("No Such Configuration")}) {
        // Flags preset to 3, so that the expected 0 shows the defaults reset them.
        editState().glngEditFlags = 3;
        ASSERT_TRUE(FillConfig(prompter, engine, conn(), name));
        const EditState& s = editState();
        EXPECT_EQ(s.gstrConfigName, "Untitled");
        EXPECT_EQ(s.gstrDisplayName, "ALL FIELDS");
        EXPECT_EQ(s.gstrEditSetName, kCodesAndDates);
        EXPECT_EQ(s.glngEditSetIndex, 0);
        EXPECT_EQ(s.glngEditFlags, 0);
        EXPECT_FALSE(s.gblnDefaultConfig);
        EXPECT_TRUE(s.gblnRunOnOpen && s.gblnRunSingle && s.gblnRunMulti && s.gblnRunOnMove && s.gblnRunOnSave);
        EXPECT_EQ(s.gstrLowerBDt, "01011973");
        EXPECT_EQ(s.gstrUpperDXDt, "12312001");
        EXPECT_EQ(s.glngEditCount, 33);
        EXPECT_EQ(s.gEditEntries.size(), 34u);
        EXPECT_EQ(s.gEditEntries[1].EditName, "Record Type (NAACCR 10)");
        EXPECT_EQ(s.gEditEntries[1].Position, 0);
        EXPECT_TRUE(prompter.messages().empty());
    }
}

TEST_P(ConfigStore, AnEmptyTableStillGivesTheDefaultsAndTheFirstSaveIsNumberOne)
{
    conn().execute("DELETE FROM preferences");
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), QStringLiteral("Default Abstracts")));
    EXPECT_EQ(editState().gstrConfigName, "Untitled");
    // Numbering starts at 1 even when the table is empty.
    EXPECT_EQ(NextConfigID(conn()), 1);

    ASSERT_TRUE(save("First"));
    EXPECT_EQ(conn().scalar("SELECT configid FROM preferences WHERE ConfigName = ?", {"First"}).toInt(), 1);
    EXPECT_EQ(NextConfigID(conn()), 2);
    ASSERT_TRUE(save("Second", false));
    EXPECT_EQ(conn().scalar("SELECT configid FROM preferences WHERE ConfigName = ?", {"Second"}).toInt(), 2);
    EXPECT_EQ(editState().gstrApplyTo, "C");
}

TEST_P(ConfigStore, AStoredConfigurationLoadsItsRowAndItsDateRecord)
{
    // SkipFail 2 and SuppressWarn 128 combine into EditFlags 130. A NULL DisplayName reads as
    // empty, and a NULL RunOnOpen reads as off.
    conn().execute("UPDATE preferences SET DisplayName = NULL, SkipEmpty = 0, SkipFail = 2, SuppressWarn = 128, "
                   "RunOnOpen = NULL, LowerBDt = '02021980', UpperDXDt = '12312020' WHERE configid = 1");
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), QStringLiteral("Default Abstracts")));
    const EditState& s = editState();
    EXPECT_EQ(s.gstrConfigName, "Default Abstracts");
    EXPECT_EQ(s.gstrApplyTo, "A");
    EXPECT_TRUE(s.gblnDefaultConfig);
    EXPECT_EQ(s.gstrDisplayName, "");
    EXPECT_EQ(s.gstrEditSetName, kRequired);
    EXPECT_EQ(s.glngEditSetIndex, 1);
    EXPECT_EQ(s.glngEditFlags, 2 + 128);
    EXPECT_FALSE(s.gblnRunOnOpen); // Null reads as off
    EXPECT_TRUE(s.gblnRunSingle);
    EXPECT_EQ(s.glngEditCount, 10);
    EXPECT_EQ(s.gstrLowerBDt, "02021980");

    QByteArray dates;
    ASSERT_EQ(engine.RetrieveRecord(s.glngDateRecord, kDateRecordSize, &dates), 0);
    // Three 8-character MMDDYYYY dates: the lower birth date, the upper diagnosis date, then the
    // row's third date.
    EXPECT_EQ(dates.left(24), "020219801231202012312030");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_P(ConfigStore, PerEditOptionsAreStoredAsFlagsAndReadBackCombined)
{
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), QString()));
    EditState& s = editState();
    for (std::size_t e = 1; e < s.gEditEntries.size(); ++e)
        s.gEditEntries[e].Option = kOptionFollowSet;
    const struct {
        const char* edit;
        std::int32_t option;
        int noskip, suppress, skipEmpty, skipFail, suppressWarn;
    } cases[] = {
        {"Record Type (NAACCR 10)", 0, -1, 0, 0, 0, 0},
        {"Registry Type (NAACCR 30)", 8, 0, -1, 0, 0, 0},
        {"Sex (NAACCR 220)", 129, 0, 0, -1, 0, -1},
        {"Race 1 (NAACCR 160)", 2, 0, 0, 0, -1, 0},
        {"Spanish Origin (NAACCR 190)", 131, 0, 0, -1, -1, -1},
    };
    for (const auto& c : cases)
        entry(c.edit).Option = c.option;
    s.gblnDefaultConfig = false;
    ASSERT_TRUE(save("Options"));

    const std::int32_t id = conn().scalar("SELECT configid FROM preferences WHERE ConfigName = 'Options'").toInt();
    EXPECT_EQ(conn().count("SELECT * FROM EditConfigExceptions WHERE configid = ?", {id}), 5);
    for (const auto& c : cases) {
        db::Recordset rs = db::Recordset::open(
            conn(), "SELECT * FROM EditConfigExceptions WHERE configid = ? AND EditName = ?", {id, c.edit});
        ASSERT_FALSE(rs.eof()) << c.edit;
        EXPECT_EQ(rs.integer("noskip"), c.noskip) << c.edit;
        EXPECT_EQ(rs.integer("suppress"), c.suppress) << c.edit;
        EXPECT_EQ(rs.integer("SkipEmpty"), c.skipEmpty) << c.edit;
        EXPECT_EQ(rs.integer("SkipFail"), c.skipFail) << c.edit;
        EXPECT_EQ(rs.integer("SuppressWarn"), c.suppressWarn) << c.edit;
    }

    // Read back: every option as saved, and given to the engine.
    for (std::size_t e = 1; e < s.gEditEntries.size(); ++e)
        s.gEditEntries[e].Option = -7;
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Options"));
    for (const auto& c : cases) {
        EXPECT_EQ(entry(c.edit).Option, c.option) << c.edit;
        EXPECT_EQ(entry(c.edit).AppliedOption, c.option) << c.edit;
        EXPECT_EQ(engineOption(c.edit), c.option) << c.edit;
    }
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_P(ConfigStore, RowsForEditsTheSetLacksAreIgnoredAndALaterRowWins)
{
    // 'Gone Edit' is not in the set and must raise no message. The SkipFail row gives Sex Required
    // option 2.
    conn().execute("INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (1, 'Gone Edit', -1)");
    conn().execute("INSERT INTO EditConfigExceptions (configid, EditName, SkipFail) VALUES (1, 'Sex Required', -1)");
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Default Abstracts"));
    EXPECT_EQ(entry("Sex Required").Option, 2);
    EXPECT_EQ(engineOption("Sex Required"), 2);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_P(ConfigStore, AnotherConfigurationOnTheSameSetKeepsTheOptionsItDoesNotName)
{
    conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName, LowerBDt, UpperDXDt, UpperFUDt) "
                   "VALUES (3, 'B', 'A', ?, '01011973', '12312030', '12312030')",
                   {kRequired});
    // Only Default Abstracts names Sex Required. B has no row for it and so keeps option 8
    // (suppress) from the earlier load.
    conn().execute("INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (1, 'Sex Required', -1)");
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Default Abstracts"));
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "B"));
    EXPECT_EQ(editState().gstrConfigName, "B");
    EXPECT_EQ(entry("Sex Required").Option, 8);
    EXPECT_EQ(engineOption("Sex Required"), 8);
    // Saved, B stores the option as its own.
    ASSERT_TRUE(save("B"));
    EXPECT_EQ(conn().count("SELECT * FROM EditConfigExceptions WHERE configid = 3 AND suppress <> 0"), 1);
}

TEST_P(ConfigStore, ASetTheMetafileNoLongerHasIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Default Abstracts"));
    conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, BxConsolidatedDefault, DisplayName, "
                   "EditSetName, LowerBDt) VALUES (7, 'Old', 'C', -1, 'OLD', 'Retired Set', '01011950')");
    const QString before = dump();
    // Cleared so the check below proves the refused load did not fill it.
    editState().gstrConsolidatedConfig.clear();

    // The refusal must leave both the edit state and every stored row as they were before the
    // call.
    EXPECT_FALSE(FillConfig(prompter, engine, conn(), "Old"));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "The default edit set Retired Set could not be found.\nExiting edits...");
    EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);

    const EditState& s = editState();
    EXPECT_EQ(s.gstrConfigName, "Default Abstracts");
    EXPECT_EQ(s.gstrApplyTo, "A");
    EXPECT_EQ(s.gstrDisplayName, "ALL FIELDS");
    EXPECT_EQ(s.gstrLowerBDt, "01011973");
    EXPECT_EQ(s.gstrConsolidatedConfig, "");
    EXPECT_EQ(s.gstrEditSetName, kRequired);
    EXPECT_EQ(dump(), before);
}

TEST_P(ConfigStore, SavingReplacesARowKeepsItsNumberAndMovesTheDefaultMark)
{
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Default Abstracts"));
    EditState& s = editState();
    // The window writes its date boxes in the shown form.
    s.gstrLowerBDt = "03/04/1975";
    s.gstrUpperDXDt = "12312030"; // still as loaded
    s.gstrDisplayName = "Mine";
    // Stored split into columns: SkipEmpty 1, SkipFail 0, SuppressWarn 128.
    s.glngEditFlags = 1 + 128;
    s.gblnDefaultConfig = false;
    ASSERT_TRUE(save("Default Abstracts", true, true));
    // Saved with timeOut true, gblnTimeOutOff is false. The later save with timeOut false sets it
    // true.
    EXPECT_FALSE(core::coreState().gblnTimeOutOff);
    db::Recordset rs = db::Recordset::open(conn(), "SELECT * FROM preferences WHERE configid = 1");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.text("ConfigName"), "Default Abstracts");
    EXPECT_EQ(rs.integer("BxAbstractDefault"), 0);
    EXPECT_EQ(rs.text("DisplayName"), "Mine");
    EXPECT_EQ(rs.text("LowerBDt"), "03041975");
    EXPECT_EQ(rs.text("UpperDXDt"), "12312030");
    EXPECT_EQ(rs.integer("SkipEmpty"), 1);
    EXPECT_EQ(rs.integer("SkipFail"), 0);
    EXPECT_EQ(rs.integer("SuppressWarn"), 128);
    // Still two rows: the save replaced configid 1 instead of adding one.
    EXPECT_EQ(conn().count("SELECT * FROM preferences"), 2);
    EXPECT_EQ(conn().count("SELECT * FROM preferences WHERE BxConsolidatedDefault <> 0"), 1);

    // A new default for abstracts takes the mark from every row that carried one of that kind.
    conn().execute("UPDATE preferences SET BxAbstractDefault = -1 WHERE configid = 1");
    s.gblnDefaultConfig = true;
    ASSERT_TRUE(save("Newer"));
    EXPECT_EQ(conn().scalar("SELECT ConfigName FROM preferences WHERE BxAbstractDefault <> 0").toString(), "Newer");
    EXPECT_EQ(conn().count("SELECT * FROM preferences WHERE BxAbstractDefault <> 0"), 1);
    EXPECT_EQ(conn().count("SELECT * FROM preferences WHERE BxConsolidatedDefault <> 0"), 1);
    EXPECT_TRUE(core::coreState().gblnTimeOutOff);
}

TEST_P(ConfigStore, AFailedSaveLeavesTheStoredConfigurationAsItWas)
{
    conn().execute("INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (1, 'Sex Required', -1)");
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Default Abstracts"));
    const QString before = dump();
    EditState& s = editState();
    s.gblnDefaultConfig = true;
    s.gstrDisplayName = "Changed";
    s.gstrApplyTo = "A";
    // Two entries of one name: the second exception row breaks the table's key mid-save.
    s.gEditEntries[1].Option = 0;
    // The duplicate name makes the second exception insert violate the table's key partway through
    // the save.
    s.gEditEntries[2].EditName = s.gEditEntries[1].EditName;
    s.gEditEntries[2].Option = 0;
    s.gblnConfigChanged = true;
    EXPECT_ANY_THROW(save("Default Abstracts", false));
    // The dump proves nothing from the failed save was kept. The edit state also keeps ApplyTo "A"
    // and the changed mark, although abstracts false would have set "C".
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(s.gstrApplyTo, "A");
    EXPECT_TRUE(s.gblnConfigChanged);
}

TEST_P(ConfigStore, RemovingDeletesTheRowAndItsExceptionsTogether)
{
    conn().execute("INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (1, 'Sex Required', -1)");
    conn().execute("INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (2, 'Sex, Consolidated', -1)");
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Default Abstracts"));
    // A name that reads no row gives Gone and removes nothing.
    EXPECT_EQ(RemoveConfig(conn(), ReadConfigAsRead(conn(), "Nothing")), RemoveOutcome::Gone);
    ASSERT_EQ(RemoveConfig(conn(), ReadConfigAsRead(conn(), "Default Abstracts")), RemoveOutcome::Removed);
    // Remaining: configid 2's row and its own exception.
    EXPECT_EQ(conn().count("SELECT * FROM preferences"), 1);
    EXPECT_EQ(conn().count("SELECT * FROM EditConfigExceptions"), 1);
    // The loaded configuration falls back to Untitled and not default, while gstrAbstractConfig
    // keeps the removed name.
    EXPECT_EQ(editState().gstrConfigName, "Untitled");
    EXPECT_FALSE(editState().gblnDefaultConfig);
    EXPECT_EQ(editState().gstrAbstractConfig, "Default Abstracts");
}

TEST_P(ConfigStore, ANameWithAQuoteIsStoredAndFoundAsWritten)
{
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), QString()));
    // The quote and semicolon must be stored literally and must not alter the SQL.
    ASSERT_TRUE(save("O'Brien's; DROP TABLE preferences"));
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "O'Brien's; DROP TABLE preferences"));
    EXPECT_EQ(editState().gstrConfigName, "O'Brien's; DROP TABLE preferences");
    // Three rows: the two seeded configurations plus the new one.
    EXPECT_EQ(conn().count("SELECT * FROM preferences"), 3);
}

QUENDLE_DB_TEST(ConfigStore);

TEST(ExceptionOption, FlagsReadBack)
{
    // Suppress gives 8 regardless of the other flags. Otherwise SkipEmpty adds 1, SkipFail adds 2
    // and SuppressWarn adds 128, as in 129 = 1 + 128 and 3 = 1 + 2.
    EXPECT_EQ(ExceptionOption(true, true, true, true), 8);
    EXPECT_EQ(ExceptionOption(false, false, false, false), 0);
    EXPECT_EQ(ExceptionOption(false, true, false, true), 129);
    EXPECT_EQ(ExceptionOption(false, true, true, false), 3);
}

} // namespace
