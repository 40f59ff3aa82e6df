#include "main/case_editor/CaseController.h"

#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/case_editor/PickLists.h"
#include "main/case_editor/SavePrompt.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/DateHelpers.h"
#include "main/core/ErrorReporter.h"
#include "main/core/FieldHelpers.h"
#include "main/core/LockOrder.h"
#include "main/core/RecordLayout.h"
#include "main/core/TerminationSignals.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/ValidationTables.h"
#include "main/records/CaseRecords.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QCoreApplication>

namespace quendle::case_editor {

using core::FieldGridColumn::Changed;
using core::FieldGridColumn::Index;
using core::FieldGridColumn::Item;
using core::FieldGridColumn::Value;
using dataobjects::FieldValue;

namespace {

constexpr char16_t kModifiedText[] =
    u"Case contents have been modified.  Do you wish to save case contents before exiting?";

QString text(const FieldValue& v)
{
    return v.value_or(QString(""));
}

void info(const QString& message, const QString& title, ui::Icon icon = ui::Icon::Information)
{
    ui::prompter().msgBox(message, ui::Buttons::OK, icon, title);
}

// A date typed without slashes (mmddyyyy) in the shown form.
QString shownDate(const QString& value)
{
    if (value.size() == 8 && std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); }))
        return value.left(2) + "/" + value.mid(2, 2) + "/" + value.mid(4);
    return value;
}

bool isSpecialDate(const QString& value)
{
    static const QStringList special{"00/00/0000", "99/99/9999", "88/88/8888"};
    return special.contains(value);
}

// Writes the grid's values into a record text at each field's columns: justified to the
// field's length, dates as mmddyyyy, an empty value as blanks; the text keeps its length.
void writeGridValues(QString& record, const core::FieldGrid& grid, const dataobjects::NAACCRInfo& layout)
{
    for (int r = 1; r < grid.rows(); ++r) {
        const int index = layout.IndexOfItem(grid.text(r, Item).toInt());
        if (index == 0 || !layout.IsPositioned(index))
            continue;
        const int length = layout.FieldLength(index);
        const QString type = layout.DataType(index);
        QString value = core::strJustify(grid.text(r, Value), type, length);
        if (type == "D")
            value = core::ConvertDate(value, "F");
        if (value.isEmpty())
            value = QString(length, ' ');
        const int start = layout.FieldStart(index) - 1;
        const int n = std::min<int>(length, int(value.size()));
        if (start < 0 || start + n > record.size())
            continue;
        record.replace(start, n, value.left(n));
    }
}

} // namespace

CaseController::CaseController(std::shared_ptr<dataobjects::NAACCRInfo> layout,
                               std::shared_ptr<dataobjects::RecordObjectFactory> factory, db::Connection* control)
    : m_layout(std::move(layout)), m_factory(std::move(factory)), m_control(control)
{
    for (int n = 1; n <= 3; ++n) {
        m_grids[std::size_t(n)].setName("GridNum" + QString::number(n));
        m_slots[std::size_t(n)].label = QStringList{"", "Grid 1 [Patient Summary]", "Grid 2 [Tumor Summary]",
                                                    "Grid 3 [Selected Abstract from Outline]"}[n];
    }
}

CaseController::CaseController()
    : CaseController(core::coreState().gobjLayout, (core::RecordFactory(), core::coreState().gobjRecordFactory),
                     core::coreState().gconControl.get())
{
}

CaseController::~CaseController() = default;

db::Connection* CaseController::connection() const
{
    return &m_factory->connection();
}

void CaseController::changed()
{
    if (onChanged)
        onChanged();
}

core::FieldGrid& CaseController::grid(int slot)
{
    if (slot < 1 || slot > 3)
        throw AppError(errnum::SubscriptOutOfRange, "CaseController", "Subscript out of range");
    return m_grids[std::size_t(slot)];
}

const core::FieldGrid& CaseController::grid(int slot) const
{
    return const_cast<CaseController*>(this)->grid(slot);
}

QString CaseController::slotKind(int slot) const
{
    return core::gridState().gstrGridType.at(std::size_t(slot));
}

QString CaseController::slotKey(int slot) const
{
    return core::gridState().gstrGridKey.at(std::size_t(slot));
}

QString CaseController::slotLabel(int slot) const
{
    return m_slots.at(std::size_t(slot)).label;
}

std::uint32_t CaseController::slotColor(int slot) const
{
    return m_slots.at(std::size_t(slot)).color;
}

bool CaseController::slotChanged(int slot) const
{
    return caseEditorState().gridChanged(slot);
}

void CaseController::setRequested(std::int64_t absRefId, std::int64_t medRefId)
{
    m_lAbsRefID = absRefId;
    m_lMedRefID = medRefId;
}

// ---- Case -----------------------------------------------------------------------------------

bool CaseController::loadCase()
{
    auto& s = caseEditorState();
    if (s.glngCaseToLoad == 0)
        return false;
    return loadInto(s.glngCaseToLoad);
}

