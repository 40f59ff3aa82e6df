/*
 * Changes how cases, tumours and abstracts hang together: deleting a tumour or a case, detaching,
 * voiding or reassigning abstracts, moving or renumbering a tumour, and checking sequence numbers.
 * Each write runs in a db::Transaction on the main connection. It locks the case row first, then
 * the tumour and abstract rows it touches. Abstracts another user holds are refused before
 * anything is written, and a REKEYLOG row goes in before the commit. RecordUnavailable and plain
 * failures are passed on; other AppErrors are shown once the transaction ends and become a failure
 * result. LeavingAbstract records where a moving abstract was filed, so the tumour or case it
 * leaves empty can be deleted afterwards.
 */
#include "main/records/Restructure.h"

#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/LockOrder.h"
#include "main/core/Rights.h"
#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/error/ShownError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <algorithm>

namespace quendle::records {

namespace {

// The data access layer's text for a query that found no current row.
const char* const kNoCurrentRecordText =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.";
// A renumbering or move that would give two tumours of a case one number.
constexpr int kSequenceTaken = 1012;

// Reports of work that a caller's transaction may hold: shown once it has ended.
void showCritical(const QString& text, const QString& title = "Quendle")
{
    ShowAfterTransaction(text, title, ui::Icon::Critical);
}

void showInformation(const QString& text, const QString& title = "Quendle")
{
    ShowAfterTransaction(text, title, ui::Icon::Information);
}

// The numbered continuation tables of a case table that exist (MEDICALSUM_2, ...).
QStringList continuationTables(db::Connection& conn, const QString& base)
{
    QStringList found;
    // Stops at the first missing number, so tables after a gap are never found. With MEDICALSUM_2
    // and MEDICALSUM_3 present and MEDICALSUM_4 absent, it gives those two; at most the eight
    // tables _2.._9.
    for (int k = 2; k <= 9; ++k) {
        const QString name = base + "_" + QString::number(k);
        if (!conn.tableExists(name))
            break;
        found << name;
    }
    return found;
}

// Sets columns of the case rows whose keys keySelect gives, in whichever numbered table of the
// kind each column lives (the layout may place an item in ABSTRACTS_3 or MEDICALSUM_2); a
// numbered table without a row for a key gets one first, as the record objects do.
void setCaseColumns(db::Connection& conn, const QString& base, const QString& key, const QString& keySelect,
                    const QVariantList& keyParams, const QList<QPair<QString, QVariant>>& values)
{
    QStringList tables{base};
    tables += continuationTables(conn, base);
    QList<QStringList> columnsOf;
    // Column names are upper-cased once per table so each value's column can be matched without
    // regard to case.
    for (const QString& t : tables) {
        QStringList upper;
        for (const QString& c : conn.columns(t))
            upper << c.toUpper();
        columnsOf << upper;
    }
    // Each pass writes one table, base first. At k = 0 every value's home table is looked up
    // before any statement runs, so an unknown column throws before anything is changed.
    for (int k = 0; k < tables.size(); ++k) {
        QStringList sets;
        QVariantList params;
        for (const auto& [column, v] : values) {
            int home = -1;
            // The first table that has the column is its home: a column present in both the base
            // and a continuation table is written only to the base.
            for (int j = 0; j < tables.size() && home < 0; ++j)
                if (columnsOf[j].contains(column.toUpper()))
                    home = j;
            if (home < 0)
                throw AppError(errnum::ItemNotFound, "Quendle",
                               "Item cannot be found in the collection corresponding to the requested name or ordinal.");
            if (home == k) {
                sets << column + " = ?";
                params << v;
            }
        }
        if (sets.isEmpty())
            continue;
        // Adds continuation rows only for keys that keySelect picks in the base table and that the
        // continuation table lacks. Only keyParams are bound here, since this statement has no SET
        // placeholders.
        if (k > 0)
            conn.execute("INSERT INTO " + tables[k] + " (" + key + ") SELECT " + key + " FROM " + base + " WHERE " + key +
                             " IN (" + keySelect + ") AND " + key + " NOT IN (SELECT " + key + " FROM " + tables[k] + ")",
                         keyParams);
        // The bound values are the SET values followed by the key parameters, matching the order
        // of the placeholders. Example: PatientID and SeqNumCentr in ABSTRACTS and DateFacUpdated
        // in ABSTRACTS_2 give one UPDATE per table, with the _2 rows inserted first.
        conn.execute("UPDATE " + tables[k] + " SET " + sets.join(", ") + " WHERE " + key + " IN (" + keySelect + ")",
                     params + keyParams);
    }
}

QVariantList projectFlags(const db::Recordset& rs)
{
    QVariantList flags;
    // Project1..Project20 in order, with Null values kept as they are, for ProjectListText.
    for (int n = 1; n <= 20; ++n)
        flags << rs.value("Project" + QString::number(n));
    return flags;
}

// Detaches abstracts: to pending or void (with keepPending an abstract
// already pending keeps its Status1 and StatusDate1). whereSql selects the rows.
// clearLocks empties the abstract lock columns as well.
void detachAbstracts(db::Connection& conn, bool toPending, bool keepPending, bool clearLocks, const QString& whereSql,
                     const QVariantList& whereParams)
{
    // The same stored date stamps both status dates of every row the call changes.
    const QString today = todayStored();
    const QString locks = clearLocks ? ", AbstractLockedBy = '', AbstractLockedT = NULL" : "";
    core::TickActivity();
    // keepPending only matters when voiding. Going to pending, or voiding without it, overwrites
    // every selected row's Status1 and StatusDate1.
    if (toPending || !keepPending) {
        conn.execute(
            "UPDATE ABSTRACTS SET PatientID = 0, MedRefID = 0, Status1 = ?, StatusDate1 = ?, Status2 = 0, "
            "StatusDate2 = ?" +
                locks + " WHERE " + whereSql,
            QVariantList{int(toPending ? dataobjects::kStatusPending : dataobjects::kStatusVoid), today, today} +
                whereParams);
    } else {
        // StatusDate1 is listed before Status1 so its CASE reads the old status even on a database
        // that applies SET items left to right. Example: a pending abstract keeps its status and
        // date, while a filed one becomes void, dated today.
        conn.execute(QString("UPDATE ABSTRACTS SET PatientID = 0, MedRefID = 0, "
                             "StatusDate1 = CASE WHEN Status1 = %1 THEN StatusDate1 ELSE ? END, "
                             "Status1 = CASE WHEN Status1 = %1 THEN %1 ELSE %2 END, Status2 = 0, StatusDate2 = ?")
                             .arg(dataobjects::kStatusPending)
                             .arg(dataobjects::kStatusVoid) +
                         locks + " WHERE " + whereSql,
                     QVariantList{today, today} + whereParams);
    }
}

// A deletion detaches its abstracts and empties their locks: none may be one another user holds.
// Their holders are read inside the deletion's transaction, the rows locked as read, before
// anything is written; RecordUnavailable names the first held one.
void refuseAbstractsHeldByOthers(const QString& whereSql, const QVariantList& whereParams)
{
    // The own user's hold never refuses. The names are trimmed and compared without regard to
    // case, so " jdoe" and "JDOE" match. A Null or blank holder counts as free.
    const QString user = core::DataServices().userID().trimmed();
    core::TickActivity();
    for (const QVariantList& row :
         core::LockRowsOf(mainConnection(), core::LockedRow::Abstract,
                          "SELECT AbsRefID, AbstractLockedBy FROM ABSTRACTS WHERE " + whereSql + " ORDER BY AbsRefID",
                          whereParams)) {
        // The ORDER BY makes the refusal name the lowest AbsRefID that another user holds.
        const QString holder = row[1].isNull() ? QString() : row[1].toString().trimmed();
        if (!holder.isEmpty() && holder.compare(user, Qt::CaseInsensitive) != 0)
            throw AbstractInUse(row[0].toLongLong(), holder);
    }
}

// Deletes tumour rows from MEDICALSUM and every continuation table.
void deleteTumorRows(db::Connection& conn, const QString& medicalSumWhere, const QVariantList& params)
{
    // The continuation rows go first because their subquery finds the MedRefIDs through
    // MEDICALSUM; deleting MEDICALSUM first would leave them unmatched.
    for (const QString& t : continuationTables(conn, "MEDICALSUM"))
        conn.execute("DELETE FROM " + t + " WHERE MedRefID IN (SELECT MedRefID FROM MEDICALSUM WHERE " +
                         medicalSumWhere + ")",
                     params);
    conn.execute("DELETE FROM MEDICALSUM WHERE " + medicalSumWhere, params);
}

void deletePatientRows(db::Connection& conn, std::int64_t caseId)
{
    // Continuation rows first, then the base row, as for tumours.
    for (const QString& t : continuationTables(conn, "PATIENTS"))
        conn.execute("DELETE FROM " + t + " WHERE PatientID = ?", {qint64(caseId)});
    conn.execute("DELETE FROM PATIENTS WHERE PatientID = ?", {qint64(caseId)});
}

QString patientName(db::Connection& conn, std::int64_t caseId)
{
    core::TickActivity();
    // The NameX text is only used in the REKEYLOG wording.
    return conn.scalar("SELECT NameX FROM PATIENTS WHERE PatientID = ?", {qint64(caseId)}).toString();
}

// Runs a callable when the scope ends.
template <class F>
class ScopeExit {
public:
    // The callable runs in the destructor, so it runs on both normal and exceptional exits.
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ~ScopeExit()
    {
        if (m_armed)
            try { m_f(); } catch (...) {}
    }
    // After dismiss() the destructor does nothing.
    void dismiss() { m_armed = false; }

private:
    F m_f;
    bool m_armed = true;
};

} // namespace

// Reads the leading digits after trimming: "07A" gives 7, while "A1" and "" give 0. A digit string
// too long for int also gives 0, because QString::toInt fails.
int SeqNumValue(const QString& seq)
{
    const QString t = seq.trimmed();
    int i = 0;
    while (i < t.size() && t.at(i).isDigit())
        ++i;
    return i == 0 ? 0 : t.left(i).toInt();
}

// ---------------------------------------------------------------------------------------------

namespace {
// DeleteTumor on the case's tumour with that MedRefID (above 0), else the one with that number.
int deleteTumor(std::int64_t caseId, std::int64_t knownMedRefId, const QString& tumSeq, long answer)
{
    // An answer of 6 moves the tumour's abstracts to pending; any other value voids them.
    const bool toPending = answer == 6;
    try {
        auto& conn = mainConnection();
        db::Transaction tx(conn);
        // The case row is locked before the tumour and abstract rows, the same order the other
        // writes here use.
        core::LockCaseRow(conn, caseId);

        // The tumour first: its abstracts are found by its MedRefID.
        core::TickActivity();
        QString where = "PatientID = ?";
        QVariantList params{qint64(caseId)};
        // The tumour is chosen by MedRefID when one is known, otherwise by number. With neither,
        // the case's first tumour is taken.
        if (knownMedRefId > 0) {
            where += " AND MedRefID = ?";
            params << qint64(knownMedRefId);
        } else if (!tumSeq.isEmpty()) {
            where += " AND SeqNumCentr = ?";
            params << tumSeq;
        }
        // With no number, the case's first tumour; a tumour without a number sorts first.
        auto tumor = db::Recordset::open(conn, "SELECT MedRefID, " + ProjectColumns() + " FROM MEDICALSUM WHERE " +
                                                   where + " ORDER BY " + conn.dialect().orderTerm("SeqNumCentr") +
                                                   ", MedRefID",
                                         params);
        // Thrown inside the try, so this is shown as a deletion error and gives 0, unless it
        // counts as a plain failure.
        if (tumor.eof())
            throw AppError(errnum::NoCurrentRecord, "DeleteTumor", kNoCurrentRecordText);
        // Both values are taken before close(), as the recordset is not read again.
        const qint64 medRefId = tumor.integer("MedRefID");
        const QString projects = ProjectListText(projectFlags(tumor));
        tumor.close();
        core::LockRowsOf(conn, core::LockedRow::Tumor, "SELECT MedRefID FROM MEDICALSUM WHERE MedRefID = ?",
                         {medRefId});

        // Refused before any write, so a RecordUnavailable leaves the transaction with nothing to
        // undo.
        refuseAbstractsHeldByOthers("MedRefID = ?", {medRefId});
        // keepPending is false, so when voiding even abstracts already pending are voided.
        // clearLocks is true, so their lock columns are emptied.
        detachAbstracts(conn, toPending, false, true, "MedRefID = ?", {medRefId});
        const QString name = patientName(conn, caseId);
        deleteTumorRows(conn, "MedRefID = ?", {medRefId});

        // REKEYLOG code 2. tumSeq is the text the caller passed, which may be empty when the
        // tumour was chosen by MedRefID.
        WriteRekeyRow({caseId, 2,
                       "CaseID: " + QString::number(caseId) + ", TumSeq: " + tumSeq + " - " + name +
                           " is deleted.  Projects Assigned: " + projects + ".  All associated abstracts are " +
                           (toPending ? "moved to pending system." : "voided."),
                       tumSeq, medRefId, 0});
        tx.commit();
        // -1 means the tumour is deleted; 0 means a failure that has already been shown.
        return -1;
    } catch (const RecordUnavailable&) {
        throw; // nothing written: the caller says it plainly
    } catch (const AppError& e) {
        if (db::isPlainFailure(e))
            throw; // said plainly, once, by the action it belongs to
        showCritical("Error occurred while deleting tumor record. \n" + ErrorTail(e.number(), e.description()));
        return 0;
    }
}
// The REKEYLOG row of an abstract taken out of its place: voided (code 6) or returned to pending (7).
void writeDetachRow(std::int64_t absRefId, const QString& name, bool voiding)
{
    // The row carries no case, tumour number or MedRefID (0, "0", 0), only the abstract's id.
    WriteRekeyRow({0, voiding ? 6 : 7,
                   "AbstractID: " + QString::number(absRefId) + " - " + name + " is " +
                       (voiding ? "voided." : "moved to pending system."),
                   "0", 0, absRefId});
}

} // namespace

int DeleteTumor(std::int64_t caseId, const QString& tumSeq, long answer)
{
    // MedRefID 0 makes deleteTumor pick the tumour by tumSeq, or the case's first tumour when
    // tumSeq is empty.
    return deleteTumor(caseId, 0, tumSeq, answer);
}

bool DeleteCase(std::int64_t caseId, long abstractsAction)
{
    // A case id of 0 is refused with a message and without opening a transaction.
    if (caseId == 0) {
        showCritical("Case number " + QString::number(caseId) + " not found.", "Delete Case");
        return false;
    }
    // 6 moves the abstracts to pending; any other value voids them.
    const bool toPending = abstractsAction == 6;
    ui::HourglassGuard hourglass;
    try {
        auto& conn = mainConnection();
        db::Transaction tx(conn);
        core::LockCaseRow(conn, caseId);

        refuseAbstractsHeldByOthers("PatientID = ?", {qint64(caseId)});
        // keepPending is true, so when voiding, abstracts of the case that are already pending
        // stay pending with their dates.
        detachAbstracts(conn, toPending, true, true, "PatientID = ?", {qint64(caseId)});

        core::TickActivity();
        // The tumour rows are locked after the abstracts are detached and before they are deleted,
        // all in the same transaction.
        core::LockRowsOf(conn, core::LockedRow::Tumor, "SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ?",
                         {qint64(caseId)});
        deleteTumorRows(conn, "PatientID = ?", {qint64(caseId)});

        core::TickActivity();
        auto patient = db::Recordset::open(conn, "SELECT NameX, " + ProjectColumns() +
                                                     " FROM PATIENTS WHERE PatientID = ?",
                                           {qint64(caseId)});
        // A missing patient row throws after the abstracts and tumours have been changed. The
        // transaction is never committed, so those changes are undone with it.
        if (patient.eof())
            throw AppError(errnum::NoCurrentRecord, "DeleteCase", kNoCurrentRecordText);
        const QString name = patient.text("NameX");
        const QString projects = ProjectListText(projectFlags(patient));
        patient.close();
        deletePatientRows(conn, caseId);

        // REKEYLOG code 1, which names the case but no tumour or abstract.
        WriteRekeyRow({caseId, 1,
                       QString::number(caseId) + ", " + name + " is deleted.  Projects Assigned: " + projects +
                           ".  All associated abstracts are " + (toPending ? "moved to pending system." : "voided."),
                       "0", 0, 0});
        tx.commit();
        return true;
    } catch (const RecordUnavailable&) {
        throw; // nothing written: the caller says it plainly
    } catch (const AppError& e) {
        if (db::isPlainFailure(e))
            throw; // said plainly, once, by the action it belongs to
        showCritical("Error occurred while deleting case.\r\n" + e.description() + "(" + QString::number(e.number()) +
                     ")");
        return false;
    }
}

bool DetachAbstract(std::int64_t absRefId, long detachMode)
{
    auto& conn = mainConnection();
    core::TickActivity();
    // The name is read outside the transaction, before any lock.
    auto rs = db::Recordset::open(conn, "SELECT NameX FROM ABSTRACTS WHERE AbsRefID = ?", {qint64(absRefId)});
    if (rs.eof()) {
        showCritical("Abstract ID " + QString::number(absRefId) + " not found.", "Assign Abstract");
        return false;
    }
    const QString name = rs.text("NameX");
    rs.close();

    // detachMode 1 voids the abstract; any other value returns it to pending.
    const bool voiding = detachMode == 1;
    // This function has no try: a refusal or a database failure propagates to the caller
    // uncommitted.
    db::Transaction tx(conn);
    refuseAbstractsHeldByOthers("AbsRefID = ?", {qint64(absRefId)});
    detachAbstracts(conn, !voiding, false, false, "AbsRefID = ?", {qint64(absRefId)}); // locks stay the caller's
    // The REKEYLOG row is written in the same transaction as the detach, so neither exists without
    // the other.
    writeDetachRow(absRefId, name, voiding);
    tx.commit();
    return true;
}

bool TransferToPending(std::int64_t absRefId)
{
    try {
        auto& conn = mainConnection();
        core::TickActivity();
        // An invalid scalar means no row, so the id is not on file.
        if (!conn.scalar("SELECT AbsRefID FROM ABSTRACTS WHERE AbsRefID = ?", {qint64(absRefId)}).isValid()) {
            showCritical("Unable to find Abstract ID " + QString::number(absRefId) + ".", "UnLock Abstract");
            return false;
        }
        const QString today = todayStored();
        core::TickActivity();
        db::Transaction tx(conn);
        // The project memberships stay as they are.
        conn.execute("UPDATE ABSTRACTS SET Status1 = ?, Status2 = 0, StatusDate1 = ?, StatusDate2 = ?, PatientID = 0, "
                     "MedRefID = 0, AbstractLockedBy = ?, AbstractLockedT = NULL WHERE AbsRefID = ?",
                     {int(dataobjects::kStatusPending), today, today, QString(""), qint64(absRefId)});
        tx.commit();
        return true;
    } catch (const AppError& e) {
        if (db::isPlainFailure(e))
            throw; // said plainly, once, by the action it belongs to
        showCritical("Error occurred while transfering record to pending.\r\n" + e.description() + "(" +
                     QString::number(e.number()) + ")");
        return false;
    }
}

// Captures where the abstract is filed before a move changes it: the case, whether its status
// counts as filed, and the tumour it belongs to.
LeavingAbstract::LeavingAbstract(std::int64_t absRefId) : m_absRefId(absRefId)
{
    auto& conn = mainConnection();
    core::TickActivity();
    auto abs = db::Recordset::open(
        conn, "SELECT PatientID, MedRefID, SeqNumCentr, Status1 FROM ABSTRACTS WHERE AbsRefID = ?", {qint64(absRefId)});
    // An unknown abstract records nothing here.
    if (abs.eof())
        return;
    const qint64 caseId = abs.integer("PatientID");
    const qint64 medRefId = abs.integer("MedRefID");
    const std::optional<QString> seq = abs.optionalText("SeqNumCentr");
    const int status1 = int(abs.integer("Status1"));
    abs.close();
    // An abstract without a case (0 or below) records nothing, so it has neither a case nor a
    // tumour to leave.
    if (caseId <= 0)
        return;
    m_caseId = caseId;
    // Filed means a status above kStatusFiledAbove. settle() uses this to tell that a filed
    // abstract has gone back to pending.
    m_filed = status1 > dataobjects::kStatusFiledAbove;
    core::TickActivity();
    // The tumour is first sought by the abstract's MedRefID, and only within its own case.
    auto tumor = medRefId > 0 ? db::Recordset::open(conn,
                                                    "SELECT MedRefID, SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ? "
                                                    "AND PatientID = ?",
                                                    {medRefId, caseId})
                              : db::Recordset();
    // Otherwise it is sought by number within the case, unless the abstract is pending: a pending
    // abstract's number names no tumour. A Null number matches a tumour without a number, and the
    // lowest MedRefID wins.
    if ((!tumor.isOpen() || tumor.eof()) && status1 != dataobjects::kStatusPending)
        tumor = db::Recordset::open(conn,
                                    "SELECT MedRefID, SeqNumCentr FROM MEDICALSUM WHERE PatientID = ? AND " +
                                        QString(seq ? "SeqNumCentr = ?" : "SeqNumCentr IS NULL") + " ORDER BY MedRefID",
                                    seq ? QVariantList{caseId, *seq} : QVariantList{caseId});
    if (!tumor.isOpen() || tumor.eof())
        return;
    // m_tumor is set only when a tumour was found this way.
    m_tumor = FiledTumor{caseId, tumor.integer("MedRefID"), tumor.optionalText("SeqNumCentr")};
}

namespace {
// The abstracts other than absRefId that name the tumour either way, as stored now: "SELECT AbsRefID"
// with this added. A pending abstract's number names no tumour.
QPair<QString, QVariantList> namingTumor(db::Connection& conn, const FiledTumor& tumor, std::int64_t absRefId)
{
    core::TickActivity();
    // The tumour's number is read now, so it reflects any renumbering since the constructor. A
    // missing row gives an invalid QVariant, which is Null, so the match is on IS NULL.
    const QVariant seq = conn.scalar("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ?", {qint64(tumor.medRefId)});
    // The parameters follow the placeholders: the excluded abstract, the MedRefID, the case, then
    // the number when there is one.
    QVariantList params{qint64(absRefId), qint64(tumor.medRefId), qint64(tumor.caseId)};
    QString byNumber = "SeqNumCentr IS NULL";
    if (!seq.isNull()) {
        byNumber = "SeqNumCentr = ?";
        params << seq;
    }
    // An abstract names the tumour by MedRefID, or by case and number when it is not pending. A
    // Null Status1 counts as not pending.
    return {" FROM ABSTRACTS WHERE AbsRefID <> ? AND (MedRefID = ? OR (PatientID = ? AND " + byNumber +
                QString(" AND (Status1 IS NULL OR Status1 <> %1)))").arg(dataobjects::kStatusPending),
            params};
}

std::vector<std::int64_t> keysOf(db::Connection& conn, const QString& select, const QVariantList& params)
{
    std::vector<std::int64_t> keys;
    // Only the first column of each row is kept, as a 64-bit key.
    for (auto rs = db::Recordset::open(conn, select, params); !rs.eof(); rs.moveNext())
        keys.push_back(rs.value(0).toLongLong());
    return keys;
}

// Whether the case is on file with no tumour but notMedRefId and no abstract but notAbsRefId naming
// it (0: none): nothing is left in it.
bool nothingLeftIn(db::Connection& conn, std::int64_t caseId, std::int64_t notMedRefId, std::int64_t notAbsRefId)
{
    core::TickActivity();
    // All three must hold: the patient row exists, and no other tumour and no other abstract
    // carries the case. Passing 0 for notAbsRefId counts every abstract of the case.
    return conn.count("SELECT PatientID FROM PATIENTS WHERE PatientID = ?", {qint64(caseId)}) > 0 &&
        conn.count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? AND MedRefID <> ?",
                   {qint64(caseId), qint64(notMedRefId)}) == 0 &&
        conn.count("SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ? AND AbsRefID <> ?",
                   {qint64(caseId), qint64(notAbsRefId)}) == 0;
}
} // namespace

