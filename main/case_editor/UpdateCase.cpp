/*
 * Runs the Update Case window's commands against a CaseController and the shared editor state,
 * where core::gridState().giSelectedGrid (1 to 3; any other value means none) picks the record
 * most commands act on. Compare and copy store their second grid in m_partnerGrid, which
 * findComparedField later searches first. save() writes through the controller and then checks
 * stage items, recording the outcome in m_blnSaveOK, which close() and voidAbstract() read after
 * calling it. Voiding finds the abstract in the abstracts recordset, checks it again inside a
 * write transaction under a WriteHold, writes the void fields and reloads the case. The
 * constructor hooks the controller's commit callback and the destructor clears it.
 */
#include "main/case_editor/UpdateCase.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/core/CoreState.h"
#include "main/core/Today.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompter.h"

namespace quendle::case_editor {

namespace {

// Shows one OK box titled with the program name; the icon is Information unless the caller passes
// another.
void tell(const QString& text, ui::Icon icon = ui::Icon::Information)
{
    ui::prompter().msgBox(text, ui::Buttons::OK, icon, "Quendle");
}

// A field with no value reads as an empty string, and surrounding blanks are trimmed, so ABSREFID
// and SeqNumCentr compare without padding.
QString fieldText(const dataobjects::RecordObject& r, const QString& name)
{
    return r.Fields(name).value_or(QString()).trimmed();
}

// The grid helpers' reads on a connection.
class ConnectionRows : public core::RowSource {
public:
    // Adapts a db::Connection to core::RowSource so that CheckInterchange can run its reads on the
    // case's connection.
    explicit ConnectionRows(db::Connection& conn) : m_conn(conn) {}
    // Returns the column names first, then each row as strings in column order; a database NULL
    // becomes nullopt rather than an empty string, so callers can tell the two apart.
    core::RowSet select(const QString& sql, const QVariantList& params) override
    {
        core::RowSet out;
        auto rs = db::Recordset::open(m_conn, sql, params);
        for (int i = 0; i < rs.fieldCount(); ++i)
            out.columns << rs.fieldName(i);
        for (; !rs.eof(); rs.moveNext()) {
            std::vector<std::optional<QString>> row;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                const QVariant v = rs.value(i);
                row.push_back(v.isNull() ? std::nullopt : std::optional<QString>(v.toString()));
            }
            out.rows.push_back(std::move(row));
        }
        return out;
    }

private:
    db::Connection& m_conn;
};

} // namespace

UpdateCase::UpdateCase(CaseController& controller) : m_controller(controller)
{
    // The results window on screen follows each committed value; a mirrored twin shows it.
    m_controller.onCommitted = [this](bool twin) {
        if (twin || EditsResultsShown())
            RunEdits();
    };
}

UpdateCase::~UpdateCase()
{
    // The callback captures this, so it is cleared here; otherwise a later commit would call into
    // a destroyed object.
    m_controller.onCommitted = nullptr;
}

CaseEditsRun::Result UpdateCase::RunEdits()
{
    // Each run uses a fresh CaseEditsRun over the controller; the result goes to the results
    // window under m_window, which stays null until setWindow is called.
    const auto result = CaseEditsRun(m_controller).RunEdits();
    ShowEditsResults(result, m_controller, m_window);
    return result;
}

void UpdateCase::findComparedField(const QString& itemNumber)
{
    // Read before the loop. An unset partner (0) or an out-of-range grid number is skipped, so
    // only valid grids are searched.
    const int partner = m_partnerGrid;
    const int selected = core::gridState().giSelectedGrid;
    core::gridState().giActiveCaseForm = 1;
    // The partner is searched first and the selected grid last, so the selected grid's find is the
    // one that remains.
    for (int n : {partner, selected})
        if (n >= 1 && n <= 3)
            core::FindInGrids(m_controller.grid(n), itemNumber);
}