bool CaseController::loadInto(std::int64_t caseId)
{
    // Loaded aside and taken over only when whole, so a failed load leaves the case shown.
    CaseRecords records;
    CaseOutline outline;
    std::array<core::FieldGrid, 4> grids;
    const auto flagsBefore = caseEditorState().gblnProjectFlags;
    const int result = LoadCase(*m_factory, caseId, records, grids[3], grids[1], grids[2], outline, m_lAbsRefID,
                                m_lMedRefID, core::coreState().gblnViewUnconsolidatedAbstracts);
    if (result != kLoadOk) {
        caseEditorState().gblnProjectFlags = flagsBefore;
        return false;
    }
    m_records = std::move(records);
    m_outline = std::move(outline);
    for (int n = 1; n <= 3; ++n)
        core::AdoptGrid(grids[std::size_t(n)], m_grids[std::size_t(n)]);
    auto& s = caseEditorState();
    auto& g = core::gridState();
    s.glngCaseID = caseId;
    s.glngCaseToLoad = 0;
    g.giSelectedGrid = 0;
    s.clearGridChanged();
    m_lAbsRefID = m_lMedRefID = 0;
    m_allFields = true;
    m_abstractTextChanged = false;
    m_caseChanged = false; // the stored values are in front of the user now
    fillSlot(1, "P");
    fillSlot(2, "M");
    fillSlot(3, "A");
    for (int n = 1; n <= 3; ++n)
        m_grids[std::size_t(n)].setBackColor(core::FieldGrid::kWhite);
    s.gstrPatientRemarks = text(m_records.patient->Fields("REMARKS"));
    clearPanel();
    rebuildRecordTexts();
    changed();
    return true;
}

// The slot's kind, key, record, label and colour from the record the set stands on.
void CaseController::fillSlot(int slot, const QString& kind)
{
    auto& g = core::gridState();
    auto& sl = m_slots[std::size_t(slot)];
    const QString prefix = "G" + QString::number(slot) + "-";
    g.gstrGridType[std::size_t(slot)] = kind;
    caseEditorState().gridChanged(slot) = false;
    if (kind == "P") {
        auto& p = *m_records.patient;
        sl.recordId = text(p.Fields("PATIENTID")).trimmed().toLongLong();
        g.gstrGridKey[std::size_t(slot)] = QString::number(sl.recordId);
        sl.label = prefix + "Patient Summary";
        sl.color = kPatientColor;
    } else if (kind == "M") {
        auto& t = *m_records.tumors;
        const bool display = t.DisplayValues();
        t.SetDisplayValues(false);
        sl.recordId = text(t.Fields("MEDREFID")).trimmed().toLongLong();
        g.gstrGridKey[std::size_t(slot)] = text(t.Fields("SEQNUMCENTR"));
        t.SetDisplayValues(display);
        sl.label = prefix + "Tumor Summary, TumSeq:" + g.gstrGridKey[std::size_t(slot)];
        sl.color = kTumorColor;
        m_tumorShown = sl.recordId;
        caseEditorState().gstrTumorRemarks = text(t.Fields("REMARKS"));
    } else {
        auto& a = *m_records.abstracts;
        sl.recordId = text(a.Fields("ABSREFID")).trimmed().toLongLong();
        g.gstrGridKey[std::size_t(slot)] = QString::number(sl.recordId);
        sl.label = prefix + "Abs#: " + AbstractLabelTail(a);
        sl.color = kAbstractColor;
        m_abstractShown = sl.recordId;
        auto& s = caseEditorState();
        s.gstrRemarks = text(a.Fields("REMARKS"));
        m_layout->SplitTextFields(s.gstrRemarks, s.gstrUpdateAbstractTexts);
        m_abstractTextChanged = false;
    }
}

void CaseController::clearCase()
{
    m_records = CaseRecords();
    m_outline.clear();
    for (int n = 1; n <= 3; ++n) {
        core::ClearGrid(m_grids[std::size_t(n)]);
        core::gridState().gstrGridType[std::size_t(n)].clear();
        core::gridState().gstrGridKey[std::size_t(n)].clear();
        m_slots[std::size_t(n)].recordId = 0;
    }
    core::gridState().giSelectedGrid = 0;
    auto& s = caseEditorState();
    s.clearGridChanged();
    s.glngCaseID = 0;
    m_caseChanged = false;
    m_strConsolidatedRecord.clear();
    m_strAbstractRecord.clear();
    clearPanel();
}

int CaseController::preSaveCheck(const QString& continueText)
{
    const int slot = CheckCSItemsBlank();
    if (slot == 0)
        return 1;
    const auto answer = ui::prompter().msgBox(
        "If Date of Diagnosis is prior to 2004, CS items should be blank.\n" + continueText, ui::Buttons::OKCancel,
        ui::Icon::None, "Quendle: Grid: " + QString::number(slot));
    return answer == ui::Answer::Cancel ? 0 : 1;
}

