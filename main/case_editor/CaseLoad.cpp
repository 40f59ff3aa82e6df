/*
 * Loads one case into the Update Case window. It fetches the patient, the tumour summaries and the
 * filed abstracts through the record factory, builds the outline tree from their stored values,
 * positions the tumour and abstract rows, and fills the three grids with display values. Helpers
 * read project names and memberships, format node texts and images, and load the remarks of a
 * patient, tumour or abstract into the CaseEditorState text holders. StoredValues switches an
 * object to stored values for its own lifetime. LoadCase returns kLoadOk, or kLoadFailed after
 * telling the user why.
 */
#include "main/case_editor/CaseLoad.h"

#include "main/case_editor/CaseEditorState.h"
#include "main/core/DateHelpers.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QHash>

namespace quendle::case_editor {

using dataobjects::Abstracts;
using dataobjects::FieldValue;
using dataobjects::NAACCRInfo;
using dataobjects::Patient;
using dataobjects::RecordObject;
using dataobjects::Tumor;

namespace {

QString text(const FieldValue& v)
{
    // A null field reads as an empty string.
    return v.value_or(QString(""));
}

QString trimmed(const FieldValue& v)
{
    return core::TrimBlanks(text(v));
}

// Reads the stored forms of an object while alive (the outline reads stored dates).
class StoredValues {
public:
    // The const_cast lets a reader switch the display mode. The old mode is restored in the
    // destructor, so nested guards unwind in reverse order.
    explicit StoredValues(const RecordObject& o) : m_o(const_cast<RecordObject&>(o)), m_old(o.DisplayValues())
    {
        m_o.SetDisplayValues(false);
    }
    ~StoredValues() { m_o.SetDisplayValues(m_old); }

private:
    RecordObject& m_o;
    bool m_old;
};

void showLoadError(const AppError& e)
{
    ui::prompter().msgBox("Error while loading Abstracts grid.\r\nError Number:" + QString::number(e.number()) +
                              "\r\nError Description: " + e.description(),
                          ui::Buttons::OK, ui::Icon::None, "Quendle");
}

// Fills column 1 of every row from the current row; rows of fields the object does not hold
// stay empty when ownOnly.
void fillValues(RecordObject& record, core::FieldGrid& grid, bool ownOnly)
{
    // The object is left in display mode after filling, and every value passes through GridValue.
    record.SetDisplayValues(true);
    for (int r = 1; r < grid.rows(); ++r) {
        // Row 0 is not filled. Each row's Index column holds the layout field index used to read
        // the value.
        const int index = grid.text(r, core::FieldGridColumn::Index).toInt();
        if (ownOnly && !record.IsOwnField(index))
            continue;
        grid.setText(r, core::FieldGridColumn::Value, GridValue(record, index));
    }
}

// Runs a grid load; a failure is shown and gives false. The pointer is restored either way.
template <typename Work>
bool guardedLoad(Work&& work)
{
    // The busy pointer is held for the load. Only AppError is caught; any other exception passes
    // through.
    ui::HourglassGuard hourglass;
    try {
        work();
        return true;
    } catch (const AppError& e) {
        showLoadError(e);
        return false;
    }
}

int integer(const FieldValue& v)
{
    return trimmed(v).toInt();
}

// Project nodes for the row's projects, 1 to 20.
void addProjectNodes(CaseOutline& outline, const RecordObject& row, const QHash<std::int64_t, QString>& projects,
                     int parent, const QString& keyPrefix)
{
    for (int n : RowProjects(row, projects)) {
        OutlineNode node;
        node.parent = parent;
        node.key = keyPrefix + "PROJECT" + QString::number(n);
        // The node text is the project name in braces, and recordId keeps the project number.
        node.text = "{" + projects.value(n) + "}";
        node.image = "new";
        node.tag = OutlineTag::Project;
        node.recordId = n;
        outline.add(node);
    }
}

void message(const QString& textValue, const QString& title)
{
    ui::prompter().msgBox(textValue, ui::Buttons::OK, ui::Icon::Critical, title);
}

std::int64_t key(const FieldValue& v)
{
    return trimmed(v).toLongLong();
}

} // namespace

// ---------------------------------------------------------------------------------------------

QHash<std::int64_t, QString> ProjectNames(db::Connection& conn, bool analyticOnly)
{
    QHash<std::int64_t, QString> names;
    // Without a PROJECTS table the map is empty, so no project nodes or memberships appear
    // anywhere.
    if (!conn.tableExists("PROJECTS"))
        return names;
    core::TickActivity();
    auto rs = db::Recordset::open(conn, QString("SELECT ProjectID, ProjectName FROM PROJECTS") +
                                            (analyticOnly ? " WHERE ProjectType = 1" : "") + " ORDER BY ProjectID");
    for (; !rs.eof(); rs.moveNext()) {
        const std::int64_t id = rs.integer("ProjectID");
        // When an id repeats, the first row's name is kept.
        if (!names.contains(id))
            names.insert(id, rs.text("ProjectName"));
    }
    return names;
}

QList<int> RowProjects(const RecordObject& row, const QHash<std::int64_t, QString>& projects)
{
    QList<int> member;
    for (int n = 1; n <= 20; ++n) {
        // Only ids 1 to 20 that are in the name map are checked; an id of 25 in the map is never
        // looked at.
        if (!projects.contains(n))
            continue;
        FieldValue flag;
        try {
            flag = row.Fields("PROJECT" + QString::number(n));
        } catch (const AppError&) {
            continue; // a row without that project's column is not in it
        }
        // Membership is the trimmed text "-1"; any other value, null included, means not a member.
        if (trimmed(flag) == "-1")
            member << n;
    }
    return member;
}

// Skips leading spaces, takes the digits that follow, and strips leading zeros. "  0042AB" gives
// "42", "000" gives "0", and "ABC" or "" gives "0".
QString LeadingNumberText(const QString& value)
{
    int i = 0;
    while (i < value.size() && value[i] == ' ')
        ++i;
    const int start = i;
    while (i < value.size() && value[i].isDigit())
        ++i;
    QString digits = value.mid(start, i - start);
    while (digits.size() > 1 && digits.startsWith('0'))
        digits.remove(0, 1);
    return digits.isEmpty() ? QString("0") : digits;
}

QString GridValue(const RecordObject& record, int index)
{
    const FieldValue v = record.Fields(index);
    if (!v)
        return QString("");
    // For kind H, text that parses as an integer after trimming loses its padding, so " 007" gives
    // "7". Text that does not parse is returned raw.
    if (record.FieldKind(index) == "H") {
        bool ok = false;
        const qlonglong n = v->trimmed().toLongLong(&ok);
        if (ok)
            return QString::number(n);
    }
    return *v;
}

void SetupAbstractGrid(core::FieldGrid& grid, bool showAll, const NAACCRInfo& layout)
{
    core::SetUpFieldGrid(
        grid, showAll, layout.FieldCount(), [&](int i) { return layout.IsAbstractField(i); },
        [&](int i) { return layout.PromptKind(i); }, [&](int i) { return layout.FieldName(i); },
        [&](int i) { return QString::number(layout.ItemNumber(i)); });
}

bool LoadAbstractGrid(Abstracts& abstracts, core::FieldGrid& grid, bool showAll, const NAACCRInfo& layout,
                      std::array<int, 21>* projectFlags)
{
    return guardedLoad([&] {
        SetupAbstractGrid(grid, showAll, layout);
        fillValues(abstracts, grid, true);
        // Flags 1 to 20 are written every time; index 0 is never touched.
        if (projectFlags) {
            // All twenty: flags of an earlier abstract must not linger.
            for (int n = 1; n <= 20; ++n)
                (*projectFlags)[std::size_t(n)] =
                    trimmed(abstracts.Fields("PROJECT" + QString::number(n))) == "-1" ? -1 : 0;
        }
    });
}

bool LoadPatientGrid(Patient& patient, core::FieldGrid& grid, bool showAll, const NAACCRInfo& layout)
{
    return guardedLoad([&] {
        core::FillPatientFieldGrid(grid, showAll, layout);
        // The patient and tumour grids fill every row, not only the fields the object holds.
        fillValues(patient, grid, false);
    });
}

bool LoadMedSumGrid(Tumor& tumors, core::FieldGrid& grid, bool showAll, const NAACCRInfo& layout)
{
    return guardedLoad([&] {
        core::FillTumorFieldGrid(grid, showAll, layout);
        fillValues(tumors, grid, false);
    });
}

// ---------------------------------------------------------------------------------------------

QString PatientNodeText(const Patient& patient)
{
    StoredValues stored(patient);
    // For example, PATIENTID "  12", LASTNAME "X " and FIRSTNAME "Y" give "12 - X, Y".
    return QString::number(key(patient.Fields("PATIENTID"))) + " - " + trimmed(patient.Fields("LASTNAME")) + ", " +
           trimmed(patient.Fields("FIRSTNAME"));
}

QString TumorNodeText(const Tumor& tumors)
{
    StoredValues stored(tumors);
    const FieldValue seq = tumors.Fields("SEQNUMCENTR");
    // A tumour without a number reads as "00", so the text still begins with a number.
    return (seq ? *seq : QString("00")) + "-PSite: " + text(tumors.Fields("PSITE")) + ", Dx Date:" +
           core::ConvertDate(text(tumors.Fields("DXDATE")), "N") + ", M:" + text(tumors.Fields("MEDREFID")).trimmed();
}

QString AbstractNodeText(const Abstracts& abstracts)
{
    StoredValues stored(abstracts);
    const FieldValue hosp = abstracts.Fields("REPHOSP");
    // For example, ABSREFID 57 with REPHOSP "0012" gives "57,H12", and a null REPHOSP gives
    // "57,H".
    return QString::number(key(abstracts.Fields("ABSREFID"))) + ",H" + (hosp ? LeadingNumberText(*hosp) : QString());
}

QString AbstractLabelTail(const Abstracts& abstracts)
{
    StoredValues stored(abstracts);
    const QString id = QString::number(key(abstracts.Fields("ABSREFID")));
    const FieldValue hosp = abstracts.Fields("REPHOSP");
    // Without a hospital only the id and "H:" are returned, with no tumour sequence.
    if (!hosp)
        return id + " H:";
    return id + ", H:" + LeadingNumberText(*hosp) + ", TumSeq:" + text(abstracts.Fields("SEQNUMCENTR"));
}

QString AbstractImage(int status2, bool viewUnconsolidated)
{
    // Status2 values 8 to 11 get an image only when unconsolidated abstracts are viewed, and an
    // empty image keeps LoadCase from adding the abstract to the outline. Every other status shows
    // "check".
    switch (status2) {
    case 8:
        return viewUnconsolidated ? "helpc" : QString();
    case 9:
        return viewUnconsolidated ? "duplicate" : QString();
    case 10:
        return viewUnconsolidated ? "helpe" : QString();
    case 11:
        return viewUnconsolidated ? "helpcs" : QString();
    default:
        return "check";
    }
}

dataobjects::Criteria CaseTumorOrder()
{
    dataobjects::Criteria order;
    order.orderBy = QStringList{"SeqNumCentr", "MedRefID"};
    return order;
}

dataobjects::Criteria FiledAbstracts()
{
    dataobjects::Criteria filed;
    // Only abstracts whose Status1 is above 99 are fetched.
    filed.conditions.push_back({"Status1", dataobjects::Criterion::Op::Greater, 99, {}});
    filed.orderBy = QStringList{"Status1", "Status2", "AbsRefID"};
    return filed;
}

int LoadCase(dataobjects::RecordObjectFactory& factory, std::int64_t caseId, CaseRecords& records,
             core::FieldGrid& abstractGrid, core::FieldGrid& patientGrid, core::FieldGrid& tumorGrid,
             CaseOutline& outline, std::int64_t absRefId, std::int64_t medRefId, bool viewUnconsolidated)
{
    const NAACCRInfo& layout = *factory.GetNAACCRInfo();
    const QString id = QString::number(caseId);
    QHash<std::int64_t, QString> projects;
    try {
        // Case 0 is refused before any query runs.
        if (caseId == 0) {
            message("Case number " + id + " not found.", "Load Case");
            return kLoadFailed;
        }
        factory.setOpenMode(dataobjects::OpenMode::FetchCase);
        core::TickActivity();
        records.patient = factory.GetPatient(caseId);
        if (records.patient->IsEOF()) {
            message("Case number " + id + " not found.", "Load Case");
            return kLoadFailed;
        }
        records.tumors = factory.GetTumors(-1, caseId, CaseTumorOrder());
        if (records.tumors->IsEOF()) {
            message("No Tumor Summary found for case number " + id + "\nDatabase case structure error.", "Load Case");
            return kLoadFailed;
        }
        records.abstracts = factory.GetAbstracts(-1, caseId, -1, FiledAbstracts());
        if (records.abstracts->IsEOF()) {
            message("No abstract found for case number " + id + "\nDatabase case structure error.", "Load Case");
            return kLoadFailed;
        }
        // Project names are read inside the try, so a failure there is reported like the others.
        // Only type 1 projects are read.
        projects = ProjectNames(factory.connection(), true);
    } catch (const AppError& e) {
        message("Error occurred in LoadCase.\r\n" + e.description() + "(" + QString::number(e.number()) + ")",
                "Quendle");
        return kLoadFailed;
    }

    Patient& patient = *records.patient;
    Tumor& tumors = *records.tumors;
    Abstracts& abstracts = *records.abstracts;

    // The outline, read from stored values.
    outline.clear();
    OutlineNode root;
    // The outline is cleared just above, so the root is the first node added; the tumour nodes use
    // 0 as their parent.
    root.key = "root";
    root.text = PatientNodeText(patient);
    root.tag = OutlineTag::Patient;
    root.recordId = caseId;
    outline.add(root);
    addProjectNodes(outline, patient, projects, 0, QString());

    // The abstracts grouped by trimmed SeqNumCentr once, in set order.
    struct AbstractEntry {
        QString seq;
        QString text;
        QString image;
        std::int64_t id = 0;
        FieldValue storedSeq;
    };
    // Abstract entries are gathered in one pass, so the tumour loop does not rescan the abstract
    // set for each tumour.
    std::vector<AbstractEntry> entries;
    {
        StoredValues stored(abstracts);
        for (abstracts.MoveFirst(); !abstracts.IsEOF(); abstracts.MoveNext()) {
            AbstractEntry e;
            e.storedSeq = abstracts.Fields("SEQNUMCENTR");
            e.seq = trimmed(e.storedSeq);
            e.image = AbstractImage(integer(abstracts.Fields("STATUS2")), viewUnconsolidated);
            // An abstract is left out of the outline when its Status2 gives no image or its
            // Status1 is not above 99.
            if (e.image.isEmpty() || integer(abstracts.Fields("STATUS1")) <= 99)
                continue;
            e.text = AbstractNodeText(abstracts);
            e.id = key(abstracts.Fields("ABSREFID"));
            entries.push_back(e);
        }
    }
    {
        StoredValues stored(tumors);
        for (tumors.MoveFirst(); !tumors.IsEOF(); tumors.MoveNext()) {
            const FieldValue seq = tumors.Fields("SEQNUMCENTR");
            OutlineNode t;
            t.parent = 0;
            t.key = "T" + text(seq);
            t.text = TumorNodeText(tumors);
            t.image = "open";
            t.tag = OutlineTag::Tumor;
            t.recordId = key(tumors.Fields("MEDREFID"));
            t.seqNumCentr = seq;
            const int tumorNode = outline.add(t);
            addProjectNodes(outline, tumors, projects, tumorNode, "T" + text(seq));
            const QString tumorSeq = trimmed(seq);
            // Abstracts match tumours on the trimmed sequence, so padding differences still match.
            // An abstract whose sequence matches no tumour gets no node.
            for (const auto& e : entries) {
                if (e.seq != tumorSeq)
                    continue;
                OutlineNode a;
                a.parent = tumorNode;
                a.key = "A:" + QString::number(e.id);
                a.text = e.text;
                a.image = e.image;
                a.tag = OutlineTag::Abstract;
                a.recordId = e.id;
                a.seqNumCentr = e.storedSeq;
                outline.add(a);
            }
        }
    }

    // Positions: the first tumour, and the first abstract of its number unless one is asked for.
    tumors.MoveFirst();
    // Both sets go back to their first rows, because the outline loops left them at EOF.
    abstracts.MoveFirst();
    // With no absRefId, the abstracts advance to the first whose stored SEQNUMCENTR equals the
    // first tumour's. Unlike the outline, this compares untrimmed values.
    if (absRefId < 1) {
        StoredValues storedT(tumors);
        StoredValues storedA(abstracts);
        const FieldValue firstSeq = tumors.Fields("SEQNUMCENTR");
        while (!abstracts.IsEOF() && abstracts.Fields("SEQNUMCENTR") != firstSeq)
            abstracts.MoveNext();
    }

    // A failed grid load has already been shown by guardedLoad, and the load carries on.
    LoadPatientGrid(patient, patientGrid, true, layout);
    if (medRefId > 0) {
        // A medRefId that is not found fails the load after the patient grid has already been
        // filled.
        while (!tumors.IsEOF() && key(tumors.Fields("MEDREFID")) != medRefId)
            tumors.MoveNext();
        if (tumors.IsEOF()) {
            message("Medicalsummary, MedRefID = " + QString::number(medRefId) + " not found.", "Quendle");
            return kLoadFailed;
        }
    }
    LoadMedSumGrid(tumors, tumorGrid, true, layout);
    if (absRefId > 0) {
        // The search starts at the first abstract, because no positioning ran when absRefId is
        // set.
        while (!abstracts.IsEOF() && key(abstracts.Fields("ABSREFID")) != absRefId)
            abstracts.MoveNext();
    }
    // Reaching EOF means the asked-for abstract, or an abstract with the first tumour's sequence,
    // was not found. In the second case the message shows the absRefId as given, 0 or less.
    if (abstracts.IsEOF()) {
        message("Abstact, AbsRefID = " + QString::number(absRefId) + " not found.", "Quendle");
        return kLoadFailed;
    }
    // Only the abstract grid load writes project flags into the shared state.
    LoadAbstractGrid(abstracts, abstractGrid, true, layout, &caseEditorState().gblnProjectFlags);
    return kLoadOk;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The references point to where each kind's text goes, so the update and view windows share one
// loader.
struct TextHolders {
    QString& patient;
    QString& tumor;
    dataobjects::TextItems& abstract;
    bool tumorMessage; // a tumour that is not found is told
};

void loadTextFields(db::Connection& conn, std::int64_t caseId, const QString& kind, const QString& keyText,
                    const NAACCRInfo& layout, const TextHolders& holders)
{
    auto& s = caseEditorState();
    const auto failed = [] {
        ui::prompter().msgBox("Unable to load text fields.", ui::Buttons::OK, ui::Icon::Critical, "Load Text");
    };
    // Kinds other than "P", "M" and "A" change nothing.
    if (kind == "P") {
        holders.patient.clear();
        core::TickActivity();
        auto rs = db::Recordset::open(conn, "SELECT Remarks FROM PATIENTS WHERE PatientID = ?", {qint64(caseId)});
        if (rs.eof()) {
            failed();
            return;
        }
        holders.patient = rs.optionalText("Remarks").value_or(QString());
    } else if (kind == "M") {
        holders.tumor.clear();
        core::TickActivity();
        QString sql = "SELECT Remarks FROM MEDICALSUM WHERE PatientID = ?";
        QVariantList params{qint64(caseId)};
        // With an empty keyText, the case's first tumour in sequence order is used.
        if (!keyText.isEmpty()) {
            sql += " AND SeqNumCentr = ?";
            params << keyText;
        }
        auto rs = db::Recordset::open(conn, sql + " ORDER BY SeqNumCentr, MedRefID", params);
        if (rs.eof()) {
            // tumorMessage is false for the view windows, so a missing tumour goes unreported
            // there.
            if (holders.tumorMessage)
                failed();
            return;
        }
        holders.tumor = rs.optionalText("Remarks").value_or(QString());
    } else if (kind == "A") {
        // Only the abstract branch catches AppError; errors from the patient and tumour queries
        // propagate to the caller.
        try {
            core::TickActivity();
            auto rs = db::Recordset::open(conn, "SELECT Remarks FROM ABSTRACTS WHERE AbsRefID = ?",
                                          {keyText.trimmed().toLongLong()});
            if (rs.eof()) {
                failed();
                return;
            }
            // gstrRemarks takes the whole remarks text for both window kinds, and SplitTextFields
            // fills the holder chosen by the caller.
            s.gstrRemarks = rs.optionalText("Remarks").value_or(QString(""));
            layout.SplitTextFields(s.gstrRemarks, holders.abstract);
        } catch (const AppError&) {
            failed();
        }
    }
}

} // namespace

void LoadUpdateTextFields(db::Connection& conn, std::int64_t caseId, const QString& kind, const QString& keyText,
                          const NAACCRInfo& layout)
{
    auto& s = caseEditorState();
    // The Update Case window's holders are used, and a missing tumour is reported.
    loadTextFields(conn, caseId, kind, keyText, layout,
                   {s.gstrPatientRemarks, s.gstrTumorRemarks, s.gstrUpdateAbstractTexts, true});
}

void LoadTextFields(db::Connection& conn, std::int64_t caseId, const QString& kind, const QString& keyText,
                    const NAACCRInfo& layout)
{
    auto& s = caseEditorState();
    // The view and pending windows' holders are used, and a missing tumour is not reported.
    loadTextFields(conn, caseId, kind, keyText, layout,
                   {s.gstrViewPatientRemarks, s.gstrViewTumorRemarks, s.gstrViewAbstractTexts, false});
}

} // namespace quendle::case_editor
