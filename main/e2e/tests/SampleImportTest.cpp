// The shipped sample file imported into a new registry, as data/samples/README.md tells a new user
// to: what the import window, the pending list and the registry show afterwards.
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/core/CoreState.h"
#include "main/core/RecordLayout.h"
#include "main/e2e/tests/RegistryDayFixture.h"
#include "main/import/frmQndImport.h"
#include "main/linkage/frmLogGrid.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/pending/PendingList.h"
#include "main/pending/frmPending.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/SessionEndingInsert.h"
#include "platform/db/testkit/SessionEndingRead.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/security/PasswordHash.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/SourcePath.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <map>

namespace quendle::e2e::testing {
namespace {

class SampleImport : public RegistryDay {
protected:
    // A registrar who may import and update cases, the registry's first analytic project, and the
    // sample file imported through the import window. shown: the window's figures afterwards.
    // saved: the import reaches the question whether to save its data (answered Yes).
    void importSample(QStringList& shown, bool saved = true)
    {
        startAsRegistrar();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::copy(testsupport::sourcePath("data/samples/naaccr-abstracts-50.txt"), sampleFile()));
        importSampleFile(shown, saved);
    }
    // The registrar signed on, in the registry with its first analytic project.
    void startAsRegistrar()
    {
        registry().execute("INSERT INTO USERS (USERID, NAME, PASSWORD, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                           "VALUES (?, ?, ?, -1, -1, -1, -1, 0)",
                           {"JDO", "DOE, JANE", security::hashPassword("ABCD12")});
        registry().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                           "VALUES (1, 'STATE', 1, 1)");
        ASSERT_NE(startProgram("JDO", "ABCD12"), nullptr) << shownTexts().join(" | ").toStdString();
    }
    // The sample file, already in the imports folder, imported through the import window.
    void importSampleFile(QStringList& shown, bool saved)
    {
        prompter->answerFile(sampleFile());
        prompter->answer(ui::Answer::Yes); // "Abstracts will be matched against the database ..."
        if (saved)
            prompter->answer(ui::Answer::Yes); // "... Save imported data to the database?"
        driver->when("frmQndImport", [&shown, this](QWidget* w) {
            auto* window = static_cast<import::frmQndImport*>(w);
            window->cmdSelect->click();
            driver->when("ReportPreview", [](QWidget* preview) { preview->close(); });
            window->cmdImport->click();
            for (QLabel* figure : {window->lblLoaded, window->lblNewCases, window->lblNewTumors, window->lblNewFacility,
                                   window->lblPending})
                shown << figure->text();
            window->cmdClose->click();
        });
        click("mnuImportAbstracts");
        expectScriptPlayed();
    }
    QString sampleFile() const { return home.filePath("IMPORTS/sample.txt"); }
    // The registry's linkage-rules database, opened as the program opens it.
    std::shared_ptr<db::Connection> linkageRules()
    {
        return db::Connection::connect(setup::iniValue(home.filePath("Quendle.ini"), "Databases", "Fennick"));
    }
    // The server process of the program's main session.
    static qint64 mainSession() { return core::coreState().gconMain->scalar("SELECT pg_backend_pid()").toLongLong(); }
    // The engine's next read of the linkage rules ends its session, and the program's main session
    // with it when mainToo (as a restart of the server does).
    void endSessionsOnReadingTheRules(db::Connection& linkage, bool mainToo)
    {
        QList<qint64> alsoEnded;
        if (mainToo)
            alsoEnded << mainSession();
        db::testkit::endSessionOnFirstReadOf(linkage, "tblLinkageRules", alsoEnded);
    }

    // The ICULOG rows of a case's patient and tumours written after the key after whose new value
    // is not what the record holds now, blanks (Null, empty, blanks only) counted alike ("table
    // field: logged / stored"), or that log a blank staying blank. rows: how many were looked at.
    QStringList auditRowsNotStored(qint64 caseId, qint64 after, int& rows)
    {
        auto& factory = core::RecordFactory();
        auto patient = factory.GetPatient(caseId);
        auto tumours = factory.GetTumors(-1, caseId);
        patient->SetDisplayValues(false);
        tumours->SetDisplayValues(false);
        const auto blank = [](const QString& v) { return v.trimmed().isEmpty(); };
        QStringList out;
        rows = 0;
        auto q = registry().exec("SELECT DBTABLE, SEQTUM, fieldname, NewValue, OldValue FROM ICULOG WHERE CaseID IN "
                                 "(?, ?) AND DBTABLE IN ('P', 'M') AND ZURLogID > ? ORDER BY ZURLogID",
                                 {QString::number(caseId), QString("%1").arg(caseId, 8, 10, QChar('0')), after});
        while (q.next()) {
            ++rows;
            const QString table = q.value(0).toString(), field = q.value(2).toString();
            const QString logged = q.value(3).isNull() ? QString() : q.value(3).toString();
            if (blank(logged) && blank(q.value(4).toString())) {
                out << table + " " + field + ": a blank that stays blank";
                continue;
            }
            dataobjects::RecordObject* record = patient.get();
            if (table == "M") {
                for (tumours->MoveFirst(); !tumours->IsEOF(); tumours->MoveNext())
                    if (tumours->Fields("SeqNumCentr").value_or("") == q.value(1).toString())
                        break;
                if (tumours->IsEOF()) {
                    out << "M " + field + ": no tumour " + q.value(1).toString();
                    continue;
                }
                record = tumours.get();
            }
            const QString stored = record->Fields(field).value_or(QString());
            if (blank(stored) && blank(logged))
                continue;
            if (stored.trimmed() != logged.trimmed())
                out << table + " " + field + ": '" + logged + "' / '" + stored + "'";
        }
        q.finish();
        return out;
    }
};