void CaseController::enterCaseNumber(const QString& typed)
{
    auto& s = caseEditorState();
    const QString held = s.glngCaseToLoad != 0 ? QString::number(s.glngCaseToLoad) : QString();
    m_caseBox = typed;
    const QString moveText = "Click Ok to move, or Cancel to correct the errors.";
    bool checked = false;
    if (s.anyGridChanged()) {
        const auto answer = ui::prompter().msgBox(QString::fromUtf16(kModifiedText), ui::Buttons::YesNo,
                                                  ui::Icon::Question, "Save Case Update");
        if (answer == ui::Answer::Yes) {
            // A save that failed keeps the case and its edits.
            if (!save()) {
                m_caseBox = held;
                changed();
                return;
            }
        } else {
            if (preSaveCheck(moveText) == 0) {
                m_caseBox = held;
                changed();
                return;
            }
            checked = true;
            s.clearGridChanged();
        }
    }
    if (!checked && preSaveCheck(moveText) == 0) {
        m_caseBox = held;
        changed();
        return;
    }
    const QString number = core::TrimBlanks(typed);
    int digits = 0;
    while (digits < number.size() && number[digits].isDigit())
        ++digits;
    const std::int64_t caseId = number.left(digits).toLongLong();
    // The case shown is read again only when another user's change since keeps it from saving.
    if (number.isEmpty() || (caseId == s.glngCaseToLoad && !m_caseChanged))
        return;
    const std::int64_t old = s.glngCaseToLoad;
    auto& services = core::DataServices();
    if (services.lockCase(QString::number(caseId))) {
        s.glngCaseToLoad = caseId;
        if (loadCase()) {
            if (old != 0 && old != caseId)
                services.unlockCase(QString::number(old));
            s.glngCaseToLoad = caseId;
            m_caseBox = QString::number(caseId);
        } else {
            // The case shown stays, with its lock; the new one is let go.
            if (caseId != old)
                services.unlockCase(QString::number(caseId));
            s.glngCaseToLoad = old;
        }
    } else {
        if (old != 0)
            services.unlockCase(QString::number(old));
        clearCase();
        s.glngCaseToLoad = 0;
    }
    changed();
}

bool CaseController::closeCase(const std::function<bool()>& saveCase)
{
    auto& s = caseEditorState();
    const QString closeText = "Click Ok to close, or Cancel to correct the errors.";
    // While the program ends the checks that offer to stay are not made, and the case is let go;
    // a save the clerk asked for at an Exit and that did not go through still lets the clerk decide.
    const bool ending = core::ProgramEnding();
    if (s.anyGridChanged()) {
        const auto answer = ui::prompter().msgBox(QString::fromUtf16(kModifiedText), ui::Buttons::YesNo,
                                                  ui::Icon::Question, "Save Case Update");
        if (answer == ui::Answer::Yes) {
            m_saveLost = false;
            m_saveRefused = false;
            const bool saveOK = saveCase ? saveCase() : save();
            // A failure has been said. Nothing can be saved over a lost connection, nor decided by
            // nobody at an ending: the window goes. A save another user's hold refused keeps the
            // window with the edits at its own Close; at an Exit, as after any other failure, the
            // clerk decides: OK closes without the edits, Cancel keeps them (the ending asks again).
            if (!saveOK && !m_saveLost && !(ending && core::ProgramEndingUnattended())) {
                if (m_saveRefused && !ending)
                    return false;
                if (ui::prompter().msgBox(closeText, ui::Buttons::OKCancel) == ui::Answer::Cancel)
                    return false;
            }
        } else if (!ending && preSaveCheck(closeText) == 0) {
            return false;
        }
    } else if (!ending && preSaveCheck(closeText) == 0) {
        return false;
    }
    auto& services = core::DataServices();
    try {
        if (s.glngCaseID != 0)
            services.unlockCase(QString::number(s.glngCaseID));
        if (s.glngCaseToLoad != 0 && s.glngCaseToLoad != s.glngCaseID)
            services.unlockCase(QString::number(s.glngCaseToLoad));
    } catch (const AppError& e) {
        // Kept by the data services for the program's end; the window need not stay for it.
        if (!db::isConnectionLost(e))
            throw;
    }
    clearCase();
    s.glngCaseToLoad = 0;
    m_caseBox.clear();
    changed();
    return true;
}

// ---- Outline --------------------------------------------------------------------------------

bool CaseController::positionTumor(std::int64_t medRefId)
{
    auto& t = *m_records.tumors;
    const bool display = t.DisplayValues();
    t.SetDisplayValues(false);
    for (t.MoveFirst(); !t.IsEOF(); t.MoveNext()) {
        if (text(t.Fields("MEDREFID")).trimmed().toLongLong() == medRefId)
            break;
    }
    t.SetDisplayValues(display);
    return !t.IsEOF();
}

bool CaseController::positionAbstract(std::int64_t absRefId)
{
    auto& a = *m_records.abstracts;
    for (a.MoveFirst(); !a.IsEOF(); a.MoveNext()) {
        if (text(a.Fields("ABSREFID")).trimmed().toLongLong() == absRefId)
            break;
    }
    return !a.IsEOF();
}