std::optional<CompareRequest> UpdateCase::compareRequest(const std::array<bool, 3>& buttonsDown)
{
    const int selected = core::gridState().giSelectedGrid;
    if (selected < 1 || selected > 3) {
        ui::prompter().msgBox("Please highlight a grid for comparison first.", ui::Buttons::OK, ui::Icon::Critical,
                              "ZUR Compare");
        return std::nullopt;
    }
    int partner = 0;
    // The last button down wins: buttons {true, false, true} give partner 3.
    for (int i = 0; i < 3; ++i)
        if (buttonsDown[std::size_t(i)])
            partner = i + 1;
    if (partner == 0) {
        ui::prompter().msgBox("Please select a grid from case outline for comparison first.", ui::Buttons::OK,
                              ui::Icon::Critical, "ZUR Compare");
        return std::nullopt;
    }
    // Stored before CheckComparison, so a comparison it refuses still leaves this grid as the
    // partner.
    m_partnerGrid = partner;
    core::gridState().giActiveCaseForm = 1;
    // CheckComparison gets both grids' kinds and the prompter for its own refusal messages; a
    // refusal returns nothing.
    if (!core::CheckComparison(selected, partner, m_controller.slotKind(selected), m_controller.slotKind(partner),
                               ui::prompter()))
        return std::nullopt;
    return CompareRequest{CompareOpener::UpdateCase,
                          {&m_controller.grid(selected), selected, m_controller.slotLabel(selected)},
                          {&m_controller.grid(partner), partner, m_controller.slotLabel(partner)},
                          caseEditorState().glngCaseID};
}

UpdateCase::TextWindow UpdateCase::textWindow() const
{
    const int n = core::gridState().giSelectedGrid;
    // No case or no selected grid gives None; kind "A" opens the Text window, "P" or "M" the Notes
    // window, and any other kind gives None.
    if (!m_controller.hasCase() || n < 1 || n > 3)
        return TextWindow::None;
    const QString kind = m_controller.slotKind(n);
    if (kind == "A")
        return TextWindow::Text;
    if (kind == "P" || kind == "M")
        return TextWindow::Notes;
    return TextWindow::None;
}

QString UpdateCase::textTitle() const
{
    const int n = core::gridState().giSelectedGrid;
    return n >= 1 && n <= 3 ? m_controller.slotLabel(n) : QString();
}

void UpdateCase::textWindowClosed(bool saved)
{
    // Nothing happens when the window was closed without saving or no grid is selected.
    const int n = core::gridState().giSelectedGrid;
    if (!saved || n < 1 || n > 3)
        return;
    // A refused save keeps the grid selected, so that the texts may be opened again.
    if (!m_controller.saveGrid(n, m_controller.slotKind(n) == "A"))
        return;
    // After a successful write the selection is cleared and all three grids go back to white, then
    // the record texts are redrawn.
    core::gridState().giSelectedGrid = 0;
    for (int i = 1; i <= 3; ++i)
        m_controller.grid(i).setBackColor(core::FieldGrid::kWhite);
    m_controller.refreshRecordTexts();
}

std::optional<UpdateCase::HistoryRequest> UpdateCase::fieldUpdates() const
{
    const int n = core::gridState().giSelectedGrid;
    const std::int64_t caseId = caseEditorState().glngCaseID;
    const QString kind = n >= 1 && n <= 3 ? m_controller.slotKind(n) : QString();
    // A "P" record is identified by the case number as text (case 1234 gives id "1234"); "M" and
    // "A" records use the slot key.
    if (kind == "P")
        return HistoryRequest{QString::number(caseId), kind, caseId};
    if (kind == "M" || kind == "A")
        return HistoryRequest{m_controller.slotKey(n), kind, caseId};
    return std::nullopt;
}

std::optional<UpdateCase::HistoryRequest> UpdateCase::linkageUpdates() const
{
    const int n = core::gridState().giSelectedGrid;
    const QString kind = n >= 1 && n <= 3 ? m_controller.slotKind(n) : QString();
    if (kind == "M" || kind == "A")
        return HistoryRequest{m_controller.slotKey(n), kind, caseEditorState().glngCaseID};
    return std::nullopt;
}

