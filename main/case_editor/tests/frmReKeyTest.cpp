#include "main/case_editor/frmReKey.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/shell/Commands.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/QtPrinters.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <optional>

using namespace quendle;
using namespace quendle::case_editor;

namespace {

class frmReKeyTest : public testkit::CaseEditorDb {
protected:
    static void type(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    static void enter(QWidget* w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(w, &press);
    }
    static QTreeWidgetItem* itemOf(QTreeWidget* tree, const QString& start)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).startsWith(start))
                return *it;
        return nullptr;
    }
    // Shows the window, takes case 55 as the source case and clicks its tumour whose outline line
    // starts with sequence.
    static void takeTumourOf55(frmReKey& w, const QString& sequence)
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.txtBadCase->setFocus();
        QTest::keyClicks(w.txtBadCase, "55");
        QTest::keyClick(w.txtBadCase, Qt::Key_Return);
        QTreeWidgetItem* tumour = itemOf(w.otlBadCase, sequence + "-");
        ASSERT_NE(tumour, nullptr);
        QTest::mouseClick(w.otlBadCase->viewport(), Qt::LeftButton, {}, w.otlBadCase->visualItemRect(tumour).center());
    }
    QString caseLock(qint64 caseId)
    {
        return value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?", {caseId}).toString().trimmed();
    }
};

TEST_P(frmReKeyTest, CaseBoxesTakeDigitsOnly)
{
    frmReKey w(factory);
    // The groups open once a node is clicked; only the key filter is looked at here.
    w.fraMedSum->setEnabled(true);
    w.fraAbst->setEnabled(true);
    for (QLineEdit* box : {w.txtBadCase, w.txtMedSumCase, w.txtAbstCase}) {
        type(box, "1a2-b3");
        EXPECT_EQ(box->text(), "123");
    }
    for (QLineEdit* box : {w.txtChgTumSeq, w.txtMedSumTumSeq, w.txtAbstTumSeq}) {
        type(box, "x1");
        EXPECT_EQ(box->text(), "x1");
    }
    EXPECT_EQ(w.controller().text(CaseStructure::Box::BadCase), "123");
}

TEST_P(frmReKeyTest, EnterLoadsTheCaseAndNodesChooseTheGroups)
{
    makeCase();
    {
        frmReKey w(factory);
        EXPECT_FALSE(w.fraDemo->isEnabled());
        EXPECT_FALSE(w.fraMedSum->isEnabled());
        EXPECT_FALSE(w.fraAbst->isEnabled());
        type(w.txtBadCase, "55");
        enter(w.txtBadCase);
        EXPECT_EQ(caseLock(55), "AB");
        ASSERT_NE(itemOf(w.otlBadCase, "01-"), nullptr);
        emit w.otlBadCase->itemClicked(itemOf(w.otlBadCase, "01-"), 0);
        EXPECT_FALSE(w.fraDemo->isEnabled());
        EXPECT_TRUE(w.fraMedSum->isEnabled());
        EXPECT_FALSE(w.fraAbst->isEnabled());
        w.optMedSum[1]->click();
        EXPECT_TRUE(w.cmdSetProjects->isEnabled());
        w.optMedSum[0]->click();
        EXPECT_FALSE(w.cmdSetProjects->isEnabled());
        EXPECT_TRUE(w.optMedSum[0]->isChecked());
        emit w.otlBadCase->itemClicked(itemOf(w.otlBadCase, "7001"), 0);
        EXPECT_TRUE(w.fraAbst->isEnabled());
        EXPECT_FALSE(w.fraMedSum->isEnabled());
        EXPECT_FALSE(w.optMedSum[0]->isChecked()); // the group switched off forgets its choice
        // Collapsing is undone at once.
        w.otlBadCase->topLevelItem(0)->setExpanded(false);
        EXPECT_TRUE(w.otlBadCase->topLevelItem(0)->isExpanded());
        w.cmdClose->click();
        EXPECT_EQ(caseLock(55), "");
    }
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmReKey"));
}

TEST_P(frmReKeyTest, OpenedFromTheMainWindowCommand)
{
    core::MainCommands::clearHandlers();
    installCaseStructure();
    ASSERT_TRUE(core::MainCommands::handler("cmdReKey"));
    EXPECT_FALSE(core::MainCommands::handler("mnuRestructCase")); // the menu item runs the button's command
    makeCase();
    QString title;
    QString held;
    QTimer::singleShot(50, [&] {
        auto* w = qobject_cast<frmReKey*>(QApplication::activeModalWidget());
        if (!w)
            return;
        title = w->windowTitle();
        w->controller().setText(CaseStructure::Box::BadCase, "55");
        w->controller().enterSourceCase();
        held = caseLock(55);
        w->cmdCancel->click();
    });
    core::MainCommands::handler("cmdReKey")();
    EXPECT_EQ(title, "Modify Patient Structure");
    EXPECT_EQ(held, "AB");
    EXPECT_EQ(caseLock(55), ""); // released on closing
    EXPECT_TRUE(prompts->messages().empty()); // nothing else was open: no question
    core::MainCommands::clearHandlers();
}

