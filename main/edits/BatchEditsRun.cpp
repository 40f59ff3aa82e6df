/*
 * Runs a batch of edits: ReadBatchConfig parses a key=value file into BatchSettings,
 * BatchEditsSession::open loads the metafile, record layout and edit set into the engine, and run
 * passes each input line through the engine as one record and writes a CRLF report. open must come
 * before run, because run uses the record handle, the date fields and the edit set that open
 * stores. BatchRunnerMain chains the three for one folder and removes the folder's flag file only
 * after the report has been written.
 */
#include "main/edits/BatchEditsRun.h"

#include "main/edits/FileEdits.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/config/PrivateFiles.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quendle::edits {

namespace {

const QString kSource = QString::fromLatin1(kBatchRunnerName);
// The engine record is allocated at this size, and run cuts longer input lines to it.
constexpr std::int32_t kRecordSize = 6000;
// The buffer length passed to GetMessageText for each message's text.
constexpr std::int32_t kMessageLength = 256;

// Error number 5 is used when the caller gives none.
AppError failure(const QString& text, int number = 5)
{
    return AppError(number, kSource, text);
}

// Any nonzero engine status becomes an AppError that carries that status as its number and names
// the call that failed.
void check(std::int32_t status, const char* call)
{
    if (status != 0)
        throw failure(QStringLiteral("The edits engine failed in ") + QString::fromLatin1(call) +
                          QStringLiteral(" (status ") + QString::number(status) + u')',
                      status);
}

// The lines of a file, read in large blocks: QIODevice::readLine takes a record of thousands of
// characters a little at a time.
class LineReader {
public:
    // Keeps only a reference, so the file must stay open for as long as the reader is used.
    explicit LineReader(QFile& file) : m_file(file) {}

    // The next line without its LF; false at the end.
    bool next(QByteArray& line)
    {
        // Searches the unread part for an LF and reads another block when none is found. For
        // example, with "AB\nCD" in the file, the first call gives "AB" and the second, finding no
        // LF at the end of the file, gives the tail "CD".
        for (;;) {
            const qsizetype lf = m_buffer.indexOf('\n', m_at);
            if (lf >= 0) {
                line = m_buffer.sliced(m_at, lf - m_at);
                m_at = lf + 1;
                return true;
            }
            if (!fill()) {
                // A file that ends with an LF has nothing after its last line, so no extra empty
                // line is returned.
                if (m_at >= m_buffer.size())
                    return false;
                line = m_buffer.sliced(m_at);
                m_at = m_buffer.size();
                return true;
            }
        }
    }

    // True only when no unread bytes remain and no more can be read; it may read a block to find
    // out.
    bool atEnd()
    {
        while (m_at >= m_buffer.size())
            if (!fill())
                return true;
        return false;
    }

private:
    static constexpr qsizetype kBlock = qsizetype(1) << 20;

    // Appends the next block to what is left unread; false at the end of the file.
    bool fill()
    {
        if (m_end)
            return false;
        // Consumed bytes are dropped first, so the buffer holds only unread data followed by the
        // new block, and m_at starts again at 0.
        m_buffer.remove(0, m_at);
        m_at = 0;
        const qsizetype was = m_buffer.size();
        // The buffer grows by a full block, then shrinks to what the read actually returned.
        m_buffer.resize(was + kBlock);
        const qint64 got = m_file.read(m_buffer.data() + was, kBlock);
        if (got < 0)
            throw failure(QStringLiteral("Unable to read ") + m_file.fileName() + QStringLiteral(": ") +
                              m_file.errorString(),
                          57);
        m_buffer.resize(was + qsizetype(got));
        // After a read returns 0, m_end stays set and fill never reads again.
        m_end = got == 0;
        return !m_end;
    }

