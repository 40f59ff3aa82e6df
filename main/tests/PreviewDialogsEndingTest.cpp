#include "main/ProgramAssembly.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/frmFrequency.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/EndingRoads.h"
#include "main/tests/AdministratorSignedOn.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Connection.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/DeleteInTheChooser.h"
#include "testsupport/SourcePath.h"
#include "testsupport/WhenModal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace quendle;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(gone)");
}

// A report's preview, shown without waiting as its menu command shows it.
struct Preview {
    const char* name;
    // The window whose closing takes the preview along, as registered.
    const char* owner;
    std::function<QPrintPreviewDialog*(core::frmQuendle&)> show;
};

const Preview kPreviews[] = {
    {"the frequency report's preview (the frequency window's)", "frmFrequency",
     [](core::frmQuendle& main) -> QPrintPreviewDialog* {
         main.runCommand("mnuFrequency");
         auto* w = dynamic_cast<reports::frmFrequency*>(ui::WindowRegistry::instance().find("frmFrequency"));
         if (!w || w->lstStates->count() == 0)
             return nullptr;
         w->lstStates->setCurrentRow(0);
         w->cmdOk->click();
         return w->preview();
     }},
    {"the linkage and consolidation results report's preview (the main window's)", "frmQuendle",
     [](core::frmQuendle& main) -> QPrintPreviewDialog* {
         main.runCommand("mnuLinkage");
         for (auto* preview : main.findChildren<QPrintPreviewDialog*>())
             if (preview->isVisible())
                 return preview;
         return nullptr;
     }},
};

// The windows Qt shows modally from a preview: a button of the preview, then in each window Qt
// shows the button that opens the next one.
struct QtWindows {
    const char* name;
    QString previewButton;
    QStringList buttons;
    QStringList shown; // the windows' classes, innermost last
};

const QtWindows kPrinterDialogsFileChooser{
    "the printer dialog's file chooser", "Print", {"fileBrowser"}, {"QPrintDialog", "QFileDialog"}};

const QtWindows kQtWindows[] = {
    {"the printer dialog", "Print", {}, {"QPrintDialog"}},
    kPrinterDialogsFileChooser,
    {"the printer dialog's properties", "Print", {"properties"}, {"QPrintDialog", "QPrintPropertiesDialog"}},
    {"page setup", "Page setup", {}, {"QPageSetupDialog"}},
};

// A clerk who opens the windows Qt shows from a preview, one inside the other (each runs its loop
// under the button that opened it), and with the innermost up does atTheLast. Each window's answer
// (its closing) is recorded with whether the program's closing had begun by then.
class InQtsWindows {
public:
    InQtsWindows(const QtWindows& windows, std::function<void()> atTheLast)
    {
        for (int k = 0; k <= windows.buttons.size(); ++k) {
            // A timer of its own for each window: the one before waits under the button it pressed.
            auto& timer = m_timers.emplace_back(std::make_unique<QTimer>());
            timer->setInterval(1);
            QObject::connect(timer.get(), &QTimer::timeout, [this, k, &windows, atTheLast, t = timer.get()] {
                auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!window || m_windows.size() != k || (k > 0 && window == m_windows.back()))
                    return;
                t->stop();
                m_windows << window;
                m_shown << QString::fromLatin1(window->metaObject()->className());
                QObject::connect(window, &QDialog::finished, t,
                                 [this] { m_answeredWhileClosing << core::coreState().gblnClosing; });
                if (k == windows.buttons.size()) {
                    atTheLast();
                    return;
                }
                auto* button = window->findChild<QAbstractButton*>(windows.buttons[k]);
                if (!button || !button->isEnabled()) {
                    ADD_FAILURE() << "no button " << windows.buttons[k].toStdString();
                    window->reject();
                    return;
                }
                button->click();
            });
            timer->start();
        }
    }

    // Each window Qt showed, by its class, innermost last.
    const QStringList& shown() const { return m_shown; }
    // The windows, as long as they are there.
    const QList<QPointer<QDialog>>& windows() const { return m_windows; }
    // For each answer, innermost first, whether the program's closing had begun.
    const QList<bool>& answeredWhileClosing() const { return m_answeredWhileClosing; }
    bool anyStillUp() const
    {
        for (const QPointer<QDialog>& w : m_windows)
            if (w && w->isVisible())
                return true;
        return false;
    }

