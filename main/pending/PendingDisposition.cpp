#include "main/pending/PendingDisposition.h"

#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/LockOrder.h"
#include "main/core/NobodysAnswer.h"
#include "main/core/RecordLayout.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/pending/PendingHooks.h"
#include "main/pending/PendingList.h"
#include "main/projects/frmMissing.h"
#include "main/records/CaseLog.h"
#include "main/records/CaseRecords.h"
#include "main/records/Restructure.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/error/ShownError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QScopeGuard>

namespace quendle::pending {

namespace {

using dataobjects::FieldValue;

[[noreturn]] void refuse(const QString& text)
{
    throw AppError(109, QStringLiteral("DisposeAbstract"), text);
}

QString stored(const dataobjects::RecordObject& r, const QString& name)
{
    const FieldValue v = r.Fields(name);
    return v ? *v : QString();
}

// The abstract's own project flags 1..20 (-1 member), read from its row.
std::array<int, 21> projectFlagsOf(const dataobjects::RecordObject& abstract)
{
    std::array<int, 21> flags{};
    for (int k = 1; k <= 20; ++k)
        flags[k] = stored(abstract, QStringLiteral("PROJECT%1").arg(k)).toInt() == -1 ? -1 : 0;
    return flags;
}

// Projects 1 to 5: all analytic, at least one. Each flagged project's type is read once.
void checkProjects(const std::array<int, 21>& flags, bool newCase)
{
    auto& conn = records::mainConnection();
    bool any = false;
    for (int k = 1; k <= 5; ++k) {
        if (flags[k] != -1)
            continue;
        any = true;
        const QVariant type = conn.scalar(QStringLiteral("SELECT PROJECTTYPE FROM PROJECTS WHERE PROJECTID = ?"), {k});
        if (type.toInt() != 1)
            refuse(newCase ? QStringLiteral("Pending abstract can NOT be assigned to a non-analytical project for a new case.")
                           : QStringLiteral("Pending abstract can NOT be assigned to a non-analytical project for a new tumor."));
    }
    if (!any)
        refuse(newCase ? QStringLiteral("Pending abstract must be assigned to at least one analytical project.")
                       : QStringLiteral("Pending abstract must be assigned to at least one project."));
}

void checkCriticalFields(const core::FieldGrid& grid, const std::array<int, 21>& flags, bool facility,
                         const MissingFieldsDialog& dialog, ui::Prompter& prompter)
{
    const int n = CheckPendingCriticalFields(grid, flags, prompter);
    if (n == records::kNoProjectAssociation) {
        if (facility)
            refuse(QStringLiteral("Abstract has some missing values. Cannot dispose."));
        return;
    }
    if (n > 0) {
        const auto& missing = records::MissingField();
        const bool ignore = dialog ? dialog(missing) : AskMissingFields(missing);
        if (!ignore)
            refuse(QStringLiteral("Abstract contains missing values. Cannot dispose."));
    }
}

// The "00" question of an empty sequence box, asked only when "00" may be taken; false when it
// was not asked or the user declined (after the box asking for a number).
bool askSequenceZero(QString& seq, bool offered, ui::Prompter& prompter)
{
    if (!offered ||
        prompter.msgBox(QStringLiteral("Do you want to assign SeqNumCentr = 00 to this case?"), ui::Buttons::YesNo,
                        ui::Icon::None, QStringLiteral("Quendle")) != ui::Answer::Yes) {
        ui::ShowDefaultPointer();
        prompter.msgBox(QStringLiteral("Please assign a valid SeqNumCentr value before saving it."), ui::Buttons::OK,
                        ui::Icon::Information, QStringLiteral("Quendle"));
        return false;
    }
    seq = QStringLiteral("00");
    return true;
}

// An abstract filed in a case already: a disposition would move it and leave its tumour without it.
class AlreadyFiled : public AppError {
public:
    AlreadyFiled(std::int64_t absRefId, std::int64_t patientId)
        : AppError(109, QStringLiteral("DisposeAbstract"),
                   QStringLiteral("Abstract ID %1 is already filed in case ID %2 and cannot be disposed of again. "
                                  "Nothing was saved.\nUse the 'Fennick' button to complete its consolidation, or "
                                  "Case Structure to move it to another tumor or case.")
                       .arg(absRefId)
                       .arg(patientId))
    {
    }
};

// The abstract (still pending, still as the window shows it, not filed) and the case a disposition
// files it into, held: before the disposition's boxes, and again inside the transaction that writes,
// after the last box, where an administrator may have given a lock back and another user taken,
// filed or deleted the record. There, an abstract that names another case leaves it: leaving gets
// that move, its rows locked with the case it joins, and that case held when it may go.
void holdRecords(records::WriteHold& hold, const DisposeInput& in,
                 std::optional<records::LeavingAbstract>* leaving = nullptr)
{
    const bool intoCase = (in.option == kNewTumor || in.option == kNewFacility) && in.assignedPatientId != 0;
    const std::int64_t target = intoCase ? in.assignedPatientId : 0;
    auto& conn = records::mainConnection();
    bool leftCaseMayGo = false;
    if (leaving && conn.inTransaction()) {
        leaving->emplace(in.absRefId);
        if ((*leaving)->caseId() > 0 && (*leaving)->caseId() != target)
            leftCaseMayGo = (*leaving)->lock(target); // the cases' rows first, in the one lock order
        else
            leaving->reset();
    }
    // The case's row first, in the one lock order; the abstract is checked before the case still.
    if (intoCase)
        core::LockCaseRow(conn, in.assignedPatientId);
    const records::AbstractState state =
        in.abstractAsShown ? hold.abstractAsRead(in.absRefId, *in.abstractAsShown) : hold.pendingAbstract(in.absRefId);
    if (state.status1 > dataobjects::kStatusFiledAbove)
        throw AlreadyFiled(in.absRefId, state.patientId);
    if (intoCase)
        hold.caseOf(in.assignedPatientId);
    if (leftCaseMayGo)
        hold.caseOf((*leaving)->caseId());
}

// The abstract as it stands: it must still be pending.
std::unique_ptr<dataobjects::Abstracts> fetchPendingAbstract(std::int64_t absRefId)
{
    auto& factory = core::RecordFactory();
    factory.setOpenMode(dataobjects::OpenMode::NewRows);
    auto abstract = factory.GetAbstracts(absRefId, -1, -1);
    if (abstract->IsEOF())
        records::RefuseAbstractGone(absRefId);
    abstract->SetDisplayValues(false);
    const int s1 = stored(*abstract, QStringLiteral("Status1")).toInt();
    const int s2 = stored(*abstract, QStringLiteral("Status2")).toInt();
    if (!(s1 == 99 || s2 > 0))
        records::RefuseNotPending();
    return abstract;
}

// The abstract to file, read inside the transaction that writes once its records are held again;
// leaving: the case it leaves, as holdRecords gives it.
std::unique_ptr<dataobjects::Abstracts> fetchHeldAbstract(records::WriteHold& hold, const DisposeInput& in,
                                                          std::optional<records::LeavingAbstract>& leaving)
{
    holdRecords(hold, in, &leaving);
    return fetchPendingAbstract(in.absRefId);
}

// After the abstract's write: the case it left goes when nothing is left in it. A deletion that
// failed has said so; the whole disposition is undone.
void settleLeft(std::optional<records::LeavingAbstract>& leaving)
{
    if (leaving && leaving->settle() == 0)
        throw ShownError(AppError(errnum::NoCurrentRecord, QStringLiteral("DisposeAbstract"),
                                  QStringLiteral("The case the abstract left was not deleted.")));
}

// The fields every road writes.
void fileAbstract(dataobjects::Abstracts& a, int status1)
{
    const QString today = records::todayStored();
    a.SetField(QStringLiteral("Status2"), QStringLiteral("0"));
    a.SetField(QStringLiteral("Status1"), QString::number(status1));
    a.SetField(QStringLiteral("StatusDate1"), today);
    a.SetField(QStringLiteral("DateFacUpdated"), today);
    a.SetField(QStringLiteral("HeldFor"), QString());
}

void writeRekey(int code, std::int64_t caseId, const QString& seq, std::int64_t absRefId, std::int64_t medRefId,
                const QString& text)
{
    records::WriteRekeyRow({caseId, code, text, QString::number(records::SeqNumValue(seq)), medRefId, absRefId});
}

// The next number of a counter, taken inside the transaction that writes, after its checks: a
// disposition refused or undone uses none. A failure of the counter is told with refusal once the
// transaction has been undone; one in plain words (a lost connection, a busy registry, another's
// write at the same moment) is told as such.
std::int64_t takeId(db::Connection& conn, const QString& table, const QString& refusal, ui::Prompter& prompter)
{
    try {
        return core::RecordFactory().NextID(table);
    } catch (const AppError& e) {
        if (db::isPlainFailure(e))
            throw;
        conn.afterTransaction([refusal, &prompter] {
            ui::ShowDefaultPointer();
            prompter.msgBox(refusal, ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
        });
        throw ShownError(e);
    }
}

bool askUpdateCase(const QString& message, ui::Prompter& prompter)
{
    return prompter.msgBox(message + QStringLiteral("\n\nDo you want to update the current case now?"),
                           ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Dispose Abstract")) == ui::Answer::Yes;
}

// The closing of New Tumor and New Facility: the consolidation offer, else the update question.
void closeFiledTumor(const DisposeInput& in, DisposeOutcome& out, records::WriteHold& hold, int status1,
                     const QString& message, const QString& offer, ui::Prompter& prompter)
{
    ui::ShowDefaultPointer();
    if (in.consolidate) {
        if (prompter.msgBox(message + "\n\n" + offer, ui::Buttons::OKCancel, ui::Icon::None,
                            QStringLiteral("Quendle")) == ui::Answer::OK) {
            out.consolidationRun = true;
            // The run writes under this hold, only over the abstract as filed here before the box.
            runInteractiveLinkage({.absRefId = in.absRefId,
                                   .patientId = out.patientId,
                                   .medRefId = out.medRefId,
                                   .linkageResult = QStringLiteral("CONSOLIDATE"),
                                   .seqNumCentr = {},
                                   .hold = &hold,
                                   .abstractAsFiled = records::AbstractState{status1, 0, out.patientId, out.medRefId}});
            return;
        }
        out.consolidationDeclined = true;
    }
    if (in.leftPending)
        in.leftPending();
    if (askUpdateCase(message, prompter))
        out.openCaseId = out.patientId;
}

enum class Road { NewCase, NewTumor, NewFacility };

// The checks before any write, on the abstract as it stands (the writes re-read it in their
// transaction): projects (not for a new facility) and critical fields.
void checkBeforeWriting(const DisposeInput& in, Road road, ui::Prompter& prompter)
{
    auto a = fetchPendingAbstract(in.absRefId);
    const auto flags = projectFlagsOf(*a);
    if (road != Road::NewFacility)
        checkProjects(flags, road == Road::NewCase);
    core::FieldGrid own;
    if (!in.pendingGrid)
        FillRecordGrid(own, *a, *core::coreState().gobjLayout);
    checkCriticalFields(in.pendingGrid ? *in.pendingGrid : own, flags, road == Road::NewFacility, in.missingFields,
                        prompter);
}

void newPatient(const DisposeInput& in, DisposeOutcome& out, records::WriteHold& hold, ui::Prompter& prompter)
{
    for (const QString& entry : in.matchEntries) {
        if (entry.section('\t', 3, 3) != u"0")
            continue;
        if (prompter.msgBox(QStringLiteral("You have chosen to dispose of this abstract as a new Patient without reviewing all "
                                           "the potential matches. Do you want to review the remaining potential matches first?"),
                            ui::Buttons::YesNo, ui::Icon::None, QStringLiteral("Quendle")) == ui::Answer::Yes)
            return;
        // No goes on to the new case: nobody's No (the program is ending) disposes of nothing.
        if (core::AnsweredByNobody())
            return;
        break;
    }
    auto& conn = records::mainConnection();
    const auto& layout = *core::coreState().gobjLayout;
    checkBeforeWriting(in, Road::NewCase, prompter);
    QString seq = in.seqText;
    // A new case's only tumour may always be numbered 00.
    if (seq.isEmpty() && !askSequenceZero(seq, true, prompter))
        return;
    if (seq.toInt() < 0) {
        prompter.msgBox(QStringLiteral("Invalid Sequence Number!"), ui::Buttons::OK, ui::Icon::Information,
                        QStringLiteral("Quendle"));
        return;
    }

    ui::ShowHourglass();
    db::Transaction tx(conn);
    std::optional<records::LeavingAbstract> leaving;
    auto a = fetchHeldAbstract(hold, in, leaving);
    const std::int64_t patientId = takeId(conn, QStringLiteral("Patients"),
        QStringLiteral("Invalid PatientID. Cannot dispose abstract with this PatientID. Please try again."), prompter);
    const std::int64_t medRefId = takeId(conn, QStringLiteral("MedicalSum"),
        QStringLiteral("Invalid MedRefID. Cannot dispose abstract with this MedRefID. Please try again."), prompter);
    fileAbstract(*a, 101);
    a->SetField(QStringLiteral("SeqNumCentr"), seq);
    auto& factory = core::RecordFactory();
    auto patient = factory.GetPatient(-1);
    records::AddPatient(patientId, *a, *patient, layout);
    a->SetField(QStringLiteral("PatientID"), QString::number(patientId));
    auto tumor = factory.GetTumors(-1, -1);
    records::AddTumor(medRefId, *a, *tumor, layout);
    a->SetField(QStringLiteral("MedRefID"), QString::number(medRefId));
    patient->Update();
    tumor->Update();
    a->Update();
    settleLeft(leaving);
    writeRekey(10, patientId, seq, in.absRefId, medRefId, QStringLiteral("Manually disposed as New Patient."));
    tx.commit();
    out = {true, patientId, medRefId, seq};

    if (in.leftPending)
        in.leftPending();
    ui::ShowDefaultPointer();
    if (askUpdateCase(QStringLiteral("Abstract ID %1 has been disposed of as a new case [Case ID: %2].")
                          .arg(in.absRefId)
                          .arg(patientId),
                      prompter))
        out.openCaseId = patientId;
}

void newTumor(const DisposeInput& in, DisposeOutcome& out, records::WriteHold& hold, ui::Prompter& prompter)
{
    if (in.assignedPatientId == 0)
        refuse(QStringLiteral("You must assign an existing case ID to the pending abstract first."));
    auto& conn = records::mainConnection();
    const auto& layout = *core::coreState().gobjLayout;
    checkBeforeWriting(in, Road::NewTumor, prompter);

    const std::int64_t patientId = in.assignedPatientId;
    const QString s = in.seqText.isEmpty() ? QStringLiteral("-1") : in.seqText;
    const int v = s.toInt();
    db::Transaction tx(conn);
    std::optional<records::LeavingAbstract> leaving;
    auto a = fetchHeldAbstract(hold, in, leaving);
    auto& factory = core::RecordFactory();
    auto t = factory.GetTumors(-1, patientId);
    t->SetDisplayValues(false);
    ui::ShowHourglass();
    auto has = [&](const char* from, const char* to) {
        return records::SeqNumExists(*t, QString::fromLatin1(from), QString::fromLatin1(to));
    };
    // The set T was read before the renumberings: they change the database, not these answers.
    const bool has00 = has("00", ""), has60 = has("60", ""), has00to35 = has("00", "35"), has60to87 = has("60", "87"),
               has01to35 = has("01", "35"), has99 = has("99", ""), has61to88 = has("61", "88");
    if (has00 && v < 2)
        refuse(QStringLiteral("Sequence number must be 02 or greater since there is a tumor with sequence number = 00 in the database."));
    if (v >= 2 && v <= 35)
        records::ResetTumorSequence(patientId, QStringLiteral("00"), QStringLiteral("01"));
    if (has60 && v > 35 && v < 62)
        refuse(QStringLiteral(" If there is an existing tumor with Sequence Number = 60 assigned Sequence Number must be 00-35 or >=62"));
    if (v >= 62 && v <= 87)
        records::ResetTumorSequence(patientId, QStringLiteral("60"), QStringLiteral("61"));
    const int existing = records::CheckExistingTumor(patientId, s, true);
    if (existing == records::kCheckTumorFailed)
        refuse(QStringLiteral("Error occurred while checking existing tumor for this patient."));
    if (existing == v)
        refuse(QStringLiteral(" There is already a tumor with Sequence Number--Central = %1 for this Patient.").arg(s));
    if (has00to35 && v == 99)
        refuse(QStringLiteral(" 99 is not allowed if Sequence Number = 00-35 already in the database"));
    if (has60to87 && v == 88)
        refuse(QStringLiteral(" 88 is not allowed if Sequence Number = 60-87 already in the database"));
    if ((has01to35 || has99) && v == 0)
        refuse(QStringLiteral(" 00 is not allowed if Sequence Number = 01-35, 99 are in the database"));
    if (v == 60 && has61to88)
        refuse(QStringLiteral("60 is not allowed if Sequence Numbers = 61-88 are in the database."));

    const std::int64_t medRefId = takeId(conn, QStringLiteral("MedicalSum"),
        QStringLiteral("Invalid MedRefID. Cannot dispose this abstract as new tumor. Please try again."), prompter);
    fileAbstract(*a, dataobjects::kStatusFiledNewTumor);
    a->SetField(QStringLiteral("PatientID"), QString::number(patientId));
    a->SetField(QStringLiteral("SeqNumCentr"), s);
    auto tumor = factory.GetTumors(-1, -1);
    records::AddTumor(medRefId, *a, *tumor, layout);
    a->SetField(QStringLiteral("MedRefID"), QString::number(medRefId));
    tumor->Update();
    a->Update();
    settleLeft(leaving);
    writeRekey(11, patientId, s, in.absRefId, medRefId, QStringLiteral("Manually disposed as New Tumor."));
    tx.commit();
    out = {true, patientId, medRefId, s};
    closeFiledTumor(in, out, hold, dataobjects::kStatusFiledNewTumor,
                    QStringLiteral("Abstract ID %1 has been disposed of as a new tumor for case ID %2.")
                        .arg(in.absRefId)
                        .arg(patientId),
                    QStringLiteral("Click Ok to run consolidation."), prompter);
}

void newFacility(const DisposeInput& in, DisposeOutcome& out, records::WriteHold& hold, ui::Prompter& prompter)
{
    if (in.assignedPatientId == 0)
        refuse(QStringLiteral("You must assign an existing case ID to the pending abstract first."));
    auto& conn = records::mainConnection();
    checkBeforeWriting(in, Road::NewFacility, prompter);
    ui::ShowHourglass();
    QString s = in.seqText;
    const std::int64_t patientId = in.assignedPatientId;
    // The abstract joins a tumour the case has: "00" is offered only when the case has a tumour
    // numbered 00 (its only tumour of that series), never to be refused a moment later.
    if (s.isEmpty() && !askSequenceZero(s, records::SeqNumInUse(patientId, QStringLiteral("00"), {}, 0), prompter))
        return;
    db::Transaction tx(conn);
    std::optional<records::LeavingAbstract> leaving;
    auto a = fetchHeldAbstract(hold, in, leaving);
    const int existing = records::CheckExistingTumor(patientId, s, true);
    if (existing == records::kCheckTumorFailed)
        refuse(QStringLiteral("Error occurred while checking existing tumor for this patient."));
    if (existing == -1)
        refuse(QStringLiteral("Case ID %1 does not have tumor sequence %2.  New facility assignment denied.")
                   .arg(patientId)
                   .arg(s));
    const std::int64_t medRefId = records::GetMedRefID(patientId, s);
    fileAbstract(*a, dataobjects::kStatusFiledNewFacility);
    a->SetField(QStringLiteral("PatientID"), QString::number(patientId));
    a->SetField(QStringLiteral("SeqNumCentr"), s);
    a->SetField(QStringLiteral("MedRefID"), QString::number(medRefId));
    writeRekey(12, patientId, s, in.absRefId, medRefId, QStringLiteral("Manually disposed as New Facility."));
    a->Update();
    settleLeft(leaving);
    tx.commit();
    out = {true, patientId, medRefId, s};
    closeFiledTumor(
        in, out, hold, dataobjects::kStatusFiledNewFacility,
        QStringLiteral("Abstract ID %1 has been disposed of as a new facility for case ID %2, tumor sequence %3.")
            .arg(in.absRefId)
            .arg(patientId)
            .arg(s),
        QStringLiteral("Click Ok to run tumor consolidation."), prompter);
}

void voidAbstract(const DisposeInput& in, DisposeOutcome& out, records::WriteHold& hold, ui::Prompter& prompter)
{
    db::Transaction tx(records::mainConnection());
    std::optional<records::LeavingAbstract> leaving;
    auto a = fetchHeldAbstract(hold, in, leaving);
    fileAbstract(*a, 97);
    a->SetField(QStringLiteral("PatientID"), QStringLiteral("0"));
    a->SetField(QStringLiteral("MedRefID"), QStringLiteral("0"));
    writeRekey(6, 0, QStringLiteral("0"), in.absRefId, 0, QStringLiteral("Manually voided from the Pending window."));
    a->Update();
    settleLeft(leaving);
    tx.commit();
    out = {true, 0, 0, {}};
    ui::ShowDefaultPointer();
    prompter.msgBox(QStringLiteral("Abstract ID %1 has been voided.").arg(in.absRefId), ui::Buttons::OK,
                    ui::Icon::Information, QStringLiteral("Dispose Abstract"));
    if (in.leftPending)
        in.leftPending();
}

} // namespace

void FillRecordGrid(core::FieldGrid& grid, const dataobjects::RecordObject& record, const dataobjects::NAACCRInfo& layout)
{
    namespace C = core::FieldGridColumn;
    // The view hears the filled grid once: told of each row, it would fit its columns to every
    // text again.
    const bool redraw = grid.redraw();
    grid.setRedraw(false);
    const auto redrawAgain = qScopeGuard([&grid, redraw] { grid.setRedraw(redraw); });
    grid.setRows(1);
    grid.setCols(C::Count);
    grid.setText(0, C::Name, QString::fromUtf16(core::kFieldTitleHeader));
    grid.setText(0, C::Value, QString::fromUtf16(core::kFieldValueHeader));
    grid.setColWidth(C::Name, core::kFieldNameColWidth);
    grid.setColWidth(C::Value, core::kFieldValueColWidth);
    // As in the case grids: a value reads from its start, also where the column scrolls.
    grid.setColAlignment(C::Value, core::FieldGrid::Alignment::Left);
    for (int c = C::Item; c < C::Count; ++c)
        grid.setColWidth(c, core::kHiddenColWidth);
    for (int i = 1; i <= layout.FieldCount(); ++i) {
        if (layout.IsTextField(i))
            continue;
        const FieldValue v = record.IsEOF() ? FieldValue() : record.Fields(i);
        grid.addRow({layout.FieldTitle(i).isEmpty() ? layout.FieldName(i) : layout.FieldTitle(i), v ? *v : QString(),
                     QString::number(layout.ItemNumber(i)), QString::number(i), QStringLiteral("0"), QString()});
    }
}

bool AskMissingFields(const std::vector<records::MissingFieldEntry>& missing)
{
    const auto& layout = core::coreState().gobjLayout;
    if (!layout)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("frmMissing"), QStringLiteral("The record layout is not loaded."));
    // Shown with the ignore flag cleared: only "&Ignore" lets the disposition go on.
    projects::frmMissing dialog(missing, *layout, false, QApplication::activeWindow());
    ui::execQuestion(dialog);
    return dialog.ignoreMissing();
}

int CheckPendingCriticalFields(const core::FieldGrid& grid, const std::array<int, 21>& projectFlags, ui::Prompter& prompter)
{
    bool any = false;
    for (int k = 1; k <= 20; ++k)
        any = any || projectFlags[k] == -1;
    if (!any) {
        prompter.msgBox(QStringLiteral("A project association is required for each pending abstract.\nA pending abstract cannot "
                                       "be saved or checked for ciritical missing fields without a project association."),
                        ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Critical Fields Missing"));
        return records::kNoProjectAssociation;
    }
    // Every flagged project, 1 to 20, has its critical fields checked.
    return records::CheckCriticalFields(grid, projectFlags);
}

DisposeOutcome DisposeAbstract(const DisposeInput& input, ui::Prompter& prompter)
{
    DisposeOutcome out;
    ui::DefaultPointerOnExit pointer; // the roads show the hourglass once their questions are answered
    const auto report = [&](const AppError& e) {
        pointer.end();
        const bool lost = db::isConnectionLost(e);
        // A lost connection is told as the disposition not saved, and a registry busy with another's
        // write or another's write to the same records at the same moment in their own words (which
        // say nothing was saved): plainly, without a number.
        QString text =
            QStringLiteral("Error occurred while saving disposition.\r\n%1(%2)").arg(e.description()).arg(e.number());
        if (lost)
            text = QStringLiteral("The disposition was not saved.\n") + e.description();
        else
            text = core::PlainOr(e, text);
        prompter.msgBox(text, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        out = {};
        out.connectionLost = lost;
    };
    // Nothing is written on an abstract or case another user holds, has disposed of or deleted:
    // the disposition holds both (the window's own locks, or taken for it) until it ends.
    records::WriteHold hold;
    try {
        if (input.absRefId == 0)
            refuse(QStringLiteral("No Abstract selected."));
        if (input.option == kNewPatient || input.option == kNewTumor || input.option == kNewFacility ||
            input.option == kVoid)
            holdRecords(hold, input);
        switch (input.option) {
        case kNewPatient: newPatient(input, out, hold, prompter); break;
        case kNewTumor: newTumor(input, out, hold, prompter); break;
        case kNewFacility: newFacility(input, out, hold, prompter); break;
        case kVoid: voidAbstract(input, out, hold, prompter); break;
        default: break;
        }
    } catch (const ShownError&) {
        // Told already, once the transaction had been undone.
        out = {};
    } catch (const AlreadyFiled& e) {
        pointer.end();
        prompter.msgBox(e.description(), ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Dispose Abstract"));
        out = {};
        out.alreadyFiled = true;
    } catch (const records::RecordUnavailable& e) {
        pointer.end();
        records::ShowUnavailable(e, prompter);
        out = {};
        if (e.abstractLeft()) {
            // Nothing is left to dispose of here: the window lets the abstract go.
            out.noLongerPending = true;
            if (input.leftPending)
                input.leftPending();
        } else {
            out.abstractInUse = e.record() == records::RecordUnavailable::Record::Abstract;
        }
    } catch (const AppError& e) {
        report(e);
    }
    return out;
}

} // namespace quendle::pending
