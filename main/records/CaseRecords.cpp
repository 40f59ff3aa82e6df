/*
 * Builds new patient, tumour and abstract records from incoming data and saves edits made in the
 * record grids. AddAbstract cuts a fixed-width record into an abstract's fields; AddPatient and
 * AddTumor copy the fields both records own into a new patient or tumour, and AddTumor first
 * refuses a duplicate. The three grid savers run through saveGrid, which wraps applyGridChanges
 * (an audit row and a field write for each flagged grid row) and the record's Update in one
 * transaction. SavedBefore, DuplicateVoid and ResolveDuplicateAbstract word refusals and prepare a
 * void of a duplicate abstract that is checked again against what was read before it is written.
 * SeqNumExists and HighestSeqNum scan a tumour cursor's sequence numbers. Display mode is switched
 * off through DisplaySwitch wherever stored values are read or written.
 */
#include "main/records/CaseRecords.h"

#include "main/core/ActionGuard.h"
#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/DateHelpers.h"
#include "main/core/ErrorReporter.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/records/CaseLog.h"
#include "main/records/NameKey.h"
#include "main/records/Restructure.h"
#include "main/records/WriteHold.h"
#include "main/strings/SorvaldLibrary.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QCoreApplication>
#include <cmath>

namespace quendle::records {

using dataobjects::Abstracts;
using dataobjects::FieldValue;
using dataobjects::NAACCRInfo;
using dataobjects::Patient;
using dataobjects::RecordObject;
using dataobjects::Tumor;

namespace {

// Passes a failure on with the routine's name added to its source.
[[noreturn]] void passOn(const AppError& e, const QString& routine)
{
    // The number, description and help data stay the same; only the source grows: "Quendle"
    // becomes "Quendle, AddTumor".
    throw AppError(e.number(), e.source() + ", " + routine, e.description(), e.helpFile(), e.helpContext());
}

// Puts an object's display switch back on every way out.
class DisplaySwitch {
public:
    // The object's display state is captured at construction, and the destructor puts back exactly
    // that state.
    explicit DisplaySwitch(RecordObject& o) : m_o(o), m_old(o.DisplayValues()) {}
    ~DisplaySwitch() { m_o.SetDisplayValues(m_old); }

private:
    RecordObject& m_o;
    bool m_old;
};

QString text(const FieldValue& v)
{
    // A Null field reads as "".
    return v.value_or(QString(""));
}

// The name key with a Null part counted as empty.
QString nameKeyOfTexts(const RecordObject& o)
{
    return *nameKey(text(o.Fields("LASTNAME")), text(o.Fields("FIRSTNAME")), text(o.Fields("MIDDLENAME")));
}

// Every project of the abstract, 1 to 20: the new summary belongs to each of them.
void copyProjectFlags(const RecordObject& from, RecordObject& to)
{
    // Each PROJECTn value is copied as it is, Null included.
    for (int n = 1; n <= NAACCRInfo::ProjectIdCount; ++n) {
        const QString name = "PROJECT" + QString::number(n);
        to.SetField(name, from.Fields(name));
    }
}

bool isNumber(const QString& s, double* value)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    if (ok && value)
        *value = v;
    // The text is trimmed before parsing, so " 12 " gives 12; *value is written only when parsing
    // succeeded.
    return ok && !s.trimmed().isEmpty();
}

// The change rule of the grid savers: the changed rows' audit rows and field writes.
// Returns the last field name handled (for the failure message) through lastField.
void applyGridChanges(RecordObject& o, const core::FieldGrid& grid, const NAACCRInfo& layout,
                      const QString& dbTable, const QString& caseId, const std::optional<QString>& seqTum,
                      bool neverWriteKey, const SaveProgress& progress, QString& lastField, bool trimValues = false)
{
    const int n = grid.rows() - 1;
    int percent = 0;
    for (int r = 1; r <= n; ++r) {
        // Only rows whose column 4 holds "1" (changed) are handled.
        if (grid.text(r, 4).trimmed() != "1")
            continue;
        // Progress stops once it reaches 99 or more: with n = 200, row 50 shows 25, and row 199
        // rounds 99.5 up to 100, after which nothing more is sent.
        if (percent < 99) {
            percent = int(std::lround(double(r) / n * 100));
            if (progress)
                progress({}, percent);
        }
        // Column 3 holds the layout's field index of the row.
        const int fieldIndex = int(qint16(grid.text(r, 3).trimmed().toInt()));
        const QString name = layout.FieldName(fieldIndex).trimmed();
        // The name is set before the write, so a failure reports the field that was being written.
        lastField = name;
        QString newValue = grid.text(r, 1).isNull() ? QString("") : grid.text(r, 1);
        if (trimValues)
            newValue = core::TrimBlanks(newValue);
        const FieldValue current = o.Fields(fieldIndex);
        // An identical stored value is skipped with no audit row and no write. A Null value facing
        // "" is not skipped, so it is written as an empty text.
        if (current && *current == newValue)
            continue;
        // A blank that stays blank is written (Null becomes empty) but is no change to log.
        if (!IsSameAuditValue(current, newValue))
            WriteAuditRow({dbTable, caseId, seqTum, name, current, newValue});
        // With neverWriteKey, a change to ABSREFID is still audited but never written to the
        // record.
        if (!(neverWriteKey && name.compare("ABSREFID", Qt::CaseInsensitive) == 0))
            o.SetField(name, newValue);
    }
}

QString keyDigits(const FieldValue& v)
{
    // The key is reduced to its number: " 00123 " gives "123", and text that is not a number gives
    // "0".
    return QString::number(text(v).trimmed().toLongLong());
}

} // namespace

