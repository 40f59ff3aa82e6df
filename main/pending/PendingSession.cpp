/*
 * Holds the pending window's abstract and case locks and the abstract state it shows, and supplies
 * the match-list, matcher, settings and return-to-pending helpers the window uses. take releases
 * everything first, checks the abstract is pending, locks it, checks again under the lock, then
 * reads its holder and shown state. openCase locks the new case before giving back the previous
 * one. release, forgetCase and releaseAbstractLock reset their fields before calling the data
 * services to unlock, so a failing unlock leaves nothing remembered as held.
 */
#include "main/pending/PendingSession.h"

#include "main/core/Rights.h"
#include "main/linkage/LinkageRun.h"
#include "main/pending/PendingHold.h"
#include "main/pending/PendingList.h"
#include "main/records/CaseLog.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QSqlQuery>
#include <utility>

namespace quendle::pending {

PendingSession::PendingSession(dataservices::DataServices& services) : m_services(services) {}

void PendingSession::releaseAbstractLock()
{
    // The flag is cleared before the unlock, so a throwing unlock still leaves the lock forgotten;
    // selectedPAbstract is kept, so the abstract stays shown.
    const bool locked = std::exchange(m_abstractLocked, false);
    if (selectedPAbstract != 0 && locked)
        m_services.unlockAbstract(QString::number(selectedPAbstract));
}

void PendingSession::forgetCase()
{
    // The assignment goes only when it named this case; an assignment to another ID is kept.
    const std::int64_t caseId = std::exchange(matchedCaseId, 0);
    if (assignedPatientId == caseId)
        assignedPatientId = 0;
    if (caseId != 0)
        m_services.unlockCase(QString::number(caseId));
}

bool PendingSession::connectionLost() const
{
    const auto main = m_services.mainConnection();
    // No connection at all reads as not lost.
    return main && main->sessionLost();
}

quint64 PendingSession::connectionSession() const
{
    const auto main = m_services.mainConnection();
    // No connection counts as session 0.
    return main ? main->sessionsOpened() : 0;
}

void PendingSession::release()
{
    // Both locks go and are forgotten even when a release fails.
    const std::int64_t caseId = std::exchange(matchedCaseId, 0);
    dataservices::releaseEach({[this] { releaseAbstractLock(); },
                               [&] {
                                   selectedPAbstract = 0;
                                   assignedPatientId = 0;
                                   heldFor.clear();
                                   shown = {};
                                   if (caseId != 0)
                                       m_services.unlockCase(QString::number(caseId));
                               }});
}

PendingSession::Take PendingSession::take(std::int64_t absRefId, int row, int& status2, ui::Prompter& prompter)
{
    // Only a non-zero abstract already taken is Same; an ID of 0 goes on to release and the
    // checks.
    if (absRefId == selectedPAbstract && absRefId != 0)
        return Take::Same;
    release();
    auto& main = *m_services.mainConnection();
    if (!CheckAbstractPending(main, absRefId, status2, prompter)) {
        // After a failed check, a state of -1 means no such abstract; any other state means not
        // pending.
        return AbstractPendingState(main, absRefId) == -1 ? Take::Missing : Take::NotPending;
    }
    // The earlier release has run, so a refused lock leaves the session holding nothing.
    if (!m_services.lockAbstract(QString::number(absRefId)))
        return Take::LockRefused;
    // Checked again under the lock: another workstation may have filed it in between.
    if (AbstractPendingState(main, absRefId, &status2) != 1) {
        m_services.unlockAbstract(QString::number(absRefId));
        prompter.msgBox(QStringLiteral("Selected abstract has already been disposed by another user."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Abstract Not Pending"));
        return Take::NotPending;
    }
    selectedPAbstract = absRefId;
    SelectedIndex = row;
    m_abstractLocked = true;
    // Holder and state are read only after the second check, under the lock, so they match what a
    // later write compares against.
    heldFor = HolderOnFile(main, absRefId);
    readShownState();
    return Take::Taken;
}

void PendingSession::readShownState()
{
    if (selectedPAbstract == 0)
        return;
    core::TickActivity();
    auto q = m_services.mainConnection()->exec(
        QStringLiteral("SELECT Status1, Status2, PatientID, MedRefID FROM ABSTRACTS WHERE AbsRefID = ?"),
        {QVariant::fromValue<qlonglong>(selectedPAbstract)});
    // No row for the abstract leaves a default-constructed state.
    shown = q.next() ? records::AbstractState{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong(),
                                              q.value(3).toLongLong()}
                     : records::AbstractState{};
}

bool PendingSession::shownFiled() const
{
    return shown.status1 > dataobjects::kStatusFiledAbove;
}

PendingSession::Open PendingSession::openCase(std::int64_t patientId, QString& remarks, ui::Prompter& prompter)
{
    // -1 is refused before any lock is tried.
    if (patientId == -1)
        return Open::Refused;
    if (patientId == matchedCaseId && matchedCaseId != 0)
        return Open::AlreadyOpen;
    const QString id = QString::number(patientId);
    // A refused lock leaves the previous case matched and still locked.
    if (!m_services.lockCase(id))
        return Open::Refused;
    core::TickActivity();
    auto q = m_services.mainConnection()->exec(
        QStringLiteral("SELECT AbsRefID, PatientID, Remarks FROM ABSTRACTS WHERE PatientID = ? ORDER BY AbsRefID"),
        {QVariant::fromValue<qlonglong>(patientId)});
    if (!q.next()) {
        // No holder would ever release it.
        m_services.unlockCase(id);
        prompter.msgBox(QStringLiteral("Abstract for PatientID = %1 not found!").arg(patientId), ui::Buttons::OK,
                        ui::Icon::None, QStringLiteral("Quendle"));
        return Open::NoAbstract;
    }
    // A Null REMARKS gives a null QString rather than an empty one.
    remarks = q.value(2).isNull() ? QString() : q.value(2).toString();
    // The previous case's lock is given back only once the new case is locked and has an abstract.
    if (matchedCaseId != 0)
        m_services.unlockCase(QString::number(matchedCaseId));
    matchedCaseId = patientId;
    return Open::Opened;
}

bool PendingSession::assign(ui::Prompter& prompter)
{
    if (matchedCaseId == 0) {
        prompter.msgBox(QStringLiteral("You must open a case before transfering a Case ID."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Case ID Transfer"));
        return false;
    }
    // The assignment is the matched case at this moment; release or forgetCase clears it.
    assignedPatientId = matchedCaseId;
    return true;
}

QString MatchEntryText(std::int64_t patientId, int score, bool viewed)
{
    // For example, ID 1234, score 57, not viewed gives "00001234", 18 blanks, "057", three tabs
    // and "0".
    return QStringLiteral("%1%2%3\t\t\t%4")
        .arg(patientId, 8, 10, QChar('0'))
        .arg(QString(18, ' '))
        .arg(score, 3, 10, QChar('0'))
        .arg(viewed ? '1' : '0');
}

QString MarkViewed(const QString& entry)
{
    const int third = entry.indexOf(QStringLiteral("\t\t\t"));
    // An entry without three tabs, or with nothing after them, comes back unchanged; only the
    // character right after the first triple tab changes.
    if (third < 0 || third + 3 >= entry.size())
        return entry;
    QString out = entry;
    out[third + 3] = '1';
    return out;
}

std::vector<linkage::MatchResult> MatchCandidates(const dataobjects::RecordObject& abstract,
                                                  const linkage::LinkageSettings& settings)
{
    auto& main = records::mainConnection();
    std::vector<linkage::MatchingParameter> parameters;
    linkage::readMatchingParameters(main, parameters);
    std::vector<linkage::MatchResult> results;
    const int n = linkage::Get_Match_Results(main, linkage::fieldsOf(abstract), true, parameters, settings, results);
    // The count returned caps the results; a negative count leaves none, and the vector never
    // grows.
    results.resize(std::min<std::size_t>(results.size(), std::size_t(std::max(n, 0))));
    return results;
}

linkage::LinkageSettings ReadPendingSettings(ui::Prompter& prompter)
{
    linkage::LinkageSettings settings;
    try {
        linkage::LoadConsolidationParameters(records::mainConnection(), settings);
    } catch (const AppError& e) {
        // A failed read drops anything partly loaded, back to the defaults, before the message.
        settings = {};
        prompter.msgBox(QStringLiteral("%1(%2)").arg(e.description()).arg(e.number()), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Quendle"));
    }
    // The cut-off is the program's: the last import's, else the one read at start.
    settings.giPotentialPatientMatch = linkage::linkageSettings().giPotentialPatientMatch;
    return settings;
}

void ReturnToPendingForPatient(dataobjects::RecordObject& abstract)
{
    // All four fields and the Update go in one transaction on the main connection.
    db::atomically(records::mainConnection(), [&] {
        abstract.SetField(QStringLiteral("PatientID"), QStringLiteral("0"));
        abstract.SetField(QStringLiteral("MedRefID"), QStringLiteral("0"));
        abstract.SetField(QStringLiteral("Status1"), QStringLiteral("99"));
        abstract.SetField(QStringLiteral("Status2"), QStringLiteral("0"));
        abstract.Update();
    });
}

} // namespace quendle::pending
