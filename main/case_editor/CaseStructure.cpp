#include "main/case_editor/CaseStructure.h"

#include "main/case_editor/CaseLoad.h"
#include "main/case_editor/CaseTrees.h"
#include "main/core/DataServices.h"
#include "main/core/LockOrder.h"
#include "main/core/NobodysAnswer.h"
#include "main/core/Rights.h"
#include "main/projects/ProjectStore.h"
#include "main/projects/TableLock.h"
#include "main/records/CaseLog.h"
#include "main/records/Restructure.h"
#include "main/records/WriteHold.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/error/ShownError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace quendle::case_editor {

namespace {

const QString kUtilityTitle = "Case Structuring Utility";
const QString kTransferNotes = "\n[Note:  Abstracts not transfered for further review are considered voids.]"
                               "\n[Note: Abstracts transfered to Pending system will only retain original project "
                               "assignments.]";

bool ask(const QString& text, const QString& title)
{
    return ui::prompter().msgBox(text, ui::Buttons::YesNo, ui::Icon::Question, title) == ui::Answer::Yes;
}

// The answer itself (6 Yes, 7 No): both continue, No voiding the abstracts. None when nobody
// answered (the program is ending): the action stops before it writes anything.
std::optional<long> askTransfer(const QString& text, const QString& title)
{
    const auto answer = ui::prompter().msgBox(text + kTransferNotes, ui::Buttons::YesNo, ui::Icon::Question, title);
    if (core::AnsweredByNobody())
        return std::nullopt;
    return long(answer);
}

void inform(const QString& text, const QString& title)
{
    ui::prompter().msgBox(text, ui::Buttons::OK, ui::Icon::Information, title);
}

void refuse(const QString& text, const QString& title)
{
    ui::prompter().msgBox(text, ui::Buttons::OK, ui::Icon::Critical, title);
}

// A case ID typed into a box, as the program converts it.
std::int64_t caseNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool digits = !t.isEmpty();
    for (QChar c : t)
        digits = digits && c.isDigit();
    if (!digits)
        throw AppError(errnum::TypeMismatch, "Quendle", "Type mismatch");
    bool ok = false;
    const std::int64_t id = t.toLongLong(&ok);
    if (!ok)
        throw AppError(6, "Quendle", "Overflow");
    return id;
}

// Runs a restructuring routine under the table-group lock code and inside one transaction on
// the main connection: the routine's changes, its log row and the project resets stand or fall
// together, and the lock is released on every path. Nothing when another workstation holds the
// lock past the lock service's wait (which says so; the cases shown are read again), or when
// another user holds one of the cases it writes (0: none), which the window holds (an
// administrator may have released it since, and another user taken it), or when such a case is no
// longer as the window shows it (stillAsShown raises, inside the transaction, before the work), or
// when the work refuses to write a record another user holds (raising RecordUnavailable in its
// transaction): that is said plainly, once the transaction is undone; nothing either when a step of
// the work failed and said so (ShownError). The lock is taken before the transaction begins: its
// wait holds no row.
template <class Work>
auto underTableLock(const QString& code, std::initializer_list<std::int64_t> cases, const CaseStructure::Shown& shown,
                    Work&& work) -> std::optional<decltype(work())>
{
    const auto& stillAsShown = shown.stillAsShown;
    records::WriteHold hold;
    const auto refused = [](const records::RecordUnavailable& e) {
        ui::ShowDefaultPointer();
        records::ShowUnavailable(e, ui::prompter());
    };
    try {
        for (const std::int64_t caseId : cases)
            if (caseId != 0)
                hold.caseOf(caseId);
    } catch (const records::RecordUnavailable& e) {
        refused(e);
        return std::nullopt;
    }
    if (!core::DataServices().lockTables(code)) {
        shown.readAgain();
        return std::nullopt;
    }
    projects::HeldTableLock held(code);
    try {
        return db::atomically(records::mainConnection(), [&] {
            // Checked inside the transaction that writes, the case's rows locked as read: nobody
            // changes the case between the check and the write. The cases' rows first, by number,
            // in the one lock order.
            std::vector<std::int64_t> byNumber;
            for (const std::int64_t caseId : cases)
                if (caseId != 0)
                    byNumber.push_back(caseId);
            std::sort(byNumber.begin(), byNumber.end());
            for (const std::int64_t caseId : byNumber)
                core::LockCaseRow(records::mainConnection(), caseId);
            for (const std::int64_t caseId : cases)
                if (caseId != 0)
                    stillAsShown(caseId);
            return work();
        });
    } catch (const records::RecordUnavailable& e) {
        refused(e);
        return std::nullopt;
    } catch (const ShownError&) {
        return std::nullopt; // the step that failed has said so; nothing of the work was written
    }
}