void CaseController::outlineClick(int nodeIndex)
{
    // The click lets window events run and may ask to save before it loads the node on the
    // case's records: the idle log-out waits for its end.
    core::LongJobGuard job;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_outline.empty() || nodeIndex < 0 || nodeIndex >= m_outline.size() || !hasCase())
        return;
    const OutlineNode& node = m_outline.node(nodeIndex);
    if (node.tag == OutlineTag::Project)
        return;
    const QString kind = node.tag == OutlineTag::Patient ? "P" : node.tag == OutlineTag::Tumor ? "M" : "A";
    const QString shown = node.tag == OutlineTag::Patient ? "Patient Summary"
                          : node.tag == OutlineTag::Tumor ? "Tumor Summary"
                                                          : "Hospital Abstract";
    for (int n = 1; n <= 3; ++n) {
        // Records are told apart by their keys, so two tumours with one number stay distinct.
        if (slotKind(n) == kind && (kind == "P" || m_slots[std::size_t(n)].recordId == node.recordId)) {
            info(shown + " is already displayed in Grid " + QString::number(n) + ".", "ZUR");
            return;
        }
    }
    const int slot = m_targetSlot;
    if (slot < 1 || slot > 3) {
        info("Please select a grid for display first.", "ZUR", ui::Icon::Critical);
        return;
    }
    auto& s = caseEditorState();
    auto& grid = m_grids[std::size_t(slot)];
    const auto background = grid.backColor();
    if (s.gridChanged(slot)) {
        // The Save Options prompt names the slot; its edits are dropped unless the user saves.
        QString dialogText = slotLabel(slot);
        const bool saveFirst = AskSaveChanges(dialogText, QApplication::activeWindow());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (saveFirst) {
            if (!stageBeforeSave(slot) || !writeSlot(slot)) {
                changed();
                return;
            }
        }
        s.gridChanged(slot) = false;
    }
    bool found = true;
    if (kind == "P") {
        LoadPatientGrid(*m_records.patient, grid, true, *m_layout);
        fillSlot(slot, "P");
    } else if (kind == "M") {
        found = positionTumor(node.recordId);
        if (!found) {
            info("Sequence of tumor not found.", "ZUR");
        } else {
            LoadMedSumGrid(*m_records.tumors, grid, true, *m_layout);
            fillSlot(slot, "M");
        }
    } else {
        found = positionAbstract(node.recordId);
        if (!found) {
            info("Hospital abstract not found.", "ZUR");
        } else {
            LoadAbstractGrid(*m_records.abstracts, grid, true, *m_layout, &s.gblnProjectFlags);
            fillSlot(slot, "A");
        }
    }
    if (slot == core::gridState().giSelectedGrid)
        clearPanel();
    grid.setBackColor(background);
    grid.setForeColor(core::FieldGrid::kBlack);
    core::ResetGridColors(grid);
    // The record texts follow what the slots now show.
    rebuildRecordTexts();
    changed();
}

// ---- Slots ----------------------------------------------------------------------------------

void CaseController::reloadSlot(int slot, bool all)
{
    auto& grid = m_grids[std::size_t(slot)];
    const QString kind = slotKind(slot);
    const auto& sl = m_slots[std::size_t(slot)];
    // Unsaved edits survive the switch: rows the new display hides are kept at the end.
    std::vector<QStringList> edited;
    for (int r = 1; r < grid.rows(); ++r) {
        if (grid.text(r, Changed) == "1") {
            QStringList row;
            for (int c = 0; c < grid.cols(); ++c)
                row << grid.text(r, c);
            edited.push_back(row);
        }
    }
    if (kind == "P") {
        LoadPatientGrid(*m_records.patient, grid, all, *m_layout);
    } else if (kind == "M") {
        if (!positionTumor(sl.recordId))
            return;
        LoadMedSumGrid(*m_records.tumors, grid, all, *m_layout);
    } else if (kind == "A") {
        if (!positionAbstract(sl.recordId))
            return;
        LoadAbstractGrid(*m_records.abstracts, grid, all, *m_layout, nullptr);
    } else {
        return;
    }
    for (const auto& row : edited) {
        const int r = grid.findRow(Index, row[Index]);
        if (r < 0) {
            grid.addRow(row);
            continue;
        }
        grid.setText(r, Value, row[Value]);
        grid.setText(r, Changed, "1");
    }
}

void CaseController::setAllFields(bool all)
{
    m_allFields = all;
    if (!hasCase())
        return;
    for (int n = 1; n <= 3; ++n)
        reloadSlot(n, all);
    clearPanel();
    changed();
}

// ---- Field editing --------------------------------------------------------------------------

void CaseController::clearPanel()
{
    auto& s = caseEditorState();
    m_panel.clear();
    s.giEditField = 0;
    s.gstrEditNewValue.clear();
    s.gstrEditCurrentValue.clear();
}