TEST_P(SampleImport, MostAbstractsFileAndAFewOfEachReasonWait)
{
    QStringList shown;
    importSample(shown);
    if (HasFatalFailure())
        return;

    // The import window: loaded, new patients, new tumours, new facilities, pending.
    EXPECT_EQ(shown, QStringList({"50", "28", "3", "7", "12"}));
    // The import activity report's figures, from the import log.
    auto log = registry().exec("SELECT ABSIMPORTED, DisposedAtImport, NEWCASECOUNT, NewTumors, NewFacilities, "
                               "PendingTumorSequence, PendingTumorSequence_newtumor, PendingPatientLinkage, "
                               "PendingTumorLinkage, PendingConsolidation, PendingDuplicate, PendingEdit, PendingCS "
                               "FROM IMPORTLOG");
    ASSERT_TRUE(log.next());
    QList<int> figures;
    for (int c = 0; c < 13; ++c)
        figures << log.value(c).toInt();
    EXPECT_EQ(figures, QList<int>({50, 38, 28, 3, 7, 2, 2, 2, 2, 2, 0, 2, 0}));
    log.finish();
    EXPECT_EQ(count("SELECT 1 FROM PATIENTS"), 28);
    EXPECT_EQ(count("SELECT 1 FROM MEDICALSUM"), 31);
    // Filed: new patients, new tumours of patients in the file, and abstracts of tumours on file.
    for (const auto& [status1, abstracts] : std::map<int, int>{{101, 28}, {102, 3}, {103, 7}})
        EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE Status1 = ? AND Status2 = 0", {status1}), abstracts) << status1;

    // The pending list of the project: two abstracts for each reason.
    auto* window = openPendingList();
    ASSERT_NE(window, nullptr) << shownTexts().join(" | ").toStdString();
    std::map<QString, int> reasons;
    for (int row = 0; row < window->listModel()->rowCount(); ++row)
        ++reasons[window->listModel()->tooltipText(row).section(':', 0, 0)];
    const std::map<QString, int> expected{{"Sequence New Patient", 2}, {"Patient Linkage", 2},
                                          {"Tumor Linkage", 2},        {"Sequence New Tumor", 2},
                                          {"Data Item Consolidation", 2}, {"Edit", 2}};
    EXPECT_EQ(reasons, expected);
}

// The server ends the linkage-rules session while the import's first consolidation writes its
// audit: the user is told once, in plain words, that the connection was lost (not in the server's
// words, nor where in the engine); nothing of the file is saved, the cut consolidation left no
// audit, and the file stays to be imported again.
TEST_P(SampleImport, ASessionLostInAConsolidationFailsTheFileNamingTheLossOnce)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    auto linkage = linkageRules();
    db::testkit::endSessionOnInsertInto(*linkage, "tblAuditConsolidationGrid");
    QStringList shown;
    importSample(shown, false);
    if (HasFatalFailure())
        return;

    int told = 0;
    for (const QString& text : shownTexts()) {
        told += text == db::connectionLostText() ? 1 : 0;
        for (const char* words : {"FATAL", "terminating", "QPSQL", "Consolidate", "PostProcess", "tblAudit"})
            EXPECT_FALSE(text.contains(words)) << text.toStdString();
    }
    EXPECT_EQ(told, 1) << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS"), 0);
    EXPECT_EQ(count("SELECT 1 FROM PATIENTS"), 0);
    EXPECT_EQ(count("SELECT 1 FROM MEDICALSUM"), 0);
    EXPECT_TRUE(QFile::exists(sampleFile()));
    EXPECT_EQ(linkage->scalar("SELECT COUNT(*) FROM tblAuditAbstracts WHERE strRuleName = 'ConsolAudit'").toInt(), 0);
    EXPECT_EQ(linkage->scalar("SELECT COUNT(*) FROM tblAuditConsolidationFields").toInt(), 0);
}

