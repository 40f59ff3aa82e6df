/*
 * Checks a NAACCR input file, prepares the batch edits configuration, runs the batch runner as a
 * watched child process and prints the report it leaves. CheckNaaccrFile vets the file against the
 * layout's record length. EnsureEditsTemplate writes a template only once, and BuildEditsConfig
 * fills the template's marked lines for each run. EditsBatch writes the flag file, starts the
 * runner and polls on its timer until the process ends, the time limit passes or cancel is called.
 * Each of those paths goes through finish, which stops the timer, drops the long-job guard and
 * emits finished. BatchFailureText turns an outcome into the message shown.
 */
#include "main/edits/FileEdits.h"

#include "main/core/ActionGuard.h"
#include "main/core/TerminationSignals.h"
#include "platform/config/PrivateFiles.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "platform/print/PrintSurface.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/Prompter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <cmath>

namespace quendle::edits {

namespace {

const QString kTitle = QString::fromLatin1(kFileEditsTitle);

// The message reads "what path: why", and the error carries PathFileAccessError under the Ulv
// EDITS title.
AppError fileError(const QString& what, const QString& path, const QString& why)
{
    return AppError(errnum::PathFileAccessError, kTitle, what + u' ' + path + QStringLiteral(": ") + why);
}

} // namespace

NaaccrFileCheck CheckNaaccrFile(const QString& path, const dataobjects::NAACCRInfo& layout)
{
    NaaccrFileCheck check;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        check.message = QStringLiteral("Unable to open ") + path + u'.';
        return check;
    }
    const QString terminated = QStringLiteral("  Ulv EDITS run terminated.");
    // The first byte is uppercased, so a lowercase a, c or i is accepted as well.
    const QByteArray first = file.read(1).toUpper();
    const int kind = first == "A" ? 1 : first == "C" ? 2 : first == "I" ? 3 : 0;
    if (kind == 0) {
        check.message = path + QStringLiteral(" does not identify a valid NAACCR record type (A,I, or C).") + terminated;
        return check;
    }
    const qint64 length = layout.RecordLength(kind);
    char after = 0;
    // The byte at offset length is the one right after the first record, and it must be CR. A
    // layout length of 0 or less, or a file too short to reach that byte, fails here as well.
    if (length <= 0 || !file.seek(length) || file.read(&after, 1) != 1 || after != '\r') {
        check.message = path + QStringLiteral(" does not contain Carraige Return Line Feed characters.") + terminated;
        return check;
    }
    // Each record takes length + 2 bytes for its CR LF. For a length of 1000, a file of 3006 bytes
    // holds 3 records and one of 3005 is refused. Only the first record's CR is looked at; the
    // size check covers the rest.
    if (file.size() % (length + 2) != 0) {
        check.message = path + QStringLiteral(" has wrong length for record size.") + terminated;
        return check;
    }
    check.ok = true;
    check.type = QString::fromLatin1(first);
    check.total = file.size() / (length + 2);
    return check;
}

void BuildEditsConfig(const QString& editsFolder, const QString& inputPath, const QString& reportPath, int recordLength)
{
    const QDir dir(editsFolder);
    QFile bcf(dir.filePath(QString::fromLatin1(kBatchTemplate)));
    if (!bcf.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("Unable to read the batch edits template"), bcf.fileName(), bcf.errorString());
    // The whole configuration is built in memory first, so it can be written in one commit.
    QByteArray out;
    const QByteArray quote("'");
    while (!bcf.atEnd()) {
        QByteArray line = bcf.readLine();
        // Any CR or LF is stripped, so every output line ends in exactly one CR LF whatever
        // endings the template has.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // An empty line gets lead 0 and is copied through as an empty line.
        const char lead = line.isEmpty() ? 0 : line.at(0);
        const QByteArray rest = line.mid(1);
        // The marker character is dropped: ">INPUT=" becomes "INPUT='path'". With a record length
        // of 1000, "<RECORDLENGTH=" becomes "RECORDLENGTH=1000". Paths are written as Windows-1252
        // bytes.
        if (lead == '>')
            line = rest + quote + text::EncodeWindows1252(inputPath) + quote;
        else if (lead == '<')
            line = rest + QByteArray::number(recordLength);
        else if (lead == '!')
            line = rest + quote + text::EncodeWindows1252(reportPath) + quote;
        out += line + "\r\n";
    }
    // Written whole or not at all: a failed write leaves the earlier configuration.
    QSaveFile cfg(dir.filePath(QString::fromLatin1(kBatchConfig)));
    // A short write counts as a failure, just as a failed open or a failed commit does.
    if (!config::OpenPrivateFile(cfg, QIODevice::WriteOnly) || cfg.write(out) != out.size() || !cfg.commit())
        throw fileError(QStringLiteral("Unable to write the batch edits configuration"), cfg.fileName(),
                        cfg.errorString());
}

