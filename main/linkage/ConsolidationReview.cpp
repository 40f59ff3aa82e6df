#include "main/linkage/ConsolidationReview.h"

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/FieldHelpers.h"
#include "main/core/LockOrder.h"
#include "main/core/NobodysAnswer.h"
#include "main/core/RecordLayout.h"
#include "main/core/Today.h"
#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/LinkageRunSteps.h"
#include "main/records/CaseLog.h"
#include "main/records/CaseRecords.h"
#include "main/records/NameKey.h"
#include "main/records/WriteHold.h"
#include "main/strings/SorvaldLibrary.h"
#include "platform/config/PrivateFiles.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <optional>
#include <vector>

namespace quendle::linkage {

using dataobjects::FieldValue;

namespace {

const QString kTitle = QStringLiteral("Quendle");

const dataobjects::NAACCRInfo& layout()
{
    const auto& l = core::coreState().gobjLayout;
    if (!l)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("ConsolidationReview"), QStringLiteral("No record layout is loaded."));
    return *l;
}

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

QString text(const FieldValue& v)
{
    return v.value_or(QString());
}

void inform(const QString& message)
{
    ui::prompter().msgBox(message, ui::Buttons::OK, ui::Icon::Information, kTitle);
}

void stampPatient(dataobjects::Patient& patient)
{
    patient.SetField(QStringLiteral("NAMEX"), records::nameKey(patient));
    patient.SetField(QStringLiteral("SOUNDEX"), strings::GetSoundex(text(patient.Fields(QStringLiteral("LastName")))));
    patient.SetField(QStringLiteral("DatePtUpdated"), records::todayStored());
}

void stampTumor(dataobjects::Tumor& tumor)
{
    tumor.SetField(QStringLiteral("EDITORINIT"), core::coreState().gstrUserID.left(3));
    tumor.SetField(QStringLiteral("DateTumUpdated"), records::todayStored());
}

// The pending list's row of the abstract under review (never the row selected since); -1 when the
// list does not hold it.
int pendingRowOf(std::int64_t absRefId)
{
    const auto& link = pendingWindowLink();
    return link.RowOf ? link.RowOf(absRefId) : -1;
}

// The abstract under review has left pending: its row goes, and the pending window lets it go
// when it works it (and only then).
void letGoOfAbstract(std::int64_t absRefId)
{
    const auto& link = pendingWindowLink();
    const int row = pendingRowOf(absRefId);
    if (row >= 0 && link.RemovePending)
        link.RemovePending(row);
    if (link.WorkedAbstract && link.WorkedAbstract() == absRefId && link.InitializeForm)
        link.InitializeForm(2);
}

// Holds the abstract under review for as long as a write runs; it must still await this review
// (pending, in this case and tumour). Refused as it is stored: disposed of, or changed by another
// user while it stays pending (elsewhere, or for a patient).
void holdAwaitingReview(records::WriteHold& hold, const ConsolidationReview::Run& run)
{
    const records::AbstractState state = hold.abstract(run.absRefId);
    if (state.status2 > 0 && state.patientId == run.patientId && state.medRefId == run.medRefId)
        return;
    if (!state.pending())
        records::RefuseNotPending();
    throw records::AbstractChanged(run.absRefId);
}

// Accept writes the case and its tumour too, so it holds them as well.
void holdReviewed(records::WriteHold& hold, const ConsolidationReview::Run& run)
{
    // The case's row first, in the one lock order; the abstract is checked before the case still.
    core::LockCaseRow(records::mainConnection(), run.patientId);
    holdAwaitingReview(hold, run);
    hold.caseOf(run.patientId);
    hold.tumorOf(run.patientId, run.medRefId);
}

// A refused review says so, after lead (what was saved and not done); true when nothing is left to
// review (the window closes).
bool reviewRefused(const records::RecordUnavailable& refusal, std::int64_t absRefId, const QString& lead = {})
{
    records::ShowUnavailable(refusal, ui::prompter(), lead);
    if (refusal.abstractLeft())
        letGoOfAbstract(absRefId);
    return refusal.why() != records::RecordUnavailable::Why::InUse;
}

// The review's values were worked out from the case as it was read: over another user's change
// they would undo it. The engine's next run reads the stored case.
records::RecordUnavailable reviewedCaseChanged(std::int64_t patientId)
{
    return records::RecordUnavailable(
        records::RecordUnavailable::Why::Changed, records::RecordUnavailable::Record::Case,
        QStringLiteral("Case ID %1 has been changed by another user since the review was opened.\nNothing was saved. "
                       "Run Fennick on the abstract again to review it against the stored case.")
            .arg(patientId));
}

} // namespace