// The abstract's tumour number (a missing value reads as empty) and Status2.
struct AbstractStatus {
    QString seq;
    int status2 = 0;
};
AbstractStatus abstractStatus(const QString& absRefId)
{
    core::TickActivity();
    auto rs = db::Recordset::open(records::mainConnection(),
                                  "SELECT SeqNumCentr, Status1, Status2 FROM ABSTRACTS WHERE AbsRefID = ?",
                                  {qint64(caseNumber(absRefId))});
    if (rs.eof())
        throw AppError(errnum::NoCurrentRecord, "Quendle",
                       "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                       "requires a current record.");
    return {rs.optionalText("SeqNumCentr").value_or(QString()), int(rs.integer("Status2"))};
}

// The filed abstracts of the case's tumour with that number; only those waiting for nothing
// (Status2 0) unless the selected abstract's Status2 is one of wideStatus2.
qint64 filedAbstractCount(std::int64_t caseId, const QString& seq, int status2, std::initializer_list<int> wideStatus2)
{
    bool wide = false;
    for (int s : wideStatus2)
        wide = wide || s == status2;
    core::TickActivity();
    return records::mainConnection().count(
        QString("SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ? AND SeqNumCentr = ? AND Status1 > 99") +
            (wide ? "" : " AND Status2 = 0"),
        {qint64(caseId), db::textValue(seq)});
}

// Why a re-assignment kept the tumour (or the case) it was to empty: the other abstracts filed with
// the tumour (or assigned to the case), and who holds them.
QString stillFiledWith(const QString& subject, const std::vector<std::int64_t>& keepers,
                       const QString& how = "still filed with it")
{
    if (keepers.empty())
        return {};
    QStringList marks;
    QVariantList ids;
    for (const std::int64_t id : keepers) {
        marks << "?";
        ids << qint64(id);
    }
    QStringList others;
    core::TickActivity();
    auto rs = db::Recordset::open(records::mainConnection(),
                                  "SELECT AbsRefID, AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID IN (" +
                                      marks.join(",") + ") ORDER BY AbsRefID",
                                  ids);
    for (; !rs.eof(); rs.moveNext()) {
        const QString holder = rs.text("AbstractLockedBy").trimmed();
        others << "Abstract ID " + QString::number(rs.integer("AbsRefID")) +
                (holder.isEmpty() ? QString() : " (in use by user " + holder + ")");
    }
    if (others.isEmpty())
        return {};
    return "\n" + subject + " was not deleted: " + others.join(", ") + (others.size() == 1 ? " is " : " are ") + how +
        ".";
}

// The abstracts assigned to the case, as stored now.
std::vector<std::int64_t> abstractsOfCase(std::int64_t caseId)
{
    std::vector<std::int64_t> ids;
    core::TickActivity();
    for (auto rs = db::Recordset::open(records::mainConnection(),
                                       "SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ? ORDER BY AbsRefID",
                                       {qint64(caseId)});
         !rs.eof(); rs.moveNext())
        ids.push_back(rs.integer("AbsRefID"));
    return ids;
}

} // namespace

std::array<int, 21>& KeyProjectFlags()
{
    static std::array<int, 21> flags{};
    return flags;
}

CaseStructure::CaseStructure(std::shared_ptr<dataobjects::RecordObjectFactory> factory) : m_factory(std::move(factory))
{
}

CaseStructure::~CaseStructure() = default;

const QString& CaseStructure::text(Box box) const
{
    return m_texts.at(std::size_t(box));
}

void CaseStructure::setText(Box box, const QString& text)
{
    m_texts.at(std::size_t(box)) = text;
}

