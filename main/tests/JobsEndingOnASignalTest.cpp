#include "main/ProgramAssembly.h"
#include "main/admin/IntegrityCheck.h"
#include "main/admin/frmDBINTEG.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/import/frmQndImport.h"
#include "main/import/frmSpecImport.h"
#include "main/reports/ReportDatabase.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/EndingRoads.h"
#include "main/tests/AdministratorSignedOn.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Connection.h"
#include "platform/ui/QtPrompter.h"
#include "testsupport/DeleteInTheChooser.h"
#include "testsupport/SourcePath.h"
#include "testsupport/WhenModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <functional>
#include <vector>

using namespace quendle;

namespace {

// What the program writes to the error stream while the object lives: a report of a failure that
// nobody was there to read goes there.
class ErrorStream {
public:
    ErrorStream()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(collect);
        previous() = m_previous;
    }
    ~ErrorStream() { qInstallMessageHandler(m_previous); }
    ErrorStream(const ErrorStream&) = delete;
    ErrorStream& operator=(const ErrorStream&) = delete;

    // The failures reported ("Error occurred in ...", "... the object is closed.").
    QStringList failures() const
    {
        QStringList found;
        for (const QString& line : lines())
            if (line.contains("Error occurred") || line.contains("the object is closed"))
                found << line;
        return found;
    }

private:
    static QStringList& lines()
    {
        static QStringList written;
        return written;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        lines() << text;
        if (previous())
            previous()(type, context, text);
    }

    QtMessageHandler m_previous = nullptr;
};

// A clerk who starts a long job and walks away, the program's own windows and questions on screen:
// each question before the signal is answered Yes (or OK). The termination signals (a log-out, a
// shut-down, a repeated Ctrl+C) arrive together once the job is under way, as underWay says
// (asked whenever the job lets window events run, also after the signals). Every window that
// comes up after them is recorded and closed, so that the test tells of it rather than waits.
class SignalsInTheJob {
public:
    SignalsInTheJob(std::vector<int> signalNumbers, std::function<bool()> underWay)
        : m_signals(std::move(signalNumbers)), m_underWay(std::move(underWay))
    {
        m_look.setInterval(1);
        QObject::connect(&m_look, &QTimer::timeout, [this] { look(); });
        m_look.start();
    }

    // Raises the signals now, from inside a job that lets no window event run (once).
    void raiseNow()
    {
        if (m_raised)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_before << w;
        m_raised = true;
        for (int number : m_signals)
            EXPECT_EQ(std::raise(number), 0);
    }

    // The questions answered before the signals, as "title: text".
    const QStringList& asked() const { return m_asked; }
    // The windows that came up after the signals.
    const QStringList& shownAfter() const { return m_shownAfter; }
    bool raised() const { return m_raised; }

private:
    void look()
    {
        const bool underWay = m_underWay();
        if (m_raised) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || m_before.contains(w))
                    continue;
                m_before << w;
                auto* box = qobject_cast<QMessageBox*>(w);
                m_shownAfter << QString::fromLatin1(w->metaObject()->className()) + " " + w->windowTitle() +
                        (box ? ": " + box->text() : QString());
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                else
                    w->close();
            }
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->isVisible() && !box->property("seenByTheTest").toBool()) {
            box->setProperty("seenByTheTest", true);
            m_asked << box->windowTitle() + ": " + box->text();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes ? yes : box->button(QMessageBox::Ok))->click();
            return;
        }
        if (underWay)
            raiseNow();
    }

    std::vector<int> m_signals;
    std::function<bool()> m_underWay;
    QTimer m_look;
    QList<QPointer<QWidget>> m_before;
    QStringList m_asked;
    QStringList m_shownAfter;
    bool m_raised = false;
};

// A job's termination: one signal, or one repeated at once.
struct SignalRoad {
    const char* name;
    std::vector<int> numbers;
};
const SignalRoad kSignalRoads[] = {
    {"one signal", {SIGTERM}},
    {"the signal repeated at once", {SIGTERM, SIGINT}},
};

