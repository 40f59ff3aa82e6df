/*
 * Opens the pick list that a field's lookup spec names, hides open pick lists, and wires F4 in a
 * value box to open them. OpenPickList parses the spec, writes the caller, item number and field
 * name into the shared lookup state, then dispatches on the spec name to a list window, the doctor
 * search or the stage table. The doctor search and the stage table go through replaceable openers
 * held in function-local statics, and without an opener the stage table reuses one window held
 * through a QPointer. InstallPickLists registers the window's receiver and attaches an F4Filter
 * that runs the F4 action under the program's guard.
 */
#include "main/case_editor/PickLists.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/LookupDialogs.h"
#include "main/core/ActionGuard.h"
#include "main/lookups/Lookups.h"
#include "main/reference/DoctorWindows.h"
#include "main/staging/frmCollabLookup.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quendle::case_editor {

namespace {

DoctorSearchOpener& doctorSearchOpener()
{
    // Empty until SetDoctorSearchOpener; empty means the program's own doctor search is shown.
    static DoctorSearchOpener opener;
    return opener;
}

StageTableOpener& stageTableOpener()
{
    static StageTableOpener opener;
    return opener;
}

QPointer<staging::frmCollabLookup>& stageWindow()
{
    // A QPointer goes null once the window is deleted, for example by HidePickLists, so the next
    // stage table creates a new one.
    static QPointer<staging::frmCollabLookup> w;
    return w;
}

void openStageTable(const QString& site, const QString& histology, int table, const QString& heading,
                    const PickListReceiver* receiver, QWidget* parent)
{
    if (stageTableOpener()) {
        stageTableOpener()(site, histology, table, heading, receiver, parent);
        return;
    }
    auto& w = stageWindow();
    // The window is created once, with the parent of that first call, and reused afterwards.
    if (!w)
        w = new staging::frmCollabLookup(parent);
    staging::CollabHandBack handBack;
    // With no receiver the hand-back stays default-constructed, so the table is only browsed.
    if (receiver)
        handBack = {receiver->setValue, receiver->pressOk};
    w->CollabLookup(site, histology, table, heading, handBack);
}

// The layout's value of a field by name; empty when the layout has no such field.
QString valueOf(const dataobjects::NAACCRInfo& values, const QString& name)
{
    const int index = values.IndexOfField(name);
    // Only an index above 0 counts as found; 0 or a negative index gives an empty string.
    return index > 0 ? values.Value(index).trimmed() : QString();
}

// Key filter for OnF4.
class F4Filter : public QObject {
public:
    // Parented to watched, so the filter is deleted with it. In preview mode it filters every
    // object of the application, otherwise only watched itself.
    F4Filter(QWidget* watched, bool preview, std::function<void()> action)
        : QObject(watched), m_watched(watched), m_preview(preview), m_action(std::move(action))
    {
        if (preview)
            qApp->installEventFilter(this);
        else
            watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        // Anything but an F4 key press passes through untouched.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F4)
            return false;
        auto* widget = qobject_cast<QWidget*>(target);
        // Preview covers the window's own controls, not the other windows it opens.
        if (!widget || (widget != m_watched && !(m_preview && m_watched->isAncestorOf(widget) &&
                                                 widget->window() == m_watched->window())))
            return false;
        m_action();
        // Consumed, so the control does not also handle F4.
        return true;
    }

private:
    QWidget* m_watched;
    bool m_preview;
    std::function<void()> m_action;
};

} // namespace

void SetDoctorSearchOpener(DoctorSearchOpener opener)
{
    doctorSearchOpener() = std::move(opener);
}

void SetStageTableOpener(StageTableOpener opener)
{
    stageTableOpener() = std::move(opener);
}

