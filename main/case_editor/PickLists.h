#pragma once

#include "main/case_editor/LookupDialogs.h"

#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::case_editor {

class CaseController;

// What F4 opened.
enum class PickListOpened {
    Nothing,
    Histology2,
    Histology3,
    PrimarySite,
    Generic,
    DoctorSearch,
    StageTable,
    StageTableRefused, // site or histology missing: told so, nothing opened
};

// F4 on a field: the field's lookup spec chooses the list, opened for caller. values holds the
// record's values as the last grid press stored them (the stage table reads the site and the
// histology). parent: the calling window (owner of the stage table window).
struct PickListRequest {
    QString lookupSpec;
    int itemNumber = 0;
    QString fieldName;
    QString fieldTitle;
    QString caller;
    const dataobjects::NAACCRInfo* values = nullptr;
    QWidget* parent = nullptr;
    bool stageTable = true; // false: F4 on a stage-table field does nothing
};
PickListOpened OpenPickList(const PickListRequest& request, ui::Prompter& prompter);
// The request for a field of a case window's record: index is its layout index, layout holds
// the record's values.
PickListRequest FieldPickListRequest(const dataobjects::NAACCRInfo& layout, int index, const QString& lookupSpec,
                                     int itemNumber, const QString& fieldName, const QString& caller,
                                     QWidget* parent);
// The request for the field selected last in a case window (caseEditorState()).
PickListRequest EditedFieldRequest(const dataobjects::NAACCRInfo& layout, const QString& caller, QWidget* parent);

// The doctor search (modal; hands nothing back). Replaceable for tests; empty restores the
// program's doctor search.
using DoctorSearchOpener = std::function<void(const QString& tag, QWidget* parent)>;
void SetDoctorSearchOpener(DoctorSearchOpener opener);
// The stage table window for the site, histology and table number; receiver null to browse.
using StageTableOpener = std::function<void(const QString& site, const QString& histology, int table,
                                            const QString& heading, const PickListReceiver* receiver, QWidget* parent)>;
void SetStageTableOpener(StageTableOpener opener);

// Hides every shown pick list and (closeStageTable) closes the stage table window: the edited
// field changed.
void HidePickLists(bool closeStageTable = true);

// F4 in the update window's value box: the list for the field being edited, handing back to
// controller. After the doctor search the value box shows the working value again.
PickListOpened UpdateCaseF4(CaseController& controller, QWidget* parent);
// Makes the update window's value box open pick lists with F4 and receive their codes.
void InstallUpdateCasePickLists(CaseController& controller, QWidget* window, QWidget* valueBox);
// The pick lists of a window whose value box receives codes (caller kUpdateCaseCaller or
// kNonAnalyticCaller): registers its receiver (owner: the window) and runs pressF4, under the
// program's guard, when F4 is pressed in the value box.
void InstallPickLists(const QString& caller, QWidget* valueBox, PickListReceiver receiver,
                      std::function<void()> pressF4);

// Calls action when F4 is pressed in watched or (preview) anywhere inside it.
void OnF4(QWidget* watched, bool preview, std::function<void()> action);

} // namespace quendle::case_editor
