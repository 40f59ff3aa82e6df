#include "platform/ui/HelpService.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/AnswerDialogs.h"
#include "testsupport/DeleteInTheChooser.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/WhenModal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle::ui;

TEST(ScriptedPrompter, RecordsWhatIsShownAndAnswersFromTheQueue)
{
    ScriptedPrompter p;
    p.answer(Answer::No).answer(Answer::Retry);

    EXPECT_EQ(p.msgBox("Saved.", Buttons::OK, Icon::Information), Answer::OK); // OK alone takes no answer
    EXPECT_EQ(p.msgBox("Void it?", Buttons::YesNo, Icon::Question, "Duplicate", DefaultButton::Second), Answer::No);
    EXPECT_EQ(p.msgBox("Locked.", Buttons::RetryCancel, Icon::Exclamation, "Database Operation"), Answer::Retry);

    ASSERT_EQ(p.messages().size(), 3u);
    EXPECT_EQ(p.messages()[0].title(), "Quendle"); // no title of its own: the application's
    EXPECT_EQ(p.messages()[0].icon(), Icon::Information);
    EXPECT_EQ(p.messages()[1].text(), "Void it?");
    EXPECT_EQ(p.messages()[1].title(), "Duplicate");
    EXPECT_EQ(p.messages()[1].buttons(), Buttons::YesNo);
    EXPECT_EQ(p.messages()[1].request.defaultButton, DefaultButton::Second);
    EXPECT_EQ(p.lastMessage().answer, Answer::Retry);
    EXPECT_EQ(p.pendingAnswers(), 0u);
}

TEST(ScriptedPrompter, FailsLoudlyOnAnUnexpectedQuestion)
{
    ScriptedPrompter p;
    EXPECT_THROW(p.msgBox("Continue?", Buttons::YesNo), ScriptedPrompter::ScriptError);
    p.answer(Answer::OK);
    EXPECT_THROW(p.msgBox("Continue?", Buttons::YesNo), ScriptedPrompter::ScriptError);
    EXPECT_THROW(p.inputBox("Name?"), ScriptedPrompter::ScriptError);
    EXPECT_THROW(p.openFileName({}), ScriptedPrompter::ScriptError);
}

