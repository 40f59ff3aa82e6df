/*
 * Supplies the steps that ExecuteFennick strings together. They load a case's patient, tumours and
 * abstracts, read and write abstract fields as text, and mark an abstract pending. They also add a
 * new tumour with its sequence number, run the engine's consolidation and save or cancel its
 * changes, stage the consolidated record, and spot a duplicate abstract. The steps share the
 * CaseObjects that fetchCase returns: consolidate replaces its tumours with the single linked
 * tumour, and saveConsolidated and stageConsolidated then work on that tumour. The field helpers
 * read a null field as empty text, so a missing or non-numeric value reads as 0.
 */
#include "main/linkage/LinkageRunSteps.h"

#include "main/linkage/LogicEngineCalls.h"
#include "main/strings/SorvaldLibrary.h"
#include "main/linkage/TumorSequence.h"
#include "main/records/CaseLog.h"
#include "main/records/CaseRecords.h"
#include "main/records/NameKey.h"
#include "main/records/Restructure.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::linkage {

using dataobjects::Abstracts;
using dataobjects::Criteria;
using dataobjects::Criterion;
using dataobjects::FieldValue;
using dataobjects::Patient;
using dataobjects::RecordObject;
using dataobjects::Tumor;

namespace {

QString text(const FieldValue& v)
{
    return v.value_or(QString());
}

} // namespace

void CaseObjects::close()
{
    // Closes the abstracts, then the tumours, then the patient, skipping any that were not
    // fetched.
    for (RecordObject* o : {static_cast<RecordObject*>(abstracts.get()), static_cast<RecordObject*>(tumors.get()),
                            static_cast<RecordObject*>(patient.get())})
        if (o)
            o->Close();
}

CaseObjects fetchCase(dataobjects::RecordObjectFactory& factory, const Abstracts& abstract)
{
    const std::int64_t patientId = keyField(abstract, "PatientID");
    const std::int64_t absRefId = keyField(abstract, "AbsRefID");
    CaseObjects c;
    c.patient = factory.GetPatient(patientId);
    c.patient->SetDisplayValues(false);
    // Fetched by patient here; consolidate later fetches by MedRefID instead.
    c.tumors = factory.GetTumors(-1, patientId);
    c.tumors->SetDisplayValues(false);
    // The patient's filed abstracts that are not pending, and this one: keys first, then one fetch.
    QVariantList keys;
    // This patient's abstracts with Status1 above kStatusFiledAbove and Status2 0 match, and this
    // abstract matches by its key whatever its status; ordering by AbsRefID keeps the keys and the
    // fetch in one order.
    auto rs = db::Recordset::open(factory.connection(),
                                  QStringLiteral("SELECT AbsRefID FROM ABSTRACTS WHERE (PatientID = ? AND Status1 > ? "
                                                 "AND Status2 = 0) OR AbsRefID = ? ORDER BY AbsRefID"),
                                  {QVariant::fromValue<qint64>(patientId), dataobjects::kStatusFiledAbove,
                                   QVariant::fromValue<qint64>(absRefId)});
    for (; !rs.eof(); rs.moveNext())
        keys << rs.value(0);
    Criteria criteria;
    criteria.conditions.push_back({QStringLiteral("AbsRefID"), Criterion::Op::In, {}, keys});
    criteria.orderBy << QStringLiteral("AbsRefID");
    c.abstracts = factory.GetAbstracts(-1, -1, -1, criteria);
    c.abstracts->SetDisplayValues(false);
    // Positions on the first row only when the fetch returned any.
    if (!c.abstracts->IsEOF())
        c.abstracts->MoveFirst();
    return c;
}

void setField(Abstracts& abstract, const char* name, const QString& value)
{
    abstract.SetField(QLatin1String(name), value);
}

void setField(Abstracts& abstract, const char* name, int value)
{
    abstract.SetField(QLatin1String(name), QString::number(value));
}

int intField(const RecordObject& object, const char* name)
{
    // Empty or non-numeric text gives 0, since QString::toInt returns 0 when it fails.
    return text(object.Fields(QLatin1String(name))).trimmed().toInt();
}

