/*
 * Imports one fixed-length NAACCR abstract file into the registry as a single transaction.
 * QndImportData re-checks the file, adds its IMPORTLOG row, then reads one record at a time into
 * importRecord, which builds an abstract with the chosen project flags and, on a match run for
 * analytical projects, links it, files it as a new patient and tumor, or leaves it pending.
 * Per-file totals and current objects live in a Run. The user's answer commits or rolls back; the
 * log result is written inside the transaction, and the file is deleted only after commit.
 */
#include "main/import/NaaccrImport.h"

#include "main/core/ActionGuard.h"
#include "main/core/Today.h"
#include "main/linkage/ImportDetail.h"
#include "main/records/CaseRecords.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/Prompter.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <memory>
#include <optional>

namespace quendle::import {

using dataobjects::Abstracts;

namespace {

// A function-local static: one slot for the whole process, empty until setImportLinkageRun fills
// it.
ImportLinkageRun& linkageRunSlot()
{
    static ImportLinkageRun run;
    return run;
}

QString todayStored()
{
    // Dates are stored as yyyyMMdd text.
    return core::Today().toString(QStringLiteral("yyyyMMdd"));
}

QString stored(const Abstracts& a, const char* name)
{
    // An absent field reads as an empty string.
    return a.Fields(QString::fromLatin1(name)).value_or(QString());
}

void setText(Abstracts& a, const char* name, const QString& value)
{
    a.SetField(QString::fromLatin1(name), value);
}

// Pending with a reason, away from any case.
void makePending(Abstracts& a, int status2, bool writeStatusDate2)
{
    // PatientID and MedRefID 0 and SeqNumCentr 00 detach the abstract from any case; Status1
    // becomes pending with status2 as its reason. StatusDate2 is written only on request: the
    // no-linkage path passes false along with no reason.
    const QString today = todayStored();
    setText(a, "PatientID", QStringLiteral("0"));
    setText(a, "MedRefID", QStringLiteral("0"));
    setText(a, "SeqNumCentr", QStringLiteral("00"));
    setText(a, "Status1", QString::number(dataobjects::kStatusPending));
    setText(a, "Status2", QString::number(status2));
    setText(a, "StatusDate1", today);
    if (writeStatusDate2)
        setText(a, "StatusDate2", today);
}

// Pending reasons (Status2) the import gives.
constexpr int kPendingSequence = 1;
constexpr int kPendingPatientLinkage = 2;

} // namespace

// Replaces the linkage step for every later import in the process; an empty function brings back
// the fallback.
void setImportLinkageRun(ImportLinkageRun run)
{
    linkageRunSlot() = std::move(run);
}

const ImportLinkageRun& importLinkageRun()
{
    // The fallback is static so the returned reference stays valid after the call.
    static const ImportLinkageRun fallback = PendForPatientLinkage;
    return linkageRunSlot() ? linkageRunSlot() : fallback;
}

// The fallback step: no linkage at all; the abstract is pended for patient linkage and counted,
// whatever the consolidated-edit flag says.
void PendForPatientLinkage(Abstracts& abstract, ImportCounters& counters, bool /*consolidatedEditsReady*/)
{
    abstract.SetDisplayValues(false);
    makePending(abstract, kPendingPatientLinkage, true);
    ++counters.PendingPatientLinkage;
}

QString NewCaseSeqNumCentr(const QString& psite, const QString& behavior, const QString& dxDate,
                           const QString& seqNumHosp)
{
    // Rules are tried in order and the first match wins. Example: a site starting C53 with
    // behavior 2 and a diagnosis string at or above 19960101 gives 98 whatever seqNumHosp is;
    // seqNumHosp 60 or 88 gives 60; a blank seqNumHosp with behavior 0 or 1 gives 60; anything
    // else 00. The date test compares text, which orders correctly for equal-length yyyyMMdd
    // strings.
    const bool blank = seqNumHosp.trimmed().isEmpty();
    if (psite.left(3) == QLatin1String("C53") && behavior == QLatin1String("2") && dxDate >= QLatin1String("19960101"))
        return QStringLiteral("98");
    if (seqNumHosp == QLatin1String("60") || seqNumHosp == QLatin1String("88"))
        return QStringLiteral("60");
    if (blank && (behavior == QLatin1String("0") || behavior == QLatin1String("1")))
        return QStringLiteral("60");
    return QStringLiteral("00");
}

std::int64_t ParseAbsRefID(QStringView field, std::int32_t recordNumber)
{
    const QStringView digits = field.trimmed();
    // Only 1 to 18 digits after trimming are accepted, so the value fits in 64 bits. Example: "
    // 0000012345" gives 12345, while "12A", a blank field or all zeros become 0 and throw a
    // type-mismatch error naming the record.
    bool ok = !digits.isEmpty() && digits.size() <= 18;
    for (QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const std::int64_t value = ok ? digits.toLongLong() : 0;
    if (value <= 0)
        throw AppError(errnum::TypeMismatch, QStringLiteral("QndImportData"),
                       QStringLiteral("Type mismatch: the AbsRefID of record %1 is \"%2\", not a whole number above 0.")
                           .arg(recordNumber)
                           .arg(field.toString()));
    return value;
}

// The state of one file's run.
struct NaaccrImport::Run {
    // Holds references to the caller's settings and observer, so a Run must not outlive the
    // QndImportData call that made it.
    Run(const ImportSettings& s, const ImportObserver& o) : settings(s), observer(o) {}
    const ImportSettings& settings;
    const ImportObserver& observer;
    ImportCounters counters;
    std::int32_t processed = 0;
    std::int32_t newCases = 0;
    QString caseIds;
    std::int32_t total = 0;
    int absRefStart = 0;
    // detail writes the per-record detail rows; matcher exists only when the match run uses local
    // matching; candidates is refilled for each record.
    std::unique_ptr<linkage::ImportDetailWriter> detail;
    std::unique_ptr<linkage::LocalMatcher> matcher;
    std::vector<linkage::MatchResult> candidates;
    // The current record's objects are kept here and replaced by the next record's, so only one
    // record's objects are alive at a time.
    std::unique_ptr<Abstracts> abstract;
    std::unique_ptr<dataobjects::Patient> patient;
    std::unique_ptr<dataobjects::Tumor> tumor;

    ImportProgress figures(std::int32_t current) const
    {
        ImportProgress p;
        p.current = current;
        p.total = total;
        p.processed = processed;
        p.newCases = newCases;
        p.newTumors = counters.NewTumors;
        p.newFacilities = counters.NewFacilities;
        // Pending is every processed record not disposed of at import, linked ones included.
        // Example: current 1 of total 3 gives 33.3, rounded to 33 percent; a total of 0 gives 0.
        p.pending = processed - counters.DisposedAtImport;
        p.percent = total > 0 ? int(std::lround(100.0 * current / total)) : 0;
        return p;
    }
};

NaaccrImport::NaaccrImport(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                           const dataobjects::NAACCRInfo& layout, const QString& version, ui::Prompter& prompter)
    : m_conn(main), m_factory(factory), m_layout(layout), m_version(version), m_prompter(prompter)
{
}

void NaaccrImport::importRecord(Run& run, const QString& record, std::int32_t recordNumber)
{
    const ImportSettings& s = run.settings;
    // absRefStart is 1-based while mid is 0-based: with absRefStart 91 the ten characters at
    // indices 90 to 99 are parsed.
    const std::int64_t absRefId =
        ParseAbsRefID(QStringView(record).mid(run.absRefStart - 1, 10), recordNumber);

    // The mode is set back to FetchCase for each record because a new case below switches the
    // factory to NewRows.
    m_factory.setOpenMode(dataobjects::OpenMode::FetchCase);
    run.abstract = m_factory.GetAbstracts(-1, -1, -1);
    Abstracts& a = *run.abstract;
    records::AddAbstract(absRefId, record, a, m_layout);
    a.SetDisplayValues(false);
    // SeqNumCentr starts at 00 and only a new case changes it. Each PROJECTn, n from 1 to 20,
    // becomes -1 when its chosen flag is -1 and 0 otherwise; flag index 0 is not used.
    setText(a, "SeqNumCentr", QStringLiteral("00"));
    // Every chosen project is written (not only the first five).
    for (int n = 1; n <= 20; ++n)
        a.SetField(QStringLiteral("PROJECT%1").arg(n), s.projectFlags[size_t(n)] == -1 ? QStringLiteral("-1")
                                                                                         : QStringLiteral("0"));
    // These flags decide which case objects are written at the end of the record.
    bool patientAdded = false;
    bool tumorAdded = false;
    // The best candidate's score goes to the detail row; it stays 0 with no match run or no
    // candidate.
    std::int32_t score = 0;

    // Matching runs only on a match run for project type 1; otherwise the abstract is saved as
    // read, with no case and SeqNumCentr 00.
    if (s.matchRun && s.projectType == 1) {
        run.candidates.clear();
        int k = 0;
        try {
            // A match function in the settings replaces the local matcher; it fills the candidate
            // list and returns the count it found.
            if (s.match) {
                k = s.match(m_conn, a, run.candidates);
            } else {
                run.candidates = run.matcher->match(m_conn, linkage::fieldsOf(a));
                k = int(run.candidates.size());
            }
        } catch (const AppError& e) {
            // The error keeps its number and description; its source gains the step name.
            throw AppError(e.number(), e.source() + ", Get_Match_Results", e.description());
        }
        // The count is capped at the list's size, so candidates[0] and candidates[1] below never
        // index past the list.
        k = std::min<int>(k, int(run.candidates.size()));
        if (k > 0) {
            const auto& best = run.candidates[0];
            score = best.Score;
            const linkage::LinkageSettings& ls = s.linkage;
            bool link = false;
            // With linking during import off, any match only makes the abstract pending without a
            // reason, counted with the patient-linkage pendings.
            if (!ls.gblnLinkDuringImport) {
                makePending(a, dataobjects::kNoPendingReason, false);
                ++run.counters.PendingPatientLinkage;
            } else {
                // candidates[0] is taken as the best. Example with a sure score of 90 and a
                // required difference of 5: a single candidate at 92 links; 95 and 92 differ by 3,
                // so the abstract is pended; 95 and 80 link; 85 and 60 stay pending because 85 is
                // below 90.
                if (k == 1)
                    link = best.Score >= ls.giSurePatientMatch;
                else if (std::int16_t(best.Score - run.candidates[1].Score) < ls.giScoreDifferenceForPatientLink)
                    link = false;
                else
                    link = best.Score >= ls.giSurePatientMatch;
                if (link) {
                    setText(a, "PatientID", QString::number(best.PatientID));
                    // The abstract is written with its patient before the linkage step sees it,
                    // inside the file's transaction.
                    a.Update(db::Join::Whole);
                    ++run.counters.Linked;
                    // The installed step adds its own counters; m_consolidatedReady tells it
                    // whether consolidated edits were loaded for this importer.
                    importLinkageRun()(a, run.counters, m_consolidatedReady);
                    a.SetDisplayValues(false);
                } else {
                    makePending(a, kPendingPatientLinkage, true);
                    ++run.counters.PendingPatientLinkage;
                }
            }
        } else {
            // No candidate: a hospital sequence that is set and not 00, 60, 88, 98 or 99 pends the
            // abstract for sequence. Example: 01 is pended; blank, 00 or 60 become a new case. The
            // values 60 to 99 are compared untrimmed.
            const QString seqHosp = stored(a, "SeqNumHosp");
            const QString t = seqHosp.trimmed();
            if (!t.isEmpty() && t != "00" && seqHosp != "60" && seqHosp != "88" && seqHosp != "98" && seqHosp != "99") {
                makePending(a, kPendingSequence, true);
                ++run.counters.PendingTumorSequence;
            } else {
                // Each new case takes the next Patients id, listed in caseIds as "[id] " for the
                // log.
                const std::int64_t patientId = m_factory.NextID(QStringLiteral("Patients"));
                run.caseIds += '[' + QString::number(patientId) + "] ";
                // The abstract is filed as a new patient with no pending reason and today's status
                // date.
                setText(a, "Status1", QString::number(dataobjects::kStatusFiledNewPatient));
                setText(a, "StatusDate1", todayStored());
                setText(a, "Status2", QStringLiteral("0"));
                // Fresh objects per case keep memory flat over a long file.
                m_factory.setOpenMode(dataobjects::OpenMode::NewRows);
                run.patient = m_factory.GetPatient(-1);
                run.tumor = m_factory.GetTumors(-1, -1);
                records::AddPatient(patientId, a, *run.patient, m_layout);
                setText(a, "PatientID", QString::number(patientId));
                patientAdded = true;
                // The tumor gets its own MedicalSum id.
                const std::int64_t medRefId = m_factory.NextID(QStringLiteral("MedicalSum"));
                records::AddTumor(medRefId, a, *run.tumor, m_layout);
                run.tumor->SetDisplayValues(false);
                tumorAdded = true;
                // The centre sequence from NewCaseSeqNumCentr goes to both the abstract and the
                // tumor so the two agree.
                const QString seq = NewCaseSeqNumCentr(stored(a, "PSite"), stored(a, "BehaviorICDO3"),
                                                       stored(a, "DxDate"), seqHosp);
                setText(a, "SeqNumCentr", seq);
                run.tumor->SetField(QStringLiteral("SeqNumCentr"), seq);
                ++run.newCases;
                // New cases count as disposed of at import, so they drop out of the pending
                // figure.
                ++run.counters.DisposedAtImport;
                if (run.observer.newCase)
                    run.observer.newCase(run.figures(recordNumber));
            }
        }
    }

    // The detail row is written before the case objects, with no other object passed.
    run.detail->ImportDetailRtn(absRefId, a, nullptr, score);
    // Any failure undoes the whole file, so the record's writes join its transaction whole.
    if (patientAdded)
        run.patient->Update(db::Join::Whole);
    if (tumorAdded)
        run.tumor->Update(db::Join::Whole);
    // The abstract is written last, after the patient and tumor it now refers to.
    a.Update(db::Join::Whole);
}

ImportOutcome NaaccrImport::QndImportData(const QString& path, const ImportSettings& settings,
                                          const ImportObserver& observer, std::int32_t listedRecords)
{
    // totalRecords starts at the count known when the file was listed; the re-check replaces it
    // when the file passes.
    ImportOutcome out;
    out.totalRecords = listedRecords;
    // An unattended run shows no boxes and keeps the data without asking.
    const bool quiet = settings.unattended;
    auto status = [&](const QString& text) {
        if (observer.status)
            observer.status(text);
    };
    // Shared with fail for its message; after the loop it is set past the last record so a later
    // failure does not name a real record.
    std::int32_t recordNumber = 0;
    // Only once the row exists does fail write a failure result to it.
    bool logRowAdded = false;
    QFile file(path);

    // A log write once the outcome is settled: its failure is handed back, the outcome stands.
    auto logAfterOutcome = [&](const std::function<void()>& write) {
        // A failed log write is kept in out.logFailure; the outcome itself is not changed.
        try {
            write();
        } catch (const AppError& e) {
            out.logFailure = e;
        }
    };

    // A failure anywhere: undone, logged and reported; the file stays. A lost connection is
    // named plainly, once: the log row that it may keep from being written is not told again.
    auto fail = [&](const QString& number, const QString& description, const QString& source, bool lost = false) {
        // fail runs after the catch blocks have dropped the transaction, so its log write is
        // outside it. When the connection was lost, a log failure that is itself a lost connection
        // is discarded, since the user was already told.
        out.notImported = true;
        out.message = "Import aborted due to errors.\r\nError: " + description + "\r\nError Number: " + number +
                      "\r\nError Source: " + source + "\r\nFile Name: " + path + "\r\nRecord Number:  " +
                      QString::number(recordNumber);
        if (!quiet && lost)
            core::TellConnectionLost(m_prompter);
        else if (!quiet)
            m_prompter.msgBox(out.message, ui::Buttons::OK, ui::Icon::None, QStringLiteral("QndImportData"));
        file.close();
        if (logRowAdded)
            logAfterOutcome([&] { LogFailed(m_conn, out.importId, out.totalRecords, out.message); });
        if (lost && out.logFailure && db::isConnectionLost(*out.logFailure))
            out.logFailure.reset();
        status(QStringLiteral(" Ready"));
        return out;
    };

    // Optional so the catch blocks and the keep-or-discard decision can end the transaction early.
    std::optional<db::Transaction> tx;
    try {
        // The consolidated-edit configuration is filled only when both a configuration and a
        // filler are given; m_consolidatedReady then stays set for this importer.
        if (!settings.consolidatedConfig.isEmpty() && settings.fillConfig) {
            settings.fillConfig(settings.consolidatedConfig);
            m_consolidatedReady = true;
        }
        // Stale rows are marked before this file's row is added, so the new row is never taken for
        // an interrupted one.
        MarkInterruptedImports(m_conn);
        // The file is checked again whole: it may have gone or changed since it was listed.
        const FileFacts facts = CheckImportFile(path, m_layout, m_version);
        if (!facts.refused)
            out.totalRecords = facts.totalRecords;
        // The log row is added even for a refused file, with the count known at listing.
        out.importId = m_factory.NextID(QStringLiteral("ImportLog"));
        AddImportLogRow(m_conn, {out.importId, path, out.totalRecords, settings.userId, settings.matchRun});
        logRowAdded = true;

        if (facts.refused) {
            // A file that no longer exists gets only a message, leaving ABSIMPORTED empty; any
            // other refusal is logged as failed. Both return before any data is read, and the file
            // stays.
            if (!QFileInfo::exists(path)) {
                out.message = path + " not found. ";
                if (!quiet)
                    m_prompter.msgBox(out.message, ui::Buttons::OK, ui::Icon::None, {});
                LogMessage(m_conn, out.importId, out.message);
                return out;
            }
            if (!quiet)
                ShowRefusal(m_prompter, facts);
            out.message = facts.message;
            LogFailed(m_conn, out.importId, out.totalRecords, out.message);
            return out;
        }
        if (observer.facts)
            observer.facts(facts);
        const int length = m_layout.RecordLength(1);
        // Each record occupies length bytes, plus two for CR LF when the first record was followed
        // by a CR.
        const int unit = facts.framing == 2 ? length + 2 : length;
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(errnum::FileNotFound, QStringLiteral("QndImportData"), "Unable to open the file: " + file.errorString());

        status(QStringLiteral(" Importing ..."));
        Run run(settings, observer);
        run.total = facts.totalRecords;
        run.absRefStart = m_layout.FieldStart(m_layout.IndexOfField(QStringLiteral("AbsRefID")));
        // AbsRefID needs ten columns inside the record: with length 100, a start of 91 ends at
        // column 100 and passes, while 92 would run past and is refused.
        if (run.absRefStart < 1 || run.absRefStart + 9 > length)
            throw AppError(errnum::ItemNotFound, QStringLiteral("QndImportData"), QStringLiteral("The layout places no AbsRefID."));
        // The local matcher is built only when no match function is given, with the
        // potential-match score from the linkage settings.
        if (settings.matchRun && settings.projectType == 1 && !settings.match) {
            run.matcher = std::make_unique<linkage::LocalMatcher>(settings.matching);
            run.matcher->setPotentialMatchScore(settings.linkage.giPotentialPatientMatch);
        }
        // An already open transaction is reported as error 3246 rather than nested.
        if (m_conn.inTransaction())
            throw AppError(3246, QStringLiteral("QndImportData"),
                           QStringLiteral("A transaction is already open on the registry database."));
        tx.emplace(m_conn);
        // The registry is in exclusive use: the confirmation below decides this transaction, and the
        // boxes of the linkage come inside it, with nobody else waiting on it.
        const db::ClerkDecidesTransaction clerkDecides(m_conn);
        // The detail writer is created inside the transaction, so its rows are kept or undone with
        // the file's data.
        run.detail = std::make_unique<linkage::ImportDetailWriter>(m_conn, out.importId, run.total);

        QByteArray bytes;
        bool cancelled = false;
        for (recordNumber = 1; recordNumber <= run.total; ++recordNumber) {
            // Cancel is checked before each record; a cancel leaves the loop with the records so
            // far still in the transaction, to be rolled back below.
            if (observer.cancelRequested && observer.cancelRequested()) {
                cancelled = true;
                break;
            }
            // A short read means the file shrank after the check; error 62 aborts the whole file.
            bytes = file.read(unit);
            if (bytes.size() != unit)
                throw AppError(62, QStringLiteral("QndImportData"),
                               QStringLiteral("Input past end of file: the file changed while it was imported."));
            // With CR LF framing every record must end in CR LF, not just the first one checked
            // earlier.
            if (unit != length && (bytes[length] != '\r' || bytes[length + 1] != '\n'))
                throw AppError(62, QStringLiteral("QndImportData"),
                               QStringLiteral("The record is not followed by CR LF."));
            // No field may hold NUL: PostgreSQL cannot store it, so neither engine takes it.
            if (QByteArrayView(bytes).first(length).contains('\0'))
                throw AppError(62, QStringLiteral("QndImportData"),
                               QStringLiteral("The record holds a NUL character (code 0), which no field may hold."));
            // Only the record's own bytes are decoded from Windows-1252; the line end is dropped.
            importRecord(run, text::DecodeWindows1252(QByteArrayView(bytes).first(length)), recordNumber);
            ++run.processed;
            if (observer.progress)
                observer.progress(run.figures(recordNumber));
        }
        // The last record's objects are released before the transaction is decided.
        run.abstract.reset();
        run.patient.reset();
        run.tumor.reset();
        run.detail.reset();
        file.close();
        out.processed = run.processed;
        out.newCases = run.newCases;
        out.caseIds = run.caseIds;
        out.counters = run.counters;
        recordNumber = run.total + 1;

        // A cancel skips the question and always rolls back; an unattended run keeps the data
        // without asking.
        bool keep = !cancelled;
        if (keep && !quiet) {
            keep = m_prompter.msgBox("Data from " + path +
                                         " is ready to become part of the database permanently.  Save imported data "
                                         "to the database?",
                                     ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Confirm Import")) ==
                   ui::Answer::Yes;
        }
        if (!keep) {
            // Rolled back first, so the refusal logged below stands outside the undone data; the
            // returned figures are zeroed to match.
            tx->rollback();
            tx.reset();
            if (!quiet)
                m_prompter.msgBox("Data imported from " + path + " is rolled back.", ui::Buttons::OK,
                                  ui::Icon::Information, QStringLiteral("Import"));
            out.message = QStringLiteral("Import cancelled by user.");
            out.processed = 0;
            out.newCases = 0;
            out.caseIds.clear();
            out.counters = {};
            logAfterOutcome([&] { LogRefused(m_conn, out.importId, out.totalRecords, out.message); });
            status(QStringLiteral(" Ready"));
            return out;
        }
        // The result is written with the data, so that a row without a result never stands for
        // committed data. Committed first: the file goes only once its data stands.
        out.message = QStringLiteral("Import Complete.");
        // Logged before the commit, inside the transaction; if the commit throws, the catch blocks
        // log a failure instead.
        LogImported(m_conn, out.importId, out.totalRecords, out.message, out.processed, out.newCases, out.caseIds,
                    out.counters);
        tx->commit();
        tx.reset();
        out.notImported = false;
        status(QStringLiteral(" Ready"));
    } catch (const AppError& e) {
        // The transaction is dropped before fail writes the log.
        tx.reset();
        return fail(QString::number(e.number()), e.description(), e.source(), db::isConnectionLost(e));
    } catch (const std::exception& e) {
        tx.reset();
        // Errors other than AppError are reported with number -1.
        return fail(QStringLiteral("-1"), QString::fromLocal8Bit(e.what()), QStringLiteral("QndImportData"));
    }

    // The file is removed only after a commit; if removal fails the data stays saved, fileKept is
    // set and the warning is added to the logged message.
    if (!QFile::remove(path)) {
        out.fileKept = true;
        const QString warning = "The data of " + path + " is saved, but the file could not be removed: " +
                                QFile(path).errorString() + ". Do not import it again.";
        if (!quiet)
            m_prompter.msgBox(warning, ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("Import"));
        out.message += ' ' + warning;
        logAfterOutcome([&] { LogMessage(m_conn, out.importId, out.message); });
    } else if (!quiet) {
        m_prompter.msgBox("Data from " + path + " is successfully posted to the database.", ui::Buttons::OK,
                          ui::Icon::Information, QStringLiteral("Import"));
    }
    return out;
}

} // namespace quendle::import