void EnsureEditsTemplate(const QString& editsFolder, const QString& metafile, const QString& layout,
                         const QString& editSet, std::int32_t flags)
{
    const QString path = QDir(editsFolder).filePath(QString::fromLatin1(kBatchTemplate));
    // A template that already exists is kept as it is, whatever it holds.
    if (QFileInfo::exists(path))
        return;
    // The metafile path is made absolute when the template is written. The last three lines carry
    // the >, < and ! markers that BuildEditsConfig replaces.
    const QString text = QStringLiteral("; Quendle batch edits. The lines beginning >, < and ! receive the input file,\r\n"
                                        "; the record length and the report file of each run.\r\n") +
                         QStringLiteral("METAFILE='") + QFileInfo(metafile).absoluteFilePath() + QStringLiteral("'\r\n") +
                         QStringLiteral("LAYOUT=") + layout + QStringLiteral("\r\n") + QStringLiteral("EDITSET=") +
                         editSet + QStringLiteral("\r\n") + QStringLiteral("FLAGS=") + QString::number(flags) +
                         QStringLiteral("\r\n>INPUT=\r\n<RECORDLENGTH=\r\n!REPORT=\r\n");
    QSaveFile file(path);
    // Encoded as Windows-1252, the same encoding BuildEditsConfig uses for the paths it inserts.
    const QByteArray bytes = text::EncodeWindows1252(text);
    if (!config::OpenPrivateFile(file, QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw fileError(QStringLiteral("Unable to write the batch edits template"), path, file.errorString());
}

process::Command BatchRunnerCommand(const QString& editsFolder)
{
    // The program path is taken from the application's own folder, and the EDITS folder is its
    // only argument.
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kBatchRunnerName)), {editsFolder}};
}

EditsBatch::EditsBatch(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    // The timer is parented to this object, and each of its timeouts runs one poll.
    connect(m_timer, &QTimer::timeout, this, &EditsBatch::poll);
}

EditsBatch::~EditsBatch()
{
    // A runner still going when the object is destroyed is killed, with a wait of up to 2 s.
    // Neither finished nor flag removal happens here.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool EditsBatch::start(const process::Command& command, const QString& workingFolder, const QString& flagPath,
                       QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // One object runs one batch at a time.
    if (m_running)
        return fail(QStringLiteral("A batch edits run is already waiting."));
    QFile flag(flagPath);
    // The flag is written before the process starts. poll treats its removal by the runner as the
    // sign of a completed run.
    if (!config::OpenPrivateFile(flag, QIODevice::WriteOnly | QIODevice::Truncate) || flag.write("OPEN\r\n") != 6)
        return fail(QStringLiteral("Unable to write ") + flagPath + QStringLiteral(": ") + flag.errorString());
    flag.close();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(command.program);
    m_process->setArguments(command.arguments);
    m_process->setWorkingDirectory(workingFolder);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start();
    // Waits up to 10 s for the start. On failure the process is dropped and the flag removed, and
    // finished is not emitted.
    if (!m_process->waitForStarted(10000)) {
        const QString why = m_process->errorString();
        m_process.reset();
        QFile::remove(flagPath);
        return fail(QStringLiteral("Unable to start ") + command.program + QStringLiteral(": ") + why);
    }
    // The run's state is set only after a successful start. m_outcome reads Failed until finish
    // sets it, and the LongJobGuard is held until finish resets it.
    m_flagPath = flagPath;
    m_startedMs = QDateTime::currentMSecsSinceEpoch();
    m_running = true;
    m_job = std::make_unique<core::LongJobGuard>();
    m_outcome = Outcome::Failed;
    m_detail.clear();
    m_timer->start(m_pollMs);
    return true;
}

void EditsBatch::poll()
{
    // Guards against a timeout that is handled after finish has already stopped the timer.
    if (!m_running)
        return;
    // The program is ending: the run is stopped as Cancel stops it.
    if (core::StopRequested()) {
        cancel();
        return;
    }
    // Checks run in a fixed order: an abnormal exit, then a non-zero exit code, then a flag still
    // present, and only then Done. Because the channels are merged, output holds both the runner's
    // standard output and its error output.
    if (m_process->state() == QProcess::NotRunning) {
        const QString output = QString::fromLocal8Bit(m_process->readAll()).trimmed();
        if (m_process->exitStatus() != QProcess::NormalExit)
            finish(Outcome::Failed, QStringLiteral("The batch program ended abnormally. ") + output);
        else if (m_process->exitCode() != 0)
            finish(Outcome::Failed, QStringLiteral("The batch program ended with status ") +
                                        QString::number(m_process->exitCode()) + QStringLiteral(". ") + output);
        else if (QFileInfo::exists(m_flagPath))
            finish(Outcome::Failed, QStringLiteral("The batch program ended without signalling its end."));
        else
            finish(Outcome::Done, output);
        return;
    }
    // The elapsed time is measured from start. The detail is the limit in seconds, with one
    // decimal only when the limit is not whole seconds: 3600000 ms gives "3600" and 1500 ms gives
    // "1.5".
    if (QDateTime::currentMSecsSinceEpoch() - m_startedMs > m_timeLimitMs) {
        m_process->kill();
        m_process->waitForFinished(5000);
        finish(Outcome::TimedOut, QString::number(m_timeLimitMs / 1000.0, 'f', m_timeLimitMs % 1000 ? 1 : 0));
    }
}