PickListOpened OpenPickList(const PickListRequest& request, ui::Prompter& prompter)
{
    const core::LookupSpec spec = core::ParseLookupSpec(request.lookupSpec);
    ui::HourglassGuard hourglass;
    // The list is reloaded unless the spec contains "preload", matched case-insensitively.
    const bool reload = !request.lookupSpec.contains(QStringLiteral("preload"), Qt::CaseInsensitive);
    auto& lookups = core::lookupState();
    lookups.gstrLookupCaller = request.caller.toUpper();
    // The lists' search and the generic caption read the field.
    lookups.giCurrentItemNo = std::int16_t(request.itemNumber);
    lookups.gstrCurrentFieldName = request.fieldName;

    auto shown = [](core::frmLookup& w, PickListOpened what) {
        AttachPickListHandling(w);
        return what;
    };
    // Exact matches on the parsed name; each list branch attaches pick-list handling to the window
    // before returning.
    if (spec.name == u"HISTOLOGY2")
        return shown(core::ShowHistologyICDO2Lookup(reload, true, "Histology2"), PickListOpened::Histology2);
    if (spec.name == u"HISTOLOGY3")
        return shown(core::ShowHistologyICDO3Lookup(reload, true, "Histology3"), PickListOpened::Histology3);
    if (spec.name == u"PRIMARYSITE")
        return shown(core::ShowPrimarySiteLookup(reload, true, "BxSites"), PickListOpened::PrimarySite);
    if (spec.name == u"SPECIALGENERIC")
        return shown(core::ShowGridLookup(spec.table, reload, true, request.itemNumber), PickListOpened::Generic);
    if (spec.name == u"DOCTORQUERY") {
        const QString tag = spec.table.isEmpty() ? QStringLiteral("DoctorQuery") : spec.table;
        // The hourglass is ended before the modal search so the pointer is not busy while it is
        // shown.
        hourglass.end();
        if (doctorSearchOpener())
            doctorSearchOpener()(tag, request.parent);
        else
            reference::ShowDoctorQuery(tag, request.parent);
        return PickListOpened::DoctorSearch;
    }
    // With stageTable false a COLLABLOOKUP spec falls through to Nothing.
    if (spec.name == u"COLLABLOOKUP" && request.stageTable) {
        const QString site = request.values ? valueOf(*request.values, "PSite") : QString();
        const QString histology = request.values ? valueOf(*request.values, "HistTypeICDO3") : QString();
        hourglass.end();
        if (site.isEmpty() || histology.isEmpty()) {
            prompter.msgBox(
                QStringLiteral("Cannot get the lookup since either Primary Site or Histology Type or both are missing."),
                ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Tallowin"));
            return PickListOpened::StageTableRefused;
        }
        bool number = false;
        // toShort fails on text and on numbers outside the short range; both throw below.
        const int table = spec.table.toShort(&number);
        if (!number)
            throw AppError(errnum::TypeMismatch, "COLLABLOOKUP", "Type mismatch: the table number \"" + spec.table + "\" is no number.");
        // The table is headed, and a table the schema lacks refused, by the field's title, or by its
        // name when it has none.
        const QString heading = request.fieldTitle.isEmpty() ? request.fieldName.trimmed() : request.fieldTitle;
        openStageTable(site, histology, table, heading, ActivePickListReceiver(), request.parent);
        return PickListOpened::StageTable;
    }
    return PickListOpened::Nothing;
}

void HidePickLists(bool closeStageTable)
{
    // Only these three named top-level windows, and only the visible ones, are hidden.
    for (const char* name : {"frmPSites", "frmHistologyICDO2", "frmHistologyICDO3"}) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String(name) && w->isVisible())
                w->hide();
        }
    }
    for (const auto& w : std::as_const(core::gcolGridLookups())) {
        if (w && w->isVisible())
            w->hide();
    }
    if (closeStageTable)
        delete stageWindow().data();
}

PickListRequest FieldPickListRequest(const dataobjects::NAACCRInfo& layout, int index, const QString& lookupSpec,
                                     int itemNumber, const QString& fieldName, const QString& caller,
                                     QWidget* parent)
{
    PickListRequest request;
    request.lookupSpec = lookupSpec;
    request.itemNumber = itemNumber;
    request.fieldName = fieldName;
    // The title is read only for an index from 1 to FieldCount; otherwise it stays empty and
    // OpenPickList heads a stage table with the field name.
    request.fieldTitle = index > 0 && index <= layout.FieldCount() ? layout.FieldTitle(index).trimmed() : QString();
    request.caller = caller;
    // The request keeps a pointer to layout, so layout must outlive it.
    request.values = &layout;
    request.parent = parent;
    return request;
}

PickListRequest EditedFieldRequest(const dataobjects::NAACCRInfo& layout, const QString& caller, QWidget* parent)
{
    const auto& s = caseEditorState();
    return FieldPickListRequest(layout, s.giEditFieldIndex, s.gstrEditLookupSpec, s.giEditItemNumber,
                                s.gstrEditFieldName, caller, parent);
}

PickListOpened UpdateCaseF4(CaseController& controller, QWidget* parent)
{
    const PickListOpened opened =
        OpenPickList(EditedFieldRequest(*controller.layout(), QString::fromLatin1(kUpdateCaseCaller), parent),
                     ui::prompter());
    // The doctor search gives nothing back: the box shows the working value again.
    if (opened == PickListOpened::DoctorSearch)
        controller.typeValue(caseEditorState().gstrEditNewValue, false);
    return opened;
}

void InstallUpdateCasePickLists(CaseController& controller, QWidget* window, QWidget* valueBox)
{
    PickListReceiver receiver;
    receiver.owner = window;
    // Both calls capture controller by reference, so the controller must outlive the registered
    // receiver.
    receiver.setValue = [&controller](const QString& code) {
        core::RunGuarded(QStringLiteral("txtItem_Change"), [&] { controller.typeValue(code, false); });
    };
    receiver.pressOk = [&controller] {
        core::RunGuarded(QStringLiteral("cmdFldOk_Click"), [&] { controller.commitValue(); });
    };
    InstallPickLists(QString::fromLatin1(kUpdateCaseCaller), valueBox, std::move(receiver),
                     [&controller, window] { UpdateCaseF4(controller, window); });
}

void InstallPickLists(const QString& caller, QWidget* valueBox, PickListReceiver receiver,
                      std::function<void()> pressF4)
{
    SetPickListReceiver(caller, std::move(receiver));
    OnF4(valueBox, false, [pressF4 = std::move(pressF4)] {
        core::RunGuarded(QStringLiteral("txtItem_KeyDown"), [&] { pressF4(); });
    });
}

void OnF4(QWidget* watched, bool preview, std::function<void()> action)
{
    // Not leaked: the filter's QObject parent is watched.
    new F4Filter(watched, preview, std::move(action));
}

} // namespace quendle::case_editor