bool IsCSTriggerItem(int itemNumber, const QString& dxDate)
{
    if ((itemNumber >= 2800 && itemNumber <= 2930 && itemNumber % 10 == 0) || itemNumber == 522 || itemNumber == 400)
        return true;
    return itemNumber == 390 && dxDate.mid(4, 4) > QLatin1String("2003");
}

bool RunAuditedFields(db::Connection& log, std::int64_t aid)
{
    return log.count(QStringLiteral("SELECT lngAuditConsolidationFieldID FROM "
                                    "tblAuditConsolidationFields WHERE lngAID = ?"),
                     {QVariant::fromValue<qint64>(aid)}) != 0;
}

QString& reviewLinkageResult()
{
    static QString result;
    return result;
}

CaseItems ReadCaseItems(dataobjects::RecordObject& patient, dataobjects::RecordObject& tumor)
{
    const dataobjects::NAACCRInfo& info = layout();
    CaseItems items;
    for (dataobjects::RecordObject* record : {&patient, &tumor}) {
        if (record->IsEOF())
            continue;
        const bool shown = record->DisplayValues();
        record->SetDisplayValues(false);
        for (int i = 1; i <= info.FieldCount(); ++i)
            if (record == &patient ? info.IsPatientField(i) : info.IsTumorField(i))
                items[i] = record->Fields(i);
        record->SetDisplayValues(shown);
    }
    return items;
}

ConsolidationReview::ConsolidationReview(std::shared_ptr<db::Connection> log, Run run)
    : m_log(std::move(log)), m_run(std::move(run))
{
}

void ConsolidationReview::load()
{
    if (!m_log)
        throw AppError(errnum::ComponentErrorBase + 125, QStringLiteral("GetLogConnection"),
                       QStringLiteral("No Log Connection supplied."), QStringLiteral("FennickHelp.hlp"), 3007);
    m_rows.clear();
    m_csItemChanged = false;
    const dataobjects::NAACCRInfo& info = layout();
    const bool newTumour = m_run.linkageResult.toUpper() == QLatin1String("NEW");
    auto rs = db::Recordset::open(*m_log,
                                  QStringLiteral("SELECT lngAuditConsolidationFieldID, strFieldName, strExistingValue, "
                                                 "strIncomingValue, strConsolidatedValue, strDisposition FROM "
                                                 "tblAuditConsolidationFields WHERE lngAID = ? ORDER BY strFieldName"),
                                  {QVariant::fromValue<qint64>(m_run.aid)});
    for (; !rs.eof(); rs.moveNext()) {
        const QString name = text(rs.value(1)).trimmed();
        const int index = info.IndexOfField(name);
        if (index <= 0) {
            ui::prompter().msgBox(QStringLiteral("Error in LoadFieldsinGrid.\n") + name + QStringLiteral(" not found."),
                                  ui::Buttons::OK, ui::Icon::Critical, kTitle);
            continue;
        }
        if (newTumour && info.IsTumorField(index))
            continue;
        ReviewRow row;
        row.fieldName = name;
        row.existing = text(rs.value(2)).trimmed();
        row.incoming = text(rs.value(3)).trimmed();
        row.disposition = text(rs.value(5));
        row.newValue = row.disposition.trimmed() == QLatin1String("2") ? QString::fromLatin1(kReviewMark)
                                                                        : text(rs.value(4)).trimmed();
        row.fieldId = rs.value(0).toLongLong();
        m_rows.push_back(row);
    }
    if (m_run.caseAsRead) {
        m_caseAsRead = *m_run.caseAsRead;
    } else {
        dataobjects::RecordObjectFactory& factory = core::RecordFactory();
        auto patient = factory.GetPatient(m_run.patientId);
        auto tumor = factory.GetTumors(m_run.medRefId, -1);
        m_caseAsRead = ReadCaseItems(*patient, *tumor);
    }
}

QString ConsolidationReview::directives(int row) const
{
    return text(m_log->scalar(QStringLiteral("SELECT strDirectives FROM tblAuditConsolidationFields WHERE "
                                             "lngAuditConsolidationFieldID = ?"),
                              {QVariant::fromValue<qint64>(m_rows.at(row).fieldId)}));
}