// The program on a registry with a project to import into. A test ends the program on a
// termination signal while a long job runs, through the program's own wiring and main window.
class JobsEndingOnASignal : public programtest::AdministratorSignedOn {
protected:
    void beforeInstall() override
    {
        for (const char* name : {"Patients", "MedicalSum", "Abstracts", "ImportLog"})
            conn().execute("INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES (?, 0)", {QString(name)});
        conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType) VALUES (1, 'Main', 1)");
        conn().execute("INSERT INTO tblFnkParameters VALUES (-1, 0, 0, 0, 90, 60, 5, 0)");
        conn().execute("INSERT INTO tblQndParameters VALUES (0, -1, 0)");
        skipWaits();
        auto& s = core::coreState();
        s.gstrNAACCRVersion = layout->Version();
        s.gstrAppPath = home.path();
    }

    // The program has ended as it ends on a signal: the main window and its connection gone,
    // nothing left held, nothing failed on the way and no message waiting for anybody.
    void expectEndedWithNothingLeft(const core::frmQuendle& main, const ErrorStream& errors)
    {
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(core::coreState().gconMain);
        EXPECT_EQ(leftHeld().join(", ").toStdString(), "");
        EXPECT_EQ(errors.failures().join(" | ").toStdString(), "");
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
    }

    QTemporaryDir files;
};

// A log-out or a shut-down a moment into an import of 800 records (Administration > Import
// Abstracts), once or with the signal repeated at once: the import stops at its next record as
// its Cancel stops it, whole (nothing of the file saved, the file kept, its log row saying it was
// cancelled), its report preview and its questions do not come up, and the program ends through
// its main window with every mark and lock given back.
TEST_P(JobsEndingOnASignal, ASignalDuringAnImportStopsItWholeAndEndsTheProgram)
{
    dataobjects::testkit::GeneratorOptions options;
    options.seed = 7;
    options.patients = 400;
    const auto generated = dataobjects::testkit::generateRecordFile(*layout, options);
    ASSERT_GE(generated.records.size(), 800u);
    QStringList records;
    for (std::size_t i = 0; i < 800; ++i)
        records << generated.records[i].text;
    const QString path = files.filePath("abstracts.txt");
    dataobjects::testkit::writeRecordFile(path, dataobjects::testkit::frameRecords(records, true));

    for (const SignalRoad& c : kSignalRoads) {
        SCOPED_TRACE(c.name);
        conn().execute("DELETE FROM IMPORTLOG");
        useProgramsOwnMain();
        core::frmQuendle main(*prompts);
        QPointer<import::frmQndImport> window;
        int lastRecord = 0;
        SignalsInTheJob clerk(c.numbers, [&] {
            if (window)
                lastRecord = std::max(lastRecord, window->lblCurrent->text().toInt());
            return lastRecord >= 5;
        });
        testsupport::WhenModal<import::frmQndImport> importing([&](import::frmQndImport& w) {
            window = &w;
            w.AddFiles({path});
            w.chkMatch->setChecked(false);
            w.cmdImport->click();
        });
        const ErrorStream errors;
        const bool ended = runInTheProgram(main, [&main] { main.runCommand("cmdImportAbs"); });

        EXPECT_TRUE(ended) << "the program did not end";
        EXPECT_TRUE(importing.ran());
        ASSERT_TRUE(clerk.raised());
        EXPECT_EQ(
            clerk.asked().join(" | ").toStdString(),
            "Import Abstracts: Abstracts will NOT be matched against the database at import time.\nDo you wish to "
            "continue?");
        EXPECT_LT(lastRecord, 100) << "the import ran on after the signal";
        EXPECT_EQ(clerk.shownAfter().join(" | ").toStdString(), "");
        EXPECT_EQ(count("SELECT * FROM ABSTRACTS"), 0);
        EXPECT_EQ(count("SELECT * FROM PATIENTS"), 0);
        EXPECT_EQ(count("SELECT * FROM ImportDetail"), 0);
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(value("SELECT Message FROM IMPORTLOG").toString(), "Import cancelled by user.");
        EXPECT_EQ(count("SELECT * FROM IMPORTLOG"), 1);
        expectEndedWithNothingLeft(main, errors);
    }
}