std::vector<std::int64_t> LeavingAbstract::othersOfTumor() const
{
    // Without a recorded tumour there is nothing to name it, so the list is empty.
    if (!m_tumor)
        return {};
    auto& conn = mainConnection();
    const auto [where, params] = namingTumor(conn, *m_tumor, m_absRefId);
    core::TickActivity();
    // Reads the current rows, so the result reflects any write made since the constructor.
    return keysOf(conn, "SELECT AbsRefID" + where + " ORDER BY AbsRefID", params);
}

std::vector<std::int64_t> LeavingAbstract::othersOfCase() const
{
    if (m_caseId <= 0)
        return {};
    core::TickActivity();
    return keysOf(mainConnection(),
                  "SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ? AND AbsRefID <> ? ORDER BY AbsRefID",
                  {qint64(m_caseId), qint64(m_absRefId)});
}

bool LeavingAbstract::lock(std::int64_t toCaseId) const
{
    auto& conn = mainConnection();
    // Both case rows are locked lower id first, so moves between the same two cases always take
    // them in one order. An id of 0 or below is skipped.
    for (const std::int64_t caseId : {std::min(m_caseId, toCaseId), std::max(m_caseId, toCaseId)})
        if (caseId > 0)
            core::LockCaseRow(conn, caseId);
    if (m_tumor) {
        core::LockRowsOf(conn, core::LockedRow::Tumor, "SELECT MedRefID FROM MEDICALSUM WHERE MedRefID = ?",
                         {qint64(m_tumor->medRefId)});
        // The abstracts naming the tumour are locked because settle() counts them to decide
        // whether the tumour goes.
        const auto [where, params] = namingTumor(conn, *m_tumor, m_absRefId);
        core::LockRowsOf(conn, core::LockedRow::Abstract, "SELECT AbsRefID" + where + " ORDER BY AbsRefID", params);
    }
    // The case it leaves may go with its rows: what the deletion would write, and what decides it.
    if (m_caseId > 0) {
        core::LockRowsOf(conn, core::LockedRow::Tumor,
                         "SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? ORDER BY MedRefID", {qint64(m_caseId)});
        core::LockRowsOf(conn, core::LockedRow::Abstract,
                         "SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ? ORDER BY AbsRefID", {qint64(m_caseId)});
    }
    // The moving abstract is locked last, after its tumour and cases.
    core::LockRowsOf(conn, core::LockedRow::Abstract, "SELECT AbsRefID FROM ABSTRACTS WHERE AbsRefID = ?",
                     {qint64(m_absRefId)});
    if (m_caseId <= 0)
        return false;
    // Gives whether settle() may delete something. Example: case 12, tumour 40, with abstract 7
    // the only one naming it; moving 7 anywhere gives true. If tumour 40 stays, the result is true
    // only when 7 leaves case 12 and nothing else remains in it.
    const bool tumorMayGo = m_tumor && othersOfTumor().empty();
    return tumorMayGo ||
        (m_caseId != toCaseId && nothingLeftIn(conn, m_caseId, tumorMayGo ? m_tumor->medRefId : 0, m_absRefId));
}