// The server ends the linkage-rules session while the engine reads the linkage rules for one of
// the file's abstracts, alone or with the main session (as a restart does): the user is told once,
// in plain words, that the connection was lost; nothing of the file is saved, so no abstract waits
// with a linkage error, and the file stays to be imported again, which then succeeds.
TEST_P(SampleImport, ASessionLostInALinkageDecisionFailsTheFileNamingTheLossOnce)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    startAsRegistrar();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QFile::copy(testsupport::sourcePath("data/samples/naaccr-abstracts-50.txt"), sampleFile()));
    auto linkage = linkageRules();
    for (const bool mainToo : {false, true}) {
        const char* road = mainToo ? "the main session ended too" : "the linkage-rules session ended";
        const qint64 session = mainSession();
        endSessionsOnReadingTheRules(*linkage, mainToo);
        const qsizetype before = shownTexts().size();
        QStringList shown;
        importSampleFile(shown, false);
        if (HasFatalFailure())
            return;
        const QStringList texts = shownTexts().mid(before);
        EXPECT_EQ(texts.count(db::connectionLostText()), 1) << road << ": " << texts.join(" | ").toStdString();
        for (const QString& text : texts)
            for (const char* words : {"FATAL", "terminating", "QPSQL", "Number:", "fnkExec", "ERROR", "tblLinkage"})
                EXPECT_FALSE(text.contains(words)) << road << ": " << text.toStdString();
        EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS"), 0) << road;
        EXPECT_EQ(count("SELECT 1 FROM PATIENTS"), 0) << road;
        EXPECT_EQ(count("SELECT 1 FROM MEDICALSUM"), 0) << road;
        EXPECT_TRUE(QFile::exists(sampleFile())) << road;
        EXPECT_EQ(mainSession() != session, mainToo) << road;
    }

    // The file imported again, with the server as it should be.
    QStringList shown;
    importSampleFile(shown, true);
    EXPECT_EQ(shown, QStringList({"50", "28", "3", "7", "12"}));
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE Status1 = 99 AND Status2 = 3"), 0);
}

// An abstract of the file that waits for its tumour to be linked, taken in the pending list and
// given its matched case; then the server ends the linkage-rules session while the engine button's
// run reads the linkage rules, alone or with the main session (as a restart does). The user is told
// once, in plain words; the abstract waits as it did, and the cut run left no audit.
TEST_P(SampleImport, ASessionLostInTheEngineButtonsLinkageIsNamedOnce)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    QStringList shown;
    importSample(shown);
    if (HasFatalFailure())
        return;
    const qint64 absRefId =
        registry().scalar("SELECT MIN(AbsRefID) FROM ABSTRACTS WHERE Status1 = 99 AND Status2 = 4").toLongLong();
    ASSERT_GT(absRefId, 0);
    auto linkage = linkageRules();
    const auto audited = [&] {
        return linkage->scalar("SELECT COUNT(*) FROM tblAuditAbstracts WHERE lngAbsRefID = ?", {absRefId}).toInt();
    };
    const int auditedBefore = audited();
    auto* window = openPendingList();
    ASSERT_NE(window, nullptr) << shownTexts().join(" | ").toStdString();
    for (const bool mainToo : {false, true}) {
        const char* road = mainToo ? "the main session ended too" : "the linkage-rules session ended";
        // Taken afresh: another row first, then the abstract, given its best-matched case.
        const int row = window->listModel()->rowOf(absRefId);
        ASSERT_GE(row, 0) << road;
        for (const int r : {row == 0 ? 1 : 0, row}) {
            window->lstPAbs->selectRow(r);
            emit window->lstPAbs->clicked(window->listModel()->index(r, 0));
        }
        ASSERT_EQ(window->session().selectedPAbstract, absRefId)
            << road << ": " << shownTexts().join(" | ").toStdString();
        ASSERT_GT(window->lstMatch->count(), 0) << road;
        window->lstMatch->setCurrentRow(0);
        window->lstMatch_Click(0);
        window->cmdTransfer->click();
        ASSERT_GT(window->session().assignedPatientId, 0) << road;

        const qint64 session = mainSession();
        endSessionsOnReadingTheRules(*linkage, mainToo);
        const qsizetype before = shownTexts().size();
        window->cmdFennick->click();
        EXPECT_EQ(shownTexts().mid(before).join(" | ").toStdString(), db::connectionLostText().toStdString()) << road;
        EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE AbsRefID = ? AND Status1 = 99 AND Status2 = 4", {absRefId}), 1)
            << road;
        EXPECT_EQ(audited(), auditedBefore) << road;
        EXPECT_EQ(mainSession() != session, mainToo) << road;
        expectScriptPlayed();
    }
    window->cmdClose1->click();
}