StepsGrid ConsolidationReview::steps(int row) const
{
    const ReviewRow& field = m_rows.at(row);
    const dataobjects::NAACCRInfo& info = layout();
    const int index = info.IndexOfField(field.fieldName);
    const bool tumourField = index > 0 && info.IsTumorField(index);
    struct LogRow {
        int number;
        QString data;
    };
    std::vector<LogRow> log;
    auto rs = db::Recordset::open(*m_log,
                                  QStringLiteral("SELECT intRow, strColumnData FROM tblAuditConsolidationGrid WHERE "
                                                 "lngAuditConsolidationFieldID = ? ORDER BY intRow"),
                                  {QVariant::fromValue<qint64>(field.fieldId)});
    for (; !rs.eof(); rs.moveNext())
        log.push_back({rs.value(0).toInt(), text(rs.value(1))});
    StepsGrid grid;
    if (log.empty())
        return grid;
    const auto title = std::find_if(log.begin(), log.end(), [](const LogRow& r) { return r.number == 1; });
    if (title == log.end())
        throw AppError(errnum::ComponentErrorBase + 205, QStringLiteral("frmLogGrid.FillGrid"),
                       QStringLiteral("Title Row not found."), QStringLiteral("FennickHelp.hlp"), 10046);
    grid.titles = title->data.split(QLatin1Char('\t'));
    for (int c = 0; c < grid.titles.size(); ++c) {
        if (grid.titles[c] == QLatin1String("Click for Help"))
            grid.helpColumn = c;
        if (grid.titles[c] == QLatin1String("Comment"))
            grid.commentColumn = c;
    }

    // The abstracts the rows name (rows 3 on: a line break, then the AbsRefID), looked up at once.
    const auto absRefOf = [](const QString& firstCell) {
        return firstCell.section(QStringLiteral("\r\n"), 1).trimmed().toLongLong();
    };
    QVariantList keys;
    for (const LogRow& r : log)
        if (r.number >= 3)
            keys << QVariant::fromValue<qint64>(absRefOf(r.data.section(QLatin1Char('\t'), 0, 0)));
    QHash<qint64, std::pair<qint64, QString>> abstracts; // AbsRefID -> MedRefID, SeqNumCentr
    if (!keys.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < keys.size(); ++i)
            marks << QStringLiteral("?");
        auto a = db::Recordset::open(core::coreState().gconMain ? *core::coreState().gconMain : *m_log,
                                     QStringLiteral("SELECT AbsRefID, MedRefID, SeqNumCentr FROM ABSTRACTS WHERE "
                                                    "AbsRefID IN (") +
                                         marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                     keys);
        for (; !a.eof(); a.moveNext())
            abstracts.insert(a.value(0).toLongLong(), {a.value(1).toLongLong(), text(a.value(2))});
    }

    for (const LogRow& r : log) {
        if (r.number == 1)
            continue;
        QStringList cells = r.data.split(QLatin1Char('\t'));
        bool other = false;
        QString& first = cells[0];
        if (r.number == 2) {
            const QString id = first.section(QStringLiteral("\r\n"), 1).trimmed();
            if (id.startsWith(QLatin1String("P=")))
                first = QStringLiteral("Existing PatientID=") + id.mid(2);
            else if (id.startsWith(QLatin1String("M=")))
                first = QStringLiteral("Existing MedRefID=") + id.mid(2);
        } else if (r.number >= 3) {
            const qint64 absRefId = absRefOf(first);
            const auto found = abstracts.find(absRefId);
            if (found == abstracts.end())
                throw AppError(errnum::NoCurrentRecord, QStringLiteral("frmLogGrid.FillGrid"),
                               QStringLiteral("Abstract %1 of the log is not on file.").arg(absRefId));
            first = (r.number == 3 ? QStringLiteral("Incoming AbsrefID=") : QStringLiteral("AbsRefID=")) +
                    QString::number(absRefId) + QStringLiteral(", Tumor=") + found->second;
            other = tumourField && found->first > 0 && found->first != m_run.medRefId;
        }
        while (cells.size() < grid.titles.size())
            cells << QString();
        grid.rows.push_back(cells);
        grid.otherTumour.push_back(other);
    }
    return grid;
}

void ConsolidationReview::markChanged(int row)
{
    const dataobjects::NAACCRInfo& info = layout();
    const int index = info.IndexOfField(m_rows.at(row).fieldName);
    if (index > 0 && IsCSTriggerItem(info.ItemNumber(index), QString()))
        m_csItemChanged = true;
}

void ConsolidationReview::pick(int row, int column)
{
    ReviewRow& r = m_rows.at(row);
    if (column != 1 && column != 2)
        return;
    r.newValue = column == 1 ? r.existing : r.incoming;
    r.disposition = QStringLiteral("-1");
    markChanged(row);
}

bool ConsolidationReview::type(int row, const QString& value)
{
    ReviewRow& r = m_rows.at(row);
    const QString upper = value.toUpper();
    if (upper == QString::fromLatin1(kReviewMark).toUpper())
        return false;
    if (value != r.newValue)
        r.disposition = QStringLiteral("-1");
    r.newValue = upper;
    markChanged(row);
    return true;
}

bool ConsolidationReview::isComplete() const
{
    return std::none_of(m_rows.begin(), m_rows.end(),
                        [](const ReviewRow& r) { return r.newValue == QLatin1String(kReviewMark); });
}

