// One registry day played through the program's windows, on a registry made by the set-up step.
#include "main/adhoc/QueryWindows.h"
#include "main/admin/AdminWindows.h"
#include "main/admin/frmDBINTEG.h"
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/CaseOutline.h"
#include "main/case_editor/CaseStructure.h"
#include "main/case_editor/frmReKey.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/frmViewCase.h"
#include "main/core/CoreState.h"
#include "main/e2e/tests/RegistryDayFixture.h"
#include "main/extracts/frmExtractParams.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/history/frmUpdateLog.h"
#include "main/import/frmQndImport.h"
#include "main/linkage/frmLogGrid.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/pending/PendingDialogs.h"
#include "main/pending/PendingList.h"
#include "main/pending/frmPending.h"
#include "main/projects/frmProjects.h"
#include "main/records/CaseLog.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/frmFrequency.h"
#include "main/search/PrintFile.h"
#include "main/search/frmCaseSearch.h"
#include "main/search/frmQndPrint.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/SourcePath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

namespace quendle::e2e::testing {
namespace {

using admin::frmQndUserID;
using admin::frmSecurity;

struct NewUser {
    QString name, id, password;
};

const NewUser kRegistrar{"DOE, JANE", "JDO", "ABCD12"};
const NewUser kViewer{"ROE, RICHARD", "RRO", "WXYZ34"};

// The user maintenance window: Add New, the name, the ID, the password twice.
void addUser(frmQndUserID* w, const NewUser& u)
{
    w->cmdAdd->click();
    QTest::keyClicks(w->txtName, u.name);
    leaveBox(w->txtName);
    enterBox(w->txtUser);
    QTest::keyClicks(w->txtUser, u.id);
    leaveBox(w->txtUser);
    enterBox(w->txtPass);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClicks(w->txtPass, u.password);
        QTest::keyClick(w->txtPass, Qt::Key_Return);
    }
}

// Chooses a user in the rights window with the arrow keys, as a person may.
bool keyToUser(frmSecurity* w, const QString& id)
{
    w->lstUsers->setFocus();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up})
        for (int i = 0; i <= w->lstUsers->count(); ++i) {
            if (w->lstUsers->currentItem() && w->lstUsers->currentItem()->text().endsWith(id))
                return true;
            QTest::keyClick(w->lstUsers, key);
        }
    return false;
}

// Chooses a user in the rights window and saves the rights given (others cleared).
void setRights(WindowDriver& d, frmSecurity* w, const QString& id, const QList<QCheckBox*>& on)
{
    if (!keyToUser(w, id)) {
        d.fail("no user " + id + " in the rights window");
        return;
    }
    for (QCheckBox* box : {w->chkAdmin, w->chkConsolidator, w->chkEditor, w->chkViewer, w->chkTableEditor})
        if (box->isChecked() != on.contains(box))
            box->click();
    w->cmdSave->click();
}

// Where ink starts after at least `gap` blank pixel columns, along a band of a picture.
std::vector<int> inkStarts(const QImage& picture, const QRect& band, int gap = 10)
{
    std::vector<int> starts;
    int blank = gap;
    for (int x = band.left(); x <= band.right(); ++x) {
        bool ink = false;
        for (int y = band.top(); y <= band.bottom() && !ink; ++y)
            ink = qGray(picture.pixel(x, y)) < 128;
        if (ink && blank >= gap)
            starts.push_back(x);
        blank = ink ? 0 : blank + 1;
    }
    return starts;
}

// Every title of a field grid shows whole in its title column.
void expectWholeTitles(const QTableView* grid, const char* where)
{
    const QAbstractItemModel* model = grid->model();
    ASSERT_GT(model->rowCount(), 0) << where;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString title = model->index(r, 0).data().toString();
        EXPECT_LT(grid->fontMetrics().horizontalAdvance(title), grid->columnWidth(0))
            << where << ": " << title.toStdString();
    }
}

QString copyTo(const QString& from, const QString& folder, const QString& name)
{
    const QString to = folder + "/" + name;
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return {};
    return to;
}

} // namespace

class ARegistryDay : public RegistryDay {
protected:
    void setUpUsersAndRights();
    void importFiles();
    void workPending();
    void correctACase();
    void restructureACase();
    void restructure(const std::function<void(case_editor::frmReKey*)>& work);
    bool pickInOutline(case_editor::frmReKey* rekey, qint64 caseId, int tag, qint64 recordId);
    void extractReportAndQuery();
    void checkIntegrity();
};