CaseStructure::Box CaseStructure::takeFocusRequest()
{
    return std::exchange(m_focus, Box::None);
}

bool CaseStructure::AcceptsCaseKey(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == QChar(8);
}

// ---- window handling ----

void CaseStructure::activate(ui::WindowRegistry& registry, const QString& thisName)
{
    if (registry.count() <= 2)
        return;
    if (!ask("All other forms and operations must be closed before you could use the case structuring utility.\n\n"
             "Close all other forms and operations now?",
             kUtilityTitle)) {
        m_closeRequested = true;
        return;
    }
    const QStringList kept{"frmQuendle", "frmHistologyICDO2", "frmHistologyICDO3", "frmPSites", thisName};
    for (const QString& name : registry.names()) {
        if (kept.contains(name, Qt::CaseInsensitive))
            continue;
        if (QWidget* w = registry.find(name); w && w->close())
            registry.remove(w);
    }
}

void CaseStructure::enterSourceCase()
{
    const QString typed = text(Box::BadCase).trimmed();
    if (typed.isEmpty())
        return;
    const std::int64_t caseId = caseNumber(typed);
    auto& services = core::DataServices();
    if (m_lFromCaseID != 0)
        services.unlockCase(QString::number(m_lFromCaseID));
    if (m_lToCaseID != 0) {
        services.unlockCase(QString::number(m_lToCaseID));
        m_lToCaseID = 0; // released: no later release may name it
    }
    if (m_lFromCaseID != 0) {
        setOptionGroups(kModeReset);
        setText(Box::BadCase, QString::number(caseId));
    }
    m_lFromCaseID = caseId;
    if (services.lockCase(QString::number(caseId))) {
        reloadSource(false);
    } else {
        m_lFromCaseID = 0;
    }
}

void CaseStructure::clickSource(int node)
{
    m_selected = (node >= 0 && node < m_from.size()) ? node : -1;
    if (m_selected < 0)
        return;
    switch (m_from.node(m_selected).tag) {
    case OutlineTag::Project:
        setOptionGroups(kModeNone);
        break;
    case OutlineTag::Patient:
        setOptionGroups(kModePatient);
        break;
    case OutlineTag::Tumor:
        setOptionGroups(kModeTumor);
        break;
    case OutlineTag::Abstract:
        setOptionGroups(kModeAbstract);
        break;
    default:
        break;
    }
    if (m_lFromCaseID != 0)
        setText(Box::BadCase, QString::number(m_lFromCaseID));
}

void CaseStructure::groupsOff(bool patient, bool tumor, bool abstract)
{
    if (patient && m_demoEnabled) {
        m_demoChosen = false;
        m_demoEnabled = false;
    }
    if (tumor && m_medSumEnabled) {
        m_medSumOption = -1;
        setText(Box::MedSumCase, {});
        setText(Box::MedSumTumSeq, {});
        m_setProjectsEnabled = false;
        m_medSumEnabled = false;
    }
    if (abstract && m_abstEnabled) {
        m_abstOption = -1;
        setText(Box::AbstCase, {});
        setText(Box::AbstTumSeq, {});
        m_abstEnabled = false;
    }
}

void CaseStructure::setOptionGroups(int mode)
{
    m_to.clear();
    switch (mode) {
    case kModeNone:
        groupsOff(true, true, true);
        m_focus = Box::BadCase;
        break;
    case kModeReset:
        groupsOff(true, true, true);
        m_from.clear();
        m_selected = -1;
        m_fromTumorCount = 0;
        setText(Box::BadCase, {});
        m_focus = Box::BadCase;
        m_lFromCaseID = 0;
        break;
    case kModePatient:
        groupsOff(false, true, true);
        m_demoEnabled = true;
        break;
    case kModeTumor:
        groupsOff(true, false, true);
        m_medSumEnabled = true;
        break;
    case kModeAbstract:
        groupsOff(true, true, false);
        m_abstEnabled = true;
        break;
    default:
        break;
    }
}

void CaseStructure::chooseDeletePatient()
{
    m_demoChosen = true;
}