void UpdateCase::pressRow(int slot, int row, int shift, int anchorRow)
{
    // The field is always selected. Rows are marked for copying only when the pressed slot is the
    // selected grid.
    m_controller.selectField(slot, row);
    if (core::gridState().giSelectedGrid == slot && slot >= 1 && slot <= 3)
        core::SelectRows(m_controller.grid(slot), shift, row, anchorRow);
}

void UpdateCase::GridMouseDown(const QString& gridName)
{
    // The first grid whose name matches is pressed at its current row, with that row as the anchor
    // and shift 0. An unknown name does nothing.
    for (int n = 1; n <= 3; ++n) {
        if (gridName == m_controller.grid(n).name()) {
            const int row = m_controller.grid(n).row();
            pressRow(n, row, 0, row);
            return;
        }
    }
}

void UpdateCase::copyToGrid(int target)
{
    using core::FieldGridColumn::Changed;
    using core::FieldGridColumn::Item;
    using core::FieldGridColumn::Marked;
    using core::FieldGridColumn::Value;
    if (!m_controller.hasCase() || target < 1 || target > 3)
        return;
    const int selected = core::gridState().giSelectedGrid;
    // Set before the interchange check, so a refused copy still records the target as the partner
    // grid.
    m_partnerGrid = target;
    const QString selectedKind = selected >= 1 && selected <= 3 ? m_controller.slotKind(selected) : QString();
    ConnectionRows rows(*m_controller.connection());
    if (!core::CheckInterchange(selected, target, selectedKind, m_controller.slotKind(target), rows, ui::prompter()))
        return;
    // Target 3 copies from the selected grid; targets 1 and 2 copy from grid 3. For example,
    // target 1 with grid 2 selected copies grid 3 into grid 1.
    const int source = target == 3 ? selected : 3;
    const auto& from = m_controller.grid(source);
    auto& to = m_controller.grid(target);
    const auto& layout = *m_controller.layout();
    const int seqItem = core::coreState().giSeqNumCentrItemNo;
    // Rows are read from 1 upward; row 0 is never copied.
    for (int i = 1; i < from.rows(); ++i) {
        if (from.text(i, Marked) != "X")
            continue;
        const int item = from.text(i, Item).toInt();
        // The central sequence number item is skipped for every target except grid 1.
        if (target != 1 && item == seqItem)
            continue;
        const int index = layout.IndexOfItem(item);
        const QString name = layout.FieldName(index);
        if (layout.IsProtected(index)) {
            tell("Can not copy protected field: " + name);
            continue;
        }
        bool found = false;
        // Only the first target row with the same item number takes the value. Setting its Changed
        // column and the grid's changed flag is what lets the later save write it.
        for (int r = 1; r < to.rows() && !found; ++r) {
            if (to.text(r, Item).toInt() != item)
                continue;
            to.setText(r, Value, from.text(i, Value));
            to.setText(r, Changed, "1");
            caseEditorState().gridChanged(target) = true;
            found = true;
        }
        if (!found)
            tell(name + " not found in the target grid.");
    }
    m_controller.refreshRecordTexts();
}

bool UpdateCase::save()
{
    auto& s = caseEditorState();
    if (!m_controller.hasCase())
        return false;
    // With nothing changed, the controller's own result is returned and m_blnSaveOK keeps its
    // previous value.
    if (!s.anyGridChanged())
        return m_controller.save(); // tells that nothing changed; no transaction
    if (!m_controller.save()) {
        m_blnSaveOK = false;
        return false;
    }
    // The selection is cleared only after a successful write.
    core::gridState().giSelectedGrid = 0;
    m_blnSaveOK = true;
    // CheckCSItemsBlank returns the number of the offending grid, or 0 when there is none; grid 2
    // gives the title "Quendle: Grid 2". The data is already saved, so true is still returned.
    if (const int g = m_controller.CheckCSItemsBlank(); g != 0) {
        ui::prompter().msgBox("If Date of Diagnosis is prior to 2004, CS items should be blank.", ui::Buttons::OK,
                              ui::Icon::None, "Quendle: Grid " + QString::number(g));
        m_blnSaveOK = false;
    }
    return true;
}

