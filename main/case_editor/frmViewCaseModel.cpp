/*
 * Holds the View Case state apart from the widgets. ViewCaseSlots records, for grid slots 1 to 3,
 * the kind of record each shows ("P", "M" or "A") and its key, plus the selected and partner grid
 * numbers. ViewCaseController owns the loaded records, outline, grids and captions.
 * enterCaseNumber builds a case in fresh copies and swaps them in only on success. outlineClick
 * then loads a patient, tumour or abstract into the grid picked by the checked buttons, refusing a
 * record already shown, and gridPressed changes the selected grid. Both reload the selected grid's
 * text fields when what it shows changes. Element 0 of every slot array is unused.
 */
#include "main/case_editor/frmViewCaseModel.h"

#include "main/case_editor/CaseEditorState.h"
#include "main/core/CoreState.h"
#include "main/core/RecordLayout.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/ui/Prompter.h"

#include <limits>

namespace quendle::case_editor {

// Only a whole number from 1 to the 32-bit maximum is accepted. For example, "", "0" and
// "3000000000" give nullopt, while "42" gives 42.
std::optional<std::int32_t> ViewCaseSlots::CaseNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n <= 0 || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

// After a load, grids 1, 2 and 3 hold the patient, tumour and abstract with their keys, and no
// grid is selected.
void ViewCaseSlots::caseLoaded(const QString& patientId, const QString& tumorSeq, const QString& absRefId)
{
    gstrViewGridType = {QString(), QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("A")};
    gstrViewGridKey = {QString(), patientId, tumorSeq, absRefId};
    giViewSelectedGrid = 0;
}

QString ViewCaseSlots::PatientCaption(int n)
{
    return QStringLiteral("G%1-Patient Summary").arg(n);
}

QString ViewCaseSlots::TumorCaption(int n, const QString& seq)
{
    return QStringLiteral("G%1-Tumor Summary, TumSeq:").arg(n) + seq.trimmed();
}

// Without a reporting hospital the caption ends in " H:". For n 3, absRefId "17", hospital 5 and
// seq "01", a load gives "G3-Abs#: 17, H:5, TumSeq:01" and a click gives "G3-Abs#: 17 H:5,
// TumSeq:01".
QString ViewCaseSlots::AbstractCaption(int n, const QString& absRefId, std::optional<qlonglong> repHosp,
                                       const QString& seq, bool afterLoad)
{
    QString caption = QStringLiteral("G%1-Abs#: ").arg(n) + absRefId;
    if (!repHosp)
        return caption + QStringLiteral(" H:");
    return caption + (afterLoad ? QStringLiteral(", H:") : QStringLiteral(" H:")) + QString::number(*repHosp) +
           QStringLiteral(", TumSeq:") + seq;
}

// For tag 1 the key is the trimmed text up to the first '-', so "01-Lung" gives "01". For tag 2 it
// is the text up to the first ','. Any other tag keeps the whole trimmed text.
QString ViewCaseSlots::NodeKey(int tag, const QString& nodeText)
{
    const QString text = nodeText.trimmed();
    if (tag == 1)
        return text.section(QLatin1Char('-'), 0, 0);
    if (tag == 2)
        return text.section(QLatin1Char(','), 0, 0);
    return text;
}

// A patient summary matches on kind alone (tag 0), so only one can be shown at a time. A tumour or
// abstract is refused only when a slot of the same kind holds the same key. The first matching
// slot is the one named in the message, and tags outside 0 to 2 are never refused.
std::optional<QString> ViewCaseSlots::alreadyShown(int tag, const QString& nodeText) const
{
    static const char* const kinds[] = {"P", "M", "A"};
    static const char* const names[] = {"Patient Summary", "Tumor Summary", "Hospital Abstract"};
    if (tag < 0 || tag > 2)
        return std::nullopt;
    const QString key = NodeKey(tag, nodeText);
    for (int slot = 1; slot <= 3; ++slot) {
        if (gstrViewGridType[slot] != QLatin1String(kinds[tag]))
            continue;
        if (tag == 0 || gstrViewGridKey[slot] == key)
            return QStringLiteral("%1 is already displayed in Grid %2.").arg(QLatin1String(names[tag])).arg(slot);
    }
    return std::nullopt;
}

// The highest checked button wins. With G1 and G3 checked the result is grid 3; with none checked
// it is 0.
int ViewCaseSlots::TargetGrid(const std::array<bool, 3>& down)
{
    for (int i = 2; i >= 0; --i)
        if (down[i])
            return i + 1;
    return 0;
}

bool ViewCaseSlots::compareAllowed(const std::array<bool, 3>& down, ui::Prompter& prompter)
{
    if (giViewSelectedGrid < 1 || giViewSelectedGrid > 3) {
        prompter.msgBox(QStringLiteral("Please highlight a grid for comparison first."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Compare"));
        return false;
    }
    const int partner = TargetGrid(down);
    if (partner == 0) {
        prompter.msgBox(QStringLiteral("Please select a grid from case outline for comparison first."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral(" Compare"));
        return false;
    }
    // The partner is stored before CheckComparison runs, whatever that check decides.
    giViewPartnerGrid = partner;
    return core::CheckComparison(giViewSelectedGrid, partner, gstrViewGridType[giViewSelectedGrid],
                                 gstrViewGridType[partner], prompter);
}

// Abstract slots use the text window, and patient and tumour slots use notes. No selection, or an
// empty slot, opens nothing.
ViewCaseSlots::TextWindow ViewCaseSlots::textWindow() const
{
    if (giViewSelectedGrid < 1 || giViewSelectedGrid > 3)
        return TextWindow::None;
    const QString& kind = gstrViewGridType[giViewSelectedGrid];
    if (kind == QLatin1String("A"))
        return TextWindow::Text;
    if (kind == QLatin1String("P") || kind == QLatin1String("M"))
        return TextWindow::Notes;
    return TextWindow::None;
}

namespace {
QString text(const dataobjects::FieldValue& v)
{
    return v.value_or(QString());
}
void info(const QString& message, ui::Icon icon = ui::Icon::Information)
{
    ui::prompter().msgBox(message, ui::Buttons::OK, icon, QStringLiteral("View Case"));
}
} // namespace

ViewCaseController::ViewCaseController(std::shared_ptr<dataobjects::NAACCRInfo> layout,
                                       std::shared_ptr<dataobjects::RecordObjectFactory> factory)
    : m_layout(std::move(layout)), m_factory(std::move(factory))
{
    for (int n = 1; n <= 3; ++n)
        m_grids[std::size_t(n)].setName(QStringLiteral("GridNum%1").arg(n));
    m_captions = {QString(), QStringLiteral("Grid 1 [Patient Summary]"), QStringLiteral("Grid 2 [Tumor Summary]"),
                  QStringLiteral("Grid 3 [Selected Abstract from Outline]")};
}

ViewCaseController::ViewCaseController()
    : ViewCaseController(core::coreState().gobjLayout, (core::RecordFactory(), core::coreState().gobjRecordFactory))
{
}

ViewCaseController::~ViewCaseController() = default;

// The case is loaded into local records, outline and grids named like the current ones. A rejected
// number or a failed LoadCase therefore leaves the shown case untouched.
bool ViewCaseController::enterCaseNumber(const QString& caseText)
{
    const auto caseId = ViewCaseSlots::CaseNumber(caseText);
    if (!caseId)
        return false;
    CaseRecords records;
    CaseOutline outline;
    std::array<core::FieldGrid, 4> grids;
    for (int n = 1; n <= 3; ++n)
        grids[std::size_t(n)].setName(m_grids[std::size_t(n)].name());
    if (LoadCase(*m_factory, *caseId, records, grids[3], grids[1], grids[2], outline, 0, 0,
                 core::coreState().gblnViewUnconsolidatedAbstracts) != kLoadOk)
        return false;
    m_records = std::move(records);
    m_outline = std::move(outline);
    m_grids = std::move(grids);
    const auto& p = *m_records.patient;
    const QString patientId = text(p.Fields("PATIENTID")).trimmed();
    QString seq, absRefId;
    // The tumour caption takes the first tumour's sequence and is empty when the case has no
    // tumour. The abstract caption gets its tail only when there is an abstract.
    if (!m_records.tumors->IsEOF())
        seq = text(m_records.tumors->Fields("SEQNUMCENTR")).trimmed();
    m_captions[1] = ViewCaseSlots::PatientCaption(1);
    m_captions[2] = ViewCaseSlots::TumorCaption(2, seq);
    m_captions[3] = QStringLiteral("G3-Abs#: ");
    if (!m_records.abstracts->IsEOF()) {
        absRefId = text(m_records.abstracts->Fields("ABSREFID")).trimmed();
        m_captions[3] += AbstractLabelTail(*m_records.abstracts);
    }
    view.caseLoaded(patientId, seq, absRefId);
    m_shownCase = *caseId;
    return true;
}

// This scans from the first tumour. Display mode is switched off for the scan and restored
// afterwards, whether or not a match is found. With no match the result is false and the cursor
// sits at the end. A non-numeric MEDREFID reads as 0.
bool ViewCaseController::positionTumor(std::int64_t medRefId)
{
    auto& t = *m_records.tumors;
    const bool display = t.DisplayValues();
    t.SetDisplayValues(false);
    for (t.MoveFirst(); !t.IsEOF(); t.MoveNext())
        if (text(t.Fields("MEDREFID")).trimmed().toLongLong() == medRefId)
            break;
    t.SetDisplayValues(display);
    return !t.IsEOF();
}

// This is the same scan over abstracts, on ABSREFID, without changing display mode.
bool ViewCaseController::positionAbstract(std::int64_t absRefId)
{
    auto& a = *m_records.abstracts;
    for (a.MoveFirst(); !a.IsEOF(); a.MoveNext())
        if (text(a.Fields("ABSREFID")).trimmed().toLongLong() == absRefId)
            break;
    return !a.IsEOF();
}

void ViewCaseController::outlineClick(int nodeIndex, const std::array<bool, 3>& down)
{
    // Nothing happens with no case loaded, with an index out of range, or on the project node.
    if (m_shownCase == 0 || nodeIndex < 0 || nodeIndex >= m_outline.size())
        return;
    const OutlineNode& node = m_outline.node(nodeIndex);
    if (node.tag == OutlineTag::Project)
        return;
    if (const auto refusal = view.alreadyShown(node.tag, node.text)) {
        info(*refusal);
        return;
    }
    // For example, with only G2 checked, a tumour node loads into grid 2 and sets its slot to "M",
    // whatever kind the slot held before. A refusal or a record that is not found leaves the grid,
    // caption and slot as they were.
    const int n = ViewCaseSlots::TargetGrid(down);
    if (n == 0) {
        info(QStringLiteral("Please select a grid for display first."), ui::Icon::Critical);
        return;
    }
    auto& grid = m_grids[std::size_t(n)];
    const std::size_t slot = std::size_t(n);
    if (node.tag == OutlineTag::Patient) {
        LoadPatientGrid(*m_records.patient, grid, true, *m_layout);
        m_captions[slot] = ViewCaseSlots::PatientCaption(n);
        view.gstrViewGridKey[slot] = text(m_records.patient->Fields("PATIENTID")).trimmed();
        view.gstrViewGridType[slot] = QStringLiteral("P");
    } else if (node.tag == OutlineTag::Tumor) {
        if (!positionTumor(node.recordId)) {
            info(QStringLiteral("Sequence of tumor not found."));
        } else {
            LoadMedSumGrid(*m_records.tumors, grid, true, *m_layout);
            const QString seq = ViewCaseSlots::NodeKey(OutlineTag::Tumor, node.text);
            m_captions[slot] = ViewCaseSlots::TumorCaption(n, seq);
            // The key is the node's stored sequence when it has one; otherwise it is the text
            // before the first ','.
            view.gstrViewGridKey[slot] = node.seqNumCentr.value_or(seq);
            view.gstrViewGridType[slot] = QStringLiteral("M");
        }
    } else {
        if (!positionAbstract(node.recordId)) {
            info(QStringLiteral("Hospital abstract not found."));
        } else {
            LoadAbstractGrid(*m_records.abstracts, grid, true, *m_layout, nullptr);
            // The load shows ", H:", a click " H:" before the hospital.
            QString tail = AbstractLabelTail(*m_records.abstracts);
            tail.replace(QStringLiteral(", H:"), QStringLiteral(" H:"));
            m_captions[slot] = QStringLiteral("G%1-Abs#: ").arg(n) + tail;
            view.gstrViewGridKey[slot] = QString::number(node.recordId);
            view.gstrViewGridType[slot] = QStringLiteral("A");
        }
    }
    // Text fields are reloaded only when the target grid is the selected one, using the slot's new
    // kind and key.
    if (n == view.giViewSelectedGrid)
        LoadTextFields(m_factory->connection(), m_shownCase, view.gstrViewGridType[slot],
                       view.gstrViewGridKey[slot], *m_layout);
}

void ViewCaseController::gridPressed(int n)
{
    // A press on a grid with fewer than two rows, or on the grid already selected, changes
    // nothing. Otherwise the pressed grid becomes the selected one and its slot's text fields are
    // loaded.
    if (n < 1 || n > 3 || m_grids[std::size_t(n)].rows() < 2)
        return;
    if (n == view.giViewSelectedGrid)
        return;
    view.giViewSelectedGrid = n;
    LoadTextFields(m_factory->connection(), m_shownCase, view.gstrViewGridType[std::size_t(n)],
                   view.gstrViewGridKey[std::size_t(n)], *m_layout);
}

} // namespace quendle::case_editor