void CaseStructure::chooseTumorOption(int option)
{
    m_medSumOption = option;
    if (option == 1) {
        m_setProjectsEnabled = true;
    } else if (m_setProjectsEnabled) {
        m_setProjectsEnabled = false;
        KeyProjectFlags().fill(0);
    }
    if (option == 2)
        m_focus = Box::ChgTumSeq;
    else if (option == 3)
        m_focus = Box::MedSumCase;
    setText(Box::ChgTumSeq, {});
    setText(Box::MedSumCase, {});
    setText(Box::MedSumTumSeq, {});
    m_to.clear();
}

void CaseStructure::chooseAbstractOption(int option)
{
    m_abstOption = option;
    if (option == 2)
        m_focus = Box::AbstCase;
    setText(Box::AbstCase, {});
    setText(Box::AbstTumSeq, {});
    m_to.clear();
}

void CaseStructure::focusBox(Box box)
{
    // Focus in a box of an option chooses that option (and its choice empties the boxes).
    if (box == Box::ChgTumSeq && m_medSumOption != 2)
        chooseTumorOption(2);
    else if (box == Box::MedSumCase && m_medSumOption != 3)
        chooseTumorOption(3);
    else if (box == Box::AbstCase && m_abstOption != 2)
        chooseAbstractOption(2);
}

void CaseStructure::leaveTargetBox(Box box)
{
    const QString typed = text(box);
    if (typed.isEmpty())
        return;
    auto& services = core::DataServices();
    if (m_lToCaseID != 0 && m_lToCaseID != m_lFromCaseID)
        services.unlockCase(QString::number(m_lToCaseID));
    m_strPrevToCaseID = m_lToCaseID != 0 ? QString::number(m_lToCaseID) : QString();
    m_lToCaseID = caseNumber(typed);
    if (m_lToCaseID != m_lFromCaseID && !services.lockCase(QString::number(m_lToCaseID))) {
        const std::int64_t refused = std::exchange(m_lToCaseID, 0);
        setText(box, m_strPrevToCaseID);
        ui::ShowDefaultPointer();
        // Said as every refusal of a case another user holds is said.
        records::ShowUnavailable(records::CaseInUse(refused, services.caseLockedBy(QString::number(refused))),
                                 ui::prompter());
        return;
    }
    if (LoadCaseStructure(*m_factory, m_lToCaseID, m_to) != kLoadOk)
        m_to.clear();
    m_toShape = records::CaseShape(m_lToCaseID);
}

void CaseStructure::releaseCases()
{
    auto& services = core::DataServices();
    // Each case is let go and forgotten even when the other's release fails.
    const std::int64_t from = std::exchange(m_lFromCaseID, 0);
    const std::int64_t to = std::exchange(m_lToCaseID, 0);
    const auto unlock = [&services](std::int64_t id) {
        if (id != 0)
            services.unlockCase(QString::number(id));
    };
    dataservices::releaseEach({[&] { unlock(from); }, [&] { unlock(to == from ? 0 : to); }});
}

void CaseStructure::close()
{
    releaseCases();
}

void CaseStructure::reloadSource(bool refresh)
{
    std::optional<std::pair<int, std::int64_t>> was;
    if (m_selected >= 0 && m_selected < m_from.size())
        was = std::pair{m_from.node(m_selected).tag, m_from.node(m_selected).recordId};
    m_fromTumorCount = 0;
    LoadCaseStructure(*m_factory, m_lFromCaseID, m_from, &m_fromTumorCount);
    m_fromShape = records::CaseShape(m_lFromCaseID);
    m_selected = -1;
    for (int i = 0; was && i < m_from.size(); ++i) {
        if (m_from.node(i).tag == was->first && m_from.node(i).recordId == was->second) {
            m_selected = i;
            break;
        }
    }
    if (refresh)
        clickSource(m_selected);
}

void CaseStructure::stillAsShown(std::int64_t caseId) const
{
    const QString& shown = caseId == m_lFromCaseID ? m_fromShape : m_toShape;
    if (records::CaseShape(caseId) != shown)
        throw records::CaseChanged(caseId, "Nothing was changed.");
}

CaseStructure::Shown CaseStructure::asShown()
{
    return {[this](std::int64_t caseId) { stillAsShown(caseId); }, [this] { showAsStored(); }};
}