int LeavingAbstract::settle()
{
    // 3 means nothing was deleted. A second call, or one for an abstract that had no case, always
    // gives 3.
    if (m_settled || m_caseId <= 0)
        return 3;
    auto& conn = mainConnection();
    core::TickActivity();
    // The abstract is read after the caller's write, so comparing it with the recorded place shows
    // what the move changed.
    auto abs = db::Recordset::open(conn, "SELECT PatientID, MedRefID, Status1, NameX FROM ABSTRACTS WHERE AbsRefID = ?",
                                   {qint64(m_absRefId)});
    if (abs.eof())
        return 3;
    const bool leftTumor = m_tumor && abs.integer("MedRefID") != m_tumor->medRefId;
    const bool leftCase = abs.integer("PatientID") != m_caseId;
    const bool backInPending = m_filed && abs.integer("Status1") == dataobjects::kStatusPending;
    const QString name = abs.text("NameX");
    abs.close();
    if (!leftTumor && !leftCase && !backInPending)
        return 3;
    // Marked settled before any deletion, so a failed deletion is never retried through this
    // object.
    m_settled = true;

    // The tumour it left goes when no other abstract names it (and it is there still).
    bool tumorGoes = false;
    QString seq;
    if (leftTumor) {
        core::TickActivity();
        auto tumor =
            db::Recordset::open(conn, "SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ? AND PatientID = ?",
                                {qint64(m_tumor->medRefId), qint64(m_caseId)});
        // A tumour that has already gone from the case is left alone.
        if (!tumor.eof()) {
            seq = tumor.optionalText("SeqNumCentr").value_or(QString());
            tumor.close();
            const auto [where, params] = namingTumor(conn, *m_tumor, m_absRefId);
            core::TickActivity();
            // The tumour goes only when no other abstract names it, whether by MedRefID or by a
            // non-pending number.
            tumorGoes = conn.count("SELECT AbsRefID" + where, params) == 0;
        }
    }
    // The case goes when nothing is left in it: no tumour, and no abstract naming it (the moved one,
    // back in pending with the case assigned, among them).
    int result = 3;
    // DeleteCase and deleteTumor open their own Transaction, which joins the caller's when one is
    // open. Gives 1 when the case is deleted and 2 when only the tumour is, and 0 when a shown
    // failure stopped it. Action 0 voids, though an empty case has no abstracts left to detach.
    if ((tumorGoes || leftCase) && nothingLeftIn(conn, m_caseId, tumorGoes ? m_tumor->medRefId : 0, 0))
        result = DeleteCase(m_caseId, 0) ? 1 : 0;
    else if (tumorGoes)
        result = deleteTumor(m_caseId, m_tumor->medRefId, seq, 0) == -1 ? 2 : 0;
    // A filed abstract back in pending gets its code-7 row unless a deletion failed; when nothing
    // was deleted (3), the row is still written.
    if (result != 0 && backInPending)
        writeDetachRow(m_absRefId, name, false);
    return result;
}