namespace {

// The stages of Accept over the abstract under review, its patient and its tumour, read at the
// start. Each filing stage answers whether the abstract is then saved and the review finished;
// false leaves the window open with nothing more done.
class Acceptance {
public:
    // caseAsRead: the case as the review read it, which takes in what this Accept saves. hold: the
    // locks Accept writes under, looked at again before each write.
    Acceptance(const ConsolidationReview& review, CaseItems& caseAsRead, dataobjects::RecordObjectFactory& factory,
               records::WriteHold& hold);
    db::Connection& connection() const { return m_factory.connection(); }

    // Raises the refusal when an item the review covers is stored otherwise than the review read
    // it: another user changed and saved it since.
    void refuseChangedSinceRead() const;
    // The reviewed values that differ from the patient's and tumour's; never the central sequence
    // number. Their ICULOG rows follow when the case is saved.
    void applyReviewedValues();
    // Incomplete: the case saved, then on OK back to pending for consolidation (Status2 8).
    bool fileIncomplete(db::Transaction& tx);
    // Complete (the clerk told so before the transaction began): staging, then the duplicate check and
    // the consolidated edits.
    bool fileComplete(db::Transaction& tx);
    // Saves the abstract (in a transaction of its own, after the last box, while Accept still
    // holds it and it still awaits this review); its list row goes or is repainted; "Update" opens
    // the case editor.
    void finish();
    // Once the case's values are committed, what a later refusal or failure says stays saved and
    // what was not done; nothing before.
    std::optional<records::SavedBefore> savedBefore() const;

private:
    // A field the review set, with the value it held before.
    struct Change {
        bool patient = false;
        int index = 0;
        QString fieldName;
        FieldValue before;
    };
    // The patient's or the tumour's item a row of the review covers (0 for none) and its record.
    int coveredItem(const ReviewRow& row, bool& patient) const;
    dataobjects::RecordObject& recordOf(bool patient) const;
    // One ICULOG row for each field set by the review whose value as saved differs from the one it
    // held: staging may write a collaborative-stage item again after the review set it.
    void auditChanges();
    // Saves the case with its audit rows and commits: the case as saved is the one read since.
    void commitCase(db::Transaction& tx);
    // Staging failed: nothing of the review kept, the abstract held for staging (103/11), or the
    // window kept open to show the errors.
    bool holdForStaging(db::Transaction& tx, const StagingResult& staging);
    // The patient's filed abstracts against this one; without any there is nothing to file.
    bool checkDuplicates();
    // The consolidated edits: filed out (Status2 0) or held for edits (103/10).
    bool runEdits();
    // Writes the abstract's new state, once the boxes are answered: refused (RecordUnavailable),
    // nothing written, when another user has taken the abstract or its case, disposed of or changed
    // the abstract, or changed the duplicate it voids meanwhile.
    void saveAbstract();
    void holdForEdits();
    void fileOut();