TEST(ScriptedPrompter, InputBoxesAndFileDialogs)
{
    ScriptedPrompter p;
    p.answerInput(QString("1.05.00")).answerInput(std::nullopt).answerFile("/tmp/a.txd").answerFile("");
    EXPECT_EQ(p.inputBox("Version?", {}, "1"), std::optional<QString>("1.05.00"));
    EXPECT_EQ(p.inputBox("Again?", "Ask"), std::nullopt);
    FileDialogRequest open;
    open.title = "Import";
    FileDialogRequest save;
    save.title = "Save As";
    save.filter = "Text (*.txt)";
    EXPECT_EQ(p.openFileName(open), "/tmp/a.txd");
    EXPECT_EQ(p.saveFileName(save), "");
    ASSERT_EQ(p.inputs().size(), 2u);
    EXPECT_EQ(p.inputs()[0].request.title, "Quendle");
    EXPECT_EQ(p.inputs()[0].request.defaultText, "1");
    ASSERT_EQ(p.fileDialogs().size(), 2u);
    EXPECT_EQ(p.fileDialogs()[1].request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(p.fileDialogs()[1].request.filter, "Text (*.txt)");
}

TEST(ScriptedPrompter, ADialogOfSeveralFilesAnswersEachInOrder)
{
    ScriptedPrompter p;
    p.answerFiles({"/tmp/a.txt", "/tmp/b.txt"}).answerFiles({}).answerFiles({"/tmp/c.txt", "/tmp/d.txt"});
    EXPECT_EQ(p.openFileNames({}), (QStringList{"/tmp/a.txt", "/tmp/b.txt"}));
    EXPECT_TRUE(p.openFileNames({}).isEmpty()); // cancelled
    // Several paths cannot answer a dialog that takes one.
    EXPECT_THROW(p.openFileName({}), ScriptedPrompter::ScriptError);
    ASSERT_EQ(p.fileDialogs().size(), 3u);
    EXPECT_EQ(p.fileDialogs()[0].answers.size(), 2);
    EXPECT_EQ(p.fileDialogs()[0].request.kind, FileDialogRequest::Kind::Open);
}

// A prompter that offers only the one-file dialog answers a several-files dialog with it.
TEST(Prompter, ASeveralFilesDialogFallsBackToTheOneFileDialog)
{
    struct OneFile : Prompter {
        QString path;
        Answer showMessage(const MessageRequest&) override { return Answer::OK; }
        std::optional<QString> showInput(const InputRequest&) override { return std::nullopt; }
        QString showFileDialog(const FileDialogRequest&) override { return path; }
    } one;
    one.path = "/tmp/a.txt";
    EXPECT_EQ(one.openFileNames({}), QStringList{"/tmp/a.txt"});
    one.path.clear();
    EXPECT_TRUE(one.openFileNames({}).isEmpty());
}

TEST(Prompter, DefaultAnswerFollowsTheDefaultButton)
{
    EXPECT_EQ(DefaultAnswer(Buttons::YesNo, DefaultButton::Second), Answer::No);
    EXPECT_EQ(DefaultAnswer(Buttons::AbortRetryIgnore, DefaultButton::Third), Answer::Ignore);
    EXPECT_EQ(DefaultAnswer(Buttons::OK, DefaultButton::Third), Answer::OK);
    EXPECT_TRUE(IsAnswerOf(Buttons::YesNoCancel, Answer::Cancel));
    EXPECT_FALSE(IsAnswerOf(Buttons::YesNo, Answer::Cancel));
}

TEST(Prompter, ProgramPrompterCanBeReplaced)
{
    auto scripted = std::make_shared<ScriptedPrompter>();
    setPrompter(scripted);
    prompter().msgBox("Hello");
    EXPECT_EQ(scripted->messages().size(), 1u);
    setPrompter(nullptr);
}

TEST(QtPrompter, ShowsAQtMessageBoxAndReturnsTheButtonPressed)
{
    QtPrompter p;
    QString seenTitle, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    const Answer a = p.msgBox("Delete the case?", Buttons::YesNo, Icon::Question, "Confirm");
    EXPECT_EQ(a, Answer::No);
    EXPECT_EQ(seenTitle, "Confirm");
    EXPECT_EQ(seenText, "Delete the case?");
    EXPECT_EQ(seenIcon, QMessageBox::Question);
}

// A save dialog asks before a chosen file that exists is written over, unless its caller asks a
// question of its own.
TEST(QtPrompter, ASaveDialogAsksAboutAnExistingFileUnlessTheCallerDoes)
{
    const quendle::testsupport::ExistingFile file;
    const QString& existing = file.path;
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "the dialog asks" : "the caller asks");
        QtPrompter p;
        quendle::testsupport::AnswerDialogs answers(existing);
        FileDialogRequest request;
        request.confirmOverwrite = confirm;
        EXPECT_EQ(p.saveFileName(request), existing);
        ASSERT_EQ(answers.fileDialogsConfirmingOverwrite().size(), 1u);
        ASSERT_EQ(answers.boxes().size(), confirm ? 1u : 0u);
        if (confirm) {
            EXPECT_TRUE(answers.boxes()[0].contains("already exists")) << answers.boxes()[0].toStdString();
        }
    }
}

TEST(QtPrompter, HelpOpensItsTopicAndLeavesTheBoxOpenForAnAnswer)
{
    QtPrompter p;
    HelpService::clearRequests();
    bool helpShown = false;
    const auto press = [](QMessageBox::StandardButton which) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->button(which))
            box->button(which)->click();
        return box != nullptr;
    };
    QTimer::singleShot(0, [&] {
        helpShown = press(QMessageBox::Help);
        // The box is shown again: Escape answers as the box without Help would.
        QTimer::singleShot(0, [] {
            if (auto* box = QApplication::activeModalWidget()) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(box, &esc);
            }
        });
    });
    MessageRequest r;
    r.text = "Source: frmLogGrid.FillGrid\nFillGrid\nTitle Row not found.(205)";
    r.title = "FennickHelp";
    r.icon = Icon::Critical;
    r.buttons = Buttons::OKCancel;
    r.help = HelpTopic{"FennickHelp.hlp", 10046};
    EXPECT_EQ(p.msgBox(r), Answer::Cancel);
    EXPECT_TRUE(helpShown);
    ASSERT_EQ(HelpService::requests().size(), 1u);
    EXPECT_EQ(HelpService::requests()[0].helpFile, "FennickHelp.hlp");
    EXPECT_EQ(HelpService::requests()[0].context, 10046);

    // OK alone with Help: OK answers, and Escape too.
    for (bool escape : {false, true}) {
        QTimer::singleShot(0, [&] {
            if (!escape) {
                press(QMessageBox::Ok);
            } else if (auto* box = QApplication::activeModalWidget()) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(box, &esc);
            }
        });
        r.buttons = Buttons::OK;
        EXPECT_EQ(p.msgBox(r), Answer::OK);
    }
    EXPECT_EQ(HelpService::requests().size(), 1u);
    HelpService::clearRequests();
}

