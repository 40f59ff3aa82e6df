/*
 * Tests of the options window that edits the report registry name, covering ApplyRegistryName's
 * saving rule and frmOption::ShowModal's Cancel and OK paths. Each test keeps its settings in a
 * temporary directory and resets the shared core state before and after.
 */
#include "main/core/CoreState.h"
#include "main/shell/frmOption.h"
#include "platform/config/UserSettings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

TEST(frmOption, OkSavesANameThatIsNotBlank)
{
    QTemporaryDir dir;
    config::UserSettings settings(dir.filePath("u.ini"));
    resetCoreState();

    // A name with any non-blank text is stored as typed, surrounding spaces included, both in core
    // state and under Report/RegistryName.
    ApplyRegistryName("  North Registry ", settings);
    EXPECT_EQ(coreState().gstrRegistryName, "  North Registry "); // as typed
    EXPECT_EQ(settings.GetSetting("Report", "RegistryName"), "  North Registry ");

    // blanks only: nothing saved, the stored name is read back
    coreState().gstrRegistryName = "changed elsewhere";
    // Blank-only input saves nothing and reloads the stored name, overwriting the in-memory value.
    ApplyRegistryName("   ", settings);
    EXPECT_EQ(coreState().gstrRegistryName, "  North Registry ");

    config::UserSettings empty(dir.filePath("e.ini"));
    // With no name stored, the read-back yields "NOT FOUND".
    ApplyRegistryName("", empty);
    EXPECT_EQ(coreState().gstrRegistryName, "NOT FOUND");
    resetCoreState();
}

TEST(frmOption, WindowShowsTheNameAndCancelChangesNothing)
{
    QTemporaryDir dir;
    config::UserSettings settings(dir.filePath("u.ini"));
    resetCoreState();
    coreState().gstrRegistryName = "South";

    QString shown;
    // ShowModal blocks in its own event loop, so a zero-delay timer runs this once the dialog is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<frmOption*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Set up the Options for Reports");
        shown = dlg->txtRegistryName->text();
        dlg->txtRegistryName->setText("Other");
        dlg->cmdCancel->click();
    });
    // Cancel returns Rejected and writes nothing, so the "none" default is read back.
    EXPECT_EQ(frmOption::ShowModal(nullptr, &settings), QDialog::Rejected);
    EXPECT_EQ(shown, "South");
    EXPECT_EQ(coreState().gstrRegistryName, "South");
    EXPECT_EQ(settings.GetSetting("Report", "RegistryName", "none"), "none");

    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<frmOption*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->txtRegistryName->setText("West");
        dlg->cmdOk->click();
    });
    // OK applies the typed name to both core state and settings.
    EXPECT_EQ(frmOption::ShowModal(nullptr, &settings), QDialog::Accepted);
    EXPECT_EQ(coreState().gstrRegistryName, "West");
    EXPECT_EQ(settings.GetSetting("Report", "RegistryName"), "West");
    resetCoreState();
}