void CaseController::selectField(int slot, int row)
{
    if (!hasCase() || slot < 1 || slot > 3)
        return;
    auto& grid = m_grids[std::size_t(slot)];
    if (row < 1 || row >= grid.rows())
        return;
    // The tumour sequence and editor initials are kept by the program, not typed (the abstract
    // grid may still select them).
    if (slot <= 2 && CheckProtectedItem(grid.text(row, Item).toInt()))
        return;
    auto& g = core::gridState();
    auto& s = caseEditorState();
    g.giSelectedGrid = slot;
    grid.setRow(row);
    const auto& sl = m_slots[std::size_t(slot)];
    if (slotKind(slot) == "M" && positionTumor(sl.recordId) && m_tumorShown != sl.recordId) {
        m_tumorShown = sl.recordId;
        s.gstrTumorRemarks = text(m_records.tumors->Fields("REMARKS"));
        rebuildRecordTexts();
    } else if (slotKind(slot) == "A" && positionAbstract(sl.recordId) && m_abstractShown != sl.recordId) {
        m_abstractShown = sl.recordId;
        s.gstrRemarks = text(m_records.abstracts->Fields("REMARKS"));
        m_layout->SplitTextFields(s.gstrRemarks, s.gstrUpdateAbstractTexts);
        m_abstractTextChanged = false;
        rebuildRecordTexts();
    }
    const int index = grid.text(row, Index).toInt();
    s.giEditRow = row;
    s.giEditFieldIndex = index;
    s.giEditItemNumber = grid.text(row, Item).toInt();
    s.giEditField = s.giEditItemNumber;
    s.giEditFieldLength = m_layout->FieldLength(index);
    s.gstrEditDataType = m_layout->DataType(index);
    s.gstrEditEntryCheck = m_layout->EntryCheck(index).left(1);
    s.gstrEditLookupSpec = m_layout->LookupSpec(index);
    s.gstrEditFieldName = m_layout->FieldName(index).trimmed();
    s.gstrEditCurrentValue = grid.text(row, Value);
    core::StoreGridValues(grid, *m_layout);
    HidePickLists();
    PrepareValuePanel(m_panel, s, *m_layout, core::validationTableCache(), m_control,
                      edits::editState().giCSCalculation, &CountyChoices);
    m_panel.caption = m_layout->FieldTitle(index);
    changed();
}

void CaseController::typeValue(const QString& value, bool active)
{
    m_panel.text = value;
    caseEditorState().gstrEditNewValue = value;
    if (active && m_panel.enabled)
        FollowTyping(m_panel, value, *m_layout, caseEditorState().giEditFieldIndex, core::validationTableCache());
    changed();
}

void CaseController::chooseListItem(int line)
{
    if (line < 0 || line >= m_panel.items.size())
        return;
    const QString& item = m_panel.items[line];
    const int tab = item.indexOf('\t');
    if (tab < 0)
        return;
    m_panel.selected = line;
    m_panel.text = core::TrimBlanks(item.left(tab));
    caseEditorState().gstrEditNewValue = m_panel.text;
    changed();
}

bool CheckProtectedItem(int itemNumber)
{
    QString text;
    if (itemNumber == 30)
        text = "Sequence of Tumor May Only Be Updated During Rekey Processing.";
    else if (itemNumber == 212)
        text = "Editor Initials May Not Be Updated.";
    else
        return false;
    QApplication::beep();
    ui::prompter().msgBox(text, ui::Buttons::OK, ui::Icon::None, "Quendle");
    return true;
}

bool CaseController::CheckEntryValue(QString& value)
{
    auto& s = caseEditorState();
    const QString& code = s.gstrEditEntryCheck;
    if (s.gstrEditDataType == "D") {
        const QString typed = core::TrimBlanks(m_panel.text);
        if (typed.contains('/')) {
            info("No slashes are allowed in the date field.", "Quendle", ui::Icon::None);
            return false;
        }
        if (typed.size() <= 7) {
            info("Invalid date format for " + s.gstrEditFieldName, "Field Value Error: Date", ui::Icon::None);
            return false;
        }
        // Shown with slashes from here on, also when the check below refuses it.
        value = shownDate(typed);
        m_panel.text = value;
        s.gstrEditNewValue = value;
        if (value.size() != 10 || (!isSpecialDate(value) && core::ConvertDate(value, "M").isEmpty())) {
            info("Invalid date format for '" + s.gstrEditFieldName + "'.", "Quendle", ui::Icon::Exclamation);
            return false;
        }
        return true;
    }
    if (code == "T" && !m_panel.items.isEmpty()) {
        for (const QString& line : m_panel.items) {
            const int tab = line.indexOf('\t');
            if (tab >= 0 && core::TrimBlanks(line.left(tab)) == value)
                return true;
        }
        info("Value not found in the listed selections.  Please select an item from listed selections for '" +
                 s.gstrEditFieldName + "'.",
             "Field Value Error", ui::Icon::Critical);
        return false;
    }
    return true;
}

