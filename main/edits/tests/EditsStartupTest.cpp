/*
 * Tests how the edits engine is started. InitEdits is checked for how it fills the shared edit
 * state from the demo metafile and main layout, and for the single prompter message it shows when
 * the engine library, the metafile, the layout or the preferences table is missing.
 * LoadDefaultConfigs is checked for reading the marked preference rows, TrimAtNull for its cut,
 * and one test follows the whole path from start-up to the main window's load on a registry made
 * by the set-up. Each EditsDb test starts from a new main database and a reset edit state. Each
 * test that starts the engine loads it from its own EngineCopy folder.
 */
#include "main/edits/testkit/EditsTestSupport.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/TrelkaLibrary.h"

#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/shell/MainLoad.h"
#include "main/shell/Startup.h"
#include "platform/config/UserSettings.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::edits;
using namespace quendle::edits::testing;

namespace {

TEST_P(EditsDb, StartsTheEngineOnTheDemoMetafileAndFillsTheState)
{
    // The engine is loaded from this copy's folder, which the last check confirms through
    // loadedPath.
    EngineCopy copy;
    TrelkaLibrary engine({copy.folder()}, false);
    ASSERT_TRUE(InitEdits(prompter, engine, kDemoMetafile, kMainLayout));
    EXPECT_TRUE(prompter.messages().empty());

    const EditState& s = editState();
    EXPECT_EQ(s.glngMainRecord, 0);
    EXPECT_EQ(s.glngDateRecord, 1);
    // The list starts with an empty entry, so the three set names sit at 1 to 3, and editSetCount
    // reports 3, not the list's size of 4.
    EXPECT_EQ(s.gstrEditSetNames, (QStringList{QString(), "Quendle Demo - Codes and Dates",
                                               "Quendle Demo - Required", "Quendle Demo - Consolidated"}));
    EXPECT_EQ(s.editSetCount(), 3);
    // The selected set is the second name listed, not the first.
    EXPECT_EQ(s.gstrEditSetName, "Quendle Demo - Required");
    EXPECT_EQ(s.gstrAbstractConfig, "Default Abstracts");
    EXPECT_EQ(s.gstrConsolidatedConfig, "Default Consolidated");
    EXPECT_EQ(s.giCSCalculation, 7); // a new registry derives every stage
    EXPECT_EQ(s.gEditMessages.size(), 1u);

    // The layout's fields, each with its place in the record and an engine handle.
    ASSERT_GT(s.layoutFieldsUpperBound(), 1);
    bool sawRecordType = false;
    // The loop starts at 1, so slot 0 is never checked. The assertion above ensures at least one
    // slot from 1 up exists.
    for (std::size_t i = 1; i < s.gLayoutFields.size(); ++i) {
        const LayoutField& f = s.gLayoutFields[i];
        EXPECT_GE(f.StartColumn, 1) << i;
        EXPECT_GE(f.Length, 1) << i;
        EXPECT_GE(f.FieldHandle, 0) << i;
        // The record-type field is recognised as the one-character field at column 1.
        sawRecordType = sawRecordType || (f.StartColumn == 1 && f.Length == 1);
    }
    EXPECT_TRUE(sawRecordType);
    EXPECT_EQ(engine.loadedPath(), QDir(copy.folder()).filePath(TrelkaLibrary::kFileName));
}

TEST_P(EditsDb, AMissingEngineLibraryIsReportedByItsOwnWarning)
{
    QTemporaryDir empty;
    // The empty temporary folder holds no library, so the start fails before any metafile is
    // opened and the configuration names stay empty.
    TrelkaLibrary engine({empty.path()}, false);
    EXPECT_FALSE(InitEdits(prompter, engine, kDemoMetafile, kMainLayout));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "Could not find Trelkaxx.DLL");
    EXPECT_EQ(prompter.lastMessage().title(), "EDITS not initialized!");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Exclamation);
    EXPECT_EQ(editState().gstrEditSetName, QString());
    EXPECT_EQ(editState().gstrAbstractConfig, QString());
}