// The set-up user adds two users and ends; the first user raises herself to administrator with
// the administrator's password, gives the rights and defines the registry's first project.
void ARegistryDay::setUpUsersAndRights()
{
    // The set-up user signs on, proves the administrator's password, adds two users, ends.
    prompter->answer(ui::Answer::Yes); // "Do you have the Administrator's Password?"
    driver->when("frmAdmin", [](QWidget* w) {
        auto* box = w->findChild<QLineEdit*>("txtPassword");
        QTest::keyClicks(box, kAdminPassword);
        QTest::keyClick(box, Qt::Key_Return);
    });
    driver->when("frmQndUserID", [this](QWidget* w) {
        auto* users = static_cast<frmQndUserID*>(w);
        // The window wants Add New before a name is typed.
        enterBox(users->txtName);
        if (prompter->messages().empty() ||
            !prompter->lastMessage().text().startsWith("Please select one of the three"))
            driver->fail("a name could be typed before Add New");
        addUser(users, kRegistrar);
        addUser(users, kViewer);
        prompter->answer(ui::Answer::Yes); // the set-up user ends the program on leaving
        users->cmdCancel->click();
    });
    EXPECT_EQ(startProgram("QX9", {}), nullptr) << shownTexts().join(" | ").toStdString();
    expectScriptPlayed();
    // The set-up ID is asked for the administrator's password before its window.
    ASSERT_FALSE(prompter->messages().empty());
    EXPECT_EQ(prompter->messages().front().text(), "Do you have the Administrator's Password?");
    EXPECT_EQ(prompter->messages().front().title(), "Access Denied");
    EXPECT_EQ(count("SELECT 1 FROM USERS WHERE USERID IN ('JDO', 'RRO')"), 2);
    EXPECT_EQ(count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);

    // The registrar signs on, is raised with the administrator's password, gives the rights.
    ASSERT_NE(startProgram(kRegistrar.id, kRegistrar.password), nullptr) << shownTexts().join(" | ").toStdString();
    prompter->answer(ui::Answer::Yes); // refused; "Do you have the Administrator's Password?"
    driver->when("frmAdmin", [](QWidget* w) {
        auto* box = w->findChild<QLineEdit*>("txtPassword");
        QTest::keyClicks(box, kAdminPassword);
        QTest::keyClick(box, Qt::Key_Return);
        static_cast<admin::frmAdmin*>(w)->cmdClose->click();
    });
    click("mnuUserAuth");
    driver->when("frmSecurity", [this](QWidget* w) {
        auto* rights = static_cast<frmSecurity*>(w);
        setRights(*driver, rights, kRegistrar.id,
                  {rights->chkAdmin, rights->chkConsolidator, rights->chkEditor, rights->chkViewer});
        setRights(*driver, rights, kViewer.id, {rights->chkViewer});
        rights->cmdCancel->click();
    });
    click("mnuUserAuth");
    expectScriptPlayed();
    // Opened again, the window shows what is stored.
    driver->when("frmSecurity", [this](QWidget* w) {
        auto* rights = static_cast<frmSecurity*>(w);
        if (!keyToUser(rights, kRegistrar.id) || !rights->chkAdmin->isChecked() ||
            !rights->chkConsolidator->isChecked())
            driver->fail("the registrar's stored rights are not shown");
        if (!keyToUser(rights, kViewer.id) || rights->chkAdmin->isChecked() || !rights->chkViewer->isChecked())
            driver->fail("the viewer's stored rights are not shown");
        rights->cmdCancel->click();
    });
    click("mnuUserAuth");
    expectScriptPlayed();
    EXPECT_EQ(registry().scalar("SELECT ADMIN FROM USERS WHERE USERID = 'JDO'").toInt(), -1);
    EXPECT_EQ(registry().scalar("SELECT LINKER FROM USERS WHERE USERID = 'JDO'").toInt(), -1);
    EXPECT_EQ(registry().scalar("SELECT ADMIN FROM USERS WHERE USERID = 'RRO'").toInt(), 0);
    EXPECT_EQ(registry().scalar("SELECT VIEWER FROM USERS WHERE USERID = 'RRO'").toInt(), -1);

    // The registry's first project, analytic, to which imports assign their abstracts.
    driver->when("frmProjects", [this](QWidget* w) {
        auto* projects = static_cast<projects::frmProjects*>(w);
        QTest::keyClicks(projects->txtName, "STATE REGISTRY");
        QTest::keyClicks(projects->txtID, "1");
        projects->lstType->setCurrentRow(0);
        projects->cmdAdd->click();
        // The list's columns stand under their titles, as drawn.
        const QImage shown = projects->grab().toImage();
        const auto* titles = projects->findChild<QWidget*>("ColumnTitles");
        QRect row = projects->lstProjects->visualItemRect(projects->lstProjects->item(0));
        row.moveTopLeft(projects->lstProjects->viewport()->mapTo(projects, row.topLeft()));
        const std::vector<int> columns = inkStarts(shown, row);
        const std::vector<int> heads =
            titles ? inkStarts(shown, QRect(titles->mapTo(projects, QPoint()), titles->size())) : std::vector<int>{};
        if (columns.size() != 3 || heads.size() != 3)
            driver->fail(QString("%1 columns under %2 titles").arg(columns.size()).arg(heads.size()));
        for (std::size_t k = 0; k < std::min(columns.size(), heads.size()); ++k)
            if (std::abs(columns[k] - heads[k]) > 2)
                driver->fail(QString("column %1 starts at %2, its title at %3").arg(k).arg(columns[k]).arg(heads[k]));
        projects->cmdCancel->click();
    });
    click("mnuProjects");
    ASSERT_TRUE(waitUntil([this] { return driver->unmet().isEmpty(); }));
    expectScriptPlayed();
    ASSERT_EQ(count("SELECT 1 FROM PROJECTS WHERE ProjectType = 1"), 1);
}

