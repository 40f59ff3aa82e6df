// The interactive run of tumour linkage and consolidation on one pending abstract.
#include "main/core/ActionGuard.h"
#include "main/core/Connections.h"
#include "main/core/DataServices.h"
#include "main/core/LockOrder.h"
#include "main/core/NobodysAnswer.h"
#include "main/core/RecordLayout.h"
#include "main/core/TerminationSignals.h"
#include "main/linkage/ConsolidationReview.h"
#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/LinkageRunSteps.h"
#include "main/linkage/LogicEngineCalls.h"
#include "main/records/CaseLog.h"
#include "main/records/CaseRecords.h"
#include "main/records/Restructure.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/error/ShownError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace quendle::linkage {

using dataobjects::Abstracts;

namespace {

const QString kTitle = QStringLiteral("Quendle");

void trace(const QString& text)
{
    core::WriteProfileTrace(text);
}

// A question of the run, or a notice (OK alone). Every answer of a question leads to writes (No
// and Cancel too: the abstract linked, held or filed): one nobody gave (the program is ending)
// stops the run there, with nothing more written.
ui::Answer ask(const QString& text, ui::Buttons buttons, const QString& title = kTitle)
{
    const ui::Answer answer = ui::prompter().msgBox(text, buttons, ui::Icon::None, title);
    if (buttons != ui::Buttons::OK)
        core::StopIfAnsweredByNobody();
    return answer;
}

int currentRow()
{
    const auto& link = pendingWindowLink();
    return link.SelectedIndex ? link.SelectedIndex() : -1;
}

// Whether the pending list's selected row holds this abstract.
bool selectedRowHolds(std::int64_t absRefId)
{
    const auto& link = pendingWindowLink();
    const int row = currentRow();
    return row >= 0 && link.AbsRefIdAt && link.AbsRefIdAt(row) == absRefId;
}

void paintRow(int status2)
{
    if (pendingWindowLink().PaintPending)
        pendingWindowLink().PaintPending(currentRow(), status2);
}

// The run's values were worked out from the case as it read it: over another user's change saved
// since they would undo it (or give a sequence number twice).
records::RecordUnavailable caseChangedSinceRead(std::int64_t patientId, const QString& notDone, const QString& again)
{
    return records::RecordUnavailable(
        records::RecordUnavailable::Why::Changed, records::RecordUnavailable::Record::Case,
        QStringLiteral("Case ID %1 has been changed by another user since Fennick read it.\n%2 Run Fennick on the "
                       "abstract again to %3 with the stored case.")
            .arg(patientId)
            .arg(notDone, again));
}

records::RecordUnavailable consolidatedCaseChanged(std::int64_t patientId)
{
    return caseChangedSinceRead(patientId, QStringLiteral("Nothing of the consolidation was saved."),
                                QStringLiteral("consolidate it"));
}

// The case's tumours as stored, by MedRefID: MedRefID, SeqNumCentr.
const QString kCaseTumors =
    QStringLiteral("SELECT MedRefID, SeqNumCentr FROM MEDICALSUM WHERE PatientID = ? ORDER BY MedRefID");

// The tumours of the set as kCaseTumors gives them.
std::vector<QVariantList> tumorsOf(dataobjects::Tumor& tumors)
{
    std::vector<std::pair<std::int64_t, QVariant>> rows;
    if (!tumors.IsEOF() || tumors.RecordCount() > 0) {
        for (tumors.MoveFirst(); !tumors.IsEOF(); tumors.MoveNext()) {
            const auto seq = tumors.Fields(QStringLiteral("SeqNumCentr"));
            rows.emplace_back(keyField(tumors, "MedRefID"), seq ? QVariant(*seq) : QVariant());
        }
        tumors.MoveFirst();
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QVariantList> out;
    for (const auto& [medRefId, seq] : rows)
        out.push_back({QVariant::fromValue<qint64>(medRefId), seq});
    return out;
}

// What the run writes, as it read it: the abstract (as read at the start, or as its caller filed it,
// then as the run last stored it), its case and the tumour a write joins, under the caller's hold (or
// the run's own). Every write of the run checks them inside its transaction, after the run's last
// box, where an administrator may have given a lock back and another user taken, changed or deleted
// the record: the program's locks still its own (one given back and taken by nobody is taken again),
// the abstract as read, the case and the tumour still there. Anything else refuses the write
// plainly, nothing of it written. Once the run has committed part of its work, saved says what
// stays saved and what the next write was to do, for that write's refusal or failure.
// Pending for its consolidation, edits or staging: the run consolidates the abstract into the tumour
// it is filed under, without linking it again.
bool consolidatesWhereFiled(int status2)
{
    return status2 == 8 || status2 == 9 || status2 == 10 || status2 == 11;
}

class HeldRecords {
public:
    // Held from the run's start: medRefId, the tumour it consolidates into at once (0 none).
    HeldRecords(const Abstracts& abstract, const RunHold& caller, std::int64_t medRefId,
                std::optional<records::SavedBefore>& saved)
        : m_hold(caller.hold ? *caller.hold : m_own.emplace()), m_absRefId(keyField(abstract, "AbsRefID")),
          m_patientId(keyField(abstract, "PatientID")), m_saved(saved)
    {
        m_abstract = caller.abstractAsFiled ? *caller.abstractAsFiled : m_hold.abstract(m_absRefId);
        // The caller's disposition filed the abstract before its box: that stays whatever the run
        // meets.
        if (caller.abstractAsFiled)
            committed(QStringLiteral("The abstract was filed to the tumor of MedRefID %1 in Case ID %2")
                          .arg(caller.abstractAsFiled->medRefId)
                          .arg(caller.abstractAsFiled->patientId));
        else if (m_abstract.status1 > dataobjects::kStatusFiledAbove && m_abstract.medRefId > 0 &&
                 !consolidatesWhereFiled(m_abstract.status2)) {
            m_leaving.emplace(m_absRefId);
            if (!m_leaving->tumor())
                m_leaving.reset();
            m_filedUnderTumor = m_leaving.has_value();
        } else if (m_abstract.status1 <= dataobjects::kStatusFiledAbove && m_abstract.patientId > 0 &&
                   m_abstract.patientId != m_patientId) {
            // A pending abstract of another case, filed or left pending in this one: it leaves that case.
            m_leaving.emplace(m_absRefId);
        }
        check(medRefId);
    }
    // The abstract was filed under a tumour when the run read it (linked at import, not consolidated):
    // linked again it may leave that tumour, which is then settled as every move of a filed abstract
    // settles it.
    const std::optional<records::FiledTumor> filedUnder() const
    {
        return m_leaving && m_filedUnderTumor ? m_leaving->tumor() : std::nullopt;
    }
    // True when no other abstract names that tumour: the clerk is told before the run links it again.
    bool leavesItsTumorEmpty() const { return filedUnder() && m_leaving->othersOfTumor().empty(); }
    // Inside the transaction that writes, before anything is written; medRefId: the tumour the
    // write joins, 0 none.
    void check(std::int64_t medRefId)
    {
        // The case rows first, in the one lock order (by PatientID, the case the abstract was filed
        // in among them); the abstract is checked before the cases still.
        const std::int64_t oldCase = m_leaving ? m_leaving->caseId() : 0;
        for (const std::int64_t caseId : {std::min(m_patientId, oldCase), std::max(m_patientId, oldCase)})
            if (caseId > 0)
                core::LockCaseRow(records::mainConnection(), caseId);
        try {
            m_hold.abstractAsRead(m_absRefId, m_abstract);
        } catch (const records::RecordUnavailable& e) {
            if (e.why() == records::RecordUnavailable::Why::Changed && m_saved)
                throw m_saved->abstractChanged();
            throw;
        }
        if (m_patientId > 0)
            m_hold.caseOf(m_patientId);
        // The case it leaves is written too when its tumour is (the emptied tumour deleted).
        if (oldCase > 0 && oldCase != m_patientId && m_leaving->tumor())
            m_hold.caseOf(oldCase);
        if (medRefId > 0)
            m_hold.tumorOf(m_patientId, medRefId);
        // What leaving its tumour or case writes is locked before the write takes any counter; a
        // case left with nothing in it goes, held as every case the run writes.
        if (m_leaving && m_leaving->lock(m_patientId) && oldCase != m_patientId && !m_leaving->tumor())
            m_hold.caseOf(oldCase);
    }
    // A sequence number is given from the case's tumours as the run read them; they stay locked
    // as read until the number is written.
    void checkTumors(const std::vector<QVariantList>& asRead) const
    {
        records::StillAsRead(kCaseTumors, {QVariant::fromValue<qint64>(m_patientId)}, asRead, linkRefused());
    }
    // The tumour the abstract joins still carries the number the clerk was shown (another user's
    // renumbering would leave the abstract and its log row with a number the tumour no longer has).
    void checkSequence(std::int64_t medRefId, const QString& asShown) const
    {
        const auto rows = records::ReadForWrite(QStringLiteral("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ?"),
                                                {QVariant::fromValue<qint64>(medRefId)});
        if (rows.size() != 1 || rows.front().value(0).toString() != asShown)
            throw linkRefused();
    }
    // Stores the abstract: over another user's change of it since the run read it (the record
    // layer's guard) the write is refused plainly.
    // An abstract filed under a tumour, or naming a case, that it leaves now: that tumour, left with
    // no abstract, is deleted in the same write, and its case with it when nothing else is left in it.
    void write(Abstracts& abstract)
    {
        try {
            abstract.Update();
        } catch (const AppError& e) {
            if (records::ChangedSinceRead(e))
                throw m_saved ? m_saved->abstractChanged() : records::AbstractChanged(m_absRefId);
            throw;
        }
        if (m_leaving && m_leaving->settle() == 0)
            throw ShownError(AppError(errnum::NoCurrentRecord, QStringLiteral("ExecuteFennickInteractive"),
                                      QStringLiteral("The tumor or case the abstract left was not deleted.")));
    }
    // A commit of the run: what it saved stays saved whatever its later writes meet.
    void committed(const QString& what)
    {
        if (!m_saved)
            m_saved = records::SavedBefore{{}, m_absRefId, {}};
        m_saved->alsoSaved(what);
        m_saved->notDone.clear();
    }
    // What the run's next write is to do to the abstract ("removed from pending"), said when it is
    // refused after a commit; empty: nothing beyond storing it as the run left it.
    void toDo(const QString& notDone)
    {
        if (m_saved)
            m_saved->notDone = notDone;
    }
    // The closing write stores the abstract as the run left it: what that adds to it as stored.
    void toStore(const Abstracts& abstract)
    {
        const int status2 = intField(abstract, "Status2");
        if (status2 != m_abstract.status2 && status2 == 8)
            toDo(QStringLiteral("put in pending for consolidation"));
        else if (status2 != m_abstract.status2 && status2 == 11)
            toDo(QStringLiteral("put in pending for CS calculation"));
        else
            toDo({});
    }
    const std::optional<records::SavedBefore>& saved() const { return m_saved; }
    // The run stored the abstract: its later writes find it so.
    void stored(const Abstracts& abstract)
    {
        m_abstract = {intField(abstract, "Status1"), intField(abstract, "Status2"), keyField(abstract, "PatientID"),
                      keyField(abstract, "MedRefID")};
        // Left and settled: its old tumour and case are no concern of the run's later writes.
        if (m_leaving &&
            (m_abstract.patientId != m_leaving->caseId() ||
             (m_leaving->tumor() && m_abstract.medRefId != m_leaving->tumor()->medRefId)))
            m_leaving.reset();
    }

private:
    records::RecordUnavailable linkRefused() const
    {
        return caseChangedSinceRead(m_patientId, QStringLiteral("Nothing was saved."), QStringLiteral("link it"));
    }

    std::optional<records::WriteHold> m_own;
    records::WriteHold& m_hold;
    std::int64_t m_absRefId = 0;
    std::int64_t m_patientId = 0;
    records::AbstractState m_abstract;
    // The abstract filed under a tumour when the run read it, or pending in another case, until it
    // leaves them.
    std::optional<records::LeavingAbstract> m_leaving;
    bool m_filedUnderTumor = false; // filed under m_leaving's tumour when the run read it
    std::optional<records::SavedBefore>& m_saved;
};

void disableManualDisposition()
{
    if (pendingWindowLink().DisableManualDisposition)
        pendingWindowLink().DisableManualDisposition();
}

struct Kept {
    std::int64_t patientId = 0;
    std::int64_t medRefId = 0;
    std::int64_t absRefId = 0;
    QString seqNumCentr;
};

enum class NewTumorEnd { Refused, NotComputed, Added };

// The new-tumour road: the user's consent, the number, then the renumbering, the tumour, the
// abstract and its REKEYLOG row as one unit of work.
NewTumorEnd newTumorRoad(dataobjects::RecordObjectFactory& factory, Abstracts& abstract, CaseObjects& c,
                         HeldRecords& held, LinkageOutputs& outputs, ui::Answer& consolidationAnswer)
{
    trace(QStringLiteral("new tumor disposition"));
    const std::vector<QVariantList> tumorsAsRead = tumorsOf(*c.tumors);
    if (ask(QStringLiteral("Fennick Linkage disposition was: NEW TUMOR.\nDo you want to dispose of this abstract as "
                           "new tumor?"),
            ui::Buttons::YesNo) != ui::Answer::Yes)
        return NewTumorEnd::Refused;
    const std::int64_t patientId = keyField(abstract, "PatientID");
    const std::int64_t absRefId = keyField(abstract, "AbsRefID");
    const QString today = records::todayStored();
    AddedTumor added;
    {
        db::Transaction tx(factory.connection());
        held.check(0);
        held.checkTumors(tumorsAsRead);
        added = addNewTumor(factory, abstract, *c.tumors);
        if (!added.added) {
            tx.rollback();
            setPending(abstract, 12);
            ui::prompter().msgBox(
                QStringLiteral("Could not compute Sequence Number for the new tumor. Please dispose manually."));
            return NewTumorEnd::NotComputed;
        }
        setField(abstract, "PatientID", QString::number(patientId));
        setField(abstract, "Status1", dataobjects::kStatusFiledNewTumor);
        setField(abstract, "Status2", 8);
        setField(abstract, "DateFacUpdated", today);
        setField(abstract, "STATUSDATE1", today);
        setField(abstract, "STATUSDATE2", today);
        held.write(abstract);
        trace(QStringLiteral("before logging"));
        records::WriteRekeyRow({patientId, 21, QStringLiteral("Automated Tumor Linkage disposition was: New Tumor."),
                                QString::number(added.seqNumCentr.toInt()), added.medRefId, absRefId});
        tx.commit();
        held.stored(abstract);
        held.committed(QStringLiteral("The abstract was filed to new tumor %1 (MedRefID %2)")
                           .arg(added.seqNumCentr)
                           .arg(added.medRefId));
        trace(QStringLiteral("after logging"));
    }
    outputs.MedRefID = added.medRefId;
    outputs.SeqNumCentr = added.seqNumCentr;
    c.tumors = factory.GetTumors(-1, patientId);
    c.tumors->SetDisplayValues(false);
    trace(QStringLiteral("new tumor ends"));
    consolidationAnswer = ask(QStringLiteral("Fennick disposed the Abstract as new tumor ") + added.seqNumCentr +
                                  QStringLiteral("(MedRefID: ") + QString::number(added.medRefId) +
                                  QStringLiteral(")\nDo you want to proceed with consolidation?"),
                              ui::Buttons::YesNo);
    return NewTumorEnd::Added;
}

// Files the abstract out of pending after a consolidation whose log the user declined; returns
// the last answer (1: the user chose Update).
int fileOutOfPending(CaseObjects& c, Abstracts& abstract, HeldRecords& held, const Kept& kept,
                     std::int64_t medRefIdArgument)
{
    const QString today = records::todayStored();
    const auto staysForEdits = [&](bool restoreKept) {
        if (restoreKept) {
            setField(abstract, "PatientID", QString::number(kept.patientId));
            setField(abstract, "MedRefID", QString::number(kept.medRefId));
            setField(abstract, "SeqNumCentr", kept.seqNumCentr);
            setField(abstract, "Status1", dataobjects::kStatusFiledNewFacility);
        }
        setField(abstract, "Status2", 10);
        setField(abstract, "STATUSDATE2", today);
    };
    const auto filed = [&] {
        setField(abstract, "Status2", 0);
        setField(abstract, "STATUSDATE2", today);
        setField(abstract, "HeldFor", QString());
    };

    std::optional<records::DuplicateVoid> voided;
    int lastAnswer = records::ResolveDuplicateAbstract(
        *c.abstracts, abstract,
        [](const QString& message) { return askAddUpdateVoid(message, QStringLiteral("&Void")); }, voided);
    bool remove = lastAnswer >= 0;
    if (!remove) {
        const QString config = ConsolidatedConfigName();
        if (config.isEmpty()) {
            staysForEdits(true);
            ui::prompter().msgBox(QStringLiteral("Cannot run EDITS as no EDITS configuration has been selected for "
                                                 "consolidated cases."),
                                  ui::Buttons::OK, ui::Icon::Information, kTitle);
        } else {
            trace(QStringLiteral("before running edits"));
            const auto messages = RunLinkageEdits({c.patient.get(), c.tumors.get(), &abstract, config});
            trace(QStringLiteral("after running edits"));
            if (!messages)
                throw AppError(kImportRunFailed, QStringLiteral("RunEditSet"),
                               QStringLiteral("The edits of the consolidated record could not be run."));
            if (*messages == 0) {
                if (ask(QStringLiteral("Consolidated record passed all edits. Do you want to remove this abstract "
                                       "from pending?"),
                        ui::Buttons::YesNo) == ui::Answer::Yes) {
                    trace(QStringLiteral("no edit errors found, user selected to remove abstract from pending."));
                    filed();
                    remove = true;
                } else {
                    staysForEdits(false);
                }
            } else {
                trace(QStringLiteral("edit errors found."));
                lastAnswer = askAddUpdateVoid(QString::number(*messages) +
                                                  QStringLiteral(" EDIT errors were found in the consolidated data "
                                                                 "items.\nHow do you want to dispose this abstract?"),
                                              QStringLiteral("Cancel"));
                if (lastAnswer <= 0) {
                    staysForEdits(true);
                } else {
                    filed();
                    remove = true;
                }
            }
        }
    }
    // The consolidation was committed before the first box: a refusal or failure of the filing
    // says it stays saved (never that nothing was saved), and what was not done.
    held.toDo(voided ? QStringLiteral("voided")
                     : (remove ? QStringLiteral("removed from pending") : QStringLiteral("held for edits")));
    {
        db::Transaction tx(records::mainConnection());
        held.check(keyField(abstract, "MedRefID"));
        if (voided)
            voided->write(held.saved());
        if (remove) {
            trace(QStringLiteral("user selected to remove this abstract from pending."));
            records::WriteRekeyRow({kept.patientId, 23, QStringLiteral("Completely disposed from pending"),
                                    QString::number(kept.seqNumCentr.toInt()), medRefIdArgument, kept.absRefId});
            trace(QStringLiteral("after rekeylog."));
        }
        trace(QStringLiteral("before update."));
        held.write(abstract);
        tx.commit();
        held.stored(abstract);
        trace(QStringLiteral("after update."));
    }
    if (voided)
        voided->tell();
    // The list changes only once the abstract is stored.
    if (selectedRowHolds(kept.absRefId)) {
        if (remove && pendingWindowLink().RemovePending)
            pendingWindowLink().RemovePending(currentRow());
        else if (!remove)
            paintRow(intField(abstract, "Status2"));
    }
    if (remove)
        trace(QStringLiteral("removed from pending list."));
    if (pendingWindowLink().InitializeForm)
        pendingWindowLink().InitializeForm(2);
    trace(QStringLiteral("after iniializeform."));
    return lastAnswer;
}

} // namespace

void ExecuteFennickInteractive(Abstracts& abstract, LinkageOutputs& outputs, const RunHold& caller)
{
    core::LongJobGuard job;
    dataobjects::RecordObjectFactory& factory = core::RecordFactory();
    const bool shown = abstract.DisplayValues();
    CaseObjects c;
    ui::HourglassGuard hourglass;
    // What the run committed so far: a later refusal or failure says it stays saved.
    std::optional<records::SavedBefore> savedBefore;
    try {
        trace(QStringLiteral("In FennickInteractive"));
        abstract.SetDisplayValues(false);
        const int status2 = intField(abstract, "Status2");
        if (consolidatesWhereFiled(status2)) {
            outputs.Disposition = QStringLiteral("CONSOLIDATE");
            outputs.MedRefID = keyField(abstract, "MedRefID");
        }
        HeldRecords held(abstract, caller, outputs.MedRefID, savedBefore);
        factory.setOpenMode(dataobjects::OpenMode::FetchCase);
        c = fetchCase(factory, abstract);
        trace(QStringLiteral("Got Patient"));
        trace(QStringLiteral("Got tumor"));
        trace(QStringLiteral("got abstracts"));
        ui::Answer consolidationAnswer = ui::Answer::Yes;
        const QString today = records::todayStored();
        bool closeOutNow = false;
        // Nothing of the abstract to store: it stays as the run found it.
        bool leftAsItWas = false;

        QString linkage = outputs.Disposition.toUpper();
        if (outputs.MedRefID <= 0) {
            if (held.leavesItsTumorEmpty()) {
                // Told first, as the reassignment tells it: the tumour goes if the abstract leaves it.
                const records::FiledTumor under = *held.filedUnder();
                ask(QStringLiteral("Abstract ID %1 is the only abstract of tumor %2 (MedRefID = %3) of case ID %4. "
                                   "Should Fennick's run take it out of that tumor, the tumor will be deleted, and the "
                                   "case with it when nothing else is left in it.")
                        .arg(keyField(abstract, "AbsRefID"))
                        .arg(under.seqNumCentr.value_or(QString()))
                        .arg(under.medRefId)
                        .arg(under.caseId),
                    ui::Buttons::OK);
            }
            trace(QStringLiteral("running tumor linkage"));
            QString ruleName;
            std::int64_t auditId = 0;
            outputs.Disposition.clear();
            RunTumorLinkage(abstract, *c.patient, *c.tumors, *c.abstracts, outputs.Disposition, ruleName,
                            outputs.MedRefID, auditId);
            trace(QStringLiteral("ran tumor linkage"));
            // An engine that set no disposition failed: the Error road.
            linkage = outputs.Disposition.trimmed().isEmpty() ? QStringLiteral("ERROR") : outputs.Disposition.toUpper();
            if (linkage == QLatin1String("NEW")) {
                closeOutNow =
                    newTumorRoad(factory, abstract, c, held, outputs, consolidationAnswer) != NewTumorEnd::Added;
            } else if (linkage == QLatin1String("REVIEW")) {
                setPending(abstract, 4);
                ask(QStringLiteral("Fennick could not link the Abstract to any tumor. Fennick disposition was Manual "
                                   "Review") +
                        (ruleName.isEmpty() ? QStringLiteral(".") : QStringLiteral(", Rule Name: ") + ruleName),
                    ui::Buttons::OK);
            } else if (linkage == QLatin1String("ERROR")) {
                // An abstract filed under a tumour stays as it was: back in pending and still naming
                // that tumour, it would be neither filed nor out of it.
                const std::optional<records::FiledTumor> under = held.filedUnder();
                QString stays;
                if (under) {
                    abstract.CancelUpdate();
                    leftAsItWas = true;
                    stays = QStringLiteral("\nAbstract ID %1 stays filed under tumor %2 (MedRefID = %3) of case ID %4, "
                                           "as it was.")
                                .arg(keyField(abstract, "AbsRefID"))
                                .arg(under->seqNumCentr.value_or(QString()))
                                .arg(under->medRefId)
                                .arg(under->caseId);
                } else {
                    setField(abstract, "Status1", dataobjects::kStatusPending);
                    setField(abstract, "STATUSDATE1", today);
                    setField(abstract, "Status2", 3);
                    setField(abstract, "STATUSDATE2", today);
                }
                ask(QStringLiteral("Fennick could not link the Abstract to any tumor becuase of linkage ERROR.") +
                        (ruleName == QLatin1String(":") ? QStringLiteral(".")
                                                        : QStringLiteral(", Rule Name: ") + ruleName) +
                        stays,
                    ui::Buttons::OK, QString());
            } else if (linkage == QLatin1String("CONSOLIDATE")) {
                trace(QStringLiteral("in consolidation"));
                const QString seq = tumorSequence(factory.connection(), outputs.MedRefID);
                consolidationAnswer = ask(QStringLiteral("Fennick linked the Abstract to tumor ") + seq +
                                              QStringLiteral(" (MedRefID = ") + QString::number(outputs.MedRefID) +
                                              QStringLiteral(")\nDo you want to proceed with consolidation?"),
                                          ui::Buttons::YesNo);
                setField(abstract, "SeqNumCentr", seq);
                setField(abstract, "MedRefID", QString::number(outputs.MedRefID));
                setField(abstract, "Status1", dataobjects::kStatusFiledNewFacility);
                setField(abstract, "Status2", 8);
                setField(abstract, "STATUSDATE1", today);
                setField(abstract, "STATUSDATE2", today);
                trace(QStringLiteral("before logging"));
                db::atomically(factory.connection(), [&] {
                    held.check(outputs.MedRefID);
                    held.checkSequence(outputs.MedRefID, seq);
                    held.write(abstract);
                    records::WriteRekeyRow({keyField(abstract, "PatientID"), 22,
                                            QStringLiteral("Automated Tumor Linkage disposition was: Consolidate with "
                                                           "MedRefID = ") +
                                                QString::number(outputs.MedRefID),
                                            QString::number(seq.toInt()), outputs.MedRefID,
                                            keyField(abstract, "AbsRefID")});
                });
                held.stored(abstract);
                held.committed(
                    QStringLiteral("The abstract was linked to tumor %1 (MedRefID %2)").arg(seq).arg(outputs.MedRefID));
                trace(QStringLiteral("after logging"));
            }
        }

        bool saved = false;
        int lastAnswer = -1;
        Kept kept;
        // What the pending list and the review show once the abstract is stored: the row repainted
        // (and manual disposition disabled), the review opened.
        bool repaint = false;
        std::optional<std::int64_t> reviewLog;
        if (!closeOutNow && (linkage == QLatin1String("CONSOLIDATE") || linkage == QLatin1String("NEW")) &&
            consolidationAnswer == ui::Answer::Yes) {
            reviewLinkageResult() = linkage;
            held.toDo(QStringLiteral("consolidated"));
            trace(QStringLiteral("before consolidation run: ") + QString::number(keyField(abstract, "AbsRefID")));
            ConsolidationSteps steps = consolidate(factory, c, abstract, outputs.MedRefID, outputs.Disposition);
            trace(QStringLiteral("after consolidation run: ") + QString::number(keyField(abstract, "AbsRefID")));
            if (steps.failed) {
                // The engine showed its failure and nothing reached the case: the abstract stays
                // pending for consolidation, also when a disposition had filed it just before.
                setField(abstract, "Status2", 8);
                setField(abstract, "STATUSDATE2", today);
            }
            // The engine returned nothing to act on: the abstract stays linked, not consolidated.
            QString outcome = steps.ran ? steps.outcome : QString();
            std::optional<ui::Answer> reviewAnswer;
            QString csError;
            const bool savesCase =
                outcome == QLatin1String("Update Database") || outcome == QLatin1String("Do Not Update Database");
            bool caseChanged = false;
            try {
                // Staging's values and the engine's reach the case as one unit, written only over the
                // case as this run read it (the record layer's guard): a refusal writes neither.
                const bool stages = steps.ran && outcome != QLatin1String("Manual Review");
                std::optional<db::Transaction> caseWrite;
                if (savesCase || stages) {
                    caseWrite.emplace(factory.connection());
                    held.check(outputs.MedRefID);
                }
                if (stages) {
                    // The tumour keeps the engine's changes only when its own outcome says so.
                    if (steps.tumorCode != 0 && !c.tumors->IsEOF())
                        c.tumors->CancelUpdate();
                    const StagingResult staging =
                        db::atomically(factory.connection(), [&] { return stageConsolidated(factory, c); });
                    if (staging.failed) {
                        caseWrite.reset(); // nothing was written; no question waits inside a transaction
                        outcome = QStringLiteral("CS Review");
                        csError = staging.errorText;
                        setField(abstract, "Status2", 11);
                        setField(abstract, "STATUSDATE2", today);
                    }
                }
                if (caseWrite) {
                    if (savesCase)
                        db::atomically(factory.connection(), [&] { saveConsolidated(c, steps); });
                    caseWrite->commit();
                    held.committed(QStringLiteral("The consolidation of Case ID %1 was saved")
                                       .arg(keyField(*c.patient, "PatientID")));
                }
            } catch (const AppError& e) {
                if (!records::ChangedSinceRead(e))
                    throw;
                caseChanged = true;
            }
            if (caseChanged) {
                // As after the engine's failure: the abstract waits in pending for another run.
                records::ShowUnavailable(consolidatedCaseChanged(keyField(*c.patient, "PatientID")), ui::prompter());
                outcome.clear();
                setField(abstract, "Status2", 8);
                setField(abstract, "STATUSDATE2", today);
            } else if (outcome == QLatin1String("Manual Review") || outcome == QLatin1String("CS Review")) {
                saveConsolidated(c, {}); // cancels the engine's changes
                if (outcome == QLatin1String("Manual Review")) {
                    setField(abstract, "Status2", 8);
                    setField(abstract, "STATUSDATE2", today);
                    reviewAnswer = ask(QStringLiteral("Fennick could not consolidate one or more fields. Click Ok to "
                                                      "view consolidation log. If Cancel is selected the abstract will "
                                                      "remain in Pending for Consolidation."),
                                       ui::Buttons::OKCancel);
                } else if (ask(QStringLiteral("Collaborative Stage Calculation failed after Consolidation and returned "
                                              "errors. Click OK to view detailed CS errors or click Cancel for abstract "
                                              "to remain in pending for CS Calculation."),
                               ui::Buttons::OKCancel) == ui::Answer::OK) {
                    ui::prompter().msgBox(QStringLiteral("Error Message: \n") + csError, ui::Buttons::OK,
                                          ui::Icon::Information, kTitle);
                    reviewAnswer = ask(QStringLiteral("Click Ok to view consolidation log and correct CS values. If "
                                                      "Cancel is selected, the abstract will remain in Pending for CS "
                                                      "Calculation."),
                                       ui::Buttons::OKCancel);
                }
                if (reviewAnswer) {
                    repaint = true;
                    if (*reviewAnswer == ui::Answer::OK)
                        reviewLog = steps.logId;
                }
            } else if (outcome == QLatin1String("Update Database") ||
                       outcome == QLatin1String("Do Not Update Database")) {
                reviewAnswer = ask(QStringLiteral("Consolidation completed successfully and database was updated.\n"
                                                  "Click Ok to view consolidation log."),
                                   ui::Buttons::OKCancel);
                if (*reviewAnswer == ui::Answer::OK) {
                    setField(abstract, "Status2", 8);
                    setField(abstract, "STATUSDATE2", today);
                    reviewLog = steps.logId;
                }
            }
            kept = {keyField(abstract, "PatientID"), keyField(abstract, "MedRefID"), keyField(abstract, "AbsRefID"),
                    abstract.Fields(QStringLiteral("SeqNumCentr")).value_or(QString())};
            outputs.SeqNumCentr = kept.seqNumCentr;
            if ((outcome == QLatin1String("Update Database") || outcome == QLatin1String("Do Not Update Database")) &&
                reviewAnswer == ui::Answer::Cancel) {
                lastAnswer = fileOutOfPending(c, abstract, held, kept, outputs.MedRefID);
                saved = true;
            }
        }

        trace(QStringLiteral("At closeall."));
        const std::int64_t joined = keyField(abstract, "MedRefID");
        const std::int64_t absRefId = keyField(abstract, "AbsRefID");
        const int status2Left = intField(abstract, "Status2");
        if (leftAsItWas)
            saved = true;
        if (!saved)
            held.toStore(abstract);
        abstract.SetDisplayValues(shown);
        if (!saved) {
            db::atomically(records::mainConnection(), [&] {
                held.check(joined);
                held.write(abstract);
            });
        }
        trace(QStringLiteral("after update."));
        // The list and the review follow the abstract as stored.
        if (repaint) {
            paintRow(status2Left);
            disableManualDisposition();
        }
        // Nobody is left to review it when the program is ending (the log stays for later). The case
        // as this run read it and left it: the review's values were worked out from it.
        if (reviewLog && !core::StopRequested())
            OpenConsolidationReview(*reviewLog, keyField(*c.patient, "PatientID"), keyField(*c.tumors, "MedRefID"),
                                    absRefId, 1, ReadCaseItems(*c.patient, *c.tumors));
        c.close();
        trace(QStringLiteral("after recordsets are closed."));
        if (lastAnswer == 1) {
            core::DataServices().unlockCase(QString::number(kept.patientId));
            // The program is ending: the case is not opened.
            if (!core::StopRequested())
                OpenCaseEditor(kept.patientId, kept.absRefId, kept.medRefId);
        }
        trace(QStringLiteral("the end."));
    } catch (const core::JobStopped&) {
        // A question was answered by nobody: the abstract stays as the run last stored it.
        abstract.SetDisplayValues(shown);
    } catch (const records::RecordUnavailable& e) {
        // Refused after the rollback: the abstract stays as the run last stored it, and what the run
        // committed before stays saved.
        abstract.SetDisplayValues(shown);
        hourglass.end();
        records::ShowUnavailable(savedBefore ? savedBefore->refused(e) : e, ui::prompter());
    } catch (const std::exception& e) {
        try {
            trace(QStringLiteral("in error section."));
        } catch (const std::exception&) {
        }
        abstract.SetDisplayValues(shown);
        const auto* app = dynamic_cast<const AppError*>(&e);
        // A step that failed has said so already (the renumbering), nothing of its write kept.
        if (dynamic_cast<const ShownError*>(&e))
            return;
        if (app && db::isPlainFailure(*app)) {
            // No fault of the run: named plainly, once (the busy registry's own words would say that
            // nothing was saved).
            ui::prompter().msgBox(savedBefore ? savedBefore->plainFailure(*app) : app->description(), ui::Buttons::OK,
                                  ui::Icon::Critical, kTitle);
            return;
        }
        ui::prompter().msgBox(QStringLiteral("Error in ExecuteFennickInteractive.\n") +
                                  (savedBefore ? savedBefore->lead() : QString()) +
                                  (app ? app->description() : QString::fromUtf8(e.what())) + "(" +
                                  QString::number(app ? app->number() : 0) + ")",
                              ui::Buttons::OK, ui::Icon::Critical, kTitle);
    }
}

} // namespace quendle::linkage