int ReassignAbstract(std::int64_t absRefId, std::int64_t targetCaseId, const QString& targetTumSeq)
{
    // Shows the failure and gives 0. That leaves the transaction uncommitted, so it is undone.
    const auto fail = [](int number, const QString& description) {
        showCritical("Error occurred while reassigning abstract.\r\n" + ErrorTail(number, description));
        return 0;
    };
    try {
        auto& conn = mainConnection();
        core::TickActivity();
        auto abs = db::Recordset::open(conn, "SELECT PatientID, SeqNumCentr, NameX FROM ABSTRACTS WHERE AbsRefID = ?",
                                       {qint64(absRefId)});
        if (abs.eof())
            throw AppError(errnum::NoCurrentRecord, "ReassignAbstract", kNoCurrentRecordText);
        const qint64 oldCase = abs.integer("PatientID");
        const std::optional<QString> oldSeqValue = abs.optionalText("SeqNumCentr");
        const QString oldSeq = oldSeqValue.value_or(QString());
        const QString name = abs.text("NameX");
        abs.close();
        // Only an abstract that already carries this exact number in this case counts as
        // unchanged; an unnumbered abstract goes ahead.
        if (oldCase == targetCaseId && oldSeqValue && oldSeq == targetTumSeq) {
            showInformation("New Sequence Number is the same as the existing one.");
            return 0;
        }

        core::TickActivity();
        // The target tumour is the lowest MedRefID with that number in the target case.
        const QVariant target = conn.scalar("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? AND SeqNumCentr = ? "
                                            "ORDER BY MedRefID",
                                            {qint64(targetCaseId), db::textValue(targetTumSeq)});
        if (!target.isValid())
            throw AppError(errnum::NoCurrentRecord, "ReassignAbstract", kNoCurrentRecordText);
        const qint64 targetMedRefId = target.toLongLong();
        // Built before any write, so it records the abstract's old case and tumour.
        LeavingAbstract leaving(absRefId);

        // The target case's lock goes once the work is settled, whatever the outcome.
        ScopeExit unlock([targetCaseId] {
            core::DataServices().unlockCase(QString::number(targetCaseId), 0, false);
        });
        db::Transaction tx(conn); // the deletions below join it
        leaving.lock(targetCaseId);

        const QString today = todayStored();
        core::TickActivity();
        // The abstract is filed under the target tumour with the filed-at-new-facility status, and
        // both dates are set to today.
        setCaseColumns(conn, "ABSTRACTS", "AbsRefID", "SELECT AbsRefID FROM ABSTRACTS WHERE AbsRefID = ?",
                       {qint64(absRefId)},
                       {{"PatientID", qint64(targetCaseId)},
                        {"SeqNumCentr", db::textValue(targetTumSeq)},
                        {"MedRefID", targetMedRefId},
                        {"Status1", int(dataobjects::kStatusFiledNewFacility)},
                        {"StatusDate1", today},
                        {"DateFacUpdated", today}});

        // Runs after the move is written, because it judges what was left by reading the abstract
        // as it now stands.
        const int result = leaving.settle();
        // 0 means a deletion failed and was shown; a further message follows and nothing is
        // committed.
        if (result == 0)
            return fail(0, "");

        QString text = "Abstract ID: " + QString::number(absRefId) + " is re-assigned to CaseID: " +
                       QString::number(targetCaseId) + ", TumSeq: " + targetTumSeq + " - " + name + ".  " +
                       "OldCaseID: " + QString::number(oldCase) + ", OldTumSeq: " + oldSeq + ".";
        if (result == 1)
            text += "  Old case is deleted.";
        else if (result == 2)
            text += "  Old tumor sequence is deleted.";
        // REKEYLOG code 8. The result 1, 2 or 3 tells the caller what else was deleted.
        WriteRekeyRow({targetCaseId, 8, text, targetTumSeq, targetMedRefId, absRefId});
        tx.commit();
        return result;
    } catch (const RecordUnavailable&) {
        throw; // the old case's or tumour's deletion refused: nothing written
    } catch (const AppError& e) {
        if (db::isPlainFailure(e))
            throw; // said plainly, once, by the action it belongs to
        return fail(e.number(), e.description());
    }
}