    const ConsolidationReview& m_review;
    CaseItems& m_caseAsRead;
    dataobjects::RecordObjectFactory& m_factory;
    records::WriteHold& m_hold;
    const dataobjects::NAACCRInfo& m_info;
    std::unique_ptr<dataobjects::Abstracts> m_abstract;
    std::unique_ptr<dataobjects::Patient> m_patient;
    std::unique_ptr<dataobjects::Tumor> m_tumor;
    QString m_today;
    std::vector<Change> m_changes;
    std::optional<records::DuplicateVoid> m_voided; // a duplicate voided: written with the abstract
    bool m_remove = false;
    int m_answer = -1;
    bool m_caseSaved = false; // the case's values are committed: they stay whatever comes after
    QString m_notDone;        // what the abstract's write is to do, for a refusal's words
};

Acceptance::Acceptance(const ConsolidationReview& review, CaseItems& caseAsRead,
                       dataobjects::RecordObjectFactory& factory, records::WriteHold& hold)
    : m_review(review), m_caseAsRead(caseAsRead), m_factory(factory), m_hold(hold), m_info(layout())
{
    const ConsolidationReview::Run& run = review.run();
    m_abstract = factory.GetAbstracts(run.absRefId, -1, -1);
    m_patient = factory.GetPatient(run.patientId);
    m_tumor = factory.GetTumors(run.medRefId, -1);
    for (dataobjects::RecordObject* o :
         std::initializer_list<dataobjects::RecordObject*>{m_abstract.get(), m_patient.get(), m_tumor.get()})
        o->SetDisplayValues(false);
    if (m_abstract->IsEOF() || m_patient->IsEOF() || m_tumor->IsEOF())
        throw AppError(errnum::NoCurrentRecord, QStringLiteral("Accept"),
                       QStringLiteral("The abstract, its patient or its tumour is "
                                      "no longer on file."));
    m_today = records::todayStored();
}

int Acceptance::coveredItem(const ReviewRow& row, bool& patient) const
{
    const int index = m_info.IndexOfField(row.fieldName);
    if (index <= 0)
        return 0;
    patient = m_info.IsPatientField(index);
    if (!patient && (!m_info.IsTumorField(index) || row.fieldName.toUpper() == QLatin1String("SEQNUMCENTR")))
        return 0;
    return index;
}

dataobjects::RecordObject& Acceptance::recordOf(bool patient) const
{
    return patient ? static_cast<dataobjects::RecordObject&>(*m_patient) : *m_tumor;
}

// Every item the review covers counts, one still under review too: the reviewer decides it against
// the value the review shows.
void Acceptance::refuseChangedSinceRead() const
{
    for (const ReviewRow& r : m_review.rows()) {
        bool patient = false;
        const int index = coveredItem(r, patient);
        if (index <= 0)
            continue;
        const auto read = m_caseAsRead.find(index);
        if (!records::IsSameAuditValue(recordOf(patient).Fields(index),
                                       read == m_caseAsRead.end() ? FieldValue() : read->second))
            throw reviewedCaseChanged(m_review.run().patientId);
    }
}

void Acceptance::applyReviewedValues()
{
    for (const ReviewRow& r : m_review.rows()) {
        if (r.newValue == QLatin1String(kReviewMark))
            continue;
        bool patient = false;
        const int index = coveredItem(r, patient);
        if (index <= 0)
            continue;
        dataobjects::RecordObject& record = recordOf(patient);
        const FieldValue current = record.Fields(index);
        if (records::IsSameAuditValue(current, r.newValue))
            continue;
        m_changes.push_back({patient, index, r.fieldName, current});
        record.SetField(index, r.newValue);
    }
}

void Acceptance::auditChanges()
{
    for (const Change& c : m_changes) {
        const FieldValue saved =
            (c.patient ? static_cast<dataobjects::RecordObject&>(*m_patient) : *m_tumor).Fields(c.index);
        if (records::IsSameAuditValue(c.before, saved))
            continue;
        if (c.patient)
            records::WriteAuditRow({QStringLiteral("P"), QString::number(m_review.run().patientId), std::nullopt,
                                    c.fieldName, c.before, saved});
        else
            records::WriteAuditRow({QStringLiteral("M"), text(m_tumor->Fields(QStringLiteral("PatientID"))),
                                    text(m_tumor->Fields(QStringLiteral("SeqNumCentr"))), c.fieldName, c.before,
                                    saved});
    }
    m_changes.clear();
}

void Acceptance::commitCase(db::Transaction& tx)
{
    try {
        auditChanges();
        stampTumor(*m_tumor);
        m_tumor->Update();
        stampPatient(*m_patient);
        m_patient->Update();
    } catch (const AppError& e) {
        // The record layer found an item changed between the reading and the writing.
        if (records::ChangedSinceRead(e))
            throw reviewedCaseChanged(m_review.run().patientId);
        throw;
    }
    tx.commit();
    m_caseSaved = true;
    m_caseAsRead = ReadCaseItems(*m_patient, *m_tumor);
}

std::optional<records::SavedBefore> Acceptance::savedBefore() const
{
    if (!m_caseSaved)
        return std::nullopt;
    return records::SavedBefore{
        QStringLiteral("The consolidated values of Case ID %1 were saved").arg(m_review.run().patientId),
        m_review.run().absRefId, m_notDone};
}

bool Acceptance::fileIncomplete(db::Transaction& tx)
{
    commitCase(tx);
    if (ui::prompter().msgBox(
            QStringLiteral("Consolidation is incomplete!\n\nClick 'Ok' if you want to send this abstract back to "
                           "pending for consolidation. Any manual updates you have made upto this point have "
                           "already been saved to the database.\n-OR-\nClick 'Cancel' if you want to go back "
                           "to Consolidation Review and complete consolidation now."),
            ui::Buttons::OKCancel, ui::Icon::None, kTitle) != ui::Answer::OK)
        return false;
    setField(*m_abstract, "Status2", 8);
    setField(*m_abstract, "STATUSDATE2", m_today);
    m_notDone = QStringLiteral("sent back to pending for consolidation");
    return true;
}

bool Acceptance::fileComplete(db::Transaction& tx)
{
    QString record = m_factory.ConsolidatedBuffer(*m_patient, *m_tumor);
    const StagingResult staging = RunLinkageStaging(record, *m_tumor);
    if (staging.failed)
        return holdForStaging(tx, staging);
    commitCase(tx);
    return checkDuplicates();
}

bool Acceptance::holdForStaging(db::Transaction& tx, const StagingResult& staging)
{
    tx.rollback(); // neither the values nor their audit rows are kept
    setField(*m_abstract, "Status2", 11);
    setField(*m_abstract, "Status1", dataobjects::kStatusFiledNewFacility);
    if (ui::prompter().msgBox(QStringLiteral("Collaborative Stage Calculation failed after consolidation "
                                             "and returned errors. Click OK to view detailed CS errors or "
                                             "click Cancel for abstract to remain in pending for CS "
                                             "Calculation."),
                              ui::Buttons::OKCancel, ui::Icon::None, kTitle) == ui::Answer::OK) {
        inform(QStringLiteral("Error Message: \n") + staging.errorText);
        return false;
    }
    // Cancel holds the abstract for staging: nobody's Cancel (the program is ending) holds nothing.
    if (core::AnsweredByNobody())
        return false;
    setField(*m_abstract, "STATUSDATE2", m_today);
    return true;
}

bool Acceptance::checkDuplicates()
{
    const std::int64_t patientId = m_review.run().patientId;
    dataobjects::Criteria filed;
    filed.conditions = {
        dataobjects::Criterion::equal(QStringLiteral("PatientID"), QVariant::fromValue<qint64>(patientId)),
        {QStringLiteral("Status1"), dataobjects::Criterion::Op::Greater, dataobjects::kStatusFiledAbove, {}},
        dataobjects::Criterion::equal(QStringLiteral("Status2"), 0)};
    auto others = m_factory.GetAbstracts(-1, -1, -1, filed);
    others->SetDisplayValues(false);
    if (others->IsEOF()) {
        inform(QStringLiteral("Consolidation not required; No previously disposed abstracts to this "
                              "Patient. PatientID = ") +
               QString::number(patientId));
        return false;
    }
    others->MoveFirst();
    m_answer = records::ResolveDuplicateAbstract(
        *others, *m_abstract, [](const QString& message) { return askAddUpdateVoid(message, QStringLiteral("&Void")); },
        m_voided);
    if (m_answer != -1) {
        m_remove = true;
        m_notDone = m_voided ? QStringLiteral("voided") : QStringLiteral("removed from pending");
        return true;
    }
    return runEdits();
}

void Acceptance::holdForEdits()
{
    setField(*m_abstract, "Status1", dataobjects::kStatusFiledNewFacility);
    setField(*m_abstract, "Status2", 10);
    setField(*m_abstract, "STATUSDATE2", m_today);
    m_notDone = QStringLiteral("held for edits");
}

void Acceptance::fileOut()
{
    setField(*m_abstract, "Status2", 0);
    setField(*m_abstract, "STATUSDATE2", m_today);
    setField(*m_abstract, "HeldFor", QString());
    m_remove = true;
    m_notDone = QStringLiteral("removed from pending");
}

bool Acceptance::runEdits()
{
    const bool csItemChanged = m_review.csItemChanged();
    ui::prompter().msgBox(csItemChanged
                              ? QStringLiteral("Collaborative Stage Calculation completed successfully, consolidated "
                                               "record will now be checked for duplicates and edit errors.")
                              : QStringLiteral("Consolidation completed successfully. Consolidated record will now be "
                                               "checked for duplicates and edit errors."),
                          ui::Buttons::OK, csItemChanged ? ui::Icon::Information : ui::Icon::None, kTitle);
    const QString config = ConsolidatedConfigName();
    if (config.isEmpty()) {
        holdForEdits();
        inform(QStringLiteral("Cannot run EDITS as no EDITS configuration has been selected for "
                              "consolidated cases."));
        saveAbstract();
        return false;
    }
    const auto messages = RunLinkageEdits({m_patient.get(), m_tumor.get(), m_abstract.get(), config});
    if (!messages)
        throw AppError(kImportRunFailed, QStringLiteral("RunEditSet"),
                       QStringLiteral("The edits of the consolidated record could not be run."));
    if (*messages > 0) {
        const QString message = QString::number(*messages) +
            QStringLiteral(" EDIT errors were found in the consolidated data "
                           "items.\nHow do you want to dispose this abstract?");
        m_answer = askAddUpdateVoid(message, QStringLiteral("Cancel"));
        if (m_answer <= 0)
            holdForEdits();
        else
            fileOut();
    } else if (ui::prompter().msgBox(QStringLiteral("Consolidated record passed all the edits.\nDo "
                                                    "you want to remove this abstract from pending?"),
                                     ui::Buttons::YesNo, ui::Icon::None, kTitle) == ui::Answer::Yes) {
        fileOut();
    } else if (core::AnsweredByNobody()) {
        return false; // No holds the abstract for edits: nobody's No (the program is ending) holds nothing
    } else {
        holdForEdits();
    }
    return true;
}

void Acceptance::saveAbstract()
{
    // After the case's values were committed a refusal says they stay saved, and what became of the
    // abstract as read inside the refused transaction.
    const std::optional<records::SavedBefore> saved = savedBefore();
    const auto changed = [&] {
        return saved ? saved->abstractChanged() : records::AbstractChanged(m_review.run().absRefId);
    };
    db::Transaction tx(connection());
    try {
        holdReviewed(m_hold, m_review.run());
    } catch (const records::RecordUnavailable& e) {
        if (e.why() == records::RecordUnavailable::Why::Changed)
            throw changed();
        throw;
    }
    if (m_voided)
        m_voided->write(saved);
    try {
        m_abstract->Update();
    } catch (const AppError& e) {
        // The record layer found the abstract changed by another user since Accept read it.
        if (records::ChangedSinceRead(e))
            throw changed();
        throw;
    }
    tx.commit();
}

void Acceptance::finish()
{
    saveAbstract();
    if (m_voided)
        m_voided->tell();
    const std::int64_t absRefId = m_review.run().absRefId;
    const int row = pendingRowOf(absRefId);
    if (m_remove)
        letGoOfAbstract(absRefId);
    else if (row >= 0 && pendingWindowLink().PaintPending)
        pendingWindowLink().PaintPending(row, intField(*m_abstract, "Status2"));
    if (m_answer == 1) {
        const std::int64_t patientId = keyField(*m_abstract, "PatientID");
        core::DataServices().unlockCase(QString::number(patientId));
        OpenCaseEditor(patientId, m_review.run().absRefId, keyField(*m_abstract, "MedRefID"));
    }
}

} // namespace