// The imports: the shipped sample, then a generated file in which a third of the abstracts are of
// patients already in the registry (their first abstracts come in a file of their own first).
void ARegistryDay::importFiles()
{
    const auto layout = testsupport::deliveredLayout();
    dataobjects::testkit::GeneratorOptions o;
    o.seed = 11;
    o.patients = 230;
    o.facilities = 4;
    const auto generated = dataobjects::testkit::generateRecordFile(layout, o);
    const int presentPatients = o.patients / 3;
    QStringList first, second;
    QSet<int> firstPatients;
    // Abstracts come keyed by the registry's own numbers: past the sample's.
    const int absRef = layout.IndexOfField("AbsRefID");
    std::int64_t nextAbsRef = 1001;
    for (const auto& r : generated.records) {
        QString text = r.text;
        text.replace(layout.FieldStart(absRef) - 1, layout.FieldLength(absRef),
                     QString::number(nextAbsRef++).leftJustified(layout.FieldLength(absRef), ' '));
        if (r.patient <= presentPatients && !firstPatients.contains(r.patient)) {
            firstPatients.insert(r.patient);
            first << text;
        } else {
            second << text;
        }
    }
    const QString imports = home.filePath("IMPORTS");
    const QString sample = copyTo(testsupport::sourcePath("data/samples/naaccr-abstracts-50.txt"), imports, "sample.txt");
    const QString present = imports + "/present.txt";
    const QString incoming = imports + "/incoming.txt";
    dataobjects::testkit::writeRecordFile(present, dataobjects::testkit::frameRecords(first, true));
    dataobjects::testkit::writeRecordFile(incoming, dataobjects::testkit::frameRecords(second, true));
    ASSERT_FALSE(sample.isEmpty());

    struct Shown {
        QString loaded, newCases, newTumors, pending;
    };
    std::vector<Shown> shown;
    for (const QString& file : {sample, present, incoming}) {
        prompter->answerFile(file);
        prompter->answer(ui::Answer::Yes); // "Abstracts will be matched against the database ..."
        prompter->answer(ui::Answer::Yes); // "... Save imported data to the database?"

        driver->when("frmQndImport", [&shown, this](QWidget* w) {
            auto* window = static_cast<import::frmQndImport*>(w);
            window->cmdSelect->click();
            // The import activity report follows each run until the user closes it.
            driver->when("ReportPreview", [](QWidget* preview) { preview->close(); });
            window->cmdImport->click();
            shown.push_back({window->lblLoaded->text(), window->lblNewCases->text(), window->lblNewTumors->text(),
                             window->lblPending->text()});
            window->cmdClose->click();
        });
        click("mnuImportAbstracts");
        expectScriptPlayed();
    }
    ASSERT_EQ(shown.size(), 3u);
    for (const Shown& f : shown)
        std::cout << "import: loaded " << f.loaded.toStdString() << " new cases " << f.newCases.toStdString()
                  << " new tumours " << f.newTumors.toStdString() << " pending " << f.pending.toStdString() << std::endl;
    const qint64 total = 50 + first.size() + second.size();
    EXPECT_EQ(shown[0].loaded, "50");
    EXPECT_EQ(shown[1].loaded, QString::number(first.size()));
    EXPECT_EQ(shown[2].loaded, QString::number(second.size()));
    EXPECT_EQ(count("SELECT 1 FROM IMPORTLOG"), 3);
    EXPECT_EQ(count("SELECT 1 FROM ImportDetail"), total);
    // Every abstract is either in a case or waiting in pending; none is lost.
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS"), total);
    const qint64 pending = count("SELECT 1 FROM ABSTRACTS WHERE Status2 > 0 OR Status1 = 99");
    EXPECT_EQ(QString::number(pending), QString::number(shown[0].pending.toLongLong() + shown[1].pending.toLongLong() +
                                                        shown[2].pending.toLongLong()));
    // The second file's abstracts of present patients joined them: no patient twice.
    EXPECT_EQ(count("SELECT 1 FROM PATIENTS"),
              shown[0].newCases.toLongLong() + shown[1].newCases.toLongLong() + shown[2].newCases.toLongLong());
    EXPECT_LE(shown[2].newCases.toLongLong(), o.patients - presentPatients);
    EXPECT_FALSE(QFile::exists(incoming)) << "an imported file is removed";
    const QStringList msgs = shownTexts();
    EXPECT_TRUE(msgs.contains("Selected file(s) were successfully imported into the database.")) << msgs.join(" | ").toStdString();
}