bool ResetTumorSequence(std::int64_t patientId, const QString& oldSeq, const QString& newSeq,
                        std::int64_t movingAbsRefId)
{
    if (patientId == 0) {
        showCritical("Case number " + QString::number(patientId) + " not found.");
        return false;
    }
    ui::HourglassGuard hourglass;
    // true when the transaction joined a caller's transaction, so a failure here must fail the
    // caller's whole write.
    bool joined = false;
    try {
        auto& conn = mainConnection();
        db::Transaction tx(conn);
        joined = !tx.ownsTransaction();

        // An empty old number and "00" are treated alike: both match a tumour numbered "00" or one
        // with no number.
        const bool oldIsZero = oldSeq.isEmpty() || oldSeq == "00";
        const QString oldCond = oldIsZero ? "(SeqNumCentr = '00' OR SeqNumCentr IS NULL)" : "SeqNumCentr = ?";
        QVariantList caseAndOld{qint64(patientId)};
        if (!oldIsZero)
            caseAndOld << oldSeq;

        // The old tumour first: an abstract without a number is its own only when it names no
        // other tumour of the case.
        core::TickActivity();
        const QVariant tumor = conn.scalar("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? AND " + oldCond +
                                               " ORDER BY MedRefID",
                                           caseAndOld);
        // 0 when the case has no tumour with the old number. The abstracts are still renumbered
        // below.
        const qint64 medRefId = tumor.isValid() ? tumor.toLongLong() : 0;
        const QString kFiledCondition = QString("Status1 > %1").arg(dataobjects::kStatusFiledAbove);
        // An abstract without a number belongs to this tumour when it names it, or names no tumour
        // (MedRefID 0 or Null).
        const QString unnumberedOwn = "(SeqNumCentr IS NULL AND (MedRefID = ? OR MedRefID = 0 OR MedRefID IS NULL))";

        // The filed abstracts of the old number; for "00" also the filed ones of this tumour (or of
        // no tumour) that carry no number.
        const QString filed = oldIsZero ? kFiledCondition + " AND (SeqNumCentr = '00' OR " + unnumberedOwn + ")"
                                        : kFiledCondition + " AND SeqNumCentr = ?";
        // The single placeholder in filed is the MedRefID for the zero number and the old number
        // otherwise.
        const QVariant oldParam = oldIsZero ? QVariant(medRefId) : QVariant(oldSeq);
        // The abstract being filed elsewhere is numbered by its own write.
        const QString notMoving = " AND AbsRefID <> ?";
        const QVariant moving = qint64(movingAbsRefId);
        // The tumour it leaves stays only while another abstract names it, as the move counts them
        // when it settles that tumour: renumbered when it stays, left to go with the move otherwise.
        const std::optional<LeavingAbstract> leaving =
            movingAbsRefId > 0 ? std::optional<LeavingAbstract>(movingAbsRefId) : std::nullopt;
        const bool leftByMove =
            tumor.isValid() && leaving && leaving->tumor() && leaving->tumor()->medRefId == medRefId;
        core::TickActivity();
        // Example: old number "02", tumour 40, moving abstract 9, and abstract 11 still filed
        // under "02". The count is 1, so the renumbering goes ahead; with no such abstract, false
        // is returned and nothing changes.
        if (leftByMove ? leaving->othersOfTumor().empty()
                       : conn.count("SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ? AND " + filed + notMoving,
                                    {qint64(patientId), oldParam, moving}) == 0)
            return false; // nothing changed; the transaction is undone by its guard

        if (tumor.isValid()) {
            // Another tumour of the case already carrying the new number is refused with
            // kSequenceTaken. That refusal is caught below like any other failure.
            if (conn.count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? AND SeqNumCentr = ? AND MedRefID <> ?",
                           {qint64(patientId), db::textValue(newSeq), medRefId}) > 0)
                throw AppError(kSequenceTaken, "ResetTumorSequence",
                               "Case " + QString::number(patientId) + " already has a tumor with sequence " + newSeq +
                                   ".");
            conn.execute("UPDATE MEDICALSUM SET SeqNumCentr = ? WHERE MedRefID = ?", {db::textValue(newSeq), medRefId});
        }

        // Those abstracts, and for "00" every abstract of this tumour (or of no tumour) without a
        // number, whatever its status. Abstracts of the case's other tumours stay as they are.
        core::TickActivity();
        // For "00", filed abstracts numbered "00" and this tumour's unnumbered abstracts of any
        // status are renumbered; the parameters are new number, case, MedRefID, moving id.
        if (oldIsZero)
            conn.execute("UPDATE ABSTRACTS SET SeqNumCentr = ? WHERE PatientID = ? AND ((SeqNumCentr = '00' AND " +
                             kFiledCondition + ") OR " + unnumberedOwn + ")" + notMoving,
                         {db::textValue(newSeq), qint64(patientId), medRefId, moving});
        else
            conn.execute("UPDATE ABSTRACTS SET SeqNumCentr = ? WHERE PatientID = ? AND " + filed + notMoving,
                         {db::textValue(newSeq), qint64(patientId), oldSeq, moving});

        core::TickActivity();
        // REKEYLOG code 4, carrying the new number and the tumour's MedRefID (0 when no tumour
        // matched).
        WriteRekeyRow({patientId, 4,
                       "CaseID: " + QString::number(patientId) + ", TumSeq: " + newSeq + " - " +
                           " tumor sequence reset." + "Old tumor sequence: " + oldSeq + ".",
                       newSeq, medRefId, 0});
        tx.commit();
        return true;
    } catch (const AppError& e) {
        // Said plainly once by the write it belongs to.
        if (db::isPlainFailure(e))
            throw;
        // A step of a caller's write: that whole write fails, saying nothing more.
        showCritical("Error occurred while resetting Sequence Number--Central\n" +
                     (joined ? QStringLiteral("Nothing was saved.\n") : QString()) + ErrorTail(e.number(), e.description()));
        // Within a caller's transaction the failure is rethrown as ShownError, since it has
        // already been shown. On its own, false is returned and the transaction is undone.
        if (joined)
            throw ShownError(e);
        return false;
    }
}