// While nobody is there to answer (the program ending on a signal) nothing waits: a box gets the
// answer its close box would give, an input box and a file dialog are cancelled, and no prompter
// is asked.
TEST(Prompter, WhileNobodyIsThereToAnswerNothingWaits)
{
    ScriptedPrompter p;
    setNobodyToAnswer(true);
    const std::pair<Buttons, Answer> cases[] = {
        {Buttons::OK, Answer::OK},
        {Buttons::YesNo, Answer::No},
        {Buttons::OKCancel, Answer::Cancel},
        {Buttons::YesNoCancel, Answer::Cancel},
        {Buttons::RetryCancel, Answer::Cancel},
        {Buttons::AbortRetryIgnore, Answer::Ignore},
    };
    for (const auto& [buttons, answer] : cases)
        EXPECT_EQ(p.msgBox("Case contents have been modified.", buttons), answer);
    EXPECT_FALSE(p.inputBox("Name?").has_value());
    EXPECT_TRUE(p.openFileName({}).isEmpty());
    EXPECT_TRUE(p.saveFileName({}).isEmpty());
    EXPECT_TRUE(p.openFileNames({}).isEmpty());
    setNobodyToAnswer(false);
    EXPECT_TRUE(p.messages().empty());
    EXPECT_THROW(p.msgBox("Asked again?", Buttons::YesNo), ScriptedPrompter::ScriptError);
}