bool CaseController::commitValue()
{
    auto& s = caseEditorState();
    const int slot = core::gridState().giSelectedGrid;
    // A commit before a row of the loaded case was selected is refused.
    if (!m_panel.enabled || m_panel.readOnly || slot < 1 || slot > 3 || s.giEditField == 0)
        return false;
    auto& grid = m_grids[std::size_t(slot)];
    const int index = s.giEditFieldIndex;
    const QString title = m_layout->FieldTitle(index);
    const QString& type = s.gstrEditDataType;
    QString value = core::strJustify(m_panel.text, type, s.giEditFieldLength);
    // A stage input counts as changed even when the value is refused below.
    if (IsCSInputItem(s.giEditItemNumber))
        s.gblnCSInputChanged = true;
    if (value == s.gstrEditCurrentValue)
        return true;
    // A value of blanks only counts as empty: it skips the value checks.
    if (!core::TrimBlanks(value).isEmpty() && !CheckEntryValue(value))
        return false;
    if (type != "D" && value.size() > s.giEditFieldLength && s.giEditFieldLength > 0) {
        // Refused here on both engines, before the save would meet it.
        info(title + " holds at most " + QString::number(s.giEditFieldLength) + " characters.", "ZUR",
             ui::Icon::Exclamation);
        return false;
    }
    PerFieldEditRequest request;
    request.fieldIndex = index;
    request.itemNumber = s.giEditItemNumber;
    request.value = value;
    request.slotKind = slotKind(slot);
    request.recordText = request.slotKind == "A" ? m_strAbstractRecord : m_strConsolidatedRecord;
    {
        // The record text with the new value in place.
        core::FieldGrid one("one", 1, core::FieldGridColumn::Count);
        one.addRow({s.gstrEditFieldName, value, QString::number(s.giEditItemNumber), QString::number(index), "1", ""});
        writeGridValues(request.recordText, one, *m_layout);
    }
    const PerFieldEditResult result = RunPerFieldEdit(request);
    if (!result.messages.empty()) {
        const auto& first = result.messages.front();
        const bool error = first.typeLabel.trimmed() == "Error:";
        info(first.text, (error ? "Edit Error in " : "Edit Warning for ") + title, ui::Icon::Exclamation);
        return false;
    }
    if (s.gstrEditEntryCheck == "H" && !value.isEmpty() &&
        std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); }))
        core::StripLeadingZeros(value);
    const int row = s.giEditRow;
    grid.setText(row, Value, value);
    grid.setText(row, Changed, "1");
    s.gridChanged(slot) = true;
    s.gstrEditCurrentValue = value;
    s.gstrEditNewValue = value;
    m_panel.text = value;
    // Items 159 and 203 are kept equal; the twin's row is saved with it.
    const bool twin = !value.isEmpty() && (s.giEditItemNumber == 159 || s.giEditItemNumber == 203);
    if (twin) {
        const int twin = s.giEditItemNumber == 159 ? 203 : 159;
        const int r = grid.findRow(Item, QString::number(twin));
        if (r > 0) {
            const int twinIndex = grid.text(r, Index).toInt();
            grid.setText(r, Value, value.left(m_layout->FieldLength(twinIndex)));
            grid.setText(r, Changed, "1");
        }
    }
    if (slotKind(slot) == "A")
        GridUpdate(m_strAbstractRecord, slot);
    else
        GridUpdate(m_strConsolidatedRecord, slot);
    changed();
    if (onCommitted)
        onCommitted(twin);
    return true;
}

// ---- Saving ---------------------------------------------------------------------------------

bool CaseController::saveSlot(int slot)
{
    auto& s = caseEditorState();
    const auto& grid = m_grids[std::size_t(slot)];
    const auto& sl = m_slots[std::size_t(slot)];
    const QString kind = slotKind(slot);
    if (kind == "P")
        return records::SavePatientChanges(*m_records.patient, grid, s.gstrPatientRemarks, *m_layout);
    if (kind == "M") {
        if (!positionTumor(sl.recordId))
            throw AppError(errnum::NoCurrentRecord, "CaseController", "The tumour of grid " + QString::number(slot) + " is gone.");
        const std::optional<QString> remarks =
            m_tumorShown == sl.recordId ? std::optional<QString>(s.gstrTumorRemarks) : std::nullopt;
        return records::SaveMedSumGrid(*m_records.tumors, grid, remarks, *m_layout);
    }
    if (kind == "A") {
        if (!positionAbstract(sl.recordId))
            throw AppError(errnum::NoCurrentRecord, "CaseController", "The abstract of grid " + QString::number(slot) + " is gone.");
        bool textChanged = m_abstractTextChanged && m_abstractShown == sl.recordId;
        const bool ok = records::SaveAbstractChanges(*m_records.abstracts, grid, textChanged,
                                                     m_layout->JoinTextFields(s.gstrUpdateAbstractTexts), *m_layout);
        if (ok && m_abstractShown == sl.recordId)
            m_abstractTextChanged = textChanged;
        return ok;
    }
    return true;
}