void CaseStructure::showAsStored()
{
    // The choices stay, so that Apply can be pressed again; a record no longer there is no longer
    // selected.
    reloadSource(false);
    if (m_lToCaseID != 0) {
        if (LoadCaseStructure(*m_factory, m_lToCaseID, m_to) != kLoadOk)
            m_to.clear();
        m_toShape = records::CaseShape(m_lToCaseID);
    }
}

const OutlineNode& CaseStructure::selected() const
{
    return m_from.node(m_selected);
}

QString CaseStructure::selectedTumorSeq() const
{
    // Not read back from the node's text: a tumour without a number shows "00" there, and a
    // blank one would give the text after the blanks.
    const auto& stored = selected().seqNumCentr;
    return stored ? *stored : QString("");
}

QString CaseStructure::selectedTumorLabel() const
{
    const QString seq = selectedTumorSeq();
    return seq.trimmed().isEmpty() ? QString("00") : seq;
}

QString CaseStructure::selectedAbsRefId() const
{
    const QString t = selected().text.trimmed();
    return t.left(t.indexOf(',') < 0 ? t.size() : t.indexOf(','));
}

// ---- Apply ----

CaseStructure::Action CaseStructure::chosenAction() const
{
    if (m_selected < 0 || m_selected >= m_from.size())
        return Action::None;
    switch (selected().tag) {
    case OutlineTag::Patient:
        return m_demoChosen ? Action::DeleteCase : Action::None;
    case OutlineTag::Tumor:
        switch (m_medSumOption) {
        case 0:
            return Action::DeleteTumor;
        case 2:
            return Action::ChangeSequence;
        case 3:
            return Action::MoveTumor;
        default:
            return Action::None; // "Add/Remove Project" has no action of its own
        }
    case OutlineTag::Abstract:
        switch (m_abstOption) {
        case 0:
            return Action::VoidAbstract;
        case 1:
            return Action::AbstractToPending;
        case 2:
            return Action::MoveAbstract;
        default:
            return Action::None;
        }
    default:
        return Action::None;
    }
}

void CaseStructure::apply()
{
    try {
        switch (chosenAction()) {
        case Action::None:
            break;
        case Action::DeleteCase:
            actDeleteCase();
            break;
        case Action::DeleteTumor:
            actDeleteTumor();
            break;
        case Action::ChangeSequence:
            actChangeSequence();
            break;
        case Action::MoveTumor:
            actMoveTumor();
            break;
        case Action::VoidAbstract:
            detachAbstract(true);
            break;
        case Action::AbstractToPending:
            detachAbstract(false);
            break;
        case Action::MoveAbstract:
            actMoveAbstract();
            break;
        }
    } catch (const AppError& e) {
        ui::ShowDefaultPointer();
        refuse("Error occurred in cmdApply_Click event. Error: " + e.description() + "(" + QString::number(e.number()) +
                   ")",
               "Quendle");
    }
}

void CaseStructure::actDeleteCase()
{
    const QString title = "Delete Case";
    const QString id = QString::number(m_lFromCaseID);
    if (!ask("Are you sure you want to delete Case ID " + id + ".", title))
        return;
    const auto transfer = askTransfer("Do you wish to transfer abstracts associated with this case to the Pending "
                                      "System for further review.?",
                                      title);
    if (!transfer)
        return;
    const long answer = *transfer;
    const auto deleted = underTableLock("ABSDEMMED", {m_lFromCaseID}, asShown(),
                                        [&] { return records::DeleteCase(m_lFromCaseID, answer); });
    if (!deleted)
        return;
    if (answer == long(ui::Answer::Yes)) {
        if (!*deleted) {
            inform("Error in deleting Case ID: " + id, title);
            return;
        }
        inform("Case ID " + id +
                   " is deleted, and all associated abstracts have been transfered to the Pending system successfully.",
               title);
    }
    // The window forgets both cases: their locks go with them (a deleted case has none left).
    releaseCases();
    setOptionGroups(kModeReset);
}