// Deleting a tumour summary through the window's Apply: the success is told as it is, with no
// failed project reset added to it.
TEST_P(frmReKeyTest, ADeletedTumourIsReportedAsDeleted)
{
    makeCase();
    frmReKey w(factory);
    type(w.txtBadCase, "55");
    enter(w.txtBadCase);
    ASSERT_NE(itemOf(w.otlBadCase, "02-"), nullptr);
    emit w.otlBadCase->itemClicked(itemOf(w.otlBadCase, "02-"), 0);
    w.optMedSum[0]->click();
    prompts->answer(ui::Answer::Yes).answer(ui::Answer::No);
    w.cmdApply->click();
    EXPECT_EQ(prompts->lastMessage().text(),
              "Tumor Summary for sequence of tumor 02 has been successfully deleted, and "
              "all associated abstracts have been declared voids.");
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 7002").toInt(), 97);
    w.cmdClose->click();
}

// The new sequence number typed into "Change Sequence of Tumor To:", then Tab, as a user does:
// the focus moves on to Apply, the option stays chosen and the number stays typed, whether the
// option or the box was clicked first; Apply then changes the number.
TEST_P(frmReKeyTest, TabOutOfTheChangeSequenceBoxKeepsTheTypedNumber)
{
    makeCase();
    struct Way {
        const char* name;
        bool clickOption; // else the box itself
        const char* from;
        const char* typed;
    } ways[] = {{"option clicked", true, "02", "03"}, {"box clicked", false, "03", "04"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        frmReKey w(factory);
        ASSERT_NO_FATAL_FAILURE(takeTumourOf55(w, way.from));
        ASSERT_TRUE(w.fraMedSum->isEnabled());
        QWidget* into = way.clickOption ? static_cast<QWidget*>(w.optMedSum[2]) : w.txtChgTumSeq;
        QTest::mouseClick(into, Qt::LeftButton, {}, QPoint(5, into->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), w.txtChgTumSeq);
        ASSERT_TRUE(w.optMedSum[2]->isChecked());
        QTest::keyClicks(w.txtChgTumSeq, way.typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.cmdApply);
        EXPECT_EQ(w.txtChgTumSeq->text(), way.typed);
        EXPECT_TRUE(w.optMedSum[2]->isChecked());
        EXPECT_FALSE(w.optMedSum[3]->isChecked());
        EXPECT_EQ(w.controller().tumorOption(), 2);
        // Back into the box and out again: the number stays.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), w.txtChgTumSeq);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(w.txtChgTumSeq->text(), way.typed);

        // Apply, from the keyboard, changes the number to the one typed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE SeqNumCentr = ?", {way.typed}).toString(), way.typed);
        EXPECT_EQ(prompts->lastMessage().text(),
                  QString("Sequence of tumor %1 has been successfully changed to sequence of tumor %2.")
                      .arg(way.from, way.typed));
        w.cmdClose->click();
    }
}

// The server out of reach while the window holds a source and a target case: closing lets both
// go, with the lost connection said once; the data services keep both releases and make them once
// the server answers.
TEST_P(frmReKeyTest, WithTheServerOutOfReachClosingLeavesBothCasesToTheDataServices)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    makeCase();
    addPatient(56, "ROE", "RICHARD");
    addTumor(601, 56, "01");
    std::optional<db::testkit::ServerOutOfReach> down; // out of reach until the window is gone
    {
        frmReKey w(factory);
        ASSERT_NO_FATAL_FAILURE(takeTumourOf55(w, "01"));
        // "Move" to case 56: the target case is taken when its box is left.
        QTest::mouseClick(w.optMedSum[3], Qt::LeftButton, {}, QPoint(5, w.optMedSum[3]->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), w.txtMedSumCase);
        QTest::keyClicks(w.txtMedSumCase, "56");
        QTest::keyClick(w.txtMedSumCase, Qt::Key_Return);
        ASSERT_EQ(caseLock(55), "AB");
        ASSERT_EQ(caseLock(56), "AB");
        prompts->clear();
        down.emplace(conn());
        w.cmdClose->click();
    }
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{db::connectionLostText()});
    EXPECT_EQ(core::DataServices().leftLocks(), 2);
    down->back();
    EXPECT_EQ(db().connect()->count("SELECT 1 FROM PATIENTS WHERE CaseLockedBy = 'AB'"), 2);
    // The first statement that reaches the server gives both back.
    EXPECT_EQ(caseLock(55), "");
    EXPECT_EQ(caseLock(56), "");
    EXPECT_EQ(core::DataServices().leftLocks(), 0);
}

QUENDLE_DB_TEST(frmReKeyTest);

} // namespace