// The pending list: abstracts disposed of by hand as a new patient, a new tumour and void.
void ARegistryDay::workPending()
{
    const QString pendingSql = "SELECT 1 FROM ABSTRACTS WHERE Status2 > 0 OR Status1 = 99";
    const qint64 before = count(pendingSql);
    ASSERT_GE(before, 3) << "the imports left too few abstracts pending";
    auto* window = openPendingList();
    ASSERT_NE(window, nullptr) << shownTexts().join(" | ").toStdString();
    ASSERT_EQ(window->listModel()->rowCount(), before);

    const auto take = [window](int row) {
        window->lstPAbs->selectRow(row);
        emit window->lstPAbs->clicked(window->listModel()->index(row, 0));
    };
    // A new patient, its tumour numbered 01: an abstract that waits for a new patient's number.
    const qint64 patients = count("SELECT 1 FROM PATIENTS");
    int newPatient = -1;
    for (int r = 0; r < window->listModel()->rowCount() && newPatient < 0; ++r)
        if (window->listModel()->tooltipText(r).startsWith("Sequence New Patient"))
            newPatient = r;
    ASSERT_GE(newPatient, 0) << "no abstract waits for a new patient's sequence number";
    take(newPatient);
    expectWholeTitles(window->grdPending, "the pending abstract");
    window->optDispose[0]->click();
    window->txtTumSeq->clear();
    QTest::keyClicks(window->txtTumSeq, "01");
    prompter->answer(ui::Answer::No); // "... Do you want to update the current case now?"
    window->cmdSave->click();
    EXPECT_EQ(count("SELECT 1 FROM PATIENTS"), patients + 1);
    EXPECT_EQ(count(pendingSql), before - 1);
    expectScriptPlayed();

    // A new tumour of a matched patient: the first pending abstract with a candidate, filed under
    // a sequence number its case does not use yet; its consolidation opens the review window.
    const auto consolidateAsNewTumour = [&]() -> linkage::frmLogGrid* {
        int row = -1;
        for (int r = 0; r < window->listModel()->rowCount() && row < 0; ++r) {
            take(r);
            if (window->lstMatch->count() > 0 && window->fraDisposeOptions->isEnabled() &&
                window->optDispose[1]->isEnabled())
                row = r;
        }
        if (row < 0) {
            ADD_FAILURE() << "no pending abstract has a candidate patient";
            return nullptr;
        }
        window->lstMatch->setCurrentRow(0);
        window->lstMatch_Click(0);
        window->cmdTransfer->click(); // the case's number goes to the pending abstract
        const qint64 caseId = qint64(window->session().matchedCaseId);
        QString seq;
        for (int n = 9; n >= 2 && seq.isEmpty(); --n)
            if (count("SELECT 1 FROM MEDICALSUM WHERE PatientID = ? AND SeqNumCentr = ?",
                      {caseId, QString("%1").arg(n, 2, 10, QChar('0'))}) == 0)
                seq = QString("%1").arg(n, 2, 10, QChar('0'));
        window->optDispose[1]->click();
        window->txtTumSeq->clear();
        QTest::keyClicks(window->txtTumSeq, seq);
        prompter->answer(ui::Answer::OK); // "... Click Ok to run consolidation."
        prompter->answer(ui::Answer::OK); // "... Click Ok to view consolidation log."
        window->cmdSave->click();
        if (!waitUntil([] { return shownWindow("frmLogGrid") != nullptr; })) {
            ADD_FAILURE() << "no consolidation review: " << shownTexts().join(" | ").toStdString();
            return nullptr;
        }
        return static_cast<linkage::frmLogGrid*>(shownWindow("frmLogGrid"));
    };
    const qint64 tumours = count("SELECT 1 FROM MEDICALSUM");
    auto* review = consolidateAsNewTumour();
    ASSERT_NE(review, nullptr);
    // The consolidation is reviewed and accepted.
    const qint64 linked = window->session().selectedPAbstract;
    prompter->answer(ui::Answer::Yes); // "Consolidated record passed all the edits. ... remove this abstract from pending?"
    review->cmdUpdate()->click();
    EXPECT_EQ(count("SELECT 1 FROM MEDICALSUM"), tumours + 1);
    // The abstract left its wait for a number: it is in the case now (waiting for edits at most).
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE AbsRefID = ? AND PatientID > 0 AND Status2 <> 1", {linked}), 1);
    // Filed out of pending: its row left the list, and the window let it and its case go.
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE AbsRefID = ? AND (Status2 > 0 OR Status1 = 99)", {linked}), 0);
    EXPECT_EQ(window->listModel()->rowOf(linked), -1);
    EXPECT_EQ(window->session().selectedPAbstract, 0);
    expectScriptPlayed();

    // A second consolidation is reviewed and rejected: the case stays as the consolidation left
    // it, and the abstract waits in pending for its fields to be consolidated.
    qint64 rejected = 0;
    {
        review = consolidateAsNewTumour();
        ASSERT_NE(review, nullptr);
        const auto run = review->review().run();
        const qint64 patientId = run.patientId, medRefId = run.medRefId, absRefId = run.absRefId;
        const auto rowOf = [this](const QString& sql, qint64 key) {
            QVariantList values;
            auto q = registry().exec(sql, {key});
            while (q.next())
                for (int c = 0; c < q.record().count(); ++c)
                    values << q.value(c);
            return values;
        };
        const QString patientSql = "SELECT * FROM PATIENTS WHERE PatientID = ?";
        const QString tumourSql = "SELECT * FROM MEDICALSUM WHERE MedRefID = ?";
        const QVariantList patientBefore = rowOf(patientSql, patientId);
        const QVariantList tumourBefore = rowOf(tumourSql, medRefId);
        ASSERT_FALSE(patientBefore.isEmpty());
        ASSERT_FALSE(tumourBefore.isEmpty());
        const int status1 = registry().scalar("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = ?", {absRefId}).toInt();
        const qint64 pendingBefore = count(pendingSql);
        const qint64 audited = count("SELECT 1 FROM ICULOG");
        review->cmdCancel()->click();
        EXPECT_TRUE(waitUntil([] { return shownWindow("frmLogGrid") == nullptr; })) << "the review stays open";
        EXPECT_EQ(rowOf(patientSql, patientId), patientBefore);
        EXPECT_EQ(rowOf(tumourSql, medRefId), tumourBefore);
        EXPECT_EQ(count("SELECT 1 FROM ICULOG"), audited) << "a rejected review audits no change";
        auto a = registry().exec("SELECT Status1, Status2, StatusDate2, PatientID, MedRefID FROM ABSTRACTS WHERE AbsRefID = ?",
                                 {absRefId});
        ASSERT_TRUE(a.next());
        EXPECT_EQ(a.value(0).toInt(), status1);
        EXPECT_EQ(a.value(1).toInt(), 8);
        EXPECT_EQ(a.value(2).toString().trimmed(), records::todayStored());
        EXPECT_EQ(a.value(3).toLongLong(), patientId);
        EXPECT_EQ(a.value(4).toLongLong(), medRefId);
        a.finish();
        EXPECT_EQ(count(pendingSql), pendingBefore) << "the rejected abstract stays pending";
        expectScriptPlayed();
        rejected = absRefId;
    }

    // The rejected abstract taken up again: the engine button consolidates it into its tumour
    // once more (no linkage: it awaits consolidation), and this review is accepted.
    {
        ASSERT_GE(window->listModel()->rowOf(rejected), 0) << "the rejected abstract left the list";
        // Still shown after its disposition, whose frame is closed: the registrar picks another
        // row and comes back to it, which takes it afresh.
        take(window->listModel()->rowOf(rejected) == 0 ? 1 : 0);
        take(window->listModel()->rowOf(rejected));
        ASSERT_EQ(window->session().selectedPAbstract, rejected) << shownTexts().join(" | ").toStdString();
        EXPECT_FALSE(window->optDispose[0]->isEnabled()) << "an abstract awaiting consolidation is not disposed by hand";
        EXPECT_TRUE(shownTexts().contains("Since this abstract is awaiting consolidation manual disposition options are "
                                          "not available. You can click on 'Fennick' button to complete consolidation "
                                          "after closing this message."));
        prompter->answer(ui::Answer::OK); // "... Click Ok to view consolidation log."
        window->cmdFennick->click();
        ASSERT_TRUE(waitUntil([] { return shownWindow("frmLogGrid") != nullptr; })) << shownTexts().join(" | ").toStdString();
        auto* again = static_cast<linkage::frmLogGrid*>(shownWindow("frmLogGrid"));
        EXPECT_EQ(again->review().run().absRefId, rejected);
        prompter->answer(ui::Answer::Yes); // "Consolidated record passed all the edits. ... remove this abstract from pending?"
        again->cmdUpdate()->click();
        EXPECT_TRUE(waitUntil([] { return shownWindow("frmLogGrid") == nullptr; }));
        EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE AbsRefID = ? AND (Status2 > 0 OR Status1 = 99)", {rejected}), 0);
        EXPECT_EQ(window->listModel()->rowOf(rejected), -1);
        expectScriptPlayed();
    }

    // Void the next one that may be disposed of by hand.
    for (int r = 0; r < window->listModel()->rowCount(); ++r) {
        take(r);
        if (window->optDispose[4]->isEnabled() && window->fraDisposeOptions->isEnabled())
            break;
    }
    ASSERT_TRUE(window->optDispose[4]->isEnabled());
    const qint64 absRefId = window->session().selectedPAbstract;
    const qint64 stillPending = count(pendingSql);
    window->optDispose[4]->click();
    window->cmdSave->click();
    EXPECT_EQ(count(pendingSql), stillPending - 1);
    EXPECT_TRUE(shownTexts().contains(QString("Abstract ID %1 has been voided.").arg(absRefId)));
    expectScriptPlayed();
    // One person at work: no abstract the list offered was found disposed by another.
    for (const QString& text : shownTexts())
        EXPECT_NE(text, "Selected abstract has already been disposed by another user.");
    window->cmdClose1->click();
}