std::int64_t keyField(const RecordObject& object, const char* name)
{
    return text(object.Fields(QLatin1String(name))).trimmed().toLongLong();
}

// Every call drops the tumour link (MedRefID 0, SeqNumCentr "00") and dates both statuses today.
void setPending(Abstracts& abstract, int status2)
{
    const QString today = records::todayStored();
    setField(abstract, "Status1", dataobjects::kStatusPending);
    setField(abstract, "STATUSDATE1", today);
    setField(abstract, "Status2", status2);
    setField(abstract, "STATUSDATE2", today);
    setField(abstract, "MedRefID", 0);
    setField(abstract, "SeqNumCentr", QStringLiteral("00"));
}

QString tumorSequence(db::Connection& main, std::int64_t medRefId)
{
    auto rs = db::Recordset::open(main, QStringLiteral("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ?"),
                                  {QVariant::fromValue<qint64>(medRefId)});
    // A linked MedRefID with no MEDICALSUM row is shown in a critical box and then raised.
    if (rs.eof()) {
        const QString message =
            QStringLiteral("MedRefID = ") + QString::number(medRefId) + QStringLiteral(" not found in medicalsum table");
        ui::prompter().msgBox(message, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        throw AppError(errnum::NoCurrentRecord, QStringLiteral("ExecuteFennick"), message);
    }
    return rs.value(0).toString();
}

AddedTumor addNewTumor(dataobjects::RecordObjectFactory& factory, Abstracts& abstract, Tumor& tumors)
{
    QStringList inUse;
    // Collects the tumours' sequence numbers, skipping null ones; the tumour cursor is left past
    // the end.
    if (!tumors.IsEOF() || tumors.RecordCount() > 0) {
        for (tumors.MoveFirst(); !tumors.IsEOF(); tumors.MoveNext())
            if (const FieldValue v = tumors.Fields(QStringLiteral("SeqNumCentr")))
                inUse << *v;
    }
    const SequenceDecision decision = ChooseTumorSequence(
        {abstract.Fields(QStringLiteral("BehaviorICDO3")), abstract.Fields(QStringLiteral("PSite")),
         abstract.Fields(QStringLiteral("DxDate")), abstract.Fields(QStringLiteral("SeqNumHosp"))},
        inUse);
    // Any decision other than a new number adds nothing: added stays false and the caller marks
    // the abstract pending with code 12.
    if (decision.kind != SequenceDecision::Kind::NewNumber)
        return {};
    const std::int64_t patientId = keyField(abstract, "PatientID");
    // An existing tumour is renumbered only when the number to move is in use, and before the new
    // tumour takes its number.
    if (!decision.renumberFrom.isEmpty() && inUse.contains(decision.renumberFrom))
        records::ResetTumorSequence(patientId, decision.renumberFrom, decision.renumberTo,
                                    keyField(abstract, "AbsRefID"));
    AddedTumor added;
    // The new tumour takes the next MedicalSum key, and its number goes on the abstract, the
    // tumour row and the abstract's MedRefID.
    added.medRefId = factory.NextID(QStringLiteral("MedicalSum"));
    added.seqNumCentr = decision.number;
    setField(abstract, "SeqNumCentr", decision.number);
    records::AddTumor(added.medRefId, abstract, tumors, *factory.GetNAACCRInfo());
    tumors.SetField(QStringLiteral("SeqNumCentr"), decision.number);
    tumors.Update();
    setField(abstract, "MedRefID", QString::number(added.medRefId));
    added.added = true;
    return added;
}

QString combinedOutcome(const QString& tumorText, const QString& patientText)
{
    // The first outcome in this order that either side reports wins: tumour "Update Database" with
    // patient "Manual Review" gives "Manual Review", and no match gives empty.
    for (const char* outcome : {"Manual Review", "Update Database", "Do Not Update Database", "Unknown Disposition code"})
        if (tumorText == QLatin1String(outcome) || patientText == QLatin1String(outcome))
            return QLatin1String(outcome);
    return {};
}

ConsolidationSteps consolidate(dataobjects::RecordObjectFactory& factory, CaseObjects& c, Abstracts& abstract,
                               std::int64_t medRefId, QString& disposition)
{
    // From here on the case holds only the linked tumour, which the engine, saveConsolidated and
    // stageConsolidated all use.
    c.tumors = factory.GetTumors(medRefId, -1);
    c.tumors->SetDisplayValues(false);
    ConsolidationSteps steps;
    QString patientDisposition;
    const ConsolidateCall call =
        RunTumorConsolidate(keyField(abstract, "AbsRefID"), *c.patient, *c.tumors, *c.abstracts, disposition,
                            patientDisposition, medRefId, steps.logId);
    steps.ran = call == ConsolidateCall::Ran;
    steps.failed = call == ConsolidateCall::Failed;
    if (steps.failed)
        saveConsolidated(c, {}); // cancels what the failed run set
    if (!steps.ran)
        return steps;
    // A disposition reads as "code=text": "0=Update Database" gives code 0 and the text "Update
    // Database", and a part before '=' that is not a number gives -1.
    const auto code = [](const QString& d) {
        bool ok = false;
        const int v = d.section(QLatin1Char('='), 0, 0).trimmed().toInt(&ok);
        return ok ? v : -1;
    };
    steps.tumorCode = code(disposition);
    steps.patientCode = code(patientDisposition);
    steps.outcome = combinedOutcome(disposition.section(QLatin1Char('='), 1), patientDisposition.section(QLatin1Char('='), 1));
    return steps;
}

void saveConsolidated(CaseObjects& c, const ConsolidationSteps& steps)
{
    // A side is written only for "Update Database" with its own code 0; any other outcome or code
    // cancels that side's pending changes.
    const bool update = steps.outcome == QLatin1String("Update Database");
    Patient& patient = *c.patient;
    Tumor& tumor = *c.tumors;
    if (update && steps.patientCode == 0 && !patient.IsEOF()) {
        // The patient's NAMEX and SOUNDEX keys are recomputed from the consolidated values before
        // it is saved.
        patient.SetField(QStringLiteral("NAMEX"), records::nameKey(patient));
        patient.SetField(QStringLiteral("SOUNDEX"), strings::GetSoundex(text(patient.Fields(QStringLiteral("LastName")))));
        patient.Update();
    } else if (!patient.IsEOF()) {
        patient.CancelUpdate();
    }
    if (update && steps.tumorCode == 0 && !tumor.IsEOF())
        tumor.Update();
    else if (!tumor.IsEOF())
        tumor.CancelUpdate();
}

StagingResult stageConsolidated(dataobjects::RecordObjectFactory& factory, CaseObjects& c)
{
    // The staging call may write derived items into the tumour object; that tumour is saved only
    // when staging succeeds.
    QString record = factory.ConsolidatedBuffer(*c.patient, *c.tumors);
    StagingResult result = RunLinkageStaging(record, *c.tumors);
    if (!result.failed)
        c.tumors->Update();
    return result;
}

bool isDuplicate(Abstracts& caseAbstracts, const Abstracts& abstract)
{
    const QString repHosp = text(abstract.Fields(QStringLiteral("RepHosp")));
    const std::int64_t medRefId = keyField(abstract, "MedRefID");
    const std::int64_t absRefId = keyField(abstract, "AbsRefID");
    // An empty set returns early, before any MoveFirst.
    if (caseAbstracts.RecordCount() == 0)
        return false;
    // A duplicate is another abstract of the case from the same RepHosp on the same MedRefID; the
    // case's abstract cursor is left where the loop stops.
    for (caseAbstracts.MoveFirst(); !caseAbstracts.IsEOF(); caseAbstracts.MoveNext())
        if (keyField(caseAbstracts, "AbsRefID") != absRefId &&
            text(caseAbstracts.Fields(QStringLiteral("RepHosp"))) == repHosp &&
            keyField(caseAbstracts, "MedRefID") == medRefId)
            return true;
    return false;
}

} // namespace quendle::linkage