    QFile& m_file;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_end = false;
};

// Trims the value, then removes one enclosing pair of single quotes: "'a b'" becomes "a b", while
// a lone "'" is left as it is.
QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

// Lines that are empty, start with ';' or have no '=' are skipped, and keys match whatever their
// case. Unknown keys are ignored, and a repeated key overwrites the earlier value.
BatchSettings ReadBatchConfig(const QString& configPath)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("Unable to read ") + configPath + QStringLiteral(": ") + file.errorString(), 53);
    const QDir folder = QFileInfo(configPath).absoluteDir();
    // Relative paths resolve against the config file's own folder, while LAYOUT and EDITSET keep
    // their raw text. An empty value stays empty so the required check below still catches it.
    auto path = [&](const QString& value) { return value.isEmpty() ? value : folder.absoluteFilePath(value); };
    BatchSettings s;
    bool hasLength = false;
    while (!file.atEnd()) {
        const QString line = text::DecodeWindows1252(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = unquoted(line.mid(eq + 1));
        bool ok = true;
        if (key == u"METAFILE")
            s.metafile = path(value);
        else if (key == u"LAYOUT")
            s.layout = value;
        else if (key == u"EDITSET")
            s.editSet = value;
        else if (key == u"FLAGS")
            s.flags = value.toInt(&ok);
        else if (key == u"INPUT")
            s.input = path(value);
        else if (key == u"RECORDLENGTH") {
            s.recordLength = value.toInt(&ok);
            // RECORDLENGTH must parse and be positive: "0" is read without error but counts as
            // absent.
            hasLength = ok && s.recordLength > 0;
        }
        else if (key == u"REPORT")
            s.report = path(value);
        // Only FLAGS and RECORDLENGTH can clear ok; "FLAGS=x", for example, throws here.
        if (!ok)
            throw failure(configPath + QStringLiteral(": ") + key + QStringLiteral(" is not a number."));
    }
    // Every key except FLAGS is required; a missing FLAGS leaves the BatchSettings default.
    const std::pair<const char*, bool> required[] = {
        {"METAFILE", !s.metafile.isEmpty()}, {"LAYOUT", !s.layout.isEmpty()}, {"EDITSET", !s.editSet.isEmpty()},
        {"INPUT", !s.input.isEmpty()},       {"RECORDLENGTH", hasLength},     {"REPORT", !s.report.isEmpty()}};
    for (const auto& [key, present] : required)
        if (!present)
            throw failure(configPath + QStringLiteral(" gives no ") + QString::fromLatin1(key) + u'.');
    return s;
}

void BatchEditsSession::open(const BatchSettings& settings)
{
    // The engine calls follow a fixed order: the metafile first, then the record and its layout,
    // the field list, the layout options and last the edit set.
    if (m_engine.Init(settings.metafile, nullptr) != 0)
        throw failure(QStringLiteral("Could not open the metafile ") + settings.metafile, 53);
    check(m_engine.AllocRecord(kRecordSize, &m_record), "AllocRecord");
    check(m_engine.InitRecordLayout(m_record, settings.layout), "InitRecordLayout");
    std::int32_t count = 0;
    check(m_engine.GetRecordLayoutInit(settings.layout, &count), "GetRecordLayoutInit");
    m_dates.clear();
    // GetRecordLayoutField takes no index; it is called count times in a row after
    // GetRecordLayoutInit.
    for (std::int32_t i = 0; i < count; ++i) {
        TrelkaLibrary::LayoutFieldInfo info;
        check(m_engine.GetRecordLayoutField(&info), "GetRecordLayoutField");
        // Dates stand in the records as MMDDYYYY; the engine converts them into its own form.
        if (info.type.startsWith(u'D') && info.length == 8)
            m_dates.push_back(DateField{info.handle, info.start, info.length});
    }
    check(m_engine.RecordLayoutOptions(settings.layout, 0), "RecordLayoutOptions");
    std::int32_t loadStatus = 0;
    // Failing to load the edit set throws with the default error number 5.
    if (m_engine.LoadEditSet(&m_editSet, settings.editSet, &loadStatus, 1) != 0)
        throw failure(QStringLiteral("The edit set ") + settings.editSet + QStringLiteral(" could not be loaded."));
}