// Once nobody is left to answer (the program ending on a termination signal), the question up is
// answered at once as its close box would; what waits for the questions runs after that answer
// has reached what asked it, and at once when no question is up.
TEST(QtPrompter, AQuestionUpWhenNobodyIsLeftIsAnsweredAsItsCloseBoxWould)
{
    QtPrompter p;
    MessageRequest withHelp{"Void the abstract?", {},
                            Icon::Question,       Buttons::YesNo,
                            DefaultButton::First, HelpTopic{"FennickHelp.hlp", 10046}};
    struct Question {
        const char* name;
        std::function<QString()> ask;
        QString answer;
    };
    const Question questions[] = {
        {"a message box", [&] { return QString::number(int(p.msgBox("Save?", Buttons::YesNoCancel))); },
         QString::number(int(Answer::Cancel))},
        {"a message box with Help", [&] { return QString::number(int(p.msgBox(withHelp))); },
         QString::number(int(Answer::No))},
        {"an input box", [&] { return p.inputBox("Name?", {}, "Ann").value_or("cancelled"); }, "cancelled"},
        {"an open-file dialog", [&] { return p.openFileName({}); }, ""},
        {"a save dialog", [&] { return p.saveFileName({}); }, ""},
        {"a dialog of several files", [&] { return p.openFileNames({}).join(","); }, ""},
        {"a window's own question",
         [] {
             QDialog own;
             return QString::number(execQuestion(own));
         },
         QString::number(QDialog::Rejected)},
    };
    for (const Question& question : questions) {
        SCOPED_TRACE(question.name);
        QObject context;
        QStringList order;
        bool shown = false;
        quendle::testsupport::WhenModal<QWidget> leave([&](QWidget&) {
            shown = true;
            setNobodyToAnswer(true);
            afterQuestions(&context, [&] { order << "after the questions"; });
        });
        EXPECT_EQ(question.ask(), question.answer);
        order << "answered";
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown);
        EXPECT_EQ(order, (QStringList{"answered", "after the questions"}));
        // Nobody there before it is asked: not shown at all.
        EXPECT_EQ(question.ask(), question.answer);
        setNobodyToAnswer(false);
    }
    QObject context;
    bool ran = false;
    afterQuestions(&context, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

// A dialog that a question's own widgets open with a loop of their own (a print dialog's file
// chooser) is closed with the question when nobody is left to answer, so that the question's
// answer reaches what asked it at once.
TEST(QtPrompter, ADialogAQuestionOpensOfItsOwnClosesWithIt)
{
    QDialog question;
    bool innerShown = false;
    bool stayed = false;
    QTimer::singleShot(0, &question, [&] {
        QDialog inner(&question);
        QTimer::singleShot(0, &inner, [&] {
            innerShown = inner.isVisible();
            setNobodyToAnswer(true);
        });
        // Should it stay, the test says so rather than waiting.
        QTimer::singleShot(20000, &inner, [&] {
            stayed = true;
            inner.reject();
        });
        inner.exec();
    });
    EXPECT_EQ(execQuestion(question, 5), 5);
    setNobodyToAnswer(false);
    EXPECT_TRUE(innerShown);
    EXPECT_FALSE(stayed);
    EXPECT_FALSE(questionShown());
}

namespace {

// Runs events until done says so or twenty seconds have passed (a loaded machine takes its time).
bool processUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A window shown without waiting and, from its loop, a dialog of it, run as a question
// (execQuestion) or with a plain exec, its answer and its return noted in order ("outer answered",
// "outer returned"); inside runs in the dialog's loop. Events run until done says so.
void inADialogOfAWindow(bool asAQuestion, QStringList& order, const std::function<void(QDialog& outer)>& inside,
                        const std::function<bool()>& done)
{
    QWidget window;
    window.show();
    QTimer::singleShot(0, &window, [&] {
        QDialog outer(&window);
        QObject::connect(&outer, &QDialog::finished, [&] { order << "outer answered"; });
        QTimer::singleShot(0, &outer, [&] { inside(outer); });
        if (asAQuestion)
            execQuestion(outer);
        else
            outer.exec();
        order << "outer returned";
    });
    processUntil(done);
}

} // namespace

// A window Qt's own code shows modally from inside one of the program's windows (a preview's print
// dialog, run with a plain exec) is a question: one is up while it is, and until its loop has
// returned though it was closed; its closing counts as an answer.
TEST(Prompter, AWindowQtShowsInsideAProgramsWindowIsAQuestionUntilItsLoopReturns)
{
    QWidget window;
    window.show();
    ASSERT_FALSE(questionShown());
    const auto answeredBefore = questionsAnswered();
    std::optional<bool> whileUp;
    std::optional<bool> closedInItsLoop;
    std::optional<bool> returned;
    QTimer::singleShot(0, &window, [&] {
        QDialog qts(&window);
        QTimer::singleShot(0, &qts, [&] {
            whileUp = qts.isVisible() && questionShown();
            qts.reject();
            closedInItsLoop = questionShown();
        });
        QTimer::singleShot(20000, &qts, [&] { qts.reject(); });
        qts.exec();
        returned = questionShown();
    });
    ASSERT_TRUE(processUntil([&] { return returned.has_value(); }));
    EXPECT_EQ(whileUp, true);
    EXPECT_EQ(closedInItsLoop, true);
    EXPECT_EQ(returned, false);
    EXPECT_EQ(questionsAnswered(), answeredBefore + 1);
}

// Once nobody is left to answer, every window up that runs a loop of its own is closed, innermost
// first: a window Qt shows inside a window of the program's shown without waiting, or inside a
// question, and the window Qt shows inside that one. What waits for the questions runs once all
// their loops have returned, so that the windows that opened them can go.
TEST(Prompter, NobodysAnswerClosesQtsWindowsInnermostFirstAndWaitsForTheirLoops)
{
    for (const bool outerIsAQuestion : {false, true}) {
        SCOPED_TRACE(outerIsAQuestion ? "inside a question" : "inside a window shown without waiting");
        QObject context;
        QStringList order;
        bool stayed = false;
        bool done = false;
        inADialogOfAWindow(
            outerIsAQuestion, order,
            [&](QDialog& outer) {
                QDialog inner(&outer);
                QObject::connect(&inner, &QDialog::finished, [&] { order << "inner answered"; });
                QTimer::singleShot(0, &inner, [&] {
                    setNobodyToAnswer(true);
                    afterQuestions(&context, [&] {
                        order << "after the windows";
                        done = true;
                    });
                });
                // Should it stay, the test says so rather than waiting.
                QTimer::singleShot(20000, &inner, [&] {
                    stayed = true;
                    inner.reject();
                    outer.reject();
                });
                inner.exec();
                order << "inner returned";
            },
            [&] { return done; });
        setNobodyToAnswer(false);
        EXPECT_FALSE(stayed);
        EXPECT_EQ(
            order,
            (QStringList{"inner answered", "outer answered", "inner returned", "outer returned", "after the windows"}));
        EXPECT_FALSE(questionShown());
    }
}

// Once nobody is left to answer, the menus up close before the window below, innermost first (a
// submenu before the menu it belongs to), as their Escape closes them: nothing is chosen, though
// the submenu's first entry was current, and the menu Qt runs in a loop of its own returns nothing,
// so that the window's loop returns too. The same inside a window shown without waiting and inside
// a question.
TEST(Prompter, NobodysAnswerClosesTheMenusUpInnermostFirst)
{
    for (const bool outerIsAQuestion : {false, true}) {
        SCOPED_TRACE(outerIsAQuestion ? "inside a question" : "inside a window shown without waiting");
        QObject context;
        QStringList order;
        bool submenuUp = false;
        bool stayed = false;
        bool done = false;
        inADialogOfAWindow(
            outerIsAQuestion, order,
            [&](QDialog& outer) {
                QMenu menu(&outer);
                QMenu* submenu = menu.addMenu("View");
                submenu->addAction("Detail View");
                menu.addAction("Delete");
                QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) { order << a->text() + " chosen"; });
                QObject::connect(submenu, &QMenu::aboutToHide, [&] { order << "submenu closed"; });
                QObject::connect(&menu, &QMenu::aboutToHide, [&] { order << "menu closed"; });
                QTimer::singleShot(0, &menu, [&] {
                    // The submenu opened from the keyboard, its first entry current.
                    menu.setActiveAction(submenu->menuAction());
                    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                    QCoreApplication::sendEvent(&menu, &right);
                    submenuUp = submenu->isVisible() && submenu->activeAction();
                    setNobodyToAnswer(true);
                    afterQuestions(&context, [&] {
                        order << "after the windows";
                        done = true;
                    });
                });
                // Should it stay, the test says so rather than waiting.
                QTimer::singleShot(20000, &menu, [&] {
                    stayed = true;
                    submenu->hide();
                    menu.hide();
                    outer.reject();
                });
                QAction* chosen = menu.exec(outer.mapToGlobal(QPoint(10, 10)));
                order << "menu returned " + (chosen ? chosen->text() : QString("nothing"));
            },
            [&] { return done; });
        setNobodyToAnswer(false);
        EXPECT_TRUE(submenuUp);
        EXPECT_FALSE(stayed);
        EXPECT_EQ(order.join(" | ").toStdString(),
                  "submenu closed | menu closed | outer answered | "
                  "menu returned nothing | outer returned | after the windows");
        EXPECT_FALSE(QApplication::activePopupWidget());
    }
}