// A log-out or a shut-down while the special import (Administration > Special Import) writes the
// first of two files of 400 patients, once or with the signal repeated at once. The import lets no
// window event run: its next record takes the signal. The file is undone whole and kept, the log
// says it was cancelled, the next file is not begun, no window comes up after the signal, and the
// program ends with the sign-on and exclusive-use marks given back.
TEST_P(JobsEndingOnASignal, ASignalDuringTheSpecialImportStopsItWholeAndEndsTheProgram)
{
    dataobjects::testkit::GeneratorOptions options;
    options.patients = 400;
    const QString first = files.filePath("first.txt");
    const QString second = files.filePath("second.txt");
    dataobjects::testkit::writeRecordFile(first,
                                          dataobjects::testkit::generateSpecialFile(*layout, options, 'D').bytes);
    options.seed = 2;
    dataobjects::testkit::writeRecordFile(second,
                                          dataobjects::testkit::generateSpecialFile(*layout, options, 'M').bytes);

    for (const SignalRoad& c : kSignalRoads) {
        SCOPED_TRACE(c.name);
        useProgramsOwnMain();
        core::frmQuendle main(*prompts);
        SignalsInTheJob clerk(c.numbers, [] { return false; });
        int lastPercent = 0;
        testsupport::WhenModal<import::frmSpecImport> importing([&](import::frmSpecImport& w) {
            w.AddFile(first);
            w.AddFile(second);
            w.lstProjects->item(0)->setSelected(true);
            QObject::connect(w.pnlStatus, &QProgressBar::valueChanged, [&](int percent) {
                lastPercent = std::max(lastPercent, percent);
                if (percent > 0)
                    clerk.raiseNow();
            });
            w.cmdImport->click();
        });
        const ErrorStream errors;
        const bool ended = runInTheProgram(main, [&main] { main.runCommand("mnuSpecImport"); });

        EXPECT_TRUE(ended) << "the program did not end";
        EXPECT_TRUE(importing.ran());
        ASSERT_TRUE(clerk.raised());
        EXPECT_LT(lastPercent, 10) << "the import ran on after the signal";
        EXPECT_EQ(clerk.shownAfter().join(" | ").toStdString(), "");
        EXPECT_EQ(count("SELECT * FROM PATIENTS"), 0);
        EXPECT_EQ(count("SELECT * FROM PATIENTS_2"), 0);
        EXPECT_EQ(count("SELECT * FROM MEDICALSUM"), 0);
        EXPECT_TRUE(QFileInfo::exists(first));
        QFile log(import::frmSpecImport::LogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << lines.join(" | ").toStdString();
        EXPECT_TRUE(lines[0].startsWith("Started importing " + first + "-"));
        EXPECT_TRUE(lines[1].startsWith("Cancelled importing " + first + "-"));
        EXPECT_TRUE(lines[1].endsWith(". Nothing of this file was imported."));
        expectEndedWithNothingLeft(main, errors);
    }
}

// A log-out or a shut-down just after the integrity check's Run Check: the check stops at its next
// step, writes no report, and the program ends through its main window with every mark given back;
// nothing goes on over the connection the ending closed.
TEST_P(JobsEndingOnASignal, ASignalJustAfterTheIntegrityChecksRunCheckStopsItAndEndsTheProgram)
{
    conn().execute("INSERT INTO PATIENTS (PatientID) VALUES (1), (2)");
    const QString report = admin::IntegrityReportPath(home.path());
    useProgramsOwnMain();
    core::frmQuendle main(*prompts);
    QPointer<admin::frmDBINTEG> window;
    SignalsInTheJob clerk({SIGTERM}, [&] { return window && window->SSPanel1->text() != "Ready"; });
    testsupport::WhenModal<admin::frmDBINTEG> checking([&](admin::frmDBINTEG& w) {
        window = &w;
        w.cmdRunCheck->click();
    });
    const ErrorStream errors;
    const bool ended = runInTheProgram(main, [&main] { main.runCommand("mnu1RelIntegCheck"); });

    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(checking.ran());
    ASSERT_TRUE(clerk.raised());
    EXPECT_EQ(clerk.asked().join(" | ").toStdString(), "");
    EXPECT_EQ(clerk.shownAfter().join(" | ").toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(report)) << "the check ran on to its report";
    expectEndedWithNothingLeft(main, errors);
}

// A log-out or a shut-down while the special import's chooser (Administration > Special Import,
// Select) asks whether to delete the file the clerk selected in it: nobody's answer is the
// question's close box (No), so the file is kept, no file is chosen, and the program ends with the
// sign-on and exclusive-use marks given back.
TEST_P(JobsEndingOnASignal, ATerminationAtTheChoosersDeleteQuestionKeepsTheFile)
{
    const QString path = files.filePath("special.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    useProgramsOwnMain();
    core::frmQuendle main(*prompts);
    testsupport::DeleteInTheChooser inTheChooser(files.path(), "special.txt",
                                                 [](QMessageBox&) { EXPECT_EQ(std::raise(SIGTERM), 0); });
    QPointer<import::frmSpecImport> window;
    testsupport::WhenModal<import::frmSpecImport> choosing([&](import::frmSpecImport& w) {
        window = &w;
        QMetaObject::invokeMethod(w.cmdSelect, "click", Qt::QueuedConnection);
    });
    const ErrorStream errors;
    const bool ended = runInTheProgram(main, [&main] { main.runCommand("mnuSpecImport"); });

    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(choosing.ran());
    EXPECT_EQ(inTheChooser.question(), "Are you sure you want to delete 'special.txt'?");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(window) << "the window stayed";
    expectEndedWithNothingLeft(main, errors);
}

QUENDLE_DB_TEST(JobsEndingOnASignal);

} // namespace
