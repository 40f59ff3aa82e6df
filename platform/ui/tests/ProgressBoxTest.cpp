#include "platform/ui/ProgressBox.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle::ui;

namespace {

// The box of that name that is up, if one is.
QDialog* shownBox(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible() && box->objectName() == name)
            return box;
    return nullptr;
}

} // namespace

TEST(ProgressBox, ComesUpOnlyWhenToldAndStepsAsideForEveryQuestion)
{
    QWidget owner;
    owner.show();
    ProgressBox progress("Writing ...", "Extract ", 100, &owner, Qt::WindowModal);
    progress.setObjectName("frmProgress");
    QApplication::processEvents();
    EXPECT_EQ(shownBox("frmProgress"), nullptr); // no timer brings it up

    progress.setValue(40);
    QDialog* box = shownBox("frmProgress");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Extract ");
    EXPECT_EQ(box->findChild<QProgressBar*>()->value(), 40);

    // Whatever is asked, the box is down while it is asked.
    ScriptedPrompter prompter;
    int asked = 0;
    prompter.whenAsked([&] {
        ++asked;
        EXPECT_EQ(shownBox("frmProgress"), nullptr);
        EXPECT_FALSE(progress.isShown());
    });
    prompter.answer(Answer::Yes).answerInput(QString("x")).answerFile("/tmp/a").answerFiles({"/tmp/b"});
    prompter.msgBox("Go on?", Buttons::YesNo);
    progress.setValue(50);
    prompter.inputBox("Name:");
    progress.setValue(60);
    prompter.saveFileName({});
    progress.setValue(70);
    prompter.openFileNames({});
    EXPECT_EQ(asked, 4);

    // The next step brings it back, with its value; its Cancel stays pressed after a question.
    progress.setValue(80);
    box = shownBox("frmProgress");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QProgressBar*>()->value(), 80);
    EXPECT_FALSE(progress.wasCanceled());
    box->findChild<QPushButton*>("cmdCancel")->click();
    EXPECT_TRUE(progress.wasCanceled());
    prompter.msgBox("Cancelled.");
    progress.setValue(90);
    EXPECT_TRUE(progress.wasCanceled());
    EXPECT_EQ(shownBox("frmProgress"), nullptr); // a cancelled job's box stays down
}

TEST(ProgressBox, GoesWithItsJob)
{
    QWidget owner;
    {
        ProgressBox progress("Executing ...", "Query", 0, &owner, Qt::ApplicationModal);
        progress.setObjectName("frmQueryRunning");
        progress.show();
        ASSERT_NE(shownBox("frmQueryRunning"), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), shownBox("frmQueryRunning"));
    }
    EXPECT_EQ(shownBox("frmQueryRunning"), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