// Accept:
// - nothing at all when an item the review covers was changed and saved by another user since the
//   review read the case;
// - the reviewed values that differ from the patient's and tumour's are set with one ICULOG row
//   each, and saved together with them in one transaction (the central sequence number is never
//   changed here);
// - incomplete: saved, and on OK the abstract goes back to pending for consolidation (Status2 8);
// - complete: staging; a failure holds the abstract for staging (103/11) or keeps the window
//   open; then the duplicate check (always, whatever the settings say), the consolidated edits,
//   and the abstract filed (Status2 0) or held for edits (103/10);
// - the case's values are committed before those questions and stay whatever comes after: a later
//   refusal or failure says so and names what was not done to the abstract.
bool ConsolidationReview::accept()
{
    ui::HourglassGuard hourglass;
    records::WriteHold hold;
    std::optional<Acceptance> acceptance;
    // Once the case's values are committed, every box that ends the Accept says they stay saved.
    const auto savedBefore = [&] { return acceptance ? acceptance->savedBefore() : std::nullopt; };
    try {
        // Accept holds the abstract, its case and tumour, and finds the items it covers as the review
        // read them; the case is read for the write at that moment.
        const auto holdAndRead = [&] {
            holdReviewed(hold, m_run);
            acceptance.emplace(*this, m_caseAsRead, core::RecordFactory(), hold);
            acceptance->refuseChangedSinceRead();
        };
        holdAndRead();
        // Before the transaction: no box waits on the clerk while the registry is held for writing.
        if (isComplete()) {
            inform(QStringLiteral("Consolidation completed successfully. Consolidated record will now be checked "
                                  "for Collaborative Stage Calculation"));
            if (core::AnsweredByNobody())
                return false;
        }
        db::Transaction tx(acceptance->connection());
        // Again inside the transaction that writes: while the box was up an administrator may have
        // given the hold back and another user taken the case, or changed an item the review keeps.
        holdAndRead();
        acceptance->applyReviewedValues();
        if (!(isComplete() ? acceptance->fileComplete(tx) : acceptance->fileIncomplete(tx)))
            return false;
        acceptance->finish();
        return true;
    } catch (const records::RecordUnavailable& e) {
        hourglass.end();
        const auto saved = savedBefore();
        return reviewRefused(e, m_run.absRefId, saved ? saved->lead() : QString());
    } catch (const std::exception& e) {
        hourglass.end();
        const auto saved = savedBefore();
        const auto* app = dynamic_cast<const AppError*>(&e);
        QString text;
        if (app && db::isPlainFailure(*app))
            text = saved ? saved->plainFailure(*app) : app->description(); // plainly, without a number
        else
            text = (saved ? saved->lead() : QString()) + (app ? app->description() : QString::fromUtf8(e.what())) +
                "(" + QString::number(app ? app->number() : 0) + ")";
        ui::prompter().msgBox(text, ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return false;
    }
}

bool ConsolidationReview::reject()
{
    // Reject writes the abstract alone: a case another user has open does not stop it.
    records::WriteHold hold;
    try {
        holdAwaitingReview(hold, m_run);
        auto abstract = core::RecordFactory().GetAbstracts(m_run.absRefId, -1, -1);
        abstract->SetDisplayValues(false);
        if (abstract->IsEOF())
            return true;
        setField(*abstract, "Status2", 8);
        setField(*abstract, "STATUSDATE2", records::todayStored());
        abstract->Update();
    } catch (const records::RecordUnavailable& e) {
        return reviewRefused(e, m_run.absRefId);
    } catch (const std::exception& e) {
        const auto* app = dynamic_cast<const AppError*>(&e);
        ui::prompter().msgBox(QStringLiteral("Error occurred in Reject\nError: ") +
                                  (app ? app->description() : QString::fromUtf8(e.what())) + "(" +
                                  QString::number(app ? app->number() : 0) + ")",
                              ui::Buttons::OK, ui::Icon::Critical, kTitle);
    }
    return true;
}

void ConsolidationReview::writePrintout(const QString& path) const
{
    db::Connection& main = records::mainConnection();
    auto p = db::Recordset::open(main, QStringLiteral("SELECT LastName, FirstName, MiddleName FROM PATIENTS WHERE "
                                                      "PatientID = ?"),
                                 {QVariant::fromValue<qint64>(m_run.patientId)});
    if (p.eof())
        throw AppError(errnum::NoCurrentRecord, QStringLiteral("cmdPrint_Click"), QStringLiteral("No patient %1.").arg(m_run.patientId));
    const QVariant seq = main.scalar(QStringLiteral("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ?"),
                                     {QVariant::fromValue<qint64>(m_run.medRefId)});
    if (!seq.isValid())
        throw AppError(errnum::NoCurrentRecord, QStringLiteral("cmdPrint_Click"), QStringLiteral("No tumour %1.").arg(m_run.medRefId));

    // The patient's abstracts that are not pending, and the one under review, newest first.
    QVariantList keys;
    auto k = db::Recordset::open(main, QStringLiteral("SELECT AbsRefID FROM ABSTRACTS WHERE (PatientID = ? AND "
                                                      "Status2 = 0) OR AbsRefID = ?"),
                                 {QVariant::fromValue<qint64>(m_run.patientId), QVariant::fromValue<qint64>(m_run.absRefId)});
    for (; !k.eof(); k.moveNext())
        keys << k.value(0);
    dataobjects::Criteria criteria;
    criteria.conditions.push_back({QStringLiteral("AbsRefID"), dataobjects::Criterion::Op::In, {}, keys});
    criteria.orderBy << QStringLiteral("AbsRefID DESC");
    dataobjects::RecordObjectFactory& factory = core::RecordFactory();
    factory.setOpenMode(dataobjects::OpenMode::FetchCase);
    auto abstracts = factory.GetAbstracts(-1, -1, -1, criteria);
    abstracts->SetDisplayValues(false);

    const auto padded = [](const QString& v) { return v.trimmed().leftJustified(25, QLatin1Char(' ')); };
    QString out;
    const auto line = [&](const QString& l) { out += l + QStringLiteral("\r\n"); };
    line(QStringLiteral("Date: ") + QLocale().toString(core::Today(), QLocale::ShortFormat));
    line({});
    line(QStringLiteral("Patient Name: ") + text(p.value(0)) + ", " + text(p.value(1)) + " " + text(p.value(2)));
    line({});
    const QString pid = QString::number(m_run.patientId);
    line(QStringLiteral("PatientID: ") + pid.rightJustified(8, QLatin1Char('0')));
    line(QStringLiteral("SeqNumCentr: ") + text(seq));
    line({});
    for (const ReviewRow& r : m_rows) {
        line((r.fieldName + QStringLiteral(" -->")).toUpper());
        line((r.disposition.trimmed() == QLatin1String("-1") ? QStringLiteral("*") : QString()) +
             QStringLiteral("New Value:\t   ") + padded(r.newValue));
        line(QStringLiteral("Existing Value:\t   ") + padded(r.existing));
        if (abstracts->RecordCount() > 0) {
            for (abstracts->MoveFirst(); !abstracts->IsEOF(); abstracts->MoveNext())
                line(QStringLiteral("Abstract-") + text(abstracts->Fields(QStringLiteral("AbsRefID"))) +
                     QStringLiteral(":\t   ") + text(abstracts->Fields(r.fieldName)));
        }
        line({});
    }
    if (m_rows.empty())
        line(QStringLiteral("No values were modified."));
    QFile f(path);
    if (!config::OpenPrivateFile(f, QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(errnum::PathNotFound, QStringLiteral("cmdPrint_Click"), QStringLiteral("Path not found"));
    const QByteArray bytes = out.toLocal8Bit();
    if (f.write(bytes) != bytes.size())
        throw AppError(57, QStringLiteral("cmdPrint_Click"), QStringLiteral("Device I/O error"));
}

namespace {

PrintoutViewer& viewer()
{
    static PrintoutViewer v;
    return v;
}

} // namespace

void setPrintoutViewer(PrintoutViewer v)
{
    viewer() = std::move(v);
}

bool ShowPrintout(const QString& path)
{
    return viewer() ? viewer()(path) : core::RunNotepad(path);
}

} // namespace quendle::linkage
