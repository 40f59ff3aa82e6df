// One workstation: the whole program in this process, started as it starts, signed on and
// driven through its windows by a short script given on the command line. What happens is
// printed as lines a test (or a person) can read:
//   message<TAB>ICON<TAB>TITLE<TAB>TEXT   every message box, line breaks shown as " / "
//   ended-at-start                        the start-up ended the program (its message before)
//   signed-on USERID | signon-refused USERID
//   imported LOADED NEWCASES NEWTUMOURS PENDING | import-refused
//   took ABSREFID | passed ABSREFID (held by another) | voided ABSREFID | pending-done TAKEN
//   screen NAME FILE                      a window grabbed (screens mode)
//   failed WHY                            a step could not be played
//   ended
//
// Usage: QuendleWorkstation [--add-user ID:PASSWORD] [--screens DIR] USERID PASSWORD STEP...
//   --add-user              first adds a user with every right to the registry (throwaway
//                           registries made for a run: the set-up user's windows are not played)
//   generate:FILE:PATIENTS  writes a NAACCR file of generated abstracts
//   import:FILE[:READY:GO]  the import window: select FILE; with READY and GO, create READY once
//                           the window is open and wait for GO before importing
//   project:NAME:ID         defines an analytic project
//   pending:N[:HOLDMS]      works the first project's pending list, voiding N abstracts, each
//                           held HOLDMS before it is voided
//   touch:FILE | wait:FILE  creates FILE | waits (at most a minute) until FILE exists
//   screens                 opens the main windows one by one and saves a picture of each
//                           into the --screens folder
// The program ends through its main window after the last step. The exit status is 0 when every
// step was played and no error box was shown.
#include "main/ProgramAssembly.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/frmViewCase.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/e2e/WindowDriver.h"
#include "main/import/frmQndImport.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/Lookups.h"
#include "main/pending/PendingDialogs.h"
#include "main/pending/PendingList.h"
#include "main/pending/frmPending.h"
#include "main/projects/frmProjects.h"
#include "main/reports/frmFrequency.h"
#include "main/shell/Startup.h"
#include "main/shell/frmQndAuthorize.h"
#include "main/shell/frmQuendle.h"
#include "platform/config/UserSettings.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/Prompter.h"
#include "setup/lib/RegistrySetup.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>

using namespace quendle;