bool CaseController::holdCase(records::WriteHold& hold, const QString& failedText)
{
    try {
        // The window's values would go over another user's change: nothing more is written until
        // the case is read again.
        if (m_caseChanged)
            throw records::CaseChanged(caseEditorState().glngCaseID);
        hold.caseOf(caseEditorState().glngCaseID);
        return true;
    } catch (const records::RecordUnavailable& e) {
        refuseSave(e);
    } catch (const AppError& e) {
        tellNotSaved(e, failedText);
    }
    return false;
}

void CaseController::refuseSave(const records::RecordUnavailable& refusal)
{
    // Another user holds the case (an administrator released it, another took it), it is gone, or
    // another user changed it since it was read: nothing is written, the edits stay; said once, and
    // not saved at an ending.
    m_saveRefused = true;
    records::ShowUnavailable(refusal, ui::prompter(),
                             core::ProgramEnding() ? QStringLiteral("The case was not saved.\n") : QString());
}

void CaseController::tellSaveFailed(const AppError& e, const QString& what)
{
    if (!records::ChangedSinceRead(e)) {
        tellNotSaved(e, what);
        return;
    }
    m_caseChanged = true;
    refuseSave(records::CaseChanged(caseEditorState().glngCaseID));
}

bool CaseController::writeSlot(int slot)
{
    // Written only while this window holds the case still.
    records::WriteHold hold;
    if (!holdCase(hold, "Error occurred while saving."))
        return false;
    bool saved = false;
    const KeptRows kept = keepRows({slot});
    try {
        db::Transaction tx(m_factory->connection());
        // The case's rows before the counters its audit rows take: the one lock order.
        core::LockCaseRows(m_factory->connection(), caseEditorState().glngCaseID);
        saved = saveSlot(slot);
        if (saved)
            tx.commit();
    } catch (const AppError& e) {
        tellSaveFailed(e, "Error occurred while saving.");
    }
    if (!saved) {
        // The edits stay in the slot; nothing of it was written.
        restoreRows(kept);
        return false;
    }
    auto& grid = m_grids[std::size_t(slot)];
    for (int r = 1; r < grid.rows(); ++r)
        grid.setText(r, Changed, "0");
    return true;
}

bool CaseController::saveGrid(int slot, bool abstractTextChanged)
{
    if (!hasCase() || slot < 1 || slot > 3)
        return false;
    auto& changedFlag = caseEditorState().gridChanged(slot);
    changedFlag = false;
    if (abstractTextChanged && slotKind(slot) == "A" && positionAbstract(m_slots[std::size_t(slot)].recordId) &&
        m_abstractShown == m_slots[std::size_t(slot)].recordId)
        m_abstractTextChanged = true;
    const bool saved = writeSlot(slot);
    // A failed write keeps the edits as unsaved: the grid's, and the texts given to it.
    if (!saved)
        changedFlag = true;
    rebuildRecordTexts();
    changed();
    return saved;
}

void CaseController::tellNotSaved(const AppError& e, const QString& what)
{
    m_saveLost = db::isConnectionLost(e);
    if (m_saveLost)
        info("The case was not saved.\n" + e.description(), "Quendle", ui::Icon::Critical);
    else // a busy registry or another's write at the same moment says itself that nothing was saved
        info(core::PlainOr(e, what + "\r\n" + e.description() + "(" + QString::number(e.number()) + ")"), "Quendle",
             ui::Icon::Critical);
}

CaseController::KeptRows CaseController::keepRows(const std::vector<int>& written)
{
    KeptRows kept;
    kept.abstractTextChanged = m_abstractTextChanged;
    for (const int n : written) {
        const QString kind = slotKind(n);
        const std::int64_t id = m_slots[std::size_t(n)].recordId;
        if (kind == "P")
            kept.rows.emplace_back(m_records.patient.get(), m_records.patient->KeepRow());
        else if (kind == "M" && positionTumor(id))
            kept.rows.emplace_back(m_records.tumors.get(), m_records.tumors->KeepRow());
        else if (kind == "A" && positionAbstract(id))
            kept.rows.emplace_back(m_records.abstracts.get(), m_records.abstracts->KeepRow());
    }
    return kept;
}

void CaseController::restoreRows(const KeptRows& kept)
{
    // The records stand as the window read them again, not as stored now: the next save writes the
    // same changes with the same audit, and finds what another user changed since the case was
    // read. The grids keep the typed values.
    for (const auto& [record, row] : kept.rows)
        record->RestoreRow(row);
    m_abstractTextChanged = kept.abstractTextChanged;
    positionTumor(m_tumorShown);
    positionAbstract(m_abstractShown);
}