// A menu that comes up once nobody is left to answer closes at once, as its Escape closes it, with
// nothing chosen: one Qt runs in a loop of its own returns nothing from it, one shown without
// waiting goes.
TEST(Prompter, AMenuThatComesUpWhileNobodyIsLeftClosesAtOnce)
{
    for (const bool inItsOwnLoop : {true, false}) {
        SCOPED_TRACE(inItsOwnLoop ? "in a loop of its own" : "shown without waiting");
        QWidget window;
        window.show();
        setNobodyToAnswer(true);
        std::optional<QString> returned;
        bool stayed = false;
        QMenu menu(&window);
        menu.addAction("Delete");
        menu.setActiveAction(menu.actions().front());
        bool shown = false;
        QObject::connect(&menu, &QMenu::aboutToShow, [&] { shown = true; });
        QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) { returned = a->text() + " chosen"; });
        QTimer::singleShot(0, &window, [&] {
            // Should it stay, the test says so rather than waiting.
            QTimer::singleShot(20000, &menu, [&] {
                stayed = true;
                menu.hide();
            });
            if (!inItsOwnLoop) {
                menu.popup(window.mapToGlobal(QPoint(10, 10)));
                return;
            }
            QAction* chosen = menu.exec(window.mapToGlobal(QPoint(10, 10)));
            returned = chosen ? chosen->text() : QString("nothing");
        });
        const bool closed =
            processUntil([&] { return shown && !menu.isVisible() && (returned.has_value() || !inItsOwnLoop); });
        setNobodyToAnswer(false);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(stayed);
        EXPECT_EQ(returned, inItsOwnLoop ? std::optional<QString>("nothing") : std::nullopt);
    }
}