private:
    std::vector<std::unique_ptr<QTimer>> m_timers;
    QList<QPointer<QDialog>> m_windows;
    QStringList m_shown;
    QList<bool> m_answeredWhileClosing;
};

// Every window Qt shows from the frequency preview, and the printer dialog's file chooser from the
// linkage summary's.
std::vector<std::pair<const Preview*, const QtWindows*>> previewRoads()
{
    std::vector<std::pair<const Preview*, const QtWindows*>> roads;
    for (const QtWindows& windows : kQtWindows)
        roads.emplace_back(&kPreviews[0], &windows);
    roads.emplace_back(&kPreviews[1], &kPrinterDialogsFileChooser);
    return roads;
}

// The program on a registry with a state to report on. A test ends the program, through its own
// wiring and main window, while windows Qt shows from a report's preview are up.
class PreviewDialogsAtAnEnding : public programtest::AdministratorSignedOn {
protected:
    void beforeInstall() override
    {
        conn().executeScript(testsupport::readSource("data/validation/schema.sql"));
        conn().execute("INSERT INTO Statetab (value, label) VALUES ('OH', 'Ohio')");
        core::coreState().gstrRegistryName = "Test Registry";
    }

    // The main window shown with ABC's sign-on mark, on connections of the program's own; then
    // the preview's command and the clerk's presses run in the program's own loop, the program's
    // windows and Qt's on screen, with the termination signals wired as the start-up wires them;
    // once the button the clerk pressed in the preview returns, afterwards runs. False when the
    // loop did not end.
    bool runInTheProgram(core::frmQuendle& main, const Preview& preview, const QtWindows& windows,
                         const std::function<void()>& afterwards)
    {
        useProgramsOwnMain();
        core::coreState().gconCatvals = db().connect();
        return AdministratorSignedOn::runInTheProgram(main, [&] {
            QPrintPreviewDialog* shown = preview.show(main);
            if (!shown) {
                ADD_FAILURE() << "no preview";
                main.mnuMainExit();
                return;
            }
            for (QAction* action : shown->findChildren<QAction*>())
                if (action->text() == windows.previewButton) {
                    action->trigger();
                    break;
                }
            afterwards();
        });
    }

    // The program has ended: its windows and main connection gone, nothing left marked and no
    // message waiting for anybody.
    void expectEndedWithNothingLeft(const core::frmQuendle& main)
    {
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(core::coreState().gconMain);
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmFrequency"));
        EXPECT_EQ(leftHeld().join(", ").toStdString(), "");
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
    }
};

// A log-out or a shut-down while windows Qt shows from a preview are up (the printer dialog, its
// file chooser or properties, page setup): each is answered at once as its close box would,
// innermost first, before the program's closing begins; the windows that opened them go only once
// their loops have returned, and the program ends with nothing left marked.
TEST_P(PreviewDialogsAtAnEnding, ATerminationClosesQtsWindowsBeforeTheWindowsThatOpenedThem)
{
    for (const auto& [preview, windows] : previewRoads()) {
        SCOPED_TRACE(std::string(windows->name) + " of " + preview->name);
        core::frmQuendle main(*prompts);
        InQtsWindows clerk(*windows, [] { EXPECT_EQ(std::raise(SIGTERM), 0); });
        bool stayedAfterTheSignal = true;
        const bool ended =
            runInTheProgram(main, *preview, *windows, [&] { stayedAfterTheSignal = clerk.anyStillUp(); });

        EXPECT_TRUE(ended) << "the program did not end";
        EXPECT_EQ(clerk.shown(), windows->shown);
        EXPECT_FALSE(stayedAfterTheSignal);
        EXPECT_EQ(clerk.answeredWhileClosing(), QList<bool>(windows->shown.size(), false));
        expectEndedWithNothingLeft(main);
    }
}