TEST_P(EditsDb, AMissingMetafileNamesTheFileAndStartsNothing)
{
    EngineCopy copy;
    TrelkaLibrary engine({copy.folder()}, false);
    QTemporaryDir folder;
    const QString missing = QDir(folder.path()).filePath("edits/QuendleDemo.rmf");
    EXPECT_FALSE(InitEdits(prompter, engine, missing, kMainLayout));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "Could not find " + missing);
    EXPECT_EQ(prompter.lastMessage().title(), "EDITS not initialized!");
    // The main record stays at -1, not the 0 that a successful start gives.
    EXPECT_EQ(editState().glngMainRecord, -1);
    EXPECT_EQ(editState().gstrAbstractConfig, QString());

    // A file that is no metafile: the engine's refusal alone, the main window says the rest.
    QFile junk(QDir(folder.path()).filePath("junk.rmf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a metafile");
    junk.close();
    // The messages are cleared so the count below covers only the junk file's start.
    prompter.clear();
    EXPECT_FALSE(InitEdits(prompter, engine, junk.fileName(), kMainLayout));
    // At most one message is allowed, because the engine may refuse with one message or with none.
    EXPECT_LE(prompter.messages().size(), 1u);
}

TEST_P(EditsDb, AFailedEngineStepEndsTheStartWithTheInitializingMessage)
{
    EngineCopy copy;
    TrelkaLibrary engine({copy.folder()}, false);
    // An unknown layout name makes an engine step fail after the library and metafile were found.
    // That failure gives a critical message titled "Quendle", unlike the exclamation warning for a
    // missing file.
    EXPECT_FALSE(InitEdits(prompter, engine, kDemoMetafile, "No Such Layout"));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "Error Initializing Edits metafile.\n(0)");
    EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
}

TEST_P(EditsDb, ADatabaseFailureAtTheEndIsReportedWithItsNumber)
{
    EngineCopy copy;
    TrelkaLibrary engine({copy.folder()}, false);
    // Dropping the table makes only the last, database step fail. Only the message's prefix is
    // checked, since the text after the newline comes from the database error.
    conn().dropTable("preferences");
    EXPECT_FALSE(InitEdits(prompter, engine, kDemoMetafile, kMainLayout));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error Initializing Edits metafile.\n"));
    EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
}

TEST_P(EditsDb, DefaultConfigurationsComeFromTheirMarkedRows)
{
    LoadDefaultConfigs();
    EXPECT_EQ(editState().gstrAbstractConfig, "Default Abstracts");
    EXPECT_EQ(editState().gstrConsolidatedConfig, "Default Consolidated");
    EXPECT_EQ(editState().giCSCalculation, 7);

    // Only the "Default Abstracts" row is changed, and the value read follows it to 6, so the
    // setting comes from the row marked as the abstract default.
    conn().execute("UPDATE preferences SET CSCalculation = ? WHERE ConfigName = ?", {6, "Default Abstracts"});
    LoadDefaultConfigs();
    EXPECT_EQ(editState().giCSCalculation, 6);

    // Without marks both names are empty and no setting is in force.
    conn().execute("UPDATE preferences SET BxAbstractDefault = 0, BxConsolidatedDefault = 0");
    LoadDefaultConfigs();
    EXPECT_EQ(editState().gstrAbstractConfig, QString());
    EXPECT_EQ(editState().gstrConsolidatedConfig, QString());
    EXPECT_EQ(editState().giCSCalculation, 0);
}

TEST_P(EditsDb, ATableWithoutTheSettingColumnGivesNoSetting)
{
    // The table is rebuilt without a CSCalculation column, and one row is marked as both defaults
    // (-1), so that row supplies both names.
    conn().dropTable("preferences");
    conn().createTable("preferences", "configid INTEGER NOT NULL PRIMARY KEY, ConfigName VARCHAR(50), "
                                      "BxAbstractDefault SMALLINT, BxConsolidatedDefault SMALLINT");
    conn().execute("INSERT INTO preferences VALUES (1, 'Mine', -1, -1)");
    // The setting is set to 4 beforehand, so the expected 0 proves the load overwrites it rather
    // than leaving it.
    editState().giCSCalculation = 4;
    LoadDefaultConfigs();
    EXPECT_EQ(editState().gstrAbstractConfig, "Mine");
    EXPECT_EQ(editState().gstrConsolidatedConfig, "Mine");
    EXPECT_EQ(editState().giCSCalculation, 0);

    conn().dropTable("preferences");
    // With no table at all, the failure is thrown as AppError instead of being shown through a
    // prompter.
    EXPECT_THROW(LoadDefaultConfigs(), AppError);
}