void CaseStructure::actDeleteTumor()
{
    const QString title = "Delete Tumor Summary";
    if (m_fromTumorCount == 1) {
        inform("There is only one Tumor Summary associated with case ID " + QString::number(m_lFromCaseID) +
                   ".  You may only delete the entire case.  Tumor Summary deletion request denied.",
               title);
        return;
    }
    const QString seq = selectedTumorSeq();
    const QString label = selectedTumorLabel();
    if (!ask("Are you sure you want to delete Tumor Summary for sequence of tumor " + label + ".", title))
        return;
    const auto transfer = askTransfer(
        "Do you wish to transfer the abstracts with this sequence of tumor to the Pending System for further review?",
        title);
    if (!transfer)
        return;
    const long answer = *transfer;
    int projectsReset = 0;
    const auto result = underTableLock("ABSMEDDEM", {m_lFromCaseID}, asShown(), [&] {
        const int r = records::DeleteTumor(m_lFromCaseID, seq, answer);
        projectsReset = r != 0 ? projects::ResetCaseProjects(m_lFromCaseID) : 0;
        return r;
    });
    if (!result)
        return;
    if (*result == 0) {
        inform("Error in deleting Tumor Summary for sequence of tumor " + label + ".", title);
        return;
    }
    inform("Tumor Summary for sequence of tumor " + label +
               (answer == long(ui::Answer::Yes)
                    ? " has been successfully deleted, and all associated abstracts have been transfered to the "
                      "Pending system."
                    : " has been successfully deleted, and all associated abstracts have been declared voids.") +
               (projectsReset != -1 ? "But system was NOT able to reset the projects for the case." : ""),
           title);
    reloadSource(true);
}

void CaseStructure::actChangeSequence()
{
    const QString title = "Change Sequence of Tumor";
    const QString newSeq = text(Box::ChgTumSeq);
    const int existing = records::CheckExistingTumor(m_lFromCaseID, newSeq);
    if (existing == records::kCheckTumorFailed)
        return; // reported by the check
    if (existing != -1) {
        refuse("Case ID " + QString::number(m_lFromCaseID) + " already has a Tumor Summary for sequence of tumor " +
                   newSeq + ".  Request denied.",
               title);
        return;
    }
    // The rules look at the case's other tumour summaries only.
    const std::int64_t medRefId = selected().recordId;
    const int value = records::SeqNumValue(newSeq);
    const auto inUse = [&](const char* from, const char* to) {
        core::TickActivity();
        return records::SeqNumInUse(m_lFromCaseID, from, to, medRefId);
    };
    QString refusal;
    if (newSeq == "00" && inUse("01", "35"))
        refusal = "Sequence No = 00 is not allowed if tumors with sequence nos 01-35 exist in the database.";
    else if (newSeq == "60" && inUse("61", "88"))
        refusal = "Sequence No = 60 is not allowed if tumors with sequence nos 61-88 exist in the database.";
    else if (value >= 61 && value <= 88 && inUse("60", ""))
        refusal = "Cannot change sequence to 61-88 when there is already a tumor with sequence = 60 in the database";
    else if (((value >= 1 && value <= 35) || value == 99) && inUse("00", ""))
        refusal = "Sequence No = " + newSeq + " is not allowed if a tumor with sequence no 00 exists in the database.";
    if (!refusal.isEmpty()) {
        inform(refusal, title);
        return;
    }
    const QString oldSeq = selectedTumorSeq();
    const auto changed = underTableLock("ABSMED", {m_lFromCaseID}, asShown(),
                                        [&] { return records::ResetTumorSequence(m_lFromCaseID, oldSeq, newSeq); });
    if (!changed)
        return;
    if (!*changed) {
        inform("Error in changing sequence of tumor.", title);
        return;
    }
    inform("Sequence of tumor " + selectedTumorLabel() + " has been successfully changed to sequence of tumor " + newSeq + ".", title);
    ui::HourglassGuard hourglass;
    setText(Box::ChgTumSeq, {});
    reloadSource(true);
}

