#include "platform/config/ProgramFolder.h"
#include "platform/config/UserSettings.h"
#include "platform/config/tests/OddFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using quendle::config::UserSettings;

TEST(UserSettings, SavesAndReadsBackInATestFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    {
        UserSettings s(file);
        EXPECT_EQ(s.GetSetting("Report", "RegistryName", "NOT FOUND"), "NOT FOUND");
        s.SaveSetting("Report", "RegistryName", "  Central Registry, North ");
        EXPECT_TRUE(s.sync());
    }
    UserSettings again(file);
    EXPECT_EQ(again.GetSetting("Report", "RegistryName", "NOT FOUND"), "  Central Registry, North ");
    again.DeleteSetting("Report", "RegistryName");
    EXPECT_EQ(again.GetSetting("Report", "RegistryName", "x"), "x");
}

TEST(UserSettings, ProgramStoreCanBeReplaced)
{
    QTemporaryDir dir;
    auto store = std::make_shared<UserSettings>(dir.filePath("s.ini"));
    quendle::config::setUserSettings(store);
    quendle::config::userSettings().SaveSetting("Import", "LastFolder", "/tmp/in");
    EXPECT_EQ(store->GetSetting("Import", "LastFolder"), "/tmp/in");
    quendle::config::setUserSettings(nullptr);
}

TEST(ProgramFolder, ComesFromQuendleHome)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("QUENDLE_HOME");
    qputenv("QUENDLE_HOME", dir.path().toUtf8());
    EXPECT_EQ(quendle::config::ProgramFolder(), dir.path());
    EXPECT_EQ(quendle::config::IniFilePath(), dir.path() + "/Quendle.ini");
    EXPECT_EQ(quendle::config::ProgramPath({"mdbs", "reports.sqlite"}), dir.path() + "/mdbs/reports.sqlite");
    qunsetenv("QUENDLE_HOME");
    EXPECT_TRUE(quendle::config::ProgramFolder().endsWith("/Quendle"));
    if (!old.isEmpty())
        qputenv("QUENDLE_HOME", old);
}

// The settings store is read at start too: a FIFO or a link to a device in its place neither
// hangs nor ends the program; the defaults apply.
TEST(UserSettings, AStoreThatIsNotAPlainFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const OddFiles odd(dir);
    ASSERT_TRUE(odd.made);
    for (const QString& path : {odd.fifo, odd.zero}) {
        SCOPED_TRACE(path.toStdString());
        UserSettings s(path);
        EXPECT_EQ(s.error(), path + ": not a regular file");
        EXPECT_EQ(s.GetSetting("Report", "RegistryName", "NOT FOUND"), "NOT FOUND");
        s.SaveSetting("Report", "RegistryName", "North");
        EXPECT_FALSE(s.sync());
    }
}
