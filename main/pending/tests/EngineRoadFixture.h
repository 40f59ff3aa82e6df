#pragma once

#include "PendingFixture.h"
#include "main/edits/EditState.h"
#include "main/linkage/ConsolidationReview.h"
#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/LogicEngineCalls.h"
#include "main/linkage/frmLogGrid.h"
#include "main/linkage/testkit/ScriptedEngine.h"
#include "main/pending/PendingDialogs.h"
#include "main/pending/PendingHold.h"
#include "main/pending/PendingLinkage.h"
#include "main/pending/PendingList.h"
#include "main/pending/frmPending.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "platform/dataservices/DataServices.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/WhenModal.h"

#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace quendle::pending::testkit {

// Undoes what the program's start-up installs for the pending window and its engine runs, and
// what a test put in their place.
inline void uninstallPendingHooks()
{
    linkage::pendingWindowLink() = {};
    for (const char* command : {"cmdPend", "cmdHoldAbstract"})
        core::MainCommands::setHandler(command, {});
    linkage::setFennickFactory({});
    linkage::setMatcherFactory({});
    linkage::setStagingCall({});
    linkage::setEditsCall({});
    linkage::setCaseEditorCall({});
    linkage::reviewLinkageResult().clear();
    edits::editState().gstrConsolidatedConfig.clear();
}

// The middle of the first shown cell of the abstract's row in the pending list.
inline QPoint listRowCentre(frmPending& window, qint64 absRefId)
{
    int column = 0;
    while (window.lstPAbs->isColumnHidden(column))
        ++column;
    return window.lstPAbs->visualRect(window.listModel()->index(window.listModel()->rowOf(absRefId), column)).center();
}
// A click on the abstract's row of the pending list.
inline void clickListRow(frmPending& window, qint64 absRefId)
{
    ASSERT_GE(window.listModel()->rowOf(absRefId), 0) << absRefId;
    QTest::mouseClick(window.lstPAbs->viewport(), Qt::LeftButton, {}, listRowCentre(window, absRefId));
}

// The pending window opened by the program's command in the main window's work area, on the first
// project, with the abstract taken; null when it did not open.
inline QPointer<frmPending> openByCommandOn(qint64 absRefId)
{
    installPendingWindows();
    testsupport::WhenModal<frmPendingProjects> chooser([](frmPendingProjects& d) {
        d.lstPendingProjects->setCurrentRow(0);
        d.cmdSelect->click();
    });
    core::MainCommands::handler("cmdPend")();
    QPointer<frmPending> w = qobject_cast<frmPending*>(ui::WindowRegistry::instance().find("frmPending"));
    if (!chooser.ran() || !w || !qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        ADD_FAILURE() << "the pending window did not open in the work area";
        return nullptr;
    }
    emit w->lstPAbs->clicked(w->listModel()->index(w->listModel()->rowOf(absRefId), 0));
    return w;
}

// The main window's Suspend Abstract: in the hold dialog, meanwhile happens, then user is chosen.
inline void suspendFor(core::frmQuendle& main, const QString& user, const std::function<void()>& meanwhile)
{
    testsupport::WhenModal<frmHoldAbstract> dialog([&](frmHoldAbstract& d) {
        meanwhile();
        for (int i = 0; i < d.lstUsers->count(); ++i)
            if (HoldUserOfLine(d.lstUsers->item(i)->text()) == user)
                d.lstUsers->setCurrentRow(i);
        d.cmdOk->click();
    });
    main.toolButton("cmdHoldAbstract")->click();
    EXPECT_TRUE(dialog.ran());
}

// A click on the match entry of a case in the window.
inline void clickMatchIn(frmPending& window, qint64 patientId)
{
    for (int i = 0; i < window.lstMatch->count(); ++i)
        if (window.lstMatch->item(i)->text().left(8).toLongLong() == patientId) {
            QTest::mouseClick(window.lstMatch->viewport(), Qt::LeftButton, {},
                              window.lstMatch->visualItemRect(window.lstMatch->item(i)).center());
            return;
        }
    ADD_FAILURE() << "no match entry for case " << patientId;
}
// ... then "Assign PatientID".
inline void assignIn(frmPending& window, qint64 patientId)
{
    clickMatchIn(window, patientId);
    window.cmdTransfer->click();
    ASSERT_EQ(window.session().assignedPatientId, patientId);
}