BatchSummary BatchEditsSession::run(const BatchSettings& settings)
{
    QFile input(settings.input);
    if (!input.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("Unable to read ") + settings.input + QStringLiteral(": ") + input.errorString(), 53);
    QByteArray body;
    BatchSummary summary;
    QString name, type, text;
    LineReader lines(input);
    QByteArray record;
    while (lines.next(record)) {
        // LineReader already removed the LF; this also strips the CR of CRLF lines.
        while (record.endsWith('\n') || record.endsWith('\r'))
            record.chop(1);
        // An empty last line is not counted, but an empty line with more data after it still
        // counts as a record.
        if (record.isEmpty() && lines.atEnd())
            break;
        ++summary.records;
        check(m_engine.ClearAllFlags(), "ClearAllFlags");
        check(m_engine.SetRecord(m_record, 32), "SetRecord");
        check(m_engine.UpdateRecord(m_record, record.left(kRecordSize)), "UpdateRecord");
        // A date field is loaded again as "D8" only if it lies wholly inside the line: a field
        // that starts at 10 with length 8 needs at least 17 bytes.
        for (const DateField& d : m_dates)
            if (d.start - 1 + d.length <= record.size())
                m_engine.UpdateField(d.handle, record.mid(d.start - 1, d.length), QStringLiteral("D8"));
        std::int32_t produced = 0, count = 0;
        check(m_engine.RunBatch(m_editSet, settings.flags, &produced), "RunBatch");
        check(m_engine.GetMessageCount(&count), "GetMessageCount");
        if (count > 0)
            ++summary.recordsWithMessages;
        // Only the kept messages are written out one by one; the totals still count them all.
        const std::int32_t kept = TrelkaLibrary::keptMessages(count);
        // Message indexes start at 1.
        for (std::int32_t i = 1; i <= kept; ++i) {
            std::int32_t set = 0, position = 0;
            check(m_engine.GetEditSetHandle(i, &set, &position), "GetEditSetHandle");
            check(m_engine.GetEditName(set, position, &name), "GetEditName");
            check(m_engine.GetMessageText(&type, i, &text, kMessageLength), "GetMessageText");
            body += "Record " + QByteArray::number(summary.records) + "  [" + text::EncodeWindows1252(TrimAtNull(type)) +
                    "] " + text::EncodeWindows1252(TrimAtNull(name)) + ": " + text::EncodeWindows1252(TrimAtNull(text)) +
                    "\r\n";
        }
        // Notes in the report when the engine reported more messages than it kept.
        if (count > kept)
            body += "Record " + QByteArray::number(summary.records) + "  " + QByteArray::number(count) +
                " messages in all; the edits engine keeps the first " + QByteArray::number(kept) + ".\r\n";
        summary.messages += count;
    }
    QByteArray report = "Quendle batch EDITS report\r\n";
    report += "Input file: " + text::EncodeWindows1252(settings.input) + "\r\n";
    report += "Edit set:   " + text::EncodeWindows1252(settings.editSet) + "\r\n\r\n";
    report += body;
    if (!body.isEmpty())
        report += "\r\n";
    report += "Records edited:        " + QByteArray::number(summary.records) + "\r\n";
    report += "Records with messages: " + QByteArray::number(summary.recordsWithMessages) + "\r\n";
    report += "Messages:              " + QByteArray::number(summary.messages) + "\r\n";
    // QSaveFile replaces the report only on commit, so a failed write leaves any earlier report as
    // it was.
    QSaveFile out(settings.report);
    if (!config::OpenPrivateFile(out, QIODevice::WriteOnly) || out.write(report) != report.size() || !out.commit())
        throw failure(QStringLiteral("Unable to write ") + settings.report + QStringLiteral(": ") + out.errorString(), 75);
    return summary;
}

// arguments[1] is the edits folder. The function returns 2 on wrong usage, 1 on any failure with
// the text put in errors when that is given, and 0 on success.
int BatchRunnerMain(const QStringList& arguments, QString* errors)
{
    if (arguments.size() != 2) {
        if (errors)
            *errors = QStringLiteral("usage: ") + kSource + QStringLiteral(" EDITS-FOLDER");
        return 2;
    }
    const QDir folder(arguments.at(1));
    try {
        // Both the config file and the flag file are looked up inside the given folder.
        const BatchSettings settings = ReadBatchConfig(folder.filePath(QString::fromLatin1(kBatchConfig)));
        TrelkaLibrary engine;
        BatchEditsSession session(engine);
        session.open(settings);
        session.run(settings);
    } catch (const AppError& e) {
        if (errors)
            *errors = e.description();
        return 1;
    } catch (const std::exception& e) {
        if (errors)
            *errors = QString::fromLocal8Bit(e.what());
        return 1;
    }
    // The end is signalled only after the report is complete.
    if (!QFile::remove(folder.filePath(QString::fromLatin1(kBatchFlag))) &&
        QFileInfo::exists(folder.filePath(QString::fromLatin1(kBatchFlag)))) {
        if (errors)
            *errors = QStringLiteral("Unable to remove ") + folder.filePath(QString::fromLatin1(kBatchFlag));
        return 1;
    }
    return 0;
}

} // namespace quendle::edits
