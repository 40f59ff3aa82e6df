#pragma once

#include "platform/process/Process.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QProcess;
class QTimer;

namespace quendle::core {
class LongJobGuard;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::print {
class PrintSurface;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

// The files of a batch edits run, in the program folder's EDITS folder.
inline constexpr const char* kBatchTemplate = "GENERIC.BCF";
inline constexpr const char* kBatchConfig = "GENERIC.CFG";
inline constexpr const char* kBatchFlag = "WAIT.DOS";
// Our batch runner, found beside the program.
inline constexpr const char* kBatchRunnerName = "QuendleEditsBatch";
inline constexpr const char* kFileEditsTitle = "Ulv EDITS";

// The check of a chosen NAACCR file: its record type (the first character), its record length
// from the layout, CR LF after the first record and a length that is a whole number of records.
struct NaaccrFileCheck {
    bool ok = false;
    QString type;      // "A", "C" or "I"
    qint64 total = 0;  // records
    QString message;   // why it was refused
};
NaaccrFileCheck CheckNaaccrFile(const QString& path, const dataobjects::NAACCRInfo& layout);

// Writes GENERIC.CFG from GENERIC.BCF in the folder: a template line beginning ">" gets the
// input path in apostrophes, "<" the record length, "!" the report path in apostrophes; other
// lines are copied. Lines end in CR LF. A missing template or a failed write raises an AppError
// (the earlier configuration then stays as it was).
void BuildEditsConfig(const QString& editsFolder, const QString& inputPath, const QString& reportPath,
                      int recordLength);

// Our template, written into the folder when it has none: the metafile, the engine's record
// layout and the edit set our batch runner uses, then the three lines the run fills.
void EnsureEditsTemplate(const QString& editsFolder, const QString& metafile, const QString& layout,
                         const QString& editSet, std::int32_t flags);

// The batch runner's command: our runner beside the program, given the EDITS folder.
process::Command BatchRunnerCommand(const QString& editsFolder);

// One batch edits run: the flag file written, the program started with its argument list (never
// through a shell) in the working folder, then the flag and the process watched on a timer. The
// run is done when the program has ended with status 0 and removed the flag; a program that
// cannot start, ends otherwise, or outlives the time limit (then stopped) is a failure. A run
// being waited on is a long job: the idle log-out waits for its end; a termination of the program
// stops it at the next look, as Cancel does.
class EditsBatch : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Done, Failed, TimedOut, Cancelled };

    explicit EditsBatch(QObject* parent = nullptr);
    ~EditsBatch() override;

    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }
    void setPollInterval(int milliseconds) { m_pollMs = milliseconds; }

    // False (with the reason) when the run could not begin; finished() follows otherwise.
    bool start(const process::Command& command, const QString& workingFolder, const QString& flagPath,
               QString* error);
    bool running() const { return m_running; }
    void cancel();

    // Waits for the end of the run, keeping the window system going (tests and the command line).
    Outcome waitForEnd();

    Outcome outcome() const { return m_outcome; }
    QString detail() const { return m_detail; }

signals:
    void finished(quendle::edits::EditsBatch::Outcome outcome, const QString& detail);

private:
    void poll();
    void finish(Outcome outcome, const QString& detail);

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<core::LongJobGuard> m_job;
    QTimer* m_timer;
    QString m_flagPath;
    qint64 m_startedMs = 0;
    int m_timeLimitMs = 60 * 60 * 1000;
    int m_pollMs = 200;
    bool m_running = false;
    Outcome m_outcome = Outcome::Failed;
    QString m_detail;
};

// The message shown for a run that did not end as done.
QString BatchFailureText(EditsBatch::Outcome outcome, const QString& detail);

// Prints the report file: Courier New 10 on letter paper, two blank lines at the top of each
// page, 60 report lines on the first page and 58 on each later one. progress gets the share of
// the file printed, in percent. True when the job was sent; every refusal is shown.
bool PrintReportFile(ui::Prompter& prompter, print::PrintSurface& printer, const QString& path,
                     const std::function<void(int)>& progress = {});

} // namespace quendle::edits
