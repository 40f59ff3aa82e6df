/*
 * Checks that patients, tumours and abstracts refer to one another, then builds and writes the
 * report of what it found. run reads each set with one query into sorted rows and merge-walks them
 * four times, each pass writing its own orphan file and adding links, orphans and diagnosis-year
 * tallies to one IntegrityResult. A Positions record tracks the row each walk stands on, so an
 * AppError thrown anywhere becomes an IntegrityFailure whose message names that row, while a
 * requested stop returns the partial result. IntegrityReportLines lays a finished result out in
 * 14-character print zones, and WriteIntegrityReport writes those lines to the EXPORTS report
 * file.
 */
#include "main/admin/IntegrityCheck.h"

#include "main/core/Configuration.h"
#include "main/core/Rights.h"
#include "platform/config/PrivateFiles.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <vector>

namespace quendle::admin {

namespace {
// One row of a set, reduced to what the walks compare and what the orphan lines and year tallies
// need; readRows sets key.
struct Row {
    std::int64_t key = 0;
    std::int64_t id = 0;        // PatientID, MedRefID or AbsRefID
    std::int64_t patientId = 0;
    QString seq;                // as stored (empty when Null)
    QVariant dxDate;
};

// Trimmed whole-number value of a sequence; blank or non-numeric text counts as 0, so " 02" gives
// 2 and "A1" gives 0.
std::int64_t sequenceValue(const QString& seq)
{
    bool ok = false;
    const qlonglong v = seq.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// By key, then by patient and sequence as stored (a patient's rows in sequence order), then by ID.
bool inWalkOrder(const Row& a, const Row& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    if (a.patientId != b.patientId)
        return a.patientId < b.patientId;
    // Text order, so rows with one key but differently written sequences, such as "1" and "01",
    // still come out in a fixed order.
    if (const int bySeq = a.seq.compare(b.seq); bySeq != 0)
        return bySeq < 0;
    return a.id < b.id;
}

// Rows of one query, put in key order: patient ID alone, or patient ID * 100 + sequence.
std::vector<Row> readRows(db::Connection& c, const QString& sql, bool tumourKey, int idColumn, int patientColumn,
                          int seqColumn, int dateColumn)
{
    core::TickActivity();
    std::vector<Row> rows;
    QSqlQuery q = c.exec(sql);
    while (q.next()) {
        Row r;
        r.id = q.value(idColumn).toLongLong();
        r.patientId = q.value(patientColumn).toLongLong();
        if (seqColumn >= 0 && !q.value(seqColumn).isNull())
            r.seq = q.value(seqColumn).toString();
        if (dateColumn >= 0)
            r.dxDate = q.value(dateColumn);
        // For example patient 1234 with sequence "02" gets key 123402; with tumourKey false the
        // key is just 1234.
        r.key = tumourKey ? r.patientId * 100 + sequenceValue(r.seq) : r.patientId;
        rows.push_back(std::move(r));
    }
    // Sorting lets a walk advance a single index through the partner set instead of searching it.
    std::sort(rows.begin(), rows.end(), inWalkOrder);
    return rows;
}

// One pass's orphan list; opening truncates, so each run replaces the earlier file, and an open or
// write failure throws AppError for run to report.
class OrphanFile {
public:
    explicit OrphanFile(const QString& path) : m_file(path)
    {
        if (!config::OpenPrivateFile(m_file, QIODevice::WriteOnly | QIODevice::Truncate))
            throw AppError(errnum::PathFileAccessError, "Quendle", "Path/File access error: " + path);
    }
    void write(const QString& line)
    {
        // Each line is encoded as Latin-1 and ends in CR LF; a negative byte count means the write
        // failed.
        if (m_file.write(line.toLatin1() + "\r\n") < 0)
            throw AppError(57, "Quendle", "Device I/O error: " + m_file.fileName());
    }

private:
    QFile m_file;
};

// The row each set stands on, for a failure's message: none while a set is not open or is past its last row.
struct Positions {
    const Row* patient = nullptr;
    const Row* tumour = nullptr;
    const Row* abstract = nullptr; // the filed abstracts in the third pass, the analytic ones in the fourth

    // The most specific position wins: abstract over tumour over patient, and an empty string when
    // no set is open.
    QString context() const
    {
        if (abstract)
            return "PatientID: " + QString::number(abstract->patientId) + " AbsRefID: " + QString::number(abstract->id);
        if (tumour)
            return "PatientID: " + QString::number(tumour->patientId) + " MedRefID: " + QString::number(tumour->id);
        if (patient)
            return "PatientID: " + QString::number(patient->patientId);
        return {};
    }
};

// Null for an empty set, so context falls back to the next set.
const Row* firstRow(const std::vector<Row>& rows)
{
    return rows.empty() ? nullptr : &rows.front();
}

// Year from the date text's first four characters; Null or blank gives no year, while non-numeric
// text gives 0, which tally then rejects as out of range.
std::optional<int> diagnosisYear(const QVariant& dxDate)
{
    if (dxDate.isNull())
        return std::nullopt;
    const QString text = dxDate.toString();
    // A blank date is no date, as a Null one.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int year = text.left(4).trimmed().toInt(&ok);
    return ok ? year : 0;
}
} // namespace

IntegrityCheck::IntegrityCheck(db::Connection& main, QString folder) : m_main(main), m_folder(std::move(folder)) {}

IntegrityResult IntegrityCheck::run()
{
    IntegrityResult r;
    // The sets outlive the run's body, so that a failure can still name the rows they stand on.
    Positions at;
    std::vector<Row> patients, tumoursByPatient, tumours, filed, analytic;
    // The run only reads (its orphan files are made again by the next run): it can stop anywhere.
    struct Stopped {};
    // Throwing Stopped unwinds to the handler below, which returns the partial result marked
    // stopped.
    const auto stopPoint = [&] {
        if (m_stopRequested && m_stopRequested())
            throw Stopped();
    };
    const auto status = [&](const QString& text) {
        if (m_status)
            m_status(text);
        stopPoint();
    };
    const auto progress = [&] {
        if (m_progress)
            m_progress(r);
        stopPoint();
    };
    try {
        status(QStringLiteral("Loading Tables ...   This may take a few minutes."));
        // Counts are of whole tables, so they include abstracts of every status, not only those
        // the walks examine.
        r.patients = m_main.scalar("SELECT count(*) FROM patients").toLongLong();
        r.cancers = m_main.scalar("SELECT count(*) FROM medicalsum").toLongLong();
        r.abstracts = m_main.scalar("SELECT count(*) FROM abstracts").toLongLong();
        progress();
        // A column of -1 means the query has no sequence or date column.
        patients = readRows(m_main, "SELECT PATIENTID FROM PATIENTS", false, 0, 0, -1, -1);
        at.patient = firstRow(patients);
        // Tumours keyed by patient ID alone, to match patients in passes one and two.
        tumoursByPatient =
            readRows(m_main, "SELECT MedRefID, PATIENTID, SeqNumCentr, DXDATE FROM MEDICALSUM", false, 0, 1, 2, 3);
        at.tumour = firstRow(tumoursByPatient);

        const auto tally = [&](std::map<int, std::int64_t>& years, const Row& row) {
            if (const auto year = diagnosisYear(row.dxDate)) {
                // A year outside 1800..9999, including the 0 from unreadable text, aborts the run
                // and is reported with the row at hand.
                if (*year < 1800 || *year > 9999)
                    throw AppError(errnum::SubscriptOutOfRange, "Quendle", "Subscript out of range");
                ++years[*year];
            }
        };
        // The merge walk: every row of d needs a partner in p with the same key. dAt and pAt follow the
        // rows the two sets stand on.
        const auto walk = [&](const QString& text, const std::vector<Row>& d, const Row*& dAt, const std::vector<Row>& p,
                              const Row*& pAt, int pass, std::int64_t& links, std::int64_t& orphans,
                              const std::function<QString(const Row&)>& line,
                              const std::function<void(const Row&)>& tallyRow) {
            // Positions are set before status, so a stop or an orphan file that cannot be opened
            // still leaves context naming the first rows.
            dAt = firstRow(d);
            pAt = firstRow(p);
            status(text);
            OrphanFile file(QDir(m_folder).filePath("Orphans" + QString::number(pass) + ".txt"));
            std::size_t j = 0;
            for (const Row& row : d) {
                dAt = &row;
                // Because d is sorted, j never moves back, so a pass is linear; several rows of d
                // with one key all match the same p[j].
                while (j < p.size() && p[j].key < row.key)
                    ++j;
                pAt = j < p.size() ? &p[j] : nullptr;
                if (tallyRow)
                    tallyRow(row);
                if (j < p.size() && p[j].key == row.key) {
                    // Progress at the 100th, 200th … link, but at the 1st, 101st … orphan, so the
                    // first orphan is reported at once.
                    if (++links % 100 == 0)
                        progress();
                } else {
                    const QString l = line(row);
                    r.orphans << l;
                    file.write(l);
                    if (++orphans % 100 == 1)
                        progress();
                }
            }
            // Only the walked set's position is cleared after its last row; the partner's stays
            // where the walk left it.
            dAt = nullptr;
            progress();
        };
        const auto patLine = [](const Row& row) { return "  PAT  " + QString::number(row.patientId); };
        const auto canLine = [](const Row& row) {
            return "  CAN  " + QString::number(row.patientId) + "/" + row.seq;
        };
        const auto absLine = [](const Row& row) { return "  ABS  " + QString::number(row.id); };

        walk(QStringLiteral("Checking Patient >> Cancer Table links"), patients, at.patient, tumoursByPatient,
             at.tumour, 1, r.patientToCancer, r.patientOrphans, patLine, {});
        walk(QStringLiteral("Checking Cancer >> Patient Table links"), tumoursByPatient, at.tumour, patients,
             at.patient, 2, r.cancerToPatient, r.cancerOrphans, canLine,
             [&](const Row& row) { tally(r.tumourYears, row); });

        // A copy re-keyed as patient ID * 100 + sequence to match the abstracts' keys, and sorted
        // again because the keys changed.
        tumours = tumoursByPatient;
        for (Row& t : tumours)
            t.key = t.patientId * 100 + sequenceValue(t.seq);
        std::sort(tumours.begin(), tumours.end(), inWalkOrder);
        // Only abstracts with STATUS1 from 100 to 103, keyed like tumours.
        filed =
            readRows(m_main, "SELECT AbsrefID, PATIENTID, SeqNumCentr FROM ABSTRACTS WHERE STATUS1 > 99 AND STATUS1 < 104",
                     true, 0, 1, 2, -1);
        // Pass three adds to cancerOrphans, the same counter as pass two.
        walk(QStringLiteral("Checking Cancer >> Abstracts Table links"), tumours, at.tumour, filed, at.abstract, 3,
             r.cancerToAbstract, r.cancerOrphans, canLine, {});

        // Analytic projects name their member columns: only plain numbers are spliced.
        core::TickActivity();
        QStringList terms;
        const QStringList abstractColumns = m_main.columns("ABSTRACTS");
        QSqlQuery projects = m_main.exec("SELECT PROJECTID FROM PROJECTS WHERE PROJECTTYPE = 1 ORDER BY PROJECTID");
        while (projects.next()) {
            bool ok = false;
            // Only project IDs read as numbers, and whose PROJECTn column ABSTRACTS really has,
            // become terms: project 7 gives "PROJECT7 = -1".
            const qlonglong id = projects.value(0).toLongLong(&ok);
            const QString column = "PROJECT" + QString::number(id);
            if (ok && abstractColumns.contains(column, Qt::CaseInsensitive))
                terms << column + " = -1";
        }
        if (!terms.isEmpty()) {
            core::TickActivity();
            // An abstract is analytic when any listed project column holds -1.
            analytic = readRows(m_main,
                                "SELECT ABSREFID, PATIENTID, SeqNumCentr, DXDATE FROM ABSTRACTS WHERE STATUS1 > 99 AND "
                                "STATUS1 < 104 AND (" +
                                    terms.join(" OR ") + ")",
                                true, 0, 1, 2, 3);
        }
        // Without an analytic project there is nothing to examine: the pass finds no link and no orphan.
        walk(QStringLiteral("Checking Abstract >> Cancer Table links"), analytic, at.abstract, tumours, at.tumour, 4,
             r.abstractToCancer, r.abstractOrphans, absLine, [&](const Row& row) { tally(r.abstractYears, row); });
        return r;
    } catch (const Stopped&) {
        r.stopped = true;
        return r;
    } catch (const AppError& e) {
        // For example "Error occurred while running integrity check.\n<description>(<number>)",
        // with the row's context on a last line.
        QString message = "Error occurred while running integrity check.\n" + e.description() + "(" +
                          QString::number(e.number()) + ")";
        if (const QString context = at.context(); !context.isEmpty())
            message += "\n" + context;
        // The failure carries the counts gathered until the error.
        throw IntegrityFailure{message, r};
    }
}

QString PrintZones(const QStringList& items)
{
    QString line;
    for (int k = 0; k < items.size(); ++k) {
        // Zone k starts at column 14 * k, but an item never overlaps the text before it: after a
        // 30-character line the third item starts at (30 + 13) / 14 * 14 = 42 instead of 28. A
        // line ending exactly on a boundary gets no gap.
        const int zoneStart = 14 * k;
        const int next = int((line.size() + 13) / 14) * 14;
        const int start = std::max(zoneStart, next);
        line = line.leftJustified(start, u' ') + items[k];
    }
    return line;
}

QStringList IntegrityReportLines(const IntegrityResult& r, const QString& databaseName, const QDateTime& now)
{
    const QLocale locale = QLocale::system();
    const auto yearLines = [](const std::map<int, std::int64_t>& years) {
        QStringList out;
        for (const auto& [year, count] : years)
            if (count != 0)
                out << QString::number(year).rightJustified(4, u'0') + "  " + QString::number(count).rightJustified(6);
        return out;
    };
    QStringList lines;
    // Date and time use the system locale's short formats, the time in the second zone at column
    // 14.
    lines << QString() << PrintZones({locale.toString(now.date(), QLocale::ShortFormat), locale.toString(now.time(), QLocale::ShortFormat)})
          << QString() << "Database Relational Integrity Check on " + databaseName
          << "This program reviews only analytic (structured) cases." << QString()
          << PrintZones({QString(), "Records", "Orphans"})
          << PrintZones({"PAT", QString::number(r.patients), QString::number(r.patientOrphans)})
          << PrintZones({"CAN", QString::number(r.cancers), QString::number(r.cancerOrphans)})
          << PrintZones({"ABS", QString::number(r.abstracts), QString::number(r.abstractOrphans)}) << QString()
          << "Medical Summaries By Year" << QString() << "Year   MedSums  " << QString();
    lines << yearLines(r.tumourYears);
    lines << QString() << "Abstracts By Year" << QString() << "Year   Abstracts" << QString();
    lines << yearLines(r.abstractYears);
    lines << QString() << "List of Orphaned Records:" << "Legend:" << "  PAT:  PatiendID" << "  CAN:  PatientID/SeqTum"
          << "  ABS:  AbsrefID" << QString();
    // With no orphans the list section still ends with a line saying so.
    if (r.orphans.isEmpty())
        lines << "No Orphaned Records.";
    else
        lines << r.orphans;
    return lines;
}

QString IntegrityReportPath(const QString& programFolder)
{
    // The report lives in the EXPORTS folder, named by a UTF-16 constant, under the program
    // folder.
    const QDir exports(QDir(programFolder).filePath(QString::fromUtf16(core::kExportsFolder)));
    return exports.filePath(QStringLiteral("INTEGCHK.TXT"));
}

QString WriteIntegrityReport(const QString& programFolder, const IntegrityResult& result, const QString& databaseName,
                             const QDateTime& now)
{
    QDir folder(programFolder);
    const QString exports = QString::fromUtf16(core::kExportsFolder);
    // The folder is made only when absent; a failed mkpath throws.
    if (!folder.exists(exports) && !folder.mkpath(exports))
        throw AppError(errnum::PathNotFound, "Quendle", "Path not found: " + folder.filePath(exports));
    const QString path = IntegrityReportPath(programFolder);
    QFile file(path);
    if (!config::OpenPrivateFile(file, QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(errnum::PathFileAccessError, "Quendle", "Path/File access error: " + path);
    // The whole report is built in memory and written in one call; a short write counts as
    // failure.
    QByteArray text;
    for (const QString& line : IntegrityReportLines(result, databaseName, now))
        text += line.toLatin1() + "\r\n";
    if (file.write(text) != text.size())
        throw AppError(57, "Quendle", "Device I/O error: " + path);
    return path;
}

} // namespace quendle::admin
