// The add, update or void question on the roads of the pending window, through the windows and
// hooks the program installs at its start: the engine button's run, the consolidation review it
// opens, and the filing out of pending. The box itself is answered as a person would.
#include "EngineRoadFixture.h"
#include "main/pending/PendingDialogs.h"
#include "testsupport/QtPrinters.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace quendle::pending {
namespace {

using ui::Answer;

// Abstract 22 of the same facility as 31 waits to be consolidated into tumour 3001 (a duplicate of
// 31 until a test moves 31 to another facility).
class DispositionQuestions : public testkit::EngineRoadDb {
protected:
    // Abstract 22 as the tests left it put back, and the pending window opened on it afresh.
    void takeAbstract22()
    {
        window.reset();
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 8, PatientID = 300, MedRefID = 3001, "
                       "SeqNumCentr = '00', HeldFor = NULL WHERE AbsRefID = 22");
        conn().execute("DELETE FROM REKEYLOG");
        caseEditor.clear();
        asked = {};
        prompts->clear();
        openWindow();
        window->ShowNextPending(window->listModel()->rowOf(22));
        ASSERT_EQ(window->session().selectedPAbstract, 22);
        ASSERT_EQ(window->session().assignedPatientId, 300);
    }

    // What the box asked and what the registry held while it waited.
    struct Asked {
        QString message;
        QString button0;
        bool centred = false;
        bool openAfterEscapeAndClose = false;
        QString abstractMeanwhile;
        QList<int> rekeyMeanwhile{-1};
    };
    // Answers the add, update or void box with its button 0, 1 or 2, after Escape and the close
    // box were tried on it.
    void answerBox(int button)
    {
        whenShown("frmAddUpdateVoid", [this, button](QWidget* w) {
            auto* box = static_cast<frmAddUpdateVoid*>(w);
            asked.message = box->message();
            asked.button0 = box->cmdButton[0]->text();
            asked.centred = (box->lblMessage->alignment() & Qt::AlignHCenter) != 0;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            box->close();
            asked.openAfterEscapeAndClose = box->isVisible();
            asked.abstractMeanwhile = state(22);
            asked.rekeyMeanwhile = rekeyCodes();
            box->cmdButton[button]->click();
        });
    }

    Asked asked;
};

const QString kDuplicateQuestion = "The incoming abstract (AbsRefID = 22) is a duplicate of an existing abstract "
                                   "(AbsRefID = 31, Reporting Hospital = 0001234) . How do you want to dispose of it? ";
const QString kEditErrorsQuestion = "3 EDIT errors were found in the consolidated data items.\nHow do you want to "
                                    "dispose this abstract?";

struct Road {
    const char* name;
    bool duplicate; // else three edit errors
    int button;     // 0 Void (Cancel for edit errors), 1 Update, 2 Add
    QString state;  // of abstract 22 afterwards
    QList<int> rekeyCodes;
    bool leavesList;
    bool caseEditor;
};

// Accept in the review: the duplicate question and the edit-errors question are the user's.
TEST_P(DispositionQuestions, AcceptAsksTheDuplicateAndTheEditErrorsQuestion)
{
    const Road roads[] = {
        {"duplicate, Void", true, 0, "97/0 P0", {7}, true, false},
        {"duplicate, Update", true, 1, "103/0 P300", {}, true, true},
        {"duplicate, Add", true, 2, "103/0 P300", {}, true, false},
        {"edit errors, Cancel", false, 0, "103/10 P300", {}, false, false},
        {"edit errors, Update", false, 1, "103/0 P300", {}, true, true},
        {"edit errors, Add", false, 2, "103/0 P300", {}, true, false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE ABSTRACTS SET RepHosp = ? WHERE AbsRefID = 31",
                       {road.duplicate ? "0001234" : "0009999"});
        editMessages = road.duplicate ? 0 : 3;
        takeAbstract22();
        linkage::frmLogGrid* review = openReview();
        ASSERT_NE(review, nullptr) << texts().join(" | ").toStdString();
        EXPECT_EQ(state(22), "103/8 P300");

        answerBox(road.button);
        review->cmdUpdate()->click();
        EXPECT_EQ(asked.message, road.duplicate ? kDuplicateQuestion : kEditErrorsQuestion);
        EXPECT_EQ(asked.button0, road.duplicate ? "&Void" : "Cancel");
        EXPECT_EQ(asked.centred, !road.duplicate);
        EXPECT_TRUE(asked.openAfterEscapeAndClose);
        EXPECT_EQ(asked.abstractMeanwhile, "103/8 P300");
        EXPECT_EQ(asked.rekeyMeanwhile, QList<int>());

        EXPECT_EQ(state(22), road.state) << texts().join(" | ").toStdString();
        EXPECT_EQ(rekeyCodes(), road.rekeyCodes);
        EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 3001").toString(), "2");
        const int row = window->listModel()->rowOf(22);
        EXPECT_EQ(row < 0, road.leavesList);
        if (row >= 0) {
            EXPECT_EQ(window->listModel()->cell(row, 1), "10");
        }
        EXPECT_EQ(caseEditor, road.caseEditor ? QStringList{"P300 A22 M3001"} : QStringList{});
        QApplication::processEvents();
        EXPECT_EQ(linkage::openReviewWindow(), nullptr); // the review closed
    }
}