bool UpdateCase::close()
{
    // Yes to saving runs the Save button's save, with its warning about stage items before 2004.
    const bool closed = m_controller.closeCase([this] {
        // The callback returns m_blnSaveOK rather than save()'s result, so a save that ends with
        // the pre-2004 warning counts as not OK here.
        save();
        return m_blnSaveOK;
    });
    if (closed)
        m_blnSaveOK = true;
    return closed;
}

bool UpdateCase::voidAbstract()
{
    auto& s = caseEditorState();
    if (!m_controller.hasCase())
        return false;
    // Read before any save, because a successful save resets giSelectedGrid to 0 and the abstract
    // to void would be lost.
    const int n = core::gridState().giSelectedGrid;
    bool dropped = false;
    if (s.anyGridChanged()) {
        const auto answer = ui::prompter().msgBox(
            "Case contents have been modified.  Do you wish to save case contents before voiding?",
            ui::Buttons::YesNo, ui::Icon::Question, "Save Case Update");
        if (answer == ui::Answer::Yes) {
            // A save that did not go through keeps the edits and ends the void.
            if (!save())
                return false;
        } else {
            // No: the change flags are cleared here, and dropped tells showStored to reload the
            // stored case afterwards.
            s.clearGridChanged();
            dropped = true;
        }
    }
    // The edits given up must leave the screen too, or a later save would find nothing to write
    // (or write a stale row with the next edit of its grid): unless voided, show what is stored.
    const auto showStored = [&] {
        if (!dropped)
            return;
        s.glngCaseToLoad = s.glngCaseID;
        m_controller.loadCase();
    };
    bool voided = false;
    try {
        voided = voidAbstractOf(n);
    } catch (...) {
        showStored();
        throw;
    }
    // A successful void has already reloaded the case inside voidAbstractOf, so only the other
    // outcomes reload here.
    if (!voided)
        showStored();
    return voided;
}

