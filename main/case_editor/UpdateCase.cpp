#include "main/case_editor/UpdateCase.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/core/GridHelpers.h"
#include "main/core/Today.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/ui/Prompter.h"

namespace quendle::case_editor {

namespace {

void tell(const QString& text, ui::Icon icon = ui::Icon::Information)
{
    ui::prompter().msgBox(text, ui::Buttons::OK, icon, "Quendle");
}

QString fieldText(const dataobjects::RecordObject& r, const QString& name)
{
    return r.Fields(name).value_or(QString()).trimmed();
}

} // namespace

bool UpdateCase::save()
{
    auto& s = caseEditorState();
    if (!m_controller.hasCase())
        return false;
    if (!s.anyGridChanged())
        return m_controller.save(); // tells that nothing changed; no transaction
    if (!m_controller.save()) {
        m_blnSaveOK = false;
        return false;
    }
    core::gridState().giSelectedGrid = 0;
    m_blnSaveOK = true;
    if (const int g = m_controller.CheckCSItemsBlank(); g != 0) {
        ui::prompter().msgBox("If Date of Diagnosis is prior to 2004, CS items should be blank.", ui::Buttons::OK,
                              ui::Icon::None, "Quendle: Grid " + QString::number(g));
        m_blnSaveOK = false;
    }
    return true;
}

bool UpdateCase::close()
{
    const bool closed = m_controller.closeCase();
    if (closed)
        m_blnSaveOK = true;
    return closed;
}

bool UpdateCase::voidAbstract()
{
    auto& s = caseEditorState();
    if (!m_controller.hasCase())
        return false;
    const int n = core::gridState().giSelectedGrid;
    if (s.anyGridChanged()) {
        const auto answer = ui::prompter().msgBox(
            "Case contents have been modified.  Do you wish to save case contents before voiding?",
            ui::Buttons::YesNo, ui::Icon::Question, "Save Case Update");
        if (answer == ui::Answer::Yes) {
            // A save that did not go through keeps the edits and ends the void.
            if (!save())
                return false;
        } else {
            s.clearGridChanged();
        }
    }
    if (n < 1 || n > 3 || m_controller.slotKind(n) != "A") {
        tell("You can only void abstracts. Please select an abstract to void.");
        return false;
    }
    const QString key = m_controller.slotKey(n);
    auto& abstracts = *m_controller.records().abstracts;
    const std::int64_t absRefId = key.toLongLong();
    for (abstracts.MoveFirst(); !abstracts.IsEOF(); abstracts.MoveNext()) {
        if (fieldText(abstracts, "ABSREFID").toLongLong() == absRefId)
            break;
    }
    if (abstracts.IsEOF()) {
        tell("Can not find Abstract. AbsRefID = " + key, ui::Icon::Critical);
        return false;
    }
    if (fieldText(abstracts, "Status2").toInt() == 8) {
        tell("This abstract is awaiting consolidation. You cannot void it.");
        return false;
    }
    // The complete abstracts of its tumour, itself included when complete.
    const int mark = abstracts.Bookmark();
    const QString seq = fieldText(abstracts, "SeqNumCentr");
    int complete = 0;
    for (abstracts.MoveFirst(); !abstracts.IsEOF(); abstracts.MoveNext()) {
        if (fieldText(abstracts, "SeqNumCentr") == seq && fieldText(abstracts, "Status1").toInt() > 100 &&
            fieldText(abstracts, "Status2").toInt() == 0)
            ++complete;
    }
    abstracts.MoveTo(mark);
    if (complete == 1) {
        tell("The selected abstract is the only abstract for tumor = " + seq +
             " of this patient. You can not void it.");
        return false;
    }
    if (ui::prompter().msgBox("Are you sure you want to void this abstract - AbsRefID = " + key, ui::Buttons::YesNo,
                              ui::Icon::None, "Quendle") != ui::Answer::Yes)
        return false;
    const QString today = core::Today().toString("yyyyMMdd");
    abstracts.SetField("Status1", QString("97"));
    abstracts.SetField("Status2", QString("0"));
    abstracts.SetField("StatusDate1", today);
    abstracts.SetField("StatusDate2", today);
    abstracts.SetField("PatientID", QString("0"));
    abstracts.SetField("MedRefID", QString("0"));
    abstracts.Update();
    tell("AbsrefID = " + key + " has been voided.");
    s.glngCaseToLoad = s.glngCaseID;
    m_controller.loadCase();
    return true;
}

} // namespace quendle::case_editor