// Case 300 with tumour 3001 ("00") and its filed abstract 31; abstract 21 waits for a patient and
// abstract 22 is linked to tumour 3001, waiting to be consolidated. The hooks are installed as the
// program's start-up installs them; the engine is scripted, and its consolidation log 4242 holds one
// field to review (Laterality, 1 on file, 2 incoming). The matcher answers `matches`.
class EngineRoadDb : public PendingDb {
protected:
    void SetUp() override
    {
        PendingDb::SetUp();
        addFiledCase(300, "OLD", 3001, 31);
        addAbstract(21, 99, 2, "NEW,NED", "20050612", {1});
        addAbstract(22, 103, 8, "OLD,LINKED", "20050612", {1}, 300, "00", 3001);
        conn().execute("UPDATE MEDICALSUM_2 SET Laterality = '1' WHERE MedRefID = 3001");
        logDb = db::Connection::connect(db().extraDatabase("linkage"));
        setup::applySchema(*logDb, "linkage.sql");
        logDb->execute("INSERT INTO tblAuditConsolidationFields (lngAID, strFieldName, strDisposition, "
                       "strConsolidatedValue, strExistingValue, strIncomingValue) VALUES (4242, 'Laterality', '2', "
                       "'', '1', '2')");
        core::coreState().gconLinkageRules = logDb;

        installPendingWindows();
        installInteractiveLinkage();
        linkage::setMatcherFactory(
            [this](const std::vector<linkage::MatchingParameter>&) { return std::make_unique<FixedMatcher>(matches); });
        script = linkage::testkit::useScriptedEngine();
        linkage::setStagingCall([](QString&, dataobjects::Tumor&) { return linkage::StagingResult{false, {}}; });
        linkage::setEditsCall(
            [this](const linkage::EditsSubject&) { return std::optional<std::int32_t>(editMessages); });
        linkage::setCaseEditorCall([this](std::int64_t p, std::int64_t a, std::int64_t m) {
            caseEditor << QString("P%1 A%2 M%3").arg(p).arg(a).arg(m);
        });
        edits::editState().gstrConsolidatedConfig = "Consolidated checks";
    }
    void TearDown() override
    {
        if (auto* review = linkage::openReviewWindow())
            delete review;
        window.reset();
        uninstallPendingHooks();
        core::coreState().gconLinkageRules.reset();
        other.reset();
        otherConn.reset();
        logDb.reset();
        PendingDb::TearDown();
    }

    // The pending window on project 1, shown, with the engine switched on in it.
    void openWindow()
    {
        window.reset();
        window = std::make_unique<frmPending>(*prompts);
        ASSERT_GT(window->loadProject(1), 0);
        auto settings = window->settings();
        settings.gblnManualLinkInPending = true;
        window->setSettings(settings);
        window->show();
        QApplication::processEvents();
    }
    void clickRow(qint64 absRefId) { clickListRow(*window, absRefId); }
    // A click on the match entry of a case, then "Assign PatientID".
    void clickMatch(qint64 patientId) { clickMatchIn(*window, patientId); }
    void assign(qint64 patientId) { assignIn(*window, patientId); }
    // The engine button on abstract 22: the engine leaves Laterality to review and the user views
    // the log; the reviewer takes the incoming value in the review window that opens.
    linkage::frmLogGrid* openReview()
    {
        script->tumorDisposition = "2=Manual Review";
        prompts->answer(ui::Answer::OK); // "Fennick could not consolidate one or more fields. Click Ok to view ..."
        window->cmdFennick->click();
        auto* review = linkage::openReviewWindow();
        if (review)
            emit review->grdCompare()->cellDoubleClicked(0, 2);
        return review;
    }

    // Another user's program on a connection of its own.
    dataservices::DataServices& otherUser()
    {
        if (!other) {
            otherConn = db().connect();
            other = std::make_unique<dataservices::DataServices>();
            other->setMainConnection(otherConn);
            other->setUserID("ZZ");
        }
        return *other;
    }
    QString state(qint64 absRefId)
    {
        auto q = conn().exec("SELECT Status1, Status2, PatientID FROM ABSTRACTS WHERE AbsRefID = ?", {absRefId});
        return q.next()
            ? QString("%1/%2 P%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toLongLong())
            : QString("gone");
    }
    QString abstractLock(qint64 absRefId)
    {
        return value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {absRefId}).toString();
    }
    QString caseLock(qint64 patientId)
    {
        return value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?", {patientId}).toString();
    }
    QList<int> rekeyCodes()
    {
        QList<int> codes;
        auto q = conn().exec("SELECT ActionCode FROM REKEYLOG ORDER BY RekeyID");
        while (q.next())
            codes << q.value(0).toInt();
        return codes;
    }

    QString matches = ",300:95";
    std::shared_ptr<db::Connection> logDb;
    std::shared_ptr<linkage::testkit::EngineScript> script;
    std::unique_ptr<frmPending> window;
    std::int32_t editMessages = 0;
    QStringList caseEditor;
    std::shared_ptr<db::Connection> otherConn;
    std::unique_ptr<dataservices::DataServices> other;
};

// The text a refusal names another user's lock with.
inline QString inUseText(const QString& what, const QString& holder = "ZZ")
{
    return what + " is in use by user " + holder +
        ".\nIf that user's program is no longer running, an administrator "
        "can release the lock with: QuendleSetup --clear-marks --sign-ons " +
        holder;
}

} // namespace quendle::pending::testkit