bool SeqNumInUse(std::int64_t patientId, const QString& from, const QString& to, std::int64_t medRefId)
{
    auto& conn = mainConnection();
    QString sql = "SELECT SeqNumCentr FROM MEDICALSUM WHERE PatientID = ?";
    QVariantList params{qint64(patientId)};
    // The tumour being changed is left out, so its own number does not count as taken.
    if (medRefId > 0) {
        sql += " AND MedRefID <> ?";
        params << qint64(medRefId);
    }
    if (to.isEmpty()) {
        sql += " AND SeqNumCentr = ?";
        params << db::textValue(from);
    } else {
        // A range compares the numbers as text: with "01".."35", "4" falls outside because "4"
        // sorts after "35", while "1" falls inside.
        sql += " AND SeqNumCentr >= ? AND SeqNumCentr <= ?";
        params << db::textValue(from) << db::textValue(to);
    }
    // True as soon as one matching row exists.
    return conn.exec(conn.dialect().limit(sql, 1), params).next();
}

QString CaseShape(std::int64_t caseId)
{
    // Read as a write's check reads: inside the transaction that writes, the rows stay locked until
    // it ends.
    core::TickActivity();
    // A case that is not on file gives an empty text.
    if (ReadForWrite("SELECT PatientID FROM PATIENTS WHERE PatientID = ?", {qint64(caseId)}).empty())
        return {};
    QStringList shape;
    const auto rows = [&](const QString& sql) {
        core::TickActivity();
        for (const QVariantList& values : ReadForWrite(sql, {qint64(caseId)})) {
            QStringList row;
            for (const QVariant& v : values)
                row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            shape << row.join(QLatin1Char('|'));
        }
    };
    // The tumour lines, then "--", then the abstract lines, each ordered by key. Two calls give
    // equal text only when the case's rows have the same keys, numbers and states.
    rows("SELECT MedRefID, SeqNumCentr FROM MEDICALSUM WHERE PatientID = ? ORDER BY MedRefID");
    shape << QStringLiteral("--");
    rows("SELECT AbsRefID, MedRefID, SeqNumCentr, Status1, Status2 FROM ABSTRACTS WHERE PatientID = ? ORDER BY "
         "AbsRefID");
    return shape.join(QLatin1Char('\n'));
}