void CaseStructure::actMoveTumor()
{
    const QString title = "Re-assign Tumor Summary";
    const QString targetText = text(Box::MedSumCase);
    const QString targetSeq = text(Box::MedSumTumSeq);
    if (targetText.isEmpty() || targetSeq.isEmpty()) {
        refuse("You must enter both case ID and tumor sequence to proceed with re-assignment.", title);
        return;
    }
    const QString seq = selectedTumorSeq();
    const QString id = QString::number(m_lFromCaseID);
    const bool lastTumor = m_fromTumorCount == 1;
    if (!ask(lastTumor ? "There is only one Tumor Summary associated with case ID " + id +
                             ".  If you proceed with re-assignment, this case will be deleted after Tumor Summary is "
                             "assigned to a different case.\n\nDo you wish to proceed?"
                       : "Are you sure you want to re-assign Tumor Summary for sequence of tumor " + selectedTumorLabel() +
                             " to a different case.",
             title))
        return;
    const std::int64_t target = caseNumber(targetText);
    int fromReset = 0;
    int toReset = 0;
    bool emptied = false;
    QString kept;
    const auto result = underTableLock("ABSMEDDEM", {m_lFromCaseID, heldTarget(target)}, asShown(), [&] {
        const long r = records::ReassignTumorSequence(target, targetSeq, m_lFromCaseID, seq);
        if (r == 1) {
            fromReset = projects::ResetCaseProjects(m_lFromCaseID);
            toReset = projects::ResetCaseProjects(target);
            // A case left with no tumour stays only for the abstracts still assigned to it; they are
            // named as the move left them, before anyone else may take them.
            core::TickActivity();
            emptied = records::mainConnection().count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ?",
                                                      {qint64(m_lFromCaseID)}) == 0;
            if (emptied)
                kept = stillFiledWith("Case ID " + QString::number(m_lFromCaseID), abstractsOfCase(m_lFromCaseID),
                                      "still assigned to it");
        } else if (r == -1) {
            fromReset = -1;
            toReset = projects::ResetCaseProjects(target);
        }
        return r;
    });
    if (!result || *result == 9)
        return;
    if (*result == 0) {
        inform("Error in Tumor Summary transfer to Case ID: " + targetText + ".", "Assign Tumor Summary");
        return;
    }
    const std::int64_t from = m_lFromCaseID;
    if (*result == -1) {
        // The emptied source case is gone: the target case is the source case now.
        m_lFromCaseID = m_lToCaseID;
        setText(Box::BadCase, QString::number(m_lFromCaseID));
    }
    if (emptied) {
        // Nothing is left in the source case to restructure: the window lets both cases go and
        // shows nothing of them, so that no later action writes from what it showed.
        releaseCases();
        setOptionGroups(kModeReset);
    } else {
        reloadSource(true);
        leaveTargetBox(Box::MedSumCase);
    }
    QString lines;
    const QString line = ">>> System was NOT able to reset projects for Case ID: ";
    if (fromReset != -1)
        lines += line + QString::number(from) + "\n";
    if (toReset != -1)
        lines += line + QString::number(target) + "\n";
    inform("Tumor Summary has been successfully transfered to Case ID: " + QString::number(target) +
               (lines.isEmpty() ? QString() : ", but \n\n" + lines) + kept,
           "Assign Tumor Summary");
}

void CaseStructure::detachAbstract(bool voiding)
{
    const QString title = voiding ? "Void Abstract" : "Send Abstract to Pending System";
    const QString absRefId = selectedAbsRefId();
    const AbstractStatus status = abstractStatus(absRefId);
    const qint64 count = voiding ? filedAbstractCount(m_lFromCaseID, status.seq, status.status2, {8})
                                 : filedAbstractCount(m_lFromCaseID, status.seq, status.status2, {8, 10});
    if (count == 1) {
        inform("There is only one abstract associated with tumor sequence " + status.seq +
                   ".  You may only delete the Tumor Summary.  Request denied.",
               title);
        return;
    }
    if (!ask(voiding ? "Are you sure you want to void Abstract ID " + absRefId + "."
                     : "Are you sure you want to send Abstract ID " + absRefId + " to Pending System.",
             title))
        return;
    const auto done = underTableLock("ABS", {m_lFromCaseID}, asShown(),
                                     [&] { return records::DetachAbstract(caseNumber(absRefId), voiding ? 1 : 2); });
    if (!done)
        return;
    if (!*done) {
        inform(voiding ? "Error in voiding the abstract." : "Error in moving the abstract to Pending system.", title);
        return;
    }
    reloadSource(false);
    inform("Abstract ID " + absRefId + (voiding ? " is successfully voided." : " is successfully sent to Pending System."),
           title);
    clickSource(m_selected);
}