// A case found by name, corrected in the Update Case window and saved with its audit; its update
// history shows the change.
void ARegistryDay::correctACase()
{
    const QString mainTitle = mainWindow->windowTitle();
    const qint64 caseId = registry().scalar("SELECT MIN(PatientID) FROM PATIENTS").toLongLong();
    const QString lastName = registry().scalar("SELECT LastName FROM PATIENTS WHERE PatientID = ?", {caseId}).toString();
    ASSERT_FALSE(lastName.isEmpty());
    click("mnuFindCase");
    auto* search = static_cast<search::frmCaseSearch*>(mainWindow->findChild<QWidget*>("frmCaseSearch"));
    ASSERT_NE(search, nullptr) << shownTexts().join(" | ").toStdString();
    QTest::keyClicks(search->txtNameX, lastName.left(4));
    search->cmdSearch->click();
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < search->ListView1->topLevelItemCount() && !found; ++i)
        for (int c = 0; c < search->ListView1->columnCount(); ++c)
            if (search->ListView1->topLevelItem(i)->text(c).trimmed() == QString::number(caseId))
                found = search->ListView1->topLevelItem(i);
    ASSERT_NE(found, nullptr) << "case " << caseId << " not among the results for " << lastName.left(4).toStdString();
    search->ListView1->setCurrentItem(found);
    search->rowClick(found);
    search->cmdUpdate->click();
    auto* update = static_cast<case_editor::frmUpdateCase*>(mainWindow->findChild<QWidget*>("frmZUR"));
    ASSERT_NE(update, nullptr) << shownTexts().join(" | ").toStdString();
    auto& controller = update->controller();
    expectWholeTitles(update->editor->GridNum[0], "Update Case");

    // The patient's middle name, typed in the value box and committed, then saved.
    const qint64 audited = count("SELECT 1 FROM ICULOG");
    int slot = 0, row = -1;
    for (int g = 1; g <= 3 && row < 0; ++g) {
        row = core::FindGridRow(controller.grid(g), "MiddleName");
        slot = g;
    }
    ASSERT_GE(row, 0) << "no grid shows the middle name";
    controller.selectField(slot, row);
    update->editor->txtItem->clear();
    QTest::keyClicks(update->editor->txtItem, "QUILLON");
    update->editor->cmdFldOk->click();
    update->editor->cmdSave->click();
    EXPECT_EQ(registry().scalar("SELECT MiddleName FROM PATIENTS WHERE PatientID = ?", {caseId}).toString().trimmed(),
              "QUILLON")
        << shownTexts().join(" | ").toStdString();
    EXPECT_GT(count("SELECT 1 FROM ICULOG"), audited);

    // The edits over the abstract: their results or the all-clear.
    for (int g = 1; g <= 3; ++g)
        if (controller.slotKind(g) == "A")
            controller.selectField(g, 1);
    update->RunEdits();
    if (QWidget* results = shownWindow("frmEditResults"))
        results->close();

    // The update history lists the change.
    driver->when("frmUpdateLog", [this](QWidget* w) {
        auto* log = static_cast<history::frmUpdateLog*>(w);
        bool listed = false;
        for (int r = 0; r < log->MSFlexGrid1->rowCount(); ++r)
            for (int c = 0; c < log->MSFlexGrid1->columnCount(); ++c)
                if (log->MSFlexGrid1->item(r, c) && log->MSFlexGrid1->item(r, c)->text().contains("QUILLON"))
                    listed = true;
        if (!listed)
            driver->fail("the update history does not list the new middle name");
        log->close();
    });
    controller.selectField(slot, row);
    update->mnuFieldUpdates();
    expectScriptPlayed();
    driver->clear();

    // The corrected case on paper: the printer set up to print into a PDF file, then the print
    // command, which takes the case of the Update Case window in front.
    const QString pdf = work.filePath("case.pdf");
    driver->when("QPrintDialog", [this, pdf](QWidget* w) {
        auto* printers = w->findChild<QComboBox*>("printers");
        auto* file = w->findChild<QLineEdit*>("filename");
        const int toFile = printers ? printers->findText("Print to File (PDF)") : -1;
        if (toFile < 0 || !file || !buttonOf(w, "Print")) {
            driver->fail("the printer dialog offers no PDF file");
            static_cast<QDialog*>(w)->reject();
            return;
        }
        printers->setCurrentIndex(toFile);
        file->setText(pdf);
        buttonOf(w, "Print")->click();
    });
    click("mnuPrintSetup");
    driver->when("frmQndPrint", [this, caseId, pdf](QWidget* w) {
        auto* print = static_cast<search::frmQndPrint*>(w);
        if (print->txtCase->text() != QString::number(caseId) || !print->optPrintType[0]->isChecked())
            driver->fail("the print window does not offer the case of the Update Case window: " + print->txtCase->text());
        if (!print->lblPrinter->text().endsWith(pdf))
            driver->fail("the print window shows another printer: " + print->lblPrinter->text());
        if (print->chkAbst->isChecked())
            print->chkAbst->click(); // the patient and tumour summaries alone
        print->cmdPrint->click();
        print->cmdClose->click();
    });
    click("mnuPrintCase");
    expectScriptPlayed();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly)) << "no PDF file; messages: " << shownTexts().join(" | ").toStdString();
    EXPECT_GT(printed.size(), 1000);
    EXPECT_TRUE(printed.read(5).startsWith("%PDF-"));
    // The print file the pages were made from holds the case as corrected.
    QFile printFile(search::printFilePath());
    ASSERT_TRUE(printFile.open(QIODevice::ReadOnly)) << search::printFilePath().toStdString();
    const QString summaries = QString::fromLatin1(printFile.readAll());
    EXPECT_TRUE(summaries.startsWith("Patient Summary\r\n")) << summaries.left(200).toStdString();
    EXPECT_TRUE(summaries.contains("  -  Case ID: " + QString::number(caseId) + "\r\n"));
    EXPECT_TRUE(summaries.contains(": QUILLON\r\n"));
    EXPECT_TRUE(summaries.contains(">>> END OF Tumor Summary <<<"));
    EXPECT_FALSE(summaries.contains("END OF ABSTRACT"));

    // Closed with their own buttons, the windows take their frames with them.
    update->cmdClose->click();
    search->cmdClose->click();
    EXPECT_TRUE(waitUntil([this] { return mainWindow->mdiArea->subWindowList().isEmpty(); }));
    EXPECT_EQ(mainWindow->windowTitle(), mainTitle);

    // The case in View Case: whole titles, grids that grow with the window, and a close that
    // leaves nothing behind.
    click("mnuViewCase");
    auto* view = mainWindow->findChild<case_editor::frmViewCase*>("frmViewCase");
    ASSERT_NE(view, nullptr) << shownTexts().join(" | ").toStdString();
    QTest::keyClicks(view->txtCaseID, QString::number(caseId));
    QTest::keyClick(view->txtCaseID, Qt::Key_Return);
    for (int g = 1; g <= 3; ++g)
        expectWholeTitles(view->GridNum[std::size_t(g)], "View Case");
    const int narrow = view->GridNum[1]->width();
    mainWindow->resize(mainWindow->width() + 300, mainWindow->height());
    EXPECT_TRUE(waitUntil([&] { return view->GridNum[1]->width() > narrow; }));
    view->cmdClose->click();
    EXPECT_TRUE(waitUntil([this] { return mainWindow->mdiArea->subWindowList().isEmpty(); }));
    EXPECT_EQ(mainWindow->windowTitle(), mainTitle);
}