// Filing out of pending after a consolidation whose log the user did not view: the question is
// the user's, and trying to close the box decides nothing.
TEST_P(DispositionQuestions, FilingOutOfPendingAsksAndClosingTheBoxDecidesNothing)
{
    const Road roads[] = {
        {"duplicate, Add", true, 2, "103/0 P300", {23}, true, false},
        {"duplicate, Void", true, 0, "97/0 P0", {7, 23}, true, false},
        {"edit errors, Cancel", false, 0, "103/10 P300", {}, false, false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE ABSTRACTS SET RepHosp = ? WHERE AbsRefID = 31",
                       {road.duplicate ? "0001234" : "0009999"});
        editMessages = road.duplicate ? 0 : 3;
        takeAbstract22();
        script->tumorDisposition = "0=Update Database";
        prompts->answer(
            Answer::Cancel); // "Consolidation completed successfully ... Click Ok to view consolidation log."
        answerBox(road.button);
        window->cmdFennick->click();
        EXPECT_EQ(asked.message, road.duplicate ? kDuplicateQuestion : kEditErrorsQuestion);
        EXPECT_EQ(asked.button0, road.duplicate ? "&Void" : "Cancel");
        EXPECT_TRUE(asked.openAfterEscapeAndClose);
        EXPECT_EQ(asked.abstractMeanwhile, "103/8 P300");
        EXPECT_EQ(asked.rekeyMeanwhile, QList<int>());

        EXPECT_EQ(state(22), road.state) << texts().join(" | ").toStdString();
        EXPECT_EQ(rekeyCodes(), road.rekeyCodes);
        const int row = window->listModel()->rowOf(22);
        EXPECT_EQ(row < 0, road.leavesList);
        if (row >= 0) {
            EXPECT_EQ(window->listModel()->cell(row, 1), "10");
        }
        EXPECT_EQ(linkage::openReviewWindow(), nullptr);
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        for (const QString& t : texts())
            EXPECT_FALSE(t.startsWith("Error")) << t.toStdString();
    }
}

// The program ends on a termination signal while the duplicate question waits in the review's
// Accept: nobody answers, so no answer is taken for the user's; the abstract stays pending for
// consolidation and the review stays open (the program's end closes it).
TEST_P(DispositionQuestions, NobodyToAnswerTheBoxLeavesTheAbstractAsItWas)
{
    conn().execute("UPDATE ABSTRACTS SET RepHosp = '0001234' WHERE AbsRefID = 31"); // a duplicate
    takeAbstract22();
    linkage::frmLogGrid* review = openReview();
    ASSERT_NE(review, nullptr) << texts().join(" | ").toStdString();
    bool asked = false;
    whenShown("frmAddUpdateVoid", [&](QWidget*) {
        asked = true;
        ui::setNobodyToAnswer(true);
    });
    review->cmdUpdate()->click();
    ui::setNobodyToAnswer(false);
    EXPECT_TRUE(asked);
    EXPECT_EQ(state(22), "103/8 P300");
    EXPECT_EQ(rekeyCodes(), QList<int>());
    EXPECT_GE(window->listModel()->rowOf(22), 0);
    EXPECT_EQ(caseEditor, QStringList());
}

QUENDLE_DB_TEST(DispositionQuestions);

} // namespace
} // namespace quendle::pending