namespace {

void say(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

QString iconName(ui::Icon icon)
{
    switch (icon) {
    case ui::Icon::Critical:
        return QStringLiteral("critical");
    case ui::Icon::Question:
        return QStringLiteral("question");
    case ui::Icon::Exclamation:
        return QStringLiteral("exclamation");
    case ui::Icon::Information:
        return QStringLiteral("information");
    case ui::Icon::None:
        break;
    }
    return QStringLiteral("none");
}

// The person at the keyboard: prints every box and answers with the answers queued for the step,
// else with the box's default button. Remembers whether an error was reported.
class LinePrompter : public ui::Prompter {
public:
    std::deque<ui::Answer> answers;
    std::deque<QString> files;
    bool errorShown = false;
    bool criticalIsError = false; // screens: any critical box is an error

protected:
    ui::Answer showMessage(const ui::MessageRequest& r) override
    {
        QString text = r.text;
        text.replace("\r\n", " / ").replace('\n', " / ").replace('\r', " / ");
        say("message\t" + iconName(r.icon) + "\t" + r.title + "\t" + text);
        if (r.text.startsWith("Error occurred") || r.title.contains("Error", Qt::CaseInsensitive) ||
            (criticalIsError && r.icon == ui::Icon::Critical))
            errorShown = true;
        ui::Answer a = ui::DefaultAnswer(r.buttons, r.defaultButton);
        if (!answers.empty() && ui::IsAnswerOf(r.buttons, answers.front())) {
            a = answers.front();
            answers.pop_front();
        }
        return a;
    }
    std::optional<QString> showInput(const ui::InputRequest& r) override
    {
        say("input\t" + r.title + "\t" + r.prompt);
        return std::nullopt;
    }
    QString showFileDialog(const ui::FileDialogRequest& r) override
    {
        if (files.empty()) {
            say("file-dialog\t" + r.title + "\tcancelled");
            return {};
        }
        const QString f = files.front();
        files.pop_front();
        return f;
    }
};

bool waitForFile(const QString& path)
{
    return e2e::waitUntil([&] { return QFile::exists(path); }, 60000);
}

void touch(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        say("failed cannot create " + path);
}

class Workstation {
public:
    Workstation(LinePrompter& prompter, core::frmQuendle& main, QString screens)
        : m_prompter(prompter), m_main(main), m_screens(std::move(screens))
    {
    }

    // Plays one step; false when it could not be played.
    bool play(const QString& step)
    {
        const QStringList p = step.split(':');
        const QString& what = p.front();
        if (what == u"touch" && p.size() == 2) {
            touch(p[1]);
            return true;
        }
        if (what == u"wait" && p.size() == 2) {
            if (waitForFile(p[1]))
                return true;
            say("failed " + p[1] + " never appeared");
            return false;
        }
        if (what == u"import" && (p.size() == 2 || p.size() == 4))
            return importFile(p[1], p.size() == 4 ? p[2] : QString(), p.size() == 4 ? p[3] : QString());
        if (what == u"generate" && p.size() == 3)
            return generate(p[1], p[2].toInt());
        if (what == u"project" && p.size() == 3)
            return defineProject(p[1], p[2]);
        if (what == u"pending" && (p.size() == 2 || p.size() == 3))
            return workPending(p[1].toInt(), p.size() == 3 ? p[2].toInt() : 0);
        if (what == u"screens" && !m_screens.isEmpty())
            return takeScreens();
        say("failed unknown step " + step);
        return false;
    }

private:
    // Runs a main-window command as a click on its menu item does.
    bool click(const QString& control)
    {
        QAction* a = m_main.action(control);
        if (!a || !a->isEnabled()) {
            say("failed command " + control + " not available");
            return false;
        }
        a->trigger();
        return true;
    }

    bool played(const QString& step)
    {
        const bool ok = m_driver.unmet().isEmpty() && m_driver.failures().isEmpty();
        for (const QString& f : m_driver.failures())
            say("failed " + step + ": " + f);
        m_driver.clear();
        return ok;
    }

    bool importFile(const QString& file, const QString& ready, const QString& go)
    {
        m_prompter.files.push_back(file);
        m_prompter.answers = {ui::Answer::Yes, ui::Answer::Yes}; // match, then save
        bool shown = false;
        m_driver.when("frmQndImport", [&](QWidget* w) {
            shown = true;
            auto* window = static_cast<import::frmQndImport*>(w);
            if (!ready.isEmpty()) {
                touch(ready);
                if (!waitForFile(go))
                    m_driver.fail(go + " never appeared");
            }
            window->cmdSelect->click();
            m_driver.when("ReportPreview", [](QWidget* preview) { preview->close(); });
            window->cmdImport->click();
            say("imported " + window->lblLoaded->text() + " " + window->lblNewCases->text() + " " +
                window->lblNewTumors->text() + " " + window->lblPending->text());
            window->cmdClose->click();
        });
        if (!click("mnuImportAbstracts"))
            return false;
        if (!shown) {
            // Refused before its window (the message is printed above).
            say("import-refused");
            m_driver.clear();
            m_prompter.files.clear();
            m_prompter.answers.clear();
            return true;
        }
        m_prompter.answers.clear();
        return played("import");
    }

    bool generate(const QString& file, int patients)
    {
        const auto layout = core::coreState().gobjLayout;
        if (!layout || patients < 1) {
            say("failed no layout to generate with");
            return false;
        }
        dataobjects::testkit::GeneratorOptions o;
        o.patients = patients;
        o.nameTypoRate = 0.3;
        dataobjects::testkit::writeRecordFile(file, dataobjects::testkit::generateRecordFile(*layout, o).bytes);
        return true;
    }

    bool defineProject(const QString& name, const QString& id)
    {
        m_driver.when("frmProjects", [name, id](QWidget* w) {
            auto* projects = static_cast<projects::frmProjects*>(w);
            QTest::keyClicks(projects->txtName, name);
            QTest::keyClicks(projects->txtID, id);
            projects->lstType->setCurrentRow(0);
            projects->cmdAdd->click();
            projects->cmdCancel->click();
        });
        if (!click("mnuProjects"))
            return false;
        e2e::waitUntil([this] { return m_driver.unmet().isEmpty(); });
        return played("project");
    }

    pending::frmPending* openPending()
    {
        m_driver.when("frmPendingProjects", [](QWidget* w) {
            auto* chooser = static_cast<pending::frmPendingProjects*>(w);
            chooser->lstPendingProjects->setCurrentRow(0);
            chooser->cmdSelect->click();
        });
        if (!click("mnuPending"))
            return nullptr;
        e2e::waitUntil([this] { return m_driver.unmet().isEmpty(); }, 5000);
        if (!played("pending"))
            return nullptr;
        return m_main.findChild<pending::frmPending*>();
    }

    // Takes rows from the top as a person does: a row another workstation holds is passed by,
    // one disposed of meanwhile leaves the list.
    bool workPending(int wanted, int holdMs)
    {
        auto* window = openPending();
        if (!window) {
            say("failed no pending window");
            return false;
        }
        QPointer<pending::frmPending> alive(window);
        int taken = 0;
        int row = 0;
        while (alive && taken < wanted && row < window->listModel()->rowCount()) {
            const std::int64_t id = window->listModel()->absRefId(row);
            const int rows = window->listModel()->rowCount();
            window->lstPAbs->selectRow(row);
            window->ShowNextPending(row);
            if (!alive)
                break;
            if (window->session().selectedPAbstract != id) {
                // Held by another workstation (passed by) or gone from the list.
                if (window->listModel()->rowCount() == rows) {
                    say("passed " + QString::number(id));
                    ++row;
                }
                continue;
            }
            say("took " + QString::number(id));
            if (holdMs > 0)
                QTest::qWait(holdMs);
            if (!window->optDispose[4]->isEnabled()) {
                ++row;
                continue;
            }
            window->optDispose[4]->click();
            window->cmdSave->click();
            ++taken;
            say("voided " + QString::number(id));
        }
        say("pending-done " + QString::number(taken));
        if (alive)
            window->cmdClose1->click();
        return taken == wanted;
    }

    // Saves the whole screen (what a person sees) into the screens folder.
    void grab(const QString& name, QWidget* window)
    {
        e2e::waitUntil([] { return false; }, 300); // let it paint
        QPixmap picture;
        if (QGuiApplication::platformName() == u"offscreen")
            picture = window->grab();
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            picture = screen->grabWindow(0);
        const QString file = QDir(m_screens).filePath(name + ".png");
        if (picture.isNull() || !picture.save(file))
            say("failed screen " + name + " not saved");
        else
            say("screen " + name + " " + file);
    }

    bool takeScreens()
    {
        QDir().mkpath(m_screens);
        m_main.showMaximized();
        grab("main-window", &m_main);

        bool shownImport = false;
        m_driver.when("frmQndImport", [&](QWidget* w) {
            shownImport = true;
            grab("import", w);
            static_cast<import::frmQndImport*>(w)->cmdClose->click();
        });
        click("mnuImportAbstracts");
        if (!shownImport)
            say("failed the import window was not shown");
        played("import");

        if (auto* window = openPending()) {
            if (window->listModel()->rowCount() > 0) {
                window->lstPAbs->selectRow(0);
                window->ShowNextPending(0);
            }
            grab("pending", &m_main);
            window->cmdClose1->click();
        } else {
            say("failed the pending window was not shown");
        }

        const QString caseId = core::coreState().gconMain
                                   ->scalar("SELECT MIN(PatientID) FROM PATIENTS")
                                   .toString();
        if (click("mnuUpdateCase")) {
            case_editor::frmUpdateCase* editor = nullptr;
            e2e::waitUntil([&] { return (editor = m_main.findChild<case_editor::frmUpdateCase*>()) != nullptr; }, 5000);
            if (editor) {
                QTest::keyClicks(editor->editor->txtCaseID, caseId);
                QTest::keyClick(editor->editor->txtCaseID, Qt::Key_Return);
                grab("update-case", &m_main);
                editor->close();
            } else {
                say("failed the Update Case window was not shown");
            }
        }
        if (click("mnuViewCase")) {
            case_editor::frmViewCase* viewer = nullptr;
            e2e::waitUntil([&] { return (viewer = m_main.findChild<case_editor::frmViewCase*>()) != nullptr; }, 5000);
            if (viewer) {
                QTest::keyClicks(viewer->txtCaseID, caseId);
                QTest::keyClick(viewer->txtCaseID, Qt::Key_Return);
                grab("view-case", &m_main);
                viewer->close();
            } else {
                say("failed the View Case window was not shown");
            }
        }

        bool shownReport = false;
        m_driver.when("frmFrequency", [&](QWidget* w) {
            auto* frequency = static_cast<reports::frmFrequency*>(w);
            // The state most tumours were diagnosed in.
            const QString state = core::coreState()
                                      .gconMain
                                      ->scalar("SELECT DxState FROM MEDICALSUM WHERE DxState IS NOT NULL AND DxState <> '' "
                                               "GROUP BY DxState ORDER BY COUNT(*) DESC, DxState")
                                      .toString();
            for (int i = 0; i < frequency->lstStates->count(); ++i)
                if (i == frequency->lstStates->count() - 1 || (!state.isEmpty() && frequency->lstStates->item(i)->text().startsWith(state))) {
                    frequency->lstStates->setCurrentRow(i);
                    frequency->lstStates->item(i)->setSelected(true);
                    break;
                }
            frequency->cmdOk->click();
            if (QWidget* preview = frequency->preview()) {
                shownReport = true;
                grab("report-preview", preview);
                preview->close();
            }
            frequency->close();
        });
        click("mnuFrequency");
        e2e::waitUntil([this] { return m_driver.unmet().isEmpty(); }, 10000);
        if (!shownReport)
            say("failed no report preview was shown");
        played("report");
        return shownImport && shownReport;
    }

    LinePrompter& m_prompter;
    core::frmQuendle& m_main;
    QString m_screens;
    e2e::WindowDriver m_driver;
};

} // namespace

int main(int argc, char** argv)
{
    core::GuardedApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quendle"));
    QApplication::setApplicationName(QStringLiteral("Quendle"));
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = QApplication::arguments().mid(1);
    QString screens, addUser;
    while (args.size() >= 2 && args.front().startsWith("--")) {
        if (args.front() == u"--screens")
            screens = QDir(args[1]).absolutePath();
        else if (args.front() == u"--add-user")
            addUser = args[1];
        else
            break;
        args = args.mid(2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: QuendleWorkstation [--add-user ID:PASSWORD] [--screens DIR] USERID PASSWORD STEP...\n");
        return 2;
    }
    const QString userId = args.takeFirst();
    const QString password = args.takeFirst();
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { releaseProgram(); }
    } releaseAtEnd;

    auto prompter = std::make_shared<LinePrompter>();
    prompter->criticalIsError = !screens.isEmpty();
    ui::setPrompter(prompter);
    const QString home = qEnvironmentVariable("QUENDLE_HOME", QDir::currentPath());
    if (!addUser.isEmpty()) {
        const QString id = addUser.section(':', 0, 0), typed = addUser.section(':', 1);
        try {
            auto registry = db::Connection::connect(setup::iniValue(QDir(home).filePath("Quendle.ini"), "RegDB", "MainDB"));
            registry->execute("INSERT INTO USERS (USERID, NAME, PASSWORD, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                              "VALUES (?, ?, ?, -1, -1, -1, -1, -1)",
                              {id, id, security::hashPassword(typed)});
        } catch (const std::exception& e) {
            say("failed the user was not added: " + QString::fromUtf8(e.what()));
            return 1;
        }
    }
    // The per-user settings stay in the program folder: a workstation is its own user.
    config::setUserSettings(std::make_shared<config::UserSettings>(QDir(home).filePath("workstation-user.ini")));
    installProgram();

    core::StartupSequence startup(*prompter, config::userSettings());
    if (startup.run() == core::StartupOutcome::EndProgram) {
        say("ended-at-start");
        return prompter->errorShown ? 1 : 0;
    }
    auto mainWindow = std::make_unique<core::frmQuendle>(*prompter);
    {
        core::frmQndAuthorize logon(*prompter, startup);
        logon.setHandOver([&] { core::HandOverToMainWindow(*mainWindow); });
        QTimer::singleShot(0, &logon, [&logon, userId, password] {
            QTest::keyClicks(logon.txtAbst, userId);
            if (!password.isEmpty() && logon.isVisible()) {
                QTest::keyClicks(logon.txtPassword, password);
                logon.cmdOk->click();
            }
            // A refused sign-on leaves the window waiting: the person gives up.
            if (logon.isVisible())
                logon.reject();
        });
        logon.show();
        if (logon.exec() != QDialog::Accepted || !logon.signedOn() || mainWindow->endRequested()) {
            say("signon-refused " + userId);
            return 0;
        }
    }
    say("signed-on " + userId);

    int status = 0;
    QTimer::singleShot(0, [&] {
        Workstation station(*prompter, *mainWindow, screens);
        for (const QString& step : args)
            if (!station.play(step)) {
                status = 1;
                break;
            }
        // Exit, as the File menu's Exit ends the program.
        mainWindow->close();
        QCoreApplication::exit(0);
    });
    app.exec();
    mainWindow.reset();
    say("ended");
    if (prompter->errorShown)
        say("failed an error box was shown");
    return status != 0 || prompter->errorShown ? 1 : status;
}