std::int64_t GetMedRefID(std::int64_t patientId, const QString& seqNumCentr)
{
    auto& conn = mainConnection();
    core::TickActivity();
    QString sql = "SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ?";
    QVariantList params{qint64(patientId)};
    // An empty number does not match an unnumbered tumour; it matches any tumour of the case.
    // Result: the lowest MedRefID, or 0 when none matches.
    if (!seqNumCentr.isEmpty()) {
        sql += " AND SeqNumCentr = ?";
        params << seqNumCentr;
    }
    const QVariant v = conn.scalar(sql + " ORDER BY MedRefID", params);
    return v.isValid() ? v.toLongLong() : 0;
}

long ReassignTumorSequence(std::int64_t targetCaseId, const QString& newSeq, std::int64_t sourceCaseId,
                           const QString& oldSeq)
{
    try {
        auto& conn = mainConnection();
        core::TickActivity();
        auto target = db::Recordset::open(conn, "SELECT NameX FROM PATIENTS WHERE PatientID = ?", {qint64(targetCaseId)});
        if (target.eof()) {
            showCritical("Case ID " + QString::number(targetCaseId) + " not found.", "Assign Tumor Summary");
            return 0;
        }
        const QString targetName = target.text("NameX");
        target.close();

        core::TickActivity();
        // An empty new number counts as taken when the target case has any tumour at all.
        const bool taken = newSeq.isEmpty()
                               ? conn.count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ?", {qint64(targetCaseId)}) > 0
                               : SeqNumInUse(targetCaseId, newSeq, "", 0);
        if (taken) {
            showCritical("Tumor Summary for Case ID: " + QString::number(targetCaseId) +
                             " , Sequence of Tumor: " + newSeq + " already exists.",
                         "Assign Tumor Summary");
            // 9 means refused, 0 means failed or not found, 1 means moved, and -1 means moved and
            // the source case deleted.
            return 9;
        }

        // The value of the new number's leading digits, so "07" and "7" both give 7 in the range
        // checks below.
        const int v = SeqNumValue(newSeq);
        const auto refuse = [](const QString& text) {
            showInformation(text, "Change Sequence of Tumor");
            return 9L;
        };
        // The "01".."35" and "61".."88" ranges go through SeqNumInUse, so they compare as text.
        if (newSeq == "00" && SeqNumInUse(targetCaseId, "01", "35", 0))
            return refuse("Sequence No = 00 is not allowed if tumors with sequence nos 01-35 exist in the database.");
        if (newSeq == "60" && SeqNumInUse(targetCaseId, "61", "88", 0))
            return refuse("Sequence No = 60 is not allowed if tumors with sequence nos 61-88 exist in the database.");
        if (v >= 61 && v <= 88 && SeqNumInUse(targetCaseId, "60", "", 0))
            return refuse("Cannot change sequence to 61-88 when there is already a tumor with sequence = 60 in the "
                          "database");
        if (((v >= 1 && v <= 35) || v == 99) && SeqNumInUse(targetCaseId, "00", "", 0))
            return refuse("Sequence No = " + newSeq +
                          " is not allowed if a tumor with sequence no 00 exists in the database.");

        core::TickActivity();
        const QVariant tumor = conn.scalar(
            "SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? AND SeqNumCentr = ? ORDER BY MedRefID",
            {qint64(sourceCaseId), db::textValue(oldSeq)});
        if (!tumor.isValid())
            throw AppError(errnum::NoCurrentRecord, "ReassignTumorSequence", kNoCurrentRecordText);
        const qint64 medRefId = tumor.toLongLong();

        // The checks above run before the transaction is opened, so they take no locks.
        db::Transaction tx(conn);
        const QString today = todayStored();
        core::TickActivity();
        // Every abstract filed under the tumour follows it to the target case, with the
        // filed-new-tumour status and Status2 0.
        setCaseColumns(conn, "ABSTRACTS", "AbsRefID", "SELECT AbsRefID FROM ABSTRACTS WHERE MedRefID = ?", {medRefId},
                       {{"PatientID", qint64(targetCaseId)},
                        {"SeqNumCentr", db::textValue(newSeq)},
                        {"Status1", int(dataobjects::kStatusFiledNewTumor)},
                        {"Status2", 0},
                        {"StatusDate1", today},
                        {"StatusDate2", today},
                        {"DateFacUpdated", today}});
        // The tumour row itself moves, with DateCreated reset to today.
        setCaseColumns(conn, "MEDICALSUM", "MedRefID", "SELECT MedRefID FROM MEDICALSUM WHERE MedRefID = ?", {medRefId},
                       {{"PatientID", qint64(targetCaseId)},
                        {"SeqNumCentr", db::textValue(newSeq)},
                        {"DateCreated", today},
                        {"DateTumUpdated", today}});

        // The source case goes only when nothing of it is left: no tumour and no abstract.
        core::TickActivity();
        long result = 1;
        // Only the patient rows are deleted here, and only when neither a tumour nor an abstract
        // still carries the source case.
        if (conn.count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ?", {qint64(sourceCaseId)}) == 0 &&
            conn.count("SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ?", {qint64(sourceCaseId)}) == 0) {
            deletePatientRows(conn, sourceCaseId);
            result = -1;
        }

        core::TickActivity();
        WriteRekeyRow({targetCaseId, 5,
                       "CaseID: " + QString::number(targetCaseId) + ", TumSeq: " + newSeq + " - " + targetName +
                           " is re-assigned.  " + "OldCaseID: " + QString::number(sourceCaseId) +
                           ", OldTumSeq: " + oldSeq + "." + (result == -1 ? "  Old case is deleted." : ""),
                       newSeq, medRefId, 0});
        tx.commit();
        return result;
    } catch (const AppError& e) {
        if (db::isPlainFailure(e))
            throw; // said plainly, once, by the action it belongs to
        showCritical("Error occurred while re-assigning tumor sequence. \n" + ErrorTail(e.number(), e.description()));
        return 0;
    }
}