void EditsBatch::cancel()
{
    // Does nothing when no run is active. Otherwise it kills the runner, waits up to 5 s and
    // records Cancelled with an empty detail.
    if (!m_running)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    finish(Outcome::Cancelled, {});
}

void EditsBatch::finish(Outcome outcome, const QString& detail)
{
    m_timer->stop();
    // The state is cleared before the emit, so slots already see running() as false and may start
    // a new run.
    m_running = false;
    m_job.reset();
    m_outcome = outcome;
    m_detail = detail;
    // A run that did not finish leaves no flag behind to mislead the next one.
    if (outcome != Outcome::Done)
        QFile::remove(m_flagPath);
    emit finished(outcome, detail);
}

EditsBatch::Outcome EditsBatch::waitForEnd()
{
    if (m_running) {
        // The nested loop keeps timers running, so poll can still reach finish. It quits on
        // finished and ignores user input meanwhile.
        QEventLoop loop;
        connect(this, &EditsBatch::finished, &loop, &QEventLoop::quit);
        if (m_running)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Gives the last outcome. On an object that never ran, this is the initial Failed.
    return m_outcome;
}

QString BatchFailureText(EditsBatch::Outcome outcome, const QString& detail)
{
    switch (outcome) {
    case EditsBatch::Outcome::Done:
        // Done has no failure text, and callers get an empty string.
        return {};
    case EditsBatch::Outcome::TimedOut:
        return QStringLiteral("The batch edits did not finish within ") + detail +
               QStringLiteral(" seconds and was stopped.  No report was made.");
    case EditsBatch::Outcome::Cancelled:
        return QStringLiteral("The batch edits run was cancelled.  No report was made.");
    case EditsBatch::Outcome::Failed:
        // Failed falls through to the general text, followed by the detail poll gathered.
        break;
    }
    return QStringLiteral("The batch edits run failed.  ") + detail;
}

bool PrintReportFile(ui::Prompter& prompter, print::PrintSurface& printer, const QString& path,
                     const std::function<void(int)>& progress)
{
    const QString title = QStringLiteral("Print Report File");
    // The refusals are checked in order: no path, a file that cannot be opened, an empty file,
    // then no printer. Each shows a Critical box and returns before progress is first called.
    if (path.isEmpty()) {
        prompter.msgBox(QStringLiteral("Please specify a report file first."), ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter.msgBox(QStringLiteral("Unable to locate report file."), ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    }
    const qint64 size = file.size();
    if (size == 0) {
        prompter.msgBox(QStringLiteral("Nothing to print.  Print cancelled."), ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    }
    if (!printer.hasPrinter()) {
        prompter.msgBox(print::noPrinterMessage(), ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    }
    auto show = [&](int percent) {
        if (progress)
            progress(percent);
    };
    show(0);
    try {
        printer.setFont(print::PrintFont{QStringLiteral("Courier New"), 10, false, false, false});
        printer.setPaperSize(QPageSize::Letter);
        // The two print calls without text give the blank lines at the head of the first page.
        printer.print();
        printer.print();
        int lines = 0;
        qint64 bytes = 0;
        int shown = 0;
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            // The first page counts from 0 despite its two blank lines, so 60 report lines fit
            // before lines reaches 60. Later pages restart at 2 after their blank lines, which
            // leaves 58.
            if (lines > 59) {
                printer.newPage();
                printer.print();
                printer.print();
                lines = 2;
            }
            printer.print(text::DecodeWindows1252(line));
            ++lines;
            // Adds 2 for the CR LF that was stripped. For a 1000-byte file, 250 bytes counted
            // gives 25 percent.
            bytes += line.size() + 2;
            // Updates stop once 100 is shown. The +2 can count bytes the file lacks (a last line
            // without an ending, or LF-only lines), so the share is clamped at 100.
            if (shown < 100) {
                shown = static_cast<int>(std::lround(100.0 * static_cast<double>(bytes) / static_cast<double>(size)));
                show(std::min(shown, 100));
            }
        }
        printer.endDoc();
    } catch (const std::exception&) {
        // Any std::exception from the print surface abandons a job that is open, resets progress
        // to 0 and is reported as a refused job.
        if (printer.jobOpen())
            printer.killDoc();
        show(0);
        prompter.msgBox(QStringLiteral("Default printer is not accepting the job.  Print cancelled."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Print Abstract"));
        return false;
    }
    return true;
}

} // namespace quendle::edits