void CaseStructure::actMoveAbstract()
{
    const QString targetText = text(Box::AbstCase);
    const QString targetSeq = text(Box::AbstTumSeq);
    if (targetText.isEmpty() || targetSeq.isEmpty()) {
        refuse("You must enter both case ID and tumor sequence to proceed with re-assignment.", "Re-assign Abstract");
        return;
    }
    const std::int64_t target = caseNumber(targetText);
    const int existing = records::CheckExistingTumor(target, targetSeq);
    if (existing == records::kCheckTumorFailed)
        return; // reported by the check
    if (existing == -1) {
        refuse("Case ID " + targetText + " does not have a Tumor Summary for sequence of tumor " + targetSeq +
                   ".  Request denied.",
               "Assign Abstract");
        return;
    }
    const QString absRefId = selectedAbsRefId();
    const AbstractStatus status = abstractStatus(absRefId);
    const records::LeavingAbstract leaving(caseNumber(absRefId));
    const qint64 abstracts = filedAbstractCount(m_lFromCaseID, status.seq, status.status2, {8});
    core::TickActivity();
    const qint64 tumors =
        records::mainConnection().count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ?", {qint64(m_lFromCaseID)});
    const bool deletionAsked = tumors >= 1 && abstracts == 1;
    QString question;
    if (tumors == 1 && abstracts == 1)
        question = "There is Only one abstract associated with this case.   If you proceed with the abstract "
                   "re-assignment, the whole case will be deleted.\n\nDo you wish to proceed with the abstract "
                   "re-assignment and case deletion?";
    else if (tumors > 1 && abstracts == 1)
        question = "There is Only one abstract associated with the tumor sequence " + status.seq +
                   ".  If you proceed with the abstract re-assignment, the Tumor Summary for tumor sequence " +
                   status.seq +
                   " will be Deleted.\n\nDo you wish to proceed with the abstract re-assignment and Tumor Summary "
                   "deletion?";
    else if (tumors >= 1 && abstracts > 1)
        question = "Are you sure you want to re-assign Abstract ID " + absRefId + ".";
    if (!question.isEmpty() && !ask(question, "Re-assign Abstract"))
        return;
    const auto result = underTableLock("ABSMEDDEM", {m_lFromCaseID, heldTarget(target)}, asShown(), [&] {
        return records::ReassignAbstract(caseNumber(absRefId), target, targetSeq);
    });
    if (!result)
        return;
    if (*result == 0) {
        inform("Failure to assign abstract ID " + absRefId + ".", "Assign Abstract");
        return;
    }
    // The move lets the target case go; when that was the source case itself, the window takes
    // it back, as it holds its source case for as long as it shows it.
    if (*result != 1 && target == m_lFromCaseID)
        core::DataServices().lockCase(QString::number(m_lFromCaseID));
    // The question said the tumour (or the case) would go; other abstracts filed with it keep it,
    // and abstracts assigned to the case keep the case without its tumour.
    QString kept;
    if (deletionAsked && *result == 3)
        kept = stillFiledWith(tumors == 1 ? "Case ID " + QString::number(m_lFromCaseID)
                                          : "The Tumor Summary for tumor sequence " + status.seq,
                              leaving.othersOfTumor());
    else if (deletionAsked && tumors == 1 && *result == 2)
        kept =
            stillFiledWith("Case ID " + QString::number(m_lFromCaseID), leaving.othersOfCase(), "still assigned to it");
    inform("Abstract ID " + absRefId + " has been successfully re-assigned." + kept, "Assign Abstract");
    if (*result == 1) {
        setOptionGroups(kModeReset); // the source case is gone, and its lock with it
    } else if (*result == 2 && tumors == 1) {
        // The source case is left with no tumour, nothing in it to restructure: the window lets it go.
        core::DataServices().unlockCase(QString::number(m_lFromCaseID));
        setOptionGroups(kModeReset);
    } else {
        reloadSource(true);
    }
    leaveTargetBox(Box::AbstCase);
}

} // namespace quendle::case_editor