// ---------------------------------------------------------------------------------------------

void AddAbstract(std::int64_t absRefId, const QString& record, Abstracts& abs, const NAACCRInfo& layout)
{
    // These fields are never taken from the incoming record; several are set further down instead.
    static const QStringList excluded{"DATEFACUPDATED", "DATETUMUPDATED", "DATEPTUPDATED",
                                      "ABSREFID",       "PATIENTID",      "IHSLINK"};
    try {
        abs.AddNew(absRefId);
        abs.SetDisplayValues(false);
        for (int i = 1; i <= layout.FieldCount(); ++i) {
            // Fields with no length, or not owned by the abstract, are skipped.
            const int length = abs.FieldLength(i).toInt();
            if (length <= 0 || !abs.IsOwnField(i))
                continue;
            const int start = abs.FieldStart(i).toInt();
            // start is 1-based; a start below 1 yields an empty value.
            QString value = start >= 1 ? core::TrimBlanks(QStringView(record).mid(start - 1, length)) : QString("");
            if (value.isNull())
                value = "";
            if (abs.FieldType(i) == "D" && !value.isEmpty()) {
                // Month, day and year digits become the shown form, then the stored form.
                QString shown = value;
                // Eight digits in MMDDYYYY order get slashes before conversion; any other form is
                // handed over as it stands.
                if (value.size() == 8 && std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); }))
                    shown = value.left(2) + "/" + value.mid(2, 2) + "/" + value.mid(4);
                value = core::ConvertDate(shown, "M");
            }
            if (!excluded.contains(abs.FieldName(i).trimmed().toUpper()))
                abs.SetField(i, value);
        }
        // One date value is used for every stamp, so all of them agree.
        const QString today = todayStored();
        abs.SetField("NAMEX", nameKeyOfTexts(abs));
        abs.SetField("DATECREATED", today);
        abs.SetField("PATIENTID", QString("0"));
        abs.SetField("MEDREFID", QString("0"));
        abs.SetField("STATUSDATE1", today);
        abs.SetField("STATUS1", QString::number(dataobjects::kStatusPending));
        abs.SetField("Status2", QString("0"));
        abs.SetField("DateFacUpdated", today);
    } catch (const AppError& e) {
        passOn(e, "AddAbstract");
    }
}

void AddPatient(std::int64_t patientId, Abstracts& abs, Patient& patient, const NAACCRInfo& layout)
{
    try {
        DisplaySwitch keepAbs(abs);
        DisplaySwitch keepPatient(patient);
        abs.SetDisplayValues(false);
        patient.SetDisplayValues(false);
        // AddNew runs after both guards exist, so the display states are put back even when it
        // throws.
        patient.AddNew(patientId);
        for (int i = 1; i <= layout.FieldCount(); ++i) {
            if (!patient.IsOwnField(i) || !abs.IsOwnField(i))
                continue;
            const QString name = patient.FieldName(i).trimmed().toUpper();
            if (name == "DATEPTUPDATED" || name == "PATIENTID")
                continue;
            // Only fields that both records own are copied, with Null turned into "".
            patient.SetField(i, text(abs.Fields(i)));
        }
        const QString today = todayStored();
        patient.SetField("NAMEX", abs.Fields("NAMEX"));
        patient.SetField("DATECREATED", today);
        patient.SetField("DATEPTUPDATED", today);
        // A patient without a last name gets the code of an empty name.
        patient.SetField("SOUNDEX", strings::GetSoundex(text(abs.Fields("LASTNAME"))));
        copyProjectFlags(abs, patient);
    } catch (const AppError& e) {
        passOn(e, "AddPatient");
    }
}

