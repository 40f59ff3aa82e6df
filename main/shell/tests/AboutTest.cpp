/*
 * Tests the About window, the Credits window and the script function object. The About tests check
 * how VersionCaption formats a version, that the modal dialog shows the version only once it runs,
 * and that it is in the window registry while open and gone from it after OK. The Credits test
 * checks that the modeless window shows its headings and a sorted list, and that OK deletes it.
 * The function-object tests give Soundex a lookup callback and check that its result, and any
 * error it throws, reach the caller unchanged.
 */
#include "main/shell/ScriptFunctionInterface.h"
#include "main/shell/frmCompany.h"
#include "main/shell/frmCredits.h"
#include "platform/error/AppError.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/ExpectAppError.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;
using quendle::testsupport::expectAppError;

TEST(frmCompany, VersionIsThreePlainNumbersJoinedByPoints)
{
    // Each case pairs major, minor and patch with the expected text. For example {1, 5, 12} gives
    // 1.5.12, with no padding, and {0, 0, 0} keeps every zero.
    const std::pair<std::array<int, 3>, const char*> cases[] = {
        {{1, 6, 0}, "1.6.0"}, {{1, 5, 12}, "1.5.12"}, {{10, 0, 7}, "10.0.7"}, {{0, 0, 0}, "0.0.0"}};
    for (const auto& [version, text] : cases)
        EXPECT_EQ(VersionCaption(version), QString(text));
}

TEST(frmCompany, ShowsTheProductAndReplacesTheWordVersion)
{
    frmCompany form({1, 6, 3});
    EXPECT_EQ(form.windowTitle(), "About Quendle");
    EXPECT_EQ(form.lblProduct->text(), "Quendle");
    EXPECT_EQ(form.lblVersion->text(), "Version"); // until the window loads
    EXPECT_EQ(form.cmdOk->text(), "&Ok");
    EXPECT_EQ(form.lblBlank->text(), "");
    EXPECT_EQ(form.lblVersion->font().family(), "Arial");
    EXPECT_DOUBLE_EQ(form.lblVersion->font().pointSizeF(), 8.25);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    QString shownVersion;
    bool loaded = false;
    // The zero-delay timer fires once ShowModal has entered its event loop, so the lambda sees the
    // running dialog and then closes it with OK. Without the click ShowModal would never return.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<frmCompany*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shownVersion = dlg->lblVersion->text();
        // Read while the dialog is open, because after ShowModal returns the registry no longer
        // holds the window.
        loaded = ui::WindowRegistry::instance().IsFormLoaded("frmcompany");
        dlg->cmdOk->click();
    });
    EXPECT_EQ(frmCompany::ShowModal({1, 6, 3}), QDialog::Accepted);
    EXPECT_EQ(shownVersion, "1.6.3");
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmCompany"));
}

TEST(frmCredits, ShowsItsHeadingsAndASortedList)
{
    QPointer<frmCredits> form = frmCredits::ShowModeless();
    ASSERT_FALSE(form.isNull());
    EXPECT_FALSE(form->isModal()); // the main window goes on
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(ui::WindowRegistry::instance().IsFormLoaded("frmCredits"));
    EXPECT_EQ(form->windowTitle(), "Credits:");
    EXPECT_EQ(form->lblWorkOf->text(), "The Quendle system is the work of:");
    EXPECT_TRUE(form->lblWorkOf->font().bold());
    EXPECT_EQ(form->lblSupportedBy->text(), "Their contributions were supported by:");
    EXPECT_TRUE(form->lblSupportedBy->font().bold());
    EXPECT_TRUE(form->lblNames->wordWrap());
    EXPECT_FALSE(form->lblNames->font().bold());
    EXPECT_EQ(form->cmdOk->text(), "OK");

    QStringList items;
    for (int i = 0; i < form->lstSupporters->count(); ++i)
        items << form->lstSupporters->item(i)->text();
    // Comparing the list with a sorted copy checks the order without writing the supporters' names
    // into the test.
    QStringList sorted = items;
    sorted.sort();
    EXPECT_FALSE(items.isEmpty());
    EXPECT_EQ(items, sorted);

    form->cmdOk->click();
    // OK only schedules the window's deletion, so pending deferred deletes are delivered before
    // the QPointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()); // OK unloads the window
    EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmCredits"));
}

TEST(ScriptFunctionInterface, SoundexIsTheStringLibrarysCodeUnchanged)
{
    QStringList asked;
    // The callback records each name it is asked for. It answers R163 for Robert and a padded
    // marker for anything else, so the test can see that Soundex returns the callback's text
    // untouched.
    const ScriptFunctionInterface functions([&](const QString& name) {
        asked << name;
        return name == "Robert" ? QString("R163") : QString(" x ");
    });
    EXPECT_EQ(QString::fromUtf16(ScriptFunctionInterface::kObjectName), "Functions");
    EXPECT_EQ(functions.Soundex("Robert"), "R163");
    EXPECT_EQ(functions.Soundex(""), " x "); // returned as it comes
    EXPECT_EQ(asked, (QStringList{"Robert", ""}));

    const auto members = functions.members();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "Soundex");
    EXPECT_EQ(members[0].arity, 1);
    EXPECT_EQ(members[0].call({"Robert"}), "R163");
    // A call with no arguments, where the arity is 1, throws AppError rather than passing an empty
    // name.
    EXPECT_THROW(members[0].call({}), AppError);
}

TEST(ScriptFunctionInterface, FailuresOfTheStringLibraryReachTheCaller)
{
    const ScriptFunctionInterface missing([](const QString&) -> QString {
        throw AppError(53, "GetSoundex", "Could not find Sorvald.DLL");
    });
    // The callback's AppError keeps its number 53 on its way to the caller.
    expectAppError(53, [&] { missing.Soundex("Smith"); });
    // A null callback also surfaces as AppError.
    EXPECT_THROW(ScriptFunctionInterface(nullptr).Soundex("Smith"), AppError);
}