// The case-structuring window, once per action as a registrar opens it: the case typed into the
// source box, the record clicked in its outline, the option chosen, Apply.
void ARegistryDay::restructure(const std::function<void(case_editor::frmReKey*)>& work)
{
    // With another window still open the utility asks to close it first.
    if (ui::WindowRegistry::instance().count() > 1)
        prompter->answer(ui::Answer::Yes); // "Close all other forms and operations now?"
    driver->when("frmReKey", [work](QWidget* w) {
        auto* rekey = static_cast<case_editor::frmReKey*>(w);
        work(rekey);
        rekey->cmdClose->click();
    });
    click("mnuRestructCase");
    expectScriptPlayed();
    // The window let its cases go and took no table lock it kept.
    EXPECT_EQ(count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
    EXPECT_EQ(count("SELECT 1 FROM PATIENTS WHERE CaseLockedBy IS NOT NULL AND CaseLockedBy <> ''"), 0);
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE AbstractLockedBy IS NOT NULL AND AbstractLockedBy <> ''"), 0);
}

// Types the case into the source box and presses Enter; then clicks the node of the record with
// the mouse. False when the record is not in the case's outline.
bool ARegistryDay::pickInOutline(case_editor::frmReKey* rekey, qint64 caseId, int tag, qint64 recordId)
{
    QTest::keyClicks(rekey->txtBadCase, QString::number(caseId));
    QTest::keyClick(rekey->txtBadCase, Qt::Key_Return);
    const auto& outline = rekey->controller().fromOutline();
    for (QTreeWidgetItemIterator it(rekey->otlBadCase); *it; ++it) {
        const int node = (*it)->data(0, Qt::UserRole).toInt();
        if (node < 0 || node >= outline.size() || outline.node(node).tag != tag || outline.node(node).recordId != recordId)
            continue;
        rekey->otlBadCase->scrollToItem(*it);
        QTest::mouseClick(rekey->otlBadCase->viewport(), Qt::LeftButton, {},
                          rekey->otlBadCase->visualItemRect(*it).center());
        if (rekey->controller().selectedNode() == node)
            return true;
    }
    driver->fail(QString("record %1 of case %2 could not be clicked in the outline").arg(recordId).arg(caseId));
    return false;
}

// Case structuring: a filed abstract sent back to pending, another voided; a tumour moved to a
// case whose only tumour is first numbered 01, so that the moved one can follow as 02.
void ARegistryDay::restructureACase()
{
    using case_editor::OutlineTag::Abstract;
    using case_editor::OutlineTag::Tumor;
    // The abstract options: the abstract clicked, the option chosen, the question answered Yes.
    enum { kVoidAbstract = 0, kSendToPending = 1 };
    const auto detach = [this](qint64 caseId, qint64 absRefId, int option) {
        restructure([=, this](case_editor::frmReKey* rekey) {
            if (!pickInOutline(rekey, caseId, Abstract, absRefId))
                return;
            rekey->optAbst[std::size_t(option)]->click();
            prompter->answer(ui::Answer::Yes); // "Are you sure you want to void / send Abstract ID ..."
            rekey->cmdApply->click();
        });
    };
    // Abstracts filed beside another filed abstract of their tumour: the utility detaches only those.
    const auto detachable = [this](qint64 notOfCase) {
        auto q = registry().exec(
            "SELECT a.PatientID, a.AbsRefID FROM ABSTRACTS a WHERE a.Status1 > 99 AND a.Status2 = 0 "
            "AND a.PatientID <> ? AND (SELECT COUNT(*) FROM ABSTRACTS b WHERE b.PatientID = a.PatientID "
            "AND b.SeqNumCentr = a.SeqNumCentr AND b.Status1 > 99 AND b.Status2 = 0) > 1 ORDER BY a.AbsRefID",
            {notOfCase});
        std::pair<qint64, qint64> found{0, 0};
        if (q.next())
            found = {q.value(0).toLongLong(), q.value(1).toLongLong()};
        return found;
    };

    // Sent back to pending.
    const auto [pendingCase, toPending] = detachable(0);
    ASSERT_GT(toPending, 0) << "no tumour has two filed abstracts";
    detach(pendingCase, toPending, kSendToPending);
    EXPECT_EQ(registry().scalar("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = ?", {toPending}).toInt(), 99)
        << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(shownTexts().contains(QString("Abstract ID %1 is successfully sent to Pending System.").arg(toPending)));

    // Voided.
    const auto [voidCase, voided] = detachable(pendingCase);
    ASSERT_GT(voided, 0) << "no other tumour has two filed abstracts";
    const auto filedBeside = [this](qint64 caseId) {
        return count("SELECT 1 FROM ABSTRACTS WHERE PatientID = ? AND Status1 > 99 AND Status2 = 0", {caseId});
    };
    const qint64 filedBefore = filedBeside(voidCase);
    detach(voidCase, voided, kVoidAbstract);
    EXPECT_TRUE(shownTexts().contains(QString("Abstract ID %1 is successfully voided.").arg(voided)))
        << shownTexts().join(" | ").toStdString();
    {
        auto a = registry().exec("SELECT Status1, Status2, PatientID, MedRefID FROM ABSTRACTS WHERE AbsRefID = ?", {voided});
        ASSERT_TRUE(a.next());
        EXPECT_EQ(a.value(0).toInt(), 97);
        EXPECT_EQ(a.value(1).toInt(), 0);
        EXPECT_EQ(a.value(2).toLongLong(), 0);
        EXPECT_EQ(a.value(3).toLongLong(), 0);
    }
    EXPECT_EQ(filedBeside(voidCase), filedBefore - 1) << "the tumour keeps its other abstracts";
    EXPECT_EQ(count("SELECT 1 FROM REKEYLOG WHERE AbstractID = ? AND ActionCode = 6 AND ActionDescription LIKE ?",
                    {voided, QString("AbstractID: %1 - %").arg(voided)}),
              1);

    // The tumour to move: the last-numbered tumour, with an abstract, of a case with several.
    auto t = registry().exec("SELECT m.PatientID, m.MedRefID, m.SeqNumCentr FROM MEDICALSUM m WHERE "
                             "(SELECT COUNT(*) FROM MEDICALSUM o WHERE o.PatientID = m.PatientID) > 1 AND EXISTS "
                             "(SELECT 1 FROM ABSTRACTS a WHERE a.MedRefID = m.MedRefID) "
                             "ORDER BY m.PatientID, m.SeqNumCentr DESC");
    ASSERT_TRUE(t.next()) << "no case has two tumours";
    const qint64 fromCase = t.value(0).toLongLong();
    const qint64 moved = t.value(1).toLongLong();
    t.finish();
    // The case it goes to: one whose only tumour is numbered 00.
    const qint64 toCase = registry()
                              .scalar("SELECT MIN(m.PatientID) FROM MEDICALSUM m WHERE m.PatientID <> ? AND "
                                      "m.SeqNumCentr = '00' AND (SELECT COUNT(*) FROM MEDICALSUM o WHERE "
                                      "o.PatientID = m.PatientID) = 1",
                              {fromCase})
                              .toLongLong();
    ASSERT_GT(toCase, 0) << "no case has a single tumour numbered 00";
    const qint64 toTumour =
        registry().scalar("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ?", {toCase}).toLongLong();
    const qint64 movedAbstracts = count("SELECT 1 FROM ABSTRACTS WHERE MedRefID = ?", {moved});
    const qint64 movedRows2 = count("SELECT 1 FROM MEDICALSUM_2 WHERE MedRefID = ?", {moved});

    // Its only tumour becomes 01: a numbered tumour may not join a 00.
    restructure([&](case_editor::frmReKey* rekey) {
        if (!pickInOutline(rekey, toCase, Tumor, toTumour))
            return;
        rekey->optMedSum[2]->click();
        enterBox(rekey->txtChgTumSeq);
        QTest::keyClicks(rekey->txtChgTumSeq, "01");
        leaveBox(rekey->txtChgTumSeq);
        rekey->cmdApply->click();
    });
    EXPECT_TRUE(shownTexts().contains("Sequence of tumor 00 has been successfully changed to sequence of tumor 01."))
        << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(registry().scalar("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ?", {toTumour}).toString(), "01");
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE MedRefID = ? AND SeqNumCentr <> '01'", {toTumour}), 0);

    // The tumour moves over as 02, with every abstract filed to it.
    restructure([&](case_editor::frmReKey* rekey) {
        if (!pickInOutline(rekey, fromCase, Tumor, moved))
            return;
        rekey->optMedSum[3]->click();
        enterBox(rekey->txtMedSumCase);
        QTest::keyClicks(rekey->txtMedSumCase, QString::number(toCase));
        leaveBox(rekey->txtMedSumCase); // the target case is locked and shown below
        if (rekey->otlGoodCase->topLevelItemCount() == 0)
            driver->fail("the target case is not shown");
        enterBox(rekey->txtMedSumTumSeq);
        QTest::keyClicks(rekey->txtMedSumTumSeq, "02");
        leaveBox(rekey->txtMedSumTumSeq);
        prompter->answer(ui::Answer::Yes); // "Are you sure you want to re-assign Tumor Summary ..."
        rekey->cmdApply->click();
    });
    // The project reset after a move is a step this registry does not take: the message says so.
    const QString movedText = QString("Tumor Summary has been successfully transfered to Case ID: %1").arg(toCase);
    const QStringList shown = shownTexts();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& text) { return text.startsWith(movedText); }))
        << shown.join(" | ").toStdString();
    {
        auto m = registry().exec("SELECT PatientID, SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ?", {moved});
        ASSERT_TRUE(m.next());
        EXPECT_EQ(m.value(0).toLongLong(), toCase);
        EXPECT_EQ(m.value(1).toString(), "02");
    }
    EXPECT_EQ(count("SELECT 1 FROM MEDICALSUM_2 WHERE MedRefID = ?", {moved}), movedRows2);
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE MedRefID = ?", {moved}), movedAbstracts);
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE MedRefID = ? AND PatientID = ? AND SeqNumCentr = '02' AND "
                    "Status1 = 102 AND Status2 = 0",
                    {moved, toCase}),
              movedAbstracts);
    EXPECT_GT(count("SELECT 1 FROM MEDICALSUM WHERE PatientID = ?", {fromCase}), 0) << "the source case keeps its others";
    EXPECT_EQ(count("SELECT 1 FROM REKEYLOG WHERE medrefid = ? AND ActionCode = 5 AND CaseID = ?", {moved, toCase}), 1);
}