// KELLER's second report filed by hand as a new facility of the case's tumour, consolidated and
// accepted in the review, then a stage input changed in Update Case and saved, which derives the
// stage again: every audit row of the case names a value the case holds.
TEST_P(SampleImport, TheAuditOfAConsolidationAndOfAStageSaveNamesStoredValues)
{
    QStringList shown;
    importSample(shown);
    if (HasFatalFailure())
        return;
    const qint64 caseId = registry().scalar("SELECT PatientID FROM PATIENTS WHERE LastName = 'KELLER'").toLongLong();
    const qint64 absRefId =
        registry().scalar("SELECT AbsRefID FROM ABSTRACTS WHERE LastName = 'KELLER' AND Status2 > 0").toLongLong();
    ASSERT_GT(caseId, 0);
    ASSERT_GT(absRefId, 0);

    // The pending abstract, its matched case's number given to it, filed under tumour 00.
    auto* window = openPendingList();
    ASSERT_NE(window, nullptr) << shownTexts().join(" | ").toStdString();
    const int row = window->listModel()->rowOf(absRefId);
    ASSERT_GE(row, 0);
    window->lstPAbs->selectRow(row);
    emit window->lstPAbs->clicked(window->listModel()->index(row, 0));
    ASSERT_GT(window->lstMatch->count(), 0);
    window->lstMatch->setCurrentRow(0);
    window->lstMatch_Click(0);
    window->cmdTransfer->click();
    ASSERT_EQ(window->session().assignedPatientId, caseId);
    window->optDispose[2]->click();
    window->txtTumSeq->clear();
    QTest::keyClicks(window->txtTumSeq, "00");
    prompter->answer(ui::Answer::OK); // "... Click Ok to run tumor consolidation."
    prompter->answer(ui::Answer::OK); // "... Click Ok to view consolidation log."
    window->cmdSave->click();
    ASSERT_TRUE(waitUntil([] { return shownWindow("frmLogGrid") != nullptr; }))
        << shownTexts().join(" | ").toStdString();
    auto* review = static_cast<linkage::frmLogGrid*>(shownWindow("frmLogGrid"));
    // "Consolidated record passed all the edits. ... remove this abstract from pending?"
    prompter->answer(ui::Answer::Yes);
    review->cmdUpdate()->click();
    EXPECT_TRUE(waitUntil([] { return shownWindow("frmLogGrid") == nullptr; }))
        << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE AbsRefID = ? AND Status1 = 103 AND Status2 = 0", {absRefId}), 1);
    expectScriptPlayed();
    int rows = 0;
    EXPECT_EQ(auditRowsNotStored(caseId, 0, rows).join("\n").toStdString(), "") << "after the consolidation";
    const qint64 before = registry().scalar("SELECT MAX(ZURLogID) FROM ICULOG").toLongLong();

    // Update Case: a stage input of the tumour (diagnosed 2008) typed and saved.
    click("mnuUpdateCase");
    auto* update = static_cast<case_editor::frmUpdateCase*>(mainWindow->findChild<QWidget*>("frmZUR"));
    ASSERT_NE(update, nullptr) << shownTexts().join(" | ").toStdString();
    update->editor->txtCaseID->setText(QString::number(caseId));
    emit update->editor->txtCaseID->returnPressed();
    auto& controller = update->controller();
    ASSERT_EQ(controller.slotKind(2), "M");
    const int input = core::FindGridRow(controller.grid(2), "CSTumorSize");
    ASSERT_GT(input, 0);
    auto* view = update->editor->GridNum[1];
    emit view->pressed(view->model()->index(input - 1, 1));
    update->editor->txtItem->clear();
    QTest::keyClicks(update->editor->txtItem, "030");
    update->editor->cmdFldOk->click();
    update->editor->cmdSave->click();
    EXPECT_EQ(count("SELECT 1 FROM ICULOG WHERE fieldname = 'CSTumorSize' AND NewValue = '030'"), 1)
        << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(auditRowsNotStored(caseId, before, rows).join("\n").toStdString(), "") << "after the save";
    EXPECT_GE(rows, 1);
    update->cmdClose->click();
    expectScriptPlayed();
}

INSTANTIATE_TEST_SUITE_P(Engines, SampleImport, ::testing::ValuesIn(db::testkit::testEngines()),
                         [](const ::testing::TestParamInfo<db::Engine>& info) {
                             return std::string(info.param == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
} // namespace quendle::e2e::testing