std::array<int, 21>& TumorProjectFlags()
{
    // One process-wide array, kept between calls. Index 0 is never written; 1..20 hold the
    // projects of the tumour last checked with loadProjects.
    static std::array<int, 21> flags{};
    return flags;
}

int CheckExistingTumor(std::int64_t patientId, const QString& seqNumCentr, bool loadProjects)
{
    try {
        auto& conn = mainConnection();
        core::TickActivity();
        // Unlike GetMedRefID, an empty number here matches only an unnumbered tumour.
        const QString where = seqNumCentr.isEmpty() ? "SeqNumCentr IS NULL" : "SeqNumCentr = ?";
        QVariantList params{qint64(patientId)};
        if (!seqNumCentr.isEmpty())
            params << seqNumCentr;
        auto rs = db::Recordset::open(conn, "SELECT SeqNumCentr, " + ProjectColumns() +
                                                " FROM MEDICALSUM WHERE PatientID = ? AND " + where + " ORDER BY MedRefID",
                                      params);
        // -1 means the case has no such tumour.
        if (rs.eof())
            return -1;
        int result = 0;
        if (!seqNumCentr.isEmpty()) {
            bool ok = false;
            // The result is the number that was passed in, not the stored one: "03" gives 3. Text
            // that is not a number throws TypeMismatch, which is shown and gives
            // kCheckTumorFailed.
            result = seqNumCentr.trimmed().toShort(&ok);
            if (!ok)
                throw AppError(errnum::TypeMismatch, "CheckExistingTumor", "Type mismatch");
        }
        if (loadProjects) {
            auto& flags = TumorProjectFlags();
            for (int n = 1; n <= 20; ++n) {
                const QVariant v = rs.value("Project" + QString::number(n));
                // Only a stored -1 sets a flag; Null and every other value give 0. The values come
                // from the lowest MedRefID that matched.
                flags[n] = (!v.isNull() && v.toLongLong() == -1) ? -1 : 0;
            }
        }
        return result;
    } catch (const AppError& e) {
        if (db::isPlainFailure(e))
            throw; // said plainly, once, by the action it belongs to
        // The caller's transaction goes with the failure (on PostgreSQL a failed statement has
        // spoiled it anyway); its own scope then finds nothing left to undo.
        if (core::MainTransactionOpen()) {
            try {
                db::abandonTransaction(*core::coreState().gconMain);
            } catch (...) {
            }
        }
        showCritical("Error occurred while checking existing tumor for this patient.\r\n" +
                     ErrorTail(e.number(), e.description()));
        return kCheckTumorFailed;
    }
}

} // namespace quendle::records