// A NAACCR call-for-data extract of the state most abstracts come from, the frequency report of
// coded items, and a query in the query tool.
void ARegistryDay::extractReportAndQuery()
{
    const QString state = registry()
                              .scalar("SELECT DxState FROM MEDICALSUM WHERE DxState IS NOT NULL AND DxState <> '' "
                                      "GROUP BY DxState ORDER BY COUNT(*) DESC, DxState")
                              .toString();
    ASSERT_FALSE(state.isEmpty());
    const auto selectState = [state](QListWidget* list) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(state)) {
                list->setCurrentRow(i);
                list->item(i)->setSelected(true);
                return true;
            }
        return false;
    };
    const QString year = QString::number(QDate::currentDate().year());
    driver->when("frmExtractParamsNAACCR", [this, selectState, year](QWidget* w) {
        auto* params = static_cast<extracts::frmExtractParams*>(w);
        params->lstRegType->setCurrentRow(0);
        params->lstRegType->item(0)->setSelected(true);
        QTest::keyClicks(params->txtRegId, "0000001234");
        if (!selectState(params->lstStates))
            driver->fail("the state is not in the extract's list");
        params->txtYearTo->clear();
        QTest::keyClicks(params->txtYearTo, year);
        // A year with more than digits in it is refused by the dialog itself.
        params->txtYearFrom->clear();
        QTest::keyClicks(params->txtYearFrom, "19x0");
        params->cmdExtract->click();
        if (prompter->messages().empty() || prompter->lastMessage().text() != "Year must be entered as digits only!")
            driver->fail("a year with a letter in it was not refused");
        params->txtYearFrom->clear();
        QTest::keyClicks(params->txtYearFrom, "1990");
        prompter->answer(ui::Answer::OK); // "... records have been selected for extraction. Proceed ...?"
        // The extract's summary report is shown until the user closes it.
        driver->when("ReportPreview", [](QWidget* preview) { preview->close(); });
        params->cmdExtract->click();
        params->cmdCancel->click();
    });
    click("mnuNAACCRExtract");
    ASSERT_TRUE(waitUntil([this] { return driver->unmet().isEmpty(); }));
    expectScriptPlayed();
    // The file holds one record per tumour the confirmation counted, each of the record's length.
    qint64 selected = -1;
    for (const QString& text : shownTexts())
        if (text.contains("records have been selected for extraction"))
            selected = text.section(' ', 0, 0).toLongLong();
    ASSERT_GT(selected, 0) << shownTexts().join(" | ").toStdString();
    const QDir extracts(home.filePath("Extracts"));
    EXPECT_TRUE(extracts.exists("extract.sql"));
    QStringList records;
    for (const QString& name : extracts.entryList(QDir::Files)) {
        if (name == "extract.sql")
            continue;
        QFile f(extracts.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        records = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    EXPECT_EQ(records.size(), selected) << extracts.entryList(QDir::Files).join(", ").toStdString();
    for (const QString& r : records)
        EXPECT_EQ(r.size(), records.front().size());

    // The frequency report of the state's coded items, shown in its preview.
    driver->when("frmFrequency", [selectState, this](QWidget* w) {
        auto* frequency = static_cast<reports::frmFrequency*>(w);
        if (!selectState(frequency->lstStates))
            driver->fail("the state is not in the frequency report's list");
        frequency->cmdOk->click();
        if (frequency->preview())
            frequency->preview()->close();
        else
            driver->fail("no report preview");
        frequency->close();
    });
    click("mnuFrequency");
    ASSERT_TRUE(waitUntil([this] { return driver->unmet().isEmpty(); }));
    expectScriptPlayed();
    {
        // The program holds its report database to itself: read it through the program's connection.
        auto reports = reports::reportConnection();
        EXPECT_GT(reports->count("SELECT 1 FROM FrequencyReport"), 0) << shownTexts().join(" | ").toStdString();
    }

    // A query in the query tool: what it shows is what the registry holds.
    click("mnuSQLQuery");
    ASSERT_TRUE(waitUntil([] { return shownWindow("frmQuery") != nullptr; }));
    auto* query = static_cast<adhoc::frmQuery*>(shownWindow("frmQuery"));
    query->txtSQL->setPlainText("SELECT PatientID, LastName FROM PATIENTS ORDER BY PatientID");
    query->cmdRun->click();
    EXPECT_EQ(query->dgResult->model()->rowCount(), count("SELECT 1 FROM PATIENTS"));
    query->txtSQL->setPlainText("DELETE FROM PATIENTS");
    query->cmdRun->click();
    EXPECT_GT(count("SELECT 1 FROM PATIENTS"), 0) << "the query tool runs only what reads";
    query->close();
}

// The integrity check: every patient has a tumour and every tumour an abstract; no orphans.
void ARegistryDay::checkIntegrity()
{
    driver->when("frmDBINTEG", [this](QWidget* w) {
        auto* integrity = static_cast<admin::frmDBINTEG*>(w);
        integrity->cmdRunCheck->click();
        EXPECT_EQ(integrity->txtPatOrphs->text().trimmed(), "0");
        EXPECT_EQ(integrity->txtCanOrphs->text().trimmed(), "0");
        EXPECT_EQ(integrity->txtAbsOrphs->text().trimmed(), "0");
        EXPECT_EQ(integrity->txtPatients->text().trimmed(), QString::number(count("SELECT 1 FROM PATIENTS")));
        integrity->cmdExit->click();
    });
    click("mnu1RelIntegCheck");
    ASSERT_TRUE(waitUntil([this] { return driver->unmet().isEmpty(); }));
    expectScriptPlayed();
}

TEST_P(ARegistryDay, PlayedThroughTheWindows)
{
    {
        SCOPED_TRACE("users, rights and a project");
        setUpUsersAndRights();
    }
    if (HasFatalFailure())
        return;
    {
        SCOPED_TRACE("imports");
        importFiles();
    }
    if (HasFatalFailure())
        return;
    {
        SCOPED_TRACE("pending");
        workPending();
    }
    {
        SCOPED_TRACE("a case corrected");
        correctACase();
    }
    {
        SCOPED_TRACE("a case restructured");
        restructureACase();
    }
    {
        SCOPED_TRACE("extract, report and query");
        extractReportAndQuery();
    }
    {
        SCOPED_TRACE("integrity check");
        checkIntegrity();
    }
    endProgram();
    EXPECT_EQ(count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
    EXPECT_EQ(count("SELECT 1 FROM USERS WHERE LogonStatus <> 0"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ARegistryDay, ::testing::ValuesIn(db::testkit::testEngines()),
                         [](const ::testing::TestParamInfo<db::Engine>& info) {
                             return std::string(info.param == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace quendle::e2e::testing
