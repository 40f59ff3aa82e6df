#include "main/projects/NonAnalyticUpdate.h"

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/RecordLayout.h"
#include "main/core/Rights.h"
#include "main/core/TerminationSignals.h"
#include "main/projects/ProjectStore.h"
#include "main/projects/TableLock.h"
#include "main/projects/frmMissing.h"
#include "main/records/AbstractServices.h"
#include "main/records/CaseLog.h"
#include "main/records/Restructure.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QPointer>
#include <exception>
#include <utility>

namespace quendle::projects {

namespace {

ui::Prompter& ask()
{
    return ui::prompter();
}

// A record service the case editor provides, until it is joined in.
[[noreturn]] void notAvailable(const char* what)
{
    throw AppError(errnum::InvalidProcedureCall, QString::fromLatin1(what), QStringLiteral("The case editor is not available."));
}

NonAnalyticServices defaultServices()
{
    NonAnalyticServices s;
    s.loadAbstract = [](core::FieldGrid&, std::int64_t) -> OpenedAbstract { notAvailable("LoadAbstractRecord"); };
    s.saveAbstract = [](std::int64_t, const core::FieldGrid&, dataobjects::Abstracts*) {
        notAvailable("SaveAbstractGrid");
    };
    s.saveOptions = [] {
        return ask().msgBox("Save the changes to the current abstract?", ui::Buttons::YesNo, ui::Icon::Question,
                            "Save Options") == ui::Answer::Yes;
    };
    s.editText = [](std::int64_t, const QString&) {
        ask().msgBox("The text fields cannot be edited here yet.", ui::Buttons::OK, ui::Icon::Information, "Abstract Text");
        return false;
    };
    s.showMissing = [](bool ignore) {
        // The non-analytic window, looked at again once the box is answered: gone meanwhile, the
        // transfer ignores nothing and stops.
        const QPointer<QWidget> owner = ui::WindowRegistry::instance().find(QStringLiteral("frmSPSICU"));
        const bool shownOverIt = owner;
        const bool ignored = ShowMissingFields(ignore);
        return ignored && (owner || !shownOverIt);
    };
    s.projectAbstracts = [](std::int64_t, bool) -> std::vector<ProjectLine> { notAvailable("LoadProjectAbstracts"); };
    s.voidedAbstracts = []() -> std::vector<ProjectLine> { notAvailable("LoadVoidedAbstracts"); };
    s.pendingLoaded = [] { return ui::WindowRegistry::instance().IsFormLoaded("FRMPENDING"); };
    s.closePending = [] {
        if (auto* w = ui::WindowRegistry::instance().find("FRMPENDING"))
            w->close();
    };
    s.loadOutline = [](std::int64_t) -> std::vector<OutlineEntry> { notAvailable("LoadAbstractOutline"); };
    return s;
}

// The abstract's state as the window shows it, read under the window's lock.
records::AbstractState readState(std::int64_t absRefId)
{
    auto row = db::Recordset::open(records::mainConnection(),
                                   QStringLiteral("SELECT Status1, Status2, PatientID, MedRefID FROM ABSTRACTS WHERE "
                                                  "AbsRefID = ?"),
                                   {QVariant::fromValue<qint64>(absRefId)});
    if (row.eof())
        return {};
    return {row.value(0).toInt(), row.value(1).toInt(), row.value(2).toLongLong(), row.value(3).toLongLong()};
}
} // namespace

NonAnalyticServices& nonAnalyticServices()
{
    static NonAnalyticServices services = defaultServices();
    return services;
}

void resetNonAnalyticServices()
{
    nonAnalyticServices() = defaultServices();
}

void NonAnalyticUpdate::open()
{
    ProjectListRequest r;
    r.mode = 2;
    r.type = kNonAnalytical;
    projects = ProjectLines(r);
    projects.push_back({"Voids", kVoidsItem});
    selectedProject = -1;
    m_lCurrentAbsRefID = 0;
    entry.gblnDataChanged = false;
}

bool NonAnalyticUpdate::activate()
{
    auto& s = nonAnalyticServices();
    if (!s.pendingLoaded())
        return true;
    if (ask().msgBox("Pending System operations must be closed before you could use the Non-analytical Abstract update "
                     "utility.\n\nClose Pending System operations now?",
                     ui::Buttons::YesNo, ui::Icon::Question, "Non-analytic Abstract Update Utility") == ui::Answer::Yes) {
        s.closePending();
        return true;
    }
    return false;
}

bool NonAnalyticUpdate::offerSave(bool leaving)
{
    if (!entry.gblnDataChanged)
        return true;
    if (!nonAnalyticServices().saveOptions()) {
        entry.gblnDataChanged = false; // the changes are dropped
        return true;
    }
    if (m_lCurrentAbsRefID == 0) {
        ask().msgBox("You must open an abstract first.", ui::Buttons::OK, ui::Icon::Critical, "Save Abstract");
        entry.gblnDataChanged = false;
        return true;
    }
    try {
        if (saveUnderLock(true))
            return true;
    } catch (const records::RecordUnavailable& e) {
        // Said once; the window stays with the edits unless it goes whatever happens.
        records::ShowUnavailable(e, ask(), leaving ? QString::fromUtf16(kAbstractNotSaved) : QString());
        return false;
    } catch (const AppError& e) {
        // Another workstation's write held the registry past the wait, or wrote the same rows at the
        // same moment: said in plain words (nothing was saved), and the edits stay as below.
        if (!db::isDatabaseBusy(e) && !db::isWriteConflict(e))
            throw;
        ask().msgBox(e.description(), ui::Buttons::OK, ui::Icon::Critical, "Quendle");
        return false;
    }
    // The table group stayed in use: the lock service has said that nothing was saved. The window
    // stays with the edits (unless it goes whatever happens), so that the next try writes them.
    return false;
}

void NonAnalyticUpdate::readAbstract(std::int64_t id)
{
    m_stateAsRead = readState(id);
    outline = nonAnalyticServices().loadOutline(id);
    OpenedAbstract opened = nonAnalyticServices().loadAbstract(grdAbs, id);
    projectFlags = opened.projectFlags;
    m_asRead = std::move(opened.asRead);
    // Columns 2 to 5 carry data only.
    if (grdAbs.rows() > 1 && grdAbs.cols() >= 6) {
        grdAbs.setFixedRows(1);
        grdAbs.setFixedCols(0);
        grdAbs.setColWidth(0, 2400);
        grdAbs.setColWidth(1, 3000);
        for (int c = 2; c <= 5; ++c)
            grdAbs.setColWidth(c, 1);
    }
    entry.gblnDataChanged = false;
    fraGridCaption = "Abs#: " + QString::number(id);
}

void NonAnalyticUpdate::releaseAbstract()
{
    if (m_lCurrentAbsRefID != 0)
        core::DataServices().unlockAbstract(QString::number(m_lCurrentAbsRefID));
}

void NonAnalyticUpdate::clearDisplay(int mode)
{
    if (mode == 1) {
        abstracts.clear();
        selectedAbstract = -1;
        absListEnabled = false;
    }
    outline.clear();
    matchEnabled = false;
    lstMatch.clear();
    entry.lstItems.clear();
    entry.txtItem.clear();
    entry.pnlFldUpdate.clear();
    grdAbs.setRows(1);
    grdAbs.setCols(1);
    grdAbs.setText(0, 0, QString());
    entry.field.giEditField = 0;
    m_lCurrentAbsRefID = 0;
    m_asRead.reset();
    m_stateAsRead = {};
    fraGridCaption.clear();
}

void NonAnalyticUpdate::chooseProject(int line)
{
    if (line < 0 || line >= int(projects.size()))
        return;
    if (!offerSave(false))
        return;
    releaseAbstract();
    clearDisplay(1);
    selectedProject = line;
    const auto& chosen = projects[std::size_t(line)];
    auto& s = nonAnalyticServices();
    ui::DefaultPointerOnExit pointer; // the project loader leaves its hourglass to us
    abstracts = chosen.itemData == kVoidsItem ? s.voidedAbstracts() : s.projectAbstracts(chosen.itemData, ignorePriority);
    if (!abstracts.empty())
        absListEnabled = true;
    else
        ask().msgBox("No abstracts found for project " + chosen.text);
}

void NonAnalyticUpdate::chooseAbstract(int line)
{
    if (line < 0 || line >= int(abstracts.size()))
        return;
    if (!offerSave(false))
        return;
    releaseAbstract();
    clearDisplay(2);
    selectedAbstract = line;
    const std::int64_t id = abstracts[std::size_t(line)].itemData;
    if (!core::DataServices().lockAbstract(QString::number(id)))
        return;
    m_lCurrentAbsRefID = id;
    try {
        readAbstract(id);
    } catch (...) {
        releaseAbstract();
        clearDisplay(2);
        throw;
    }
    chooseRow(1);
    matchDown.fill(false);
}

void NonAnalyticUpdate::chooseRow(int row)
{
    entry.chooseRow(grdAbs, row, m_layout);
}

bool NonAnalyticUpdate::saveUnderLock(bool commitEntry)
{
    // The value in the entry box goes into the grid first, marked changed: a refusal keeps it with
    // the other edits, and no box of the commit is answered while the group is held.
    if (commitEntry)
        entry.commit(grdAbs);
    // Written only while this window holds the abstract still (an administrator may have released
    // it, another user taken it): RecordUnavailable otherwise, nothing written.
    records::WriteHold hold;
    hold.abstract(m_lCurrentAbsRefID);
    if (!core::DataServices().lockTables("ABS"))
        return false;
    HeldTableLock lock("ABS");
    nonAnalyticServices().saveAbstract(m_lCurrentAbsRefID, grdAbs, m_asRead.get());
    for (int r = 1; r < grdAbs.rows(); ++r)
        if (grdAbs.cols() > 4 && grdAbs.text(r, 4) == "1")
            grdAbs.setText(r, 4, "0");
    entry.gblnDataChanged = false;
    return true;
}

bool NonAnalyticUpdate::save()
{
    if (m_lCurrentAbsRefID == 0) {
        ask().msgBox("You must open an abstract first.", ui::Buttons::OK, ui::Icon::Critical, "Save Abstract");
        return false;
    }
    try {
        if (saveUnderLock(true))
            return true;
    } catch (const records::RecordUnavailable& e) {
        records::ShowUnavailable(e, ask());
        return false;
    }
    // The table group stayed in use, said by the lock service: nothing was saved, the edits stay.
    return false;
}

void NonAnalyticUpdate::text()
{
    if (m_lCurrentAbsRefID == 0) {
        ask().msgBox("You must open an abstract first.", ui::Buttons::OK, ui::Icon::Critical, "Abstract Text");
        return;
    }
    // Only this dialog's own save counts, and the save takes the "ABS" lock like any other.
    if (!nonAnalyticServices().editText(m_lCurrentAbsRefID, fraGridCaption))
        return;
    // The text the dialog kept is a change of the window until it is written: a refused save
    // leaves it for the next Save, and Close asks about it.
    entry.gblnDataChanged = true;
    try {
        saveUnderLock(false);
    } catch (const records::RecordUnavailable& e) {
        records::ShowUnavailable(e, ask());
    }
}

void NonAnalyticUpdate::transfer()
{
    const QString title = "Transfer to Pending System";
    if (m_lCurrentAbsRefID == 0) {
        ask().msgBox("No current abstract.", ui::Buttons::OK, ui::Icon::Critical, title);
        return;
    }
    bool ignoreMissing = true;
    const int missing = records::CheckCriticalFields(grdAbs, projectFlags);
    if (missing != records::kNoProjectAssociation && missing >= 1)
        ignoreMissing = nonAnalyticServices().showMissing(false);
    if (!ignoreMissing)
        return;
    if (ask().msgBox("Transfer current abstract to Pending System?", ui::Buttons::YesNo, ui::Icon::Question, title) !=
        ui::Answer::Yes)
        return;
    // Moved only while this window holds the abstract still and it is still the abstract the window
    // shows (another user may have transferred it and filed it into a case since): both checked in
    // the transaction that writes, after the last box.
    if (!core::DataServices().lockTables("ABS"))
        return;
    bool done = false;
    try {
        HeldTableLock lock("ABS");
        records::WriteHold hold;
        done = db::atomically(records::mainConnection(), [&] {
            if (hold.abstract(m_lCurrentAbsRefID) != m_stateAsRead)
                throw records::AbstractChanged(m_lCurrentAbsRefID);
            return records::TransferToPending(m_lCurrentAbsRefID);
        });
    } catch (const records::RecordUnavailable& e) {
        records::ShowUnavailable(e, ask());
        return;
    }
    const QString id = QString::number(m_lCurrentAbsRefID);
    if (!done) {
        ask().msgBox("Error in transferring Abstract ID: " + id + " to Pending System.", ui::Buttons::OK,
                     ui::Icon::Information, title);
        return;
    }
    ask().msgBox("Abstract ID " + id + " is successfully transfered to Pending System.", ui::Buttons::OK,
                 ui::Icon::Information, title);
    const std::int64_t gone = m_lCurrentAbsRefID;
    clearDisplay(2);
    matchDown.fill(false);
    selectedAbstract = -1;
    // The transfer drops the unsaved edits.
    entry.gblnDataChanged = false;
    for (auto it = abstracts.begin(); it != abstracts.end(); ++it)
        if (it->itemData == gone) {
            abstracts.erase(it);
            break;
        }
    if (abstracts.empty())
        absListEnabled = false;
}

void NonAnalyticUpdate::toggleMatch(int index, bool down)
{
    if (index < 0 || index >= kMatchButtons || !matchEnabled)
        return;
    matchDown[std::size_t(index)] = down;
    lstMatch.clear();
    if (index == 2)
        lblCaseID = down ? " Abstract ID" : " Case ID";
}

bool NonAnalyticUpdate::close()
{
    std::exception_ptr failure;
    bool lostTold = false;
    try {
        // While the program ends the window closes whatever the answers, but for the clerk's choice
        // at an Exit to keep a change that could not be saved: the ending's next pass asks again.
        const bool ending = core::ProgramEnding();
        if (!offerSave(ending) && !(ending && core::ProgramEndingUnattended()))
            return false;
    } catch (const AppError& e) {
        if (!db::isConnectionLost(e)) {
            failure = std::current_exception(); // reported by the window's guard once the lock is let go
        } else {
            // Said once, in plain words; nothing can be saved now, so the window goes.
            ask().msgBox(QString::fromUtf16(kAbstractNotSaved) + e.description(), ui::Buttons::OK, ui::Icon::Critical,
                         "Save Abstract");
            lostTold = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    entry.gblnDataChanged = false;
    // The lock goes with the window on every way out, through the data services, which keep a
    // release the lost connection prevented and make it once the server answers.
    const std::int64_t held = std::exchange(m_lCurrentAbsRefID, 0);
    m_asRead.reset();
    try {
        if (held != 0)
            core::DataServices().unlockAbstract(QString::number(held));
    } catch (const AppError& e) {
        if (!failure && !(lostTold && db::isConnectionLost(e)))
            throw;
    }
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace quendle::projects