bool CaseController::save()
{
    auto& s = caseEditorState();
    if (!hasCase())
        return false;
    if (!s.anyGridChanged()) {
        info("Case contents are unchanged.  There is nothing to update.", "Save Case");
        return true;
    }
    // Written only while this window holds the case still: checked before the stage derivation,
    // which may speak, and again after it, as the case may have been taken while it spoke.
    records::WriteHold hold;
    if (!holdCase(hold, "Error occurred while saving the case.")) {
        changed();
        return false;
    }
    // A failed derivation has blanked the derived items and said so: they are saved blank with
    // the user's changes.
    for (int n = 1; n <= 3; ++n) {
        if (s.gridChanged(n))
            stageBeforeSave(n);
    }
    if (!holdCase(hold, "Error occurred while saving the case.")) {
        changed();
        return false;
    }
    bool saved = true;
    std::vector<int> written;
    for (int n = 1; n <= 3; ++n) {
        if (s.gridChanged(n))
            written.push_back(n);
    }
    const KeptRows kept = keepRows(written);
    try {
        db::Transaction tx(m_factory->connection());
        // The case's rows before the counters its audit rows take: the one lock order.
        core::LockCaseRows(m_factory->connection(), caseEditorState().glngCaseID);
        for (int n = 1; n <= 3 && saved; ++n) {
            if (s.gridChanged(n))
                saved = saveSlot(n);
        }
        if (saved)
            tx.commit();
    } catch (const AppError& e) {
        saved = false;
        tellSaveFailed(e, "Error occurred while saving the case.");
    }
    if (!saved) {
        restoreRows(kept);
        changed();
        return false;
    }
    // The stage inputs count as handled only when grid 1 held a changed tumour summary; otherwise
    // the next save or outline click derives the stage again.
    if (s.gridChanged(1) && slotKind(1) == "M")
        s.gblnCSInputChanged = false;
    for (int n = 1; n <= 3; ++n) {
        if (!s.gridChanged(n))
            continue;
        auto& grid = m_grids[std::size_t(n)];
        for (int r = 1; r < grid.rows(); ++r)
            grid.setText(r, Changed, "0");
        s.gridChanged(n) = false;
    }
    rebuildRecordTexts();
    changed();
    return true;
}

bool CaseController::stageBeforeSave(int slot)
{
    auto& s = caseEditorState();
    const QString kind = slotKind(slot);
    if (!s.gblnCSInputChanged || (kind != "M" && kind != "A"))
        return true;
    const auto& sl = m_slots[std::size_t(slot)];
    auto& grid = m_grids[std::size_t(slot)];
    QString record;
    if (kind == "M" && positionTumor(sl.recordId))
        record = m_factory->ConsolidatedBuffer(*m_records.patient, *m_records.tumors);
    else if (kind == "A" && positionAbstract(sl.recordId))
        record = m_factory->AbstractBuffer(*m_records.abstracts);
    GridUpdate(record, slot);
    // The year of the shown mm/dd/yyyy diagnosis date, compared as text.
    const int dx = core::FindGridRow(grid, "DxDate");
    const QString year = dx > 0 ? grid.text(dx, Value).mid(6, 4) : QString();
    const bool derive = !year.isEmpty() && year >= "2004" && year != "9999";
    if (!RunStageUpdate(grid, record, derive)) {
        // The derived items are blank now, and marked to be saved so.
        s.gridChanged(slot) = true;
        info("There were errors in calculating collaborative stage. All the derived collaborative stage fields are "
             "blank.",
             "Quendle");
        return false;
    }
    return true;
}

// ---- Record texts ---------------------------------------------------------------------------

void CaseController::GridUpdate(QString& record, int slot) const
{
    if (slot < 1 || slot > 3)
        return;
    writeGridValues(record, m_grids[std::size_t(slot)], *m_layout);
}

void CaseController::rebuildRecordTexts()
{
    if (!hasCase())
        return;
    m_strConsolidatedRecord.clear();
    m_strAbstractRecord.clear();
    if (positionTumor(m_tumorShown)) {
        m_strConsolidatedRecord = m_factory->ConsolidatedBuffer(*m_records.patient, *m_records.tumors);
        for (int n = 1; n <= 3; ++n) {
            if (slotKind(n) == "P" || (slotKind(n) == "M" && m_slots[std::size_t(n)].recordId == m_tumorShown))
                GridUpdate(m_strConsolidatedRecord, n);
        }
    }
    if (positionAbstract(m_abstractShown)) {
        m_strAbstractRecord = m_factory->AbstractBuffer(*m_records.abstracts);
        for (int n = 1; n <= 3; ++n) {
            if (slotKind(n) == "A" && m_slots[std::size_t(n)].recordId == m_abstractShown)
                GridUpdate(m_strAbstractRecord, n);
        }
    }
}

int CaseController::CheckCSItemsBlank() const
{
    for (int n = 1; n <= 3; ++n) {
        const QString kind = slotKind(n);
        if (kind != "M" && kind != "A")
            continue;
        const auto& grid = m_grids[std::size_t(n)];
        const int dx = core::FindGridRow(grid, "DxDate");
        if (dx < 1)
            continue;
        bool ok = false;
        const int year = grid.text(dx, Value).mid(6, 4).toInt(&ok);
        if (!ok || year >= 2004)
            continue;
        for (int r = 1; r < grid.rows(); ++r) {
            if (IsCSInputItem(grid.text(r, Item).toInt()) && !core::TrimBlanks(grid.text(r, Value)).isEmpty())
                return n;
        }
    }
    return 0;
}

} // namespace quendle::case_editor
