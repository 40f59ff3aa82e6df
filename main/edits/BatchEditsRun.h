#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace quendle::edits {

class TrelkaLibrary;

// What a batch configuration (GENERIC.CFG) gives our batch runner. Lines are KEY=value; a value in
// apostrophes loses them; a relative path counts from the configuration's folder; lines
// beginning ";" are notes.
struct BatchSettings {
    QString metafile;
    QString layout;   // the engine's record layout of the records
    QString editSet;
    std::int32_t flags = 0;
    QString input;
    std::int32_t recordLength = 0;
    QString report;
};
// Raises an AppError naming the first missing or unreadable setting.
BatchSettings ReadBatchConfig(const QString& configPath);

struct BatchSummary {
    qint64 records = 0;
    qint64 recordsWithMessages = 0;
    qint64 messages = 0; // as the engine counted them, those it did not keep included
};

// The edits engine set up once for a batch: metafile opened, record and edit set loaded, the
// layout's date fields found; then every record of a file runs through it. No database is used.
class BatchEditsSession {
public:
    explicit BatchEditsSession(TrelkaLibrary& engine) : m_engine(engine) {}
    // Raises an AppError when the engine refuses the metafile, the layout or the edit set.
    void open(const BatchSettings& settings);
    // Runs the edit set over every CR LF (or LF) ended record of the input and writes the report
    // (CR LF lines): the messages the engine kept for each record, and a line giving the full count
    // of a record with more. Raises an AppError when a file cannot be read or written or the
    // engine fails.
    BatchSummary run(const BatchSettings& settings);

private:
    struct DateField {
        std::int32_t handle = 0;
        std::int32_t start = 0;
        std::int32_t length = 0;
    };
    TrelkaLibrary& m_engine;
    std::int32_t m_record = -1;
    std::int32_t m_editSet = 0;
    std::vector<DateField> m_dates;
};

// The batch runner program: the EDITS folder as its one argument; GENERIC.CFG read from it, the
// report written, WAIT.DOS removed. Answers the exit status (0 done); failures go to errors.
int BatchRunnerMain(const QStringList& arguments, QString* errors);

} // namespace quendle::edits