// A clerk walks away from windows Qt shows from a preview: thirty idle minutes pass with the
// innermost up and nothing closes. The clerk answers them with their close boxes; idle again with
// nothing up, the log-out ends the program with nothing left marked.
TEST_P(PreviewDialogsAtAnEnding, TheIdleLogoutWaitsWhileQtsWindowsAreUp)
{
    for (const auto& [preview, windows] : previewRoads()) {
        SCOPED_TRACE(std::string(windows->name) + " of " + preview->name);
        core::frmQuendle main(*prompts);
        struct Stayed {
            bool main = false;
            bool owner = false;
            bool qtsWindows = false;
        };
        std::optional<Stayed> stayed;
        QTimer answering;
        answering.setInterval(1);
        std::unique_ptr<InQtsWindows> clerk;
        clerk = std::make_unique<InQtsWindows>(*windows, [&] {
            core::testkit::EndOnIdleLogout(main);
            bool allUp = true;
            for (const QPointer<QDialog>& w : clerk->windows())
                allUp = allUp && w && w->isVisible();
            stayed = Stayed{main.isVisible(), ui::WindowRegistry::instance().IsFormLoaded(preview->owner), allUp};
            // Then the clerk comes back and closes each, innermost first.
            answering.start();
        });
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (window && clerk->windows().contains(window))
                window->reject();
        });
        const bool ended = runInTheProgram(main, *preview, *windows, [&] {
            answering.stop();
            QTimer::singleShot(0, &main, [&main] { core::testkit::EndOnIdleLogout(main); });
        });

        EXPECT_TRUE(ended) << "the program did not end";
        EXPECT_EQ(clerk->shown(), windows->shown);
        ASSERT_TRUE(stayed);
        EXPECT_TRUE(stayed->main);
        EXPECT_TRUE(stayed->owner);
        EXPECT_TRUE(stayed->qtsWindows);
        EXPECT_EQ(clerk->answeredWhileClosing(), QList<bool>(windows->shown.size(), false));
        expectEndedWithNothingLeft(main);
    }
}

// A log-out or a shut-down while the printer dialog's chooser asks whether to delete the file the
// clerk selected in it: nobody's answer is the question's close box (No), so the file is kept, and
// the program ends with nothing left marked.
TEST_P(PreviewDialogsAtAnEnding, ATerminationAtTheChoosersDeleteQuestionKeepsTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.pdf");
    writeFile(path, "as it was");
    core::frmQuendle main(*prompts);
    std::unique_ptr<testsupport::DeleteInTheChooser> inTheChooser;
    InQtsWindows clerk(kPrinterDialogsFileChooser, [&] {
        inTheChooser = std::make_unique<testsupport::DeleteInTheChooser>(
            folder.path(), "kept.pdf", [](QMessageBox&) { EXPECT_EQ(std::raise(SIGTERM), 0); });
    });
    const bool ended = runInTheProgram(main, kPreviews[0], kPrinterDialogsFileChooser, [] {});

    EXPECT_TRUE(ended) << "the program did not end";
    ASSERT_TRUE(inTheChooser);
    EXPECT_EQ(inTheChooser->question(), "Are you sure you want to delete 'kept.pdf'?");
    EXPECT_EQ(readFile(path), "as it was");
    expectEndedWithNothingLeft(main);
}

// A log-out or a shut-down while the printer dialog asks whether to write over the existing file the
// clerk gave as its output: nobody's answer is the question's close box (No), so nothing is printed
// and the file is as it was; the program ends with nothing left marked.
TEST_P(PreviewDialogsAtAnEnding, ATerminationAtThePrinterDialogsOverwriteQuestionPrintsNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("report.pdf");
    writeFile(path, "as it was");
    core::frmQuendle main(*prompts);
    QString question;
    std::unique_ptr<testsupport::WhenModal<QMessageBox>> atTheQuestion;
    InQtsWindows clerk(kQtWindows[0], [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* printers = dialog->findChild<QComboBox*>("printers");
        auto* fileName = dialog->findChild<QLineEdit*>("filename");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(printers && fileName && buttons);
        const int toFile = printers->findText("PDF", Qt::MatchContains);
        ASSERT_GE(toFile, 0);
        printers->setCurrentIndex(toFile);
        fileName->setText(path);
        atTheQuestion = std::make_unique<testsupport::WhenModal<QMessageBox>>([&](QMessageBox& box) {
            question = box.text();
            EXPECT_EQ(std::raise(SIGTERM), 0);
        });
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
    });
    const bool ended = runInTheProgram(main, kPreviews[0], kQtWindows[0], [] {});

    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(question, path + " already exists.\nDo you want to overwrite it?");
    EXPECT_EQ(readFile(path), "as it was");
    expectEndedWithNothingLeft(main);
}

QUENDLE_DB_TEST(PreviewDialogsAtAnEnding);

} // namespace