// Instantiates the parameterised EditsDb tests above; a TEST_P with no instantiation runs nothing.
QUENDLE_DB_TEST(EditsDb);

TEST(TrimAtNull, CutsAtTheFirstNul)
{
    // The cases are a null string, a leading NUL that leaves nothing, text with no NUL that stays
    // whole, and a NUL in the middle that cuts "AB\0C" to "AB".
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QString(), QString()},
        {QString(QChar(u'\0')) + "AB", QString()},
        {"ABC", "ABC"},
        {QString("AB") + QChar(u'\0') + "C", "AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimAtNull(c.text), c.expected) << c.text.toStdString();
}

// Keeps every status text so the test can check the last one; the bar and logo calls are ignored.
struct RecordingStatus : core::MainStatus {
    QStringList texts;
    void setStatus(const QString& t) override { texts << t; }
    void setBarVisible(bool) override {}
    void setBarPercent(int, bool) override {}
    void setLogoVisible(bool) override {}
};

// The program's path from a registry the set-up made: the start-up (layout settings, default
// configurations) and the main window's load with the real engine, to " Ready".
TEST(EditsOnADeliveredRegistry, TheMainWindowsLoadEndsReady)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    setup::RegistryOptions options;
    options.dataFolder = home.path();
    options.adminPassword = "admin";
    setup::createRegistry(options);
    ASSERT_TRUE(QFileInfo::exists(QDir(home.path()).filePath("edits/QuendleDemo.rmf")));

    // The caller's QUENDLE_HOME is saved so it can be put back at the end. The program is then
    // pointed at the new registry.
    const QByteArray oldHome = qgetenv("QUENDLE_HOME");
    qputenv("QUENDLE_HOME", home.path().toUtf8());
    auto prompter = std::make_shared<ui::ScriptedPrompter>();
    ui::setPrompter(prompter);
    // Global prompter, core, hook and edit state are reset so nothing from earlier tests reaches
    // the start-up.
    core::resetCoreState();
    core::resetProgramHooks();
    resetEditState();

    EngineCopy copy;
    TrelkaLibrary engine({copy.folder()}, false);
    installProgramHooks();
    // The InitEdits hook is replaced so the start-up uses this test's engine copy, with the
    // metafile and layout the start-up put in the core state.
    core::programHooks().InitEdits = [&] {
        const core::CoreState& s = core::coreState();
        return InitEdits(*prompter, engine, s.gstrEditsMetafile, s.gstrEditsLayout);
    };

    {
        // This block ends the settings and start-up objects before the global state is reset
        // below.
        config::UserSettings settings(QDir(home.path()).filePath("user.ini"));
        core::StartupSequence startup(*prompter, settings);
        ASSERT_EQ(startup.run(), core::StartupOutcome::ShowLogon);
        EXPECT_EQ(editState().gstrAbstractConfig, "Default Abstracts");
        EXPECT_EQ(core::coreState().gstrEditsMetafile, QDir(home.path()).filePath("edits/QuendleDemo.rmf"));

        // A user ID is set before RunMainLoad, since the test skips the logon.
        core::coreState().gstrUserID = "ABC";
        RecordingStatus status;
        EXPECT_EQ(core::RunMainLoad(status, *prompter, settings), core::MainLoadOutcome::Ready);
        ASSERT_FALSE(status.texts.isEmpty());
        EXPECT_EQ(status.texts.last(), " Ready");
        EXPECT_TRUE(prompter->messages().empty()) << prompter->lastMessage().text().toStdString();
        EXPECT_EQ(editState().editSetCount(), 3);
        EXPECT_EQ(editState().gstrConsolidatedConfig, "Default Consolidated");
    }

    // qgetenv gives an empty value both for an unset variable and for a set but empty one, so in
    // both cases QUENDLE_HOME ends up unset.
    core::resetProgramHooks();
    core::resetCoreState();
    resetEditState();
    ui::setPrompter(nullptr);
    if (oldHome.isEmpty())
        qunsetenv("QUENDLE_HOME");
    else
        qputenv("QUENDLE_HOME", oldHome);
}

} // namespace