// The sign-on, a window of no other, runs the start-up's own loop, which its Cancel ends: nobody's
// answer leaves it up, and what waits for the questions does not wait for it.
TEST(Prompter, NobodysAnswerLeavesAWindowOfNoOtherToItsOwnEnding)
{
    QDialog signOn;
    bool upAfterNobody = false;
    bool ranWhileUp = false;
    QObject context;
    QTimer::singleShot(0, &signOn, [&] {
        setNobodyToAnswer(true);
        upAfterNobody = signOn.isVisible();
        afterQuestions(&context, [&] {
            ranWhileUp = signOn.isVisible();
            signOn.reject();
        });
    });
    QTimer::singleShot(20000, &signOn, [&] { signOn.reject(); });
    signOn.exec();
    setNobodyToAnswer(false);
    EXPECT_TRUE(upAfterNobody);
    EXPECT_TRUE(ranWhileUp);
}

// Nobody's answer to a message box Qt's own code shows (a chooser's delete question, a print
// dialog's overwrite question) is the one its close box gives, its Escape button: that code deletes
// or writes over only on another answer. A box without an Escape button, which has no close box,
// still ends. The same inside a window shown without waiting and inside a question.
TEST(Prompter, NobodysAnswerToAMessageBoxQtShowsIsItsCloseBox)
{
    const struct {
        const char* name;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton nobodys;
    } cases[] = {
        {"Yes/No, No the default", QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No},
        {"Yes/No, Yes the default", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No},
        {"OK", QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
        {"Yes/No/Cancel", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
         QMessageBox::Cancel},
        {"Save/Discard, no Escape button", QMessageBox::Save | QMessageBox::Discard, QMessageBox::Save,
         QMessageBox::NoButton},
    };
    for (const bool insideAQuestion : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (insideAQuestion ? ", inside a question" : ""));
            QWidget window;
            window.show();
            std::optional<QMessageBox::StandardButton> answer;
            bool stayed = false;
            QTimer::singleShot(0, &window, [&] {
                QDialog outer(&window);
                QTimer::singleShot(0, &outer, [&] {
                    QTimer::singleShot(0, &outer, [] { setNobodyToAnswer(true); });
                    // Should it stay, the test says so rather than waiting.
                    QTimer::singleShot(20000, &outer, [&] {
                        stayed = true;
                        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                            box->done(0);
                        outer.reject();
                    });
                    answer = QMessageBox::warning(&outer, "Delete", "Are you sure?", c.buttons, c.defaultButton);
                });
                if (insideAQuestion)
                    execQuestion(outer);
                else
                    outer.exec();
            });
            EXPECT_TRUE(processUntil([&] { return answer.has_value() && !questionShown(); }));
            setNobodyToAnswer(false);
            EXPECT_FALSE(stayed);
            EXPECT_EQ(answer, c.nobodys);
        }
    }
}

// The program's own chooser: its delete question deletes the file on a person's Yes, keeps it on
// a person's No, and keeps it when nobody is left to answer (the chooser then answers nothing).
TEST(QtPrompter, AChoosersDeleteQuestionDeletesTheFileOnlyOnAPersonsYes)
{
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool deleted;
    } cases[] = {
        {"a person's Yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
        {"a person's No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, false},
        {"nobody's answer", [](QMessageBox&) { setNobodyToAnswer(true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("abstracts.txt");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        QtPrompter p;
        quendle::testsupport::DeleteInTheChooser clerk(folder.path(), "abstracts.txt", c.answer);
        FileDialogRequest request;
        request.title = "Open";
        request.folder = folder.path();
        EXPECT_EQ(p.openFileName(request), "");
        setNobodyToAnswer(false);
        EXPECT_EQ(clerk.question(), "Are you sure you want to delete 'abstracts.txt'?");
        EXPECT_EQ(QFileInfo::exists(path), !c.deleted);
        EXPECT_FALSE(questionShown());
    }
}