void AddTumor(std::int64_t medRefId, Abstracts& abs, Tumor& tumor, const NAACCRInfo& layout)
{
    // The duplicate test, on stored values.
    {
        DisplaySwitch keepAbs(abs);
        abs.SetDisplayValues(false);
        bool duplicate = false;
        try {
            core::TickActivity();
            // The query finds a row when the patient already has a tumour with this sequence. A
            // Null SEQNUMCENTR is bound as NULL, and in SQL "= NULL" never matches, so it never
            // counts as a duplicate.
            duplicate = mainConnection()
                            .scalar("SELECT PatientID FROM MEDICALSUM WHERE PatientID = ? AND SeqNumCentr = ?",
                                    {text(abs.Fields("PATIENTID")).trimmed().toLongLong(),
                                     abs.Fields("SEQNUMCENTR") ? QVariant(*abs.Fields("SEQNUMCENTR")) : QVariant()})
                            .isValid();
        } catch (const AppError& e) {
            // A test that cannot be run refuses the tumour for what stopped it (a lost connection,
            // a broken transaction), never as a duplicate.
            passOn(e, "AddTumor");
        }
        if (duplicate)
            throw AppError(kDuplicateTumor, "AddTumor",
                           "You are attempting to add duplicate tumor record. Request denied.");
    }
    // lastField is declared outside the try so the catch can trace it.
    QString lastField;
    try {
        DisplaySwitch keepAbs(abs);
        DisplaySwitch keepTumor(tumor);
        tumor.AddNew(medRefId);
        abs.SetDisplayValues(false);
        tumor.SetDisplayValues(false);
        for (int i = 1; i <= layout.FieldCount(); ++i) {
            if (!tumor.IsOwnField(i) || !abs.IsOwnField(i))
                continue;
            const QString name = abs.FieldName(i).trimmed().toUpper();
            if (name == "DATETUMUPDATED" || name == "MEDREFID")
                continue;
            lastField = tumor.FieldName(i);
            tumor.SetField(i, text(abs.Fields(i)));
        }
        // It is cleared after the loop, so a failure in the stamps below traces an empty field
        // name.
        lastField.clear();
        const QString today = todayStored();
        tumor.SetField("DATECREATED", today);
        tumor.SetField("DATETUMUPDATED", today);
        tumor.SetField("DtTumorRecAvail", today);
        // The abstract is pointed at the new tumour.
        abs.SetField("MedRefID", QString::number(medRefId));
        copyProjectFlags(abs, tumor);
    } catch (const AppError& e) {
        try {
            // A failing trace is swallowed, so the original error is the one passed on.
            core::WriteProfileTrace("AddTumor Error: Last field: " + lastField);
        } catch (...) {
        }
        passOn(e, "AddTumor");
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// The frame the grid savers share: the status text and bar, the hourglass, one transaction
// around the field changes (work) and the record's save, and on failure the box
// "<failure><br>Last modified field: ...<br>Error Number: ...<br>Error Description: ..." with
// everything of the call undone.
template <typename Work>
bool saveGrid(RecordObject& o, const SaveProgress& progress, const QString& status, const QString& failure,
              const QString& lineBreak, Work&& work)
{
    const auto report = [&](const QString& text, int percent) {
        if (progress)
            progress(text, percent);
    };
    QString lastField;
    // The save lets window events run before its caller goes on with the record: the idle
    // log-out waits for its end, its failure's box included.
    core::LongJobGuard job;
    try {
        auto& conn = mainConnection();
        ui::HourglassGuard hourglass;
        report(status, 0);
        // The transaction sits inside the try, so a throw before commit leaves it uncommitted.
        db::Transaction tx(conn);
        work(lastField);
        // Once: a write that failed inside the transaction is not tried again in it.
        o.Update();
        tx.commit();
        // Window events other than user input run after the commit, before the status changes to
        // Ready.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        report(" Ready", 100);
        // 100 marks completion, then -1 hides the bar.
        report(" Ready", -1);
        return true;
    } catch (const AppError& e) {
        // work may have left display mode on when it threw, so it is switched off again.
        o.SetDisplayValues(false);
        // Another user's change since the read: the caller refuses the save in its own words.
        if (ChangedSinceRead(e))
            throw;
        ShowAfterTransaction(core::PlainOr(e, failure + lineBreak + "Last modified field: " + lastField + lineBreak +
                                                  "Error Number: " + QString::number(e.number()) + lineBreak +
                                                  "Error Description: " + e.description()));
        return false;
    }
}

// The notes of a patient or tumour, written only when they say something new: written in another
// form at every save (Null as an empty text), they would refuse another user's save of any item
// of the record read before.
void setRemarksIfNew(RecordObject& record, const QString& remarks)
{
    if (!IsSameAuditValue(record.Fields("REMARKS"), remarks))
        record.SetField("REMARKS", remarks.isNull() ? QString("") : remarks);
}

} // namespace

bool SaveAbstractChanges(Abstracts& abs, const core::FieldGrid& grid, bool& textChanged,
                         const QString& remarks, const NAACCRInfo& layout, const SaveProgress& progress)
{
    core::TickActivity();
    // The flag is copied so it can be restored when the remarks end up unsaved.
    const bool textChangedBefore = textChanged;
    const auto work = [&](QString& lastField) {
        abs.SetDisplayValues(true);
        applyGridChanges(abs, grid, layout, "A", keyDigits(abs.Fields("ABSREFID")), abs.Fields("SEQNUMCENTR"), true,
                         progress, lastField);
        if (textChanged) {
            // Remarks are kept only when longer than TextFieldCount; otherwise an empty text is
            // stored. With a count of 5, "abc" is stored as "".
            abs.SetField("REMARKS", remarks.size() > layout.TextFieldCount() ? core::TrimBlanks(remarks) : QString(""));
            textChanged = false;
        }
        abs.SetDisplayValues(false);
        abs.SetStamp("EDITORINIT", core::coreState().gstrUserID);
        abs.SetStamp("DateFacUpdated", todayStored());
        // The name key is rebuilt after the grid changes, so an edited name is reflected in NAMEX.
        abs.SetField("NAMEX", nameKeyOfTexts(abs));
    };
    bool saved = false;
    try {
        saved =
            saveGrid(abs, progress, " Saving Abstract ...", "Error occurred while saving Abstracts Grid", "\n", work);
    } catch (const AppError&) {
        // When the caller refuses over another user's change, the flag still says the remarks are
        // unsaved.
        textChanged = textChangedBefore;
        throw;
    }
    if (!saved)
        textChanged = textChangedBefore; // the remarks were not saved either
    return saved;
}

bool SavePatientChanges(Patient& patient, const core::FieldGrid& grid, const QString& patientRemarks,
                        const NAACCRInfo& layout, const SaveProgress& progress)
{
    return saveGrid(patient, progress, " Saving Patient ...", "Error occurred while saving Patient Grid.", "\r\n",
                    [&](QString& lastField) {
        patient.SetDisplayValues(true);
        // Patient audit rows are keyed by PATIENTID with a Null sequence.
        applyGridChanges(patient, grid, layout, "P", keyDigits(patient.Fields("PATIENTID")), std::nullopt, false,
                         progress, lastField);
        patient.SetDisplayValues(false);
        // The name key and the soundex are recomputed from the edited name fields.
        patient.SetField("NAMEX", nameKey(patient));
        patient.SetField("SOUNDEX", strings::GetSoundex(text(patient.Fields("LASTNAME"))));
        setRemarksIfNew(patient, patientRemarks);
        patient.SetStamp("DatePtUpdated", todayStored());
    });
}

bool SaveMedSumGrid(Tumor& tumor, const core::FieldGrid& grid, const std::optional<QString>& remarks,
                    const NAACCRInfo& layout, const SaveProgress& progress)
{
    core::TickActivity();
    return saveGrid(tumor, progress, " Saving Medical Summmary ...", "Error occurred while saving Medical Summary Grid.",
                    "\r\n", [&](QString& lastField) {
        tumor.SetDisplayValues(true);
        // Tumour rows are audited under PATIENTID plus SEQNUMCENTR, and grid values are trimmed
        // before they are compared.
        applyGridChanges(tumor, grid, layout, "M", keyDigits(tumor.Fields("PATIENTID")), tumor.Fields("SEQNUMCENTR"),
                         false, progress, lastField, true);
        tumor.SetDisplayValues(false);
        // With no remarks given, the tumour's REMARKS field is left as it is.
        if (remarks)
            setRemarksIfNew(tumor, *remarks);
        tumor.SetStamp("EDITORINIT", core::coreState().gstrUserID);
        tumor.SetStamp("DateTumUpdated", todayStored());
    });
}

// ---------------------------------------------------------------------------------------------

void SavedBefore::alsoSaved(const QString& more)
{
    // When either side is empty, the texts are just concatenated with no " and ".
    if (saved.isEmpty() || more.isEmpty()) {
        saved += more;
        return;
    }
    // "Patient saved" plus "Tumor saved" gives "Patient saved and tumor saved".
    saved += QStringLiteral(" and ") + more.left(1).toLower() + more.mid(1);
}

QString SavedBefore::lead() const
{
    if (notDone.isEmpty())
        return saved + QStringLiteral(".\n");
    // With saved "Patient saved", absRefId 12 and notDone "filed", the text is "Patient saved, but
    // Abstract ID 12 was not filed.\n".
    return saved + QStringLiteral(", but Abstract ID %1 was not %2.\n").arg(absRefId).arg(notDone);
}

namespace {

// An abstract whose write was refused, as stored now: read inside the refused transaction, which holds
// its row already, so that the refusal says what is stored, never what the action expected.
struct AbstractNow {
    enum class Is { Pending, Filed, Gone, InUse };
    // The default is Gone, so a missing row is returned as {} from readAbstractNow.
    Is is = Is::Gone;
    QString holder; // InUse: the user who holds it
};

AbstractNow readAbstractNow(std::int64_t absRefId)
{
    auto q = mainConnection().exec(
        QStringLiteral("SELECT Status1, Status2, AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?"),
        {QVariant::fromValue<qint64>(absRefId)});
    if (!q.next())
        return {};
    const QString holder = q.value(2).toString().trimmed();
    // A lock held by the current user (compared without case) does not count as in use; the status
    // decides instead.
    if (!holder.isEmpty() && holder.compare(core::DataServices().userID(), Qt::CaseInsensitive) != 0)
        return {AbstractNow::Is::InUse, holder};
    const AbstractState state{q.value(0).toInt(), q.value(1).toInt(), 0, 0};
    return {state.pending() ? AbstractNow::Is::Pending : AbstractNow::Is::Filed, {}};
}

// What stays of an abstract whose write was refused over another record's change.
QString staysAs(const AbstractNow& now)
{
    switch (now.is) {
    case AbstractNow::Is::Pending: return QStringLiteral("It stays pending.");
    case AbstractNow::Is::Filed: return QStringLiteral("It stays filed.");
    case AbstractNow::Is::InUse: return QStringLiteral("It is in use by user %1.").arg(now.holder);
    case AbstractNow::Is::Gone: break;
    }
    return QStringLiteral("It has been deleted by another user.");
}

} // namespace

RecordUnavailable SavedBefore::abstractChanged() const
{
    using Why = RecordUnavailable::Why;
    const AbstractNow now = readAbstractNow(absRefId);
    switch (now.is) {
    case AbstractNow::Is::Gone:
        return RecordUnavailable(Why::Gone, RecordUnavailable::Record::Abstract,
                                 QStringLiteral("Abstract ID %1 has been deleted by another user.").arg(absRefId));
    case AbstractNow::Is::InUse: return AbstractInUse(absRefId, now.holder);
    case AbstractNow::Is::Filed:
        return RecordUnavailable(Why::NotPending, RecordUnavailable::Record::Abstract,
                                 QStringLiteral("Abstract ID %1 has been changed by another user since it was "
                                                "opened.\nIt is not pending: it is filed as the other user left it.")
                                     .arg(absRefId),
                                 QStringLiteral("Abstract Not Pending"));
    case AbstractNow::Is::Pending: break;
    }
    // notDone is added only when some step was left undone.
    const QString left = notDone.isEmpty()
        ? QStringLiteral("It stays pending as the other user left it.")
        : QStringLiteral("It was not %1; it stays pending as the other user left it.").arg(notDone);
    return RecordUnavailable(Why::Changed, RecordUnavailable::Record::Abstract,
                             QStringLiteral("Abstract ID %1 has been changed by another user since it was opened.\n"
                                            "%2 %3. Open the abstract again to see the change.")
                                 .arg(absRefId)
                                 .arg(left, saved));
}

RecordUnavailable SavedBefore::refused(const RecordUnavailable& refusal) const
{
    // A Changed refusal is returned as it is, since abstractChanged already words it in full; any
    // other refusal gets the lead in front.
    if (refusal.why() == RecordUnavailable::Why::Changed)
        return refusal;
    return RecordUnavailable(refusal.why(), refusal.record(), lead() + refusal.description(), refusal.title());
}

QString SavedBefore::plainFailure(const AppError& failure) const
{
    // Busy and write-conflict failures get plain advice instead of the driver's description.
    if (db::isDatabaseBusy(failure))
        return lead() +
            QStringLiteral("The registry database is busy with another workstation's work and did not "
                           "answer in time. Try again in a moment.");
    if (db::isWriteConflict(failure))
        return lead() + QStringLiteral("Another user was saving the same records at the same moment. Try again.");
    return lead() + failure.description();
}

void DuplicateVoid::write(const std::optional<SavedBefore>& savedBefore) const
{
    // The duplicate's four columns are read again for writing and compared with the values taken
    // when it was found.
    if (!db::sameRows(ReadForWrite(QStringLiteral("SELECT PatientID, MedRefID, Status1, Status2 FROM ABSTRACTS "
                                                  "WHERE AbsRefID = ?"),
                                   {QVariant::fromValue<qint64>(duplicateId)}),
                      duplicateAsRead)) {
        QString notDone = QStringLiteral("Nothing was saved.");
        // When earlier saves stood, the message says what is left of the incoming abstract and
        // what was saved.
        if (savedBefore) {
            notDone = QStringLiteral("%1 %2.").arg(staysAs(readAbstractNow(log.abstractId)), savedBefore->saved);
        }
        throw RecordUnavailable(RecordUnavailable::Why::Changed, RecordUnavailable::Record::Abstract,
                                QStringLiteral("The existing abstract (AbsRefID = %1) has been changed by another "
                                               "user since AbsRefID = %2 was found to be its duplicate.\n"
                                               "AbsRefID = %2 was not voided. %3")
                                    .arg(duplicateId)
                                    .arg(log.abstractId)
                                    .arg(notDone));
    }
    // The REKEYLOG row is written only after the duplicate is confirmed unchanged.
    WriteRekeyRow(log);
}

void DuplicateVoid::tell() const
{
    ui::prompter().msgBox("AbsRefID = " + QString::number(log.abstractId) + " has been voided.", ui::Buttons::OK,
                          ui::Icon::Information, "Quendle");
}

int ResolveDuplicateAbstract(Abstracts& existing, Abstracts& incoming, const DuplicateChoice& choose,
                             std::optional<DuplicateVoid>& voided)
{
    DisplaySwitch keepExisting(existing);
    DisplaySwitch keepIncoming(incoming);
    existing.SetDisplayValues(false);
    incoming.SetDisplayValues(false);
    const FieldValue hosp = incoming.Fields("RepHosp");
    const FieldValue absRef = incoming.Fields("AbsRefID");
    const FieldValue medRef = incoming.Fields("MedRefID");
    // A Null field gives nullopt; any other text is trimmed and read as a number.
    const auto number = [](const FieldValue& v) { return v ? std::optional<qint64>(v->trimmed().toLongLong()) : std::nullopt; };
    bool found = false;
    // All three incoming values must be present for any match.
    if (hosp && absRef && medRef) {
        for (existing.MoveFirst(); !existing.IsEOF(); existing.MoveNext()) {
            const FieldValue h = existing.Fields("RepHosp");
            const auto a = number(existing.Fields("AbsRefID"));
            const auto m = number(existing.Fields("MedRefID"));
            // A match has the same hospital and MedRefID but a different AbsRefID. The first match
            // wins, and the cursor stays on that row.
            if (h && a && m && *h == *hosp && *a != *number(absRef) && *m == *number(medRef)) {
                found = true;
                break;
            }
        }
    }
    // -1 means no duplicate was found and nothing was changed.
    if (!found)
        return -1;

    const QString incomingId = QString::number(*number(absRef));
    const QString duplicateId = QString::number(*number(existing.Fields("AbsRefID")));
    const QString message = "The incoming abstract (AbsRefID = " + incomingId +
                            ") is a duplicate of an existing abstract (AbsRefID = " + duplicateId +
                            ", Reporting Hospital = " + text(existing.Fields("RepHosp")) +
                            ") . How do you want to dispose of it? ";
    // With no chooser the answer is 1, the same as closing the box.
    int choice = choose ? choose(message) : 1;
    if (choice != 0 && choice != 2)
        choice = 1; // closing the box counts as Update
    const QString today = todayStored();
    // Choice 0 voids the incoming abstract, detaches it from patient and tumour, and records the
    // void to be written later.
    if (choice == 0) {
        incoming.SetField("PatientID", QString("0"));
        incoming.SetField("SeqNumCentr", QString("00"));
        incoming.SetField("MedRefID", QString("0"));
        incoming.SetField("Status1", QString::number(dataobjects::kStatusVoid));
        incoming.SetField("StatusDate1", today);
        incoming.SetField("DateFacUpdated", today);
        incoming.SetField("StatusDate2", today);
        incoming.SetField("Status2", QString("0"));
        // The duplicate as found: the void stands on it being filed there still.
        QVariantList asRead;
        // The order matches the columns that DuplicateVoid::write selects, so sameRows compares
        // like with like.
        for (const char* name : {"PatientID", "MedRefID", "Status1", "Status2"}) {
            const auto n = number(existing.Fields(name));
            asRead << (n ? QVariant::fromValue(*n) : QVariant());
        }
        // actionCode 7 logs the void; caseId and medRefId stay 0.
        voided = DuplicateVoid{.log = RekeyRow{.actionCode = 7,
                                               .description = "AbstrefID = " + incomingId +
                                                   " voided because it was a duplicate of AbsRefID = " + duplicateId,
                                               .tumSeq = QStringLiteral("0"),
                                               .abstractId = *number(absRef)},
                               .duplicateId = *number(existing.Fields("AbsRefID")),
                               .duplicateAsRead = {asRead}};
        return 0;
    }
    // Choices 1 and 2 only reset the second status and its date, and the choice is returned.
    incoming.SetField("Status2", QString("0"));
    incoming.SetField("StatusDate2", today);
    return choice;
}

bool SeqNumExists(Tumor& tumors, const QString& from, const QString& to)
{
    double low = 0, high = 0;
    // An empty to means an exact text match on from, not a range.
    const bool range = !to.isEmpty();
    if (range) {
        // A bound that is not a number stays 0.
        isNumber(from, &low);
        isNumber(to, &high);
    }
    for (tumors.MoveFirst(); !tumors.IsEOF(); tumors.MoveNext()) {
        const FieldValue v = tumors.Fields("seqnumcentr");
        if (!v)
            continue;
        if (!range) {
            // The match is exact text, so "1" does not match "01".
            if (*v == from)
                return true;
        } else {
            double value = 0;
            // Values compare as numbers: from "1" to "5" takes "03" as 3. Values that are not
            // numbers are skipped.
            if (isNumber(*v, &value) && low <= value && value <= high)
                return true;
        }
    }
    // The cursor goes back to the first row only when nothing was found; after a match it stays on
    // the matching row.
    tumors.MoveFirst();
    return false;
}

QString HighestSeqNum(Tumor& tumors, const QString& /*low*/, const QString& high)
{
    // Numbers by their leading digits: "3X" counts as 3.
    const int limit = SeqNumValue(high);
    int highest = 0;
    for (tumors.MoveFirst(); !tumors.IsEOF(); tumors.MoveNext()) {
        const FieldValue v = tumors.Fields("SeqNumCentr");
        const int value = v ? SeqNumValue(*v) : 0;
        // Only the upper bound limits the search; values above it are ignored.
        if (value > highest && value <= limit)
            highest = value;
    }
    tumors.MoveFirst();
    // The result is padded to two digits: 3 gives "03", and no tumour gives "00".
    return QString::number(highest).rightJustified(2, '0');
}

} // namespace quendle::records