bool UpdateCase::voidAbstractOf(int n)
{
    auto& s = caseEditorState();
    if (n < 1 || n > 3 || m_controller.slotKind(n) != "A") {
        tell("You can only void abstracts. Please select an abstract to void.");
        return false;
    }
    const QString key = m_controller.slotKey(n);
    auto& abstracts = *m_controller.records().abstracts;
    const std::int64_t absRefId = key.toLongLong();
    // A linear scan that leaves the cursor on the matching abstract, or at EOF when there is none.
    for (abstracts.MoveFirst(); !abstracts.IsEOF(); abstracts.MoveNext()) {
        if (fieldText(abstracts, "ABSREFID").toLongLong() == absRefId)
            break;
    }
    if (abstracts.IsEOF()) {
        tell("Can not find Abstract. AbsRefID = " + key, ui::Icon::Critical);
        return false;
    }
    // Status2 8 refuses the void, with its own message.
    if (fieldText(abstracts, "Status2").toInt() == 8) {
        tell("This abstract is awaiting consolidation. You cannot void it.");
        return false;
    }
    // The complete abstracts of its tumour, itself included when complete.
    const int mark = abstracts.Bookmark();
    const QString seq = fieldText(abstracts, "SeqNumCentr");
    const auto complete = [](const QString& status1, const QString& status2) {
        // Complete means Status1 above 100 and Status2 equal to 0: "150"/"0" is complete; "97"/"0"
        // and "150"/"8" are not.
        return status1.trimmed().toInt() > 100 && status2.trimmed().toInt() == 0;
    };
    const bool selectedComplete = complete(fieldText(abstracts, "Status1"), fieldText(abstracts, "Status2"));
    int others = 0;
    for (abstracts.MoveFirst(); !abstracts.IsEOF(); abstracts.MoveNext()) {
        if (fieldText(abstracts, "ABSREFID").toLongLong() != absRefId && fieldText(abstracts, "SeqNumCentr") == seq &&
            complete(fieldText(abstracts, "Status1"), fieldText(abstracts, "Status2")))
            ++others;
    }
    // Puts the cursor back on the selected abstract, which the counting loop had moved away from,
    // so the later writes land on it.
    abstracts.MoveTo(mark);
    // A total of exactly 1 refuses. A complete selection with no others gives 1, and so does an
    // incomplete selection with one other; an incomplete selection with no others gives 0 and is
    // allowed.
    if (int(selectedComplete) + others == 1) {
        tell("The selected abstract is the only abstract for tumor = " + seq +
             " of this patient. You can not void it.");
        return false;
    }
    if (ui::prompter().msgBox("Are you sure you want to void this abstract - AbsRefID = " + key, ui::Buttons::YesNo,
                              ui::Icon::None, "Quendle") != ui::Answer::Yes)
        return false;
    // Written only while this window holds the case still, no other user the abstract, and the
    // tumour keeps another complete abstract as it did when asked: all checked again in the
    // transaction that writes, after the question.
    records::WriteHold hold;
    // Today's date as eight digits (year, month, day), written to both status dates.
    const QString today = core::Today().toString("yyyyMMdd");
    // A copy of the row as read, put back whenever the write does not go through.
    const auto asRead = abstracts.KeepRow();
    std::optional<records::RecordUnavailable> refusal;
    try {
        db::atomically(records::mainConnection(), [&] {
            // Both holds are taken inside the transaction, before the count is read again.
            hold.caseOf(s.glngCaseID);
            hold.abstract(absRefId);
            // The tumour's other complete abstracts as stored now, their rows locked as read.
            int othersNow = 0;
            // Counts again from the stored rows of this patient (PatientID equal to the case ID),
            // using the same completeness rule as the check done before the question.
            for (const QVariantList& row : records::ReadForWrite(
                     "SELECT AbsRefID, SeqNumCentr, Status1, Status2 FROM ABSTRACTS WHERE PatientID = ?",
                     {QVariant::fromValue<qint64>(s.glngCaseID)})) {
                if (row[0].toLongLong() != absRefId && row[1].toString().trimmed() == seq &&
                    complete(row[2].toString(), row[3].toString()))
                    ++othersNow;
            }
            if (int(selectedComplete) + othersNow == 1)
                throw records::CaseChanged(s.glngCaseID,
                                           "The selected abstract is now the only abstract for tumor = " + seq +
                                               " of this patient. The abstract was not voided.");
            // The void marks the abstract as Status1 97 and Status2 0, dates both statuses, and
            // detaches it by setting PatientID and MedRefID to 0.
            abstracts.SetField("Status1", QString("97"));
            abstracts.SetField("Status2", QString("0"));
            abstracts.SetField("StatusDate1", today);
            abstracts.SetField("StatusDate2", today);
            abstracts.SetField("PatientID", QString("0"));
            abstracts.SetField("MedRefID", QString("0"));
            abstracts.Update();
        });
    } catch (const records::RecordUnavailable& e) {
        // The refusal is kept and shown only after the catch, once the transaction has ended.
        refusal = e;
    } catch (const AppError& e) {
        // For any other AppError the row is restored; only a changed-since-read error becomes a
        // plain refusal, and every other error propagates.
        abstracts.RestoreRow(asRead);
        // Another user changed the abstract since the case was read (voided or moved it).
        if (!records::ChangedSinceRead(e))
            throw;
        refusal = records::CaseChanged(s.glngCaseID, "The abstract was not voided.");
    } catch (...) {
        abstracts.RestoreRow(asRead);
        throw;
    }
    // Said once the transaction is undone; the abstract as read again, also when only the commit
    // failed.
    if (refusal) {
        abstracts.RestoreRow(asRead);
        records::ShowUnavailable(*refusal, ui::prompter());
        return false;
    }
    tell("AbsrefID = " + key + " has been voided.");
    // After success the same case is reloaded, so the grids show the voided state.
    s.glngCaseToLoad = s.glngCaseID;
    m_controller.loadCase();
    return true;
}

} // namespace quendle::case_editor
