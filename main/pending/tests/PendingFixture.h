/*
 * Test fixtures for the pending-abstract tests. FixedMatcher answers every match query with one
 * preset text. PendingDb builds a registry database from a small layout and seeds projects,
 * BaseIDs and list-column settings. It also fixes the user, the date and the prompts before each
 * test. Its helpers insert abstracts, patients, tumours and filed cases in the row shapes the
 * pending code reads, and snapshot dumps the case and log tables so two states can be compared.
 * whenShown queues timer-driven steps that act on a named modal window, and TearDown fails the
 * test for any step still waiting.
 */
#pragma once

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/Today.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/linkage/PatientMatcher.h"
#include "main/pending/PendingHooks.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Recordset.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace quendle::pending::testkit {

// A matcher that answers a fixed text.
class FixedMatcher : public linkage::PatientMatcher {
public:
    // The answer is fixed at construction and returned unchanged, whatever connection or fields
    // are passed.
    explicit FixedMatcher(QString answer) : m_answer(std::move(answer)) {}
    // The score is ignored, so it cannot change the answer.
    void setPotentialMatchScore(qint16) override {}
    QString GetMatchingPatientIDs(db::Connection&, const linkage::AbstractFields&) override { return m_answer; }

private:
    QString m_answer;
};

// A main registry database with case tables from a small layout, a few projects, the list's
// configured columns, gconMain, the layout and the record factory set, user "AB" signed on with
// a scripted prompter, and today fixed.
class PendingDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        // The layout must exist before createCaseTables builds tables from it, and addTumor later
        // reads its tumour-table count.
        layout = std::make_shared<dataobjects::NAACCRInfo>(core::testing::stampedSmallLayout()
                                                               .unpositioned(9180, "DtTumorRecAvail")
                                                               .tumor(1)
                                                               .abstractTable(0)
                                                               .build());
        dataobjects::createCaseTables(conn(), *layout);
        // PROJECTS is created only when the main schema did not already make it, so the insert
        // below works either way.
        if (!conn().tableExists("PROJECTS"))
            conn().execute("CREATE TABLE PROJECTS (PROJECTID INTEGER PRIMARY KEY, PROJECTNAME VARCHAR(50), "
                           "PROJECTTYPE INTEGER)");
        // Project 3 has a different PROJECTTYPE from the rest, and id 12 leaves a gap after 2 and
        // 3.
        conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE) VALUES (1, 'Breast', 1), "
                       "(2, 'Lung', 1), (3, 'Skin', 2), (12, 'Colon', 1)");
        conn().execute("INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('Patients', 500), ('MedicalSum', 900)");
        conn().execute("DELETE FROM tblPlistFields");
        // These are the default list columns. NAMEX has DefaultSort -1 and a NULL width, DxDate
        // has sort order 1 and width 1300, and HeldFor has width 700.
        configure({{"NAMEX", -1, 0, QVariant()}, {"DxDate", 0, 1, 1300}, {"HeldFor", 0, 0, 700}});
        // The layout becomes main only after its tables exist. The calls that follow fix the user,
        // the date, the waits and the prompts so runs repeat, and interactive linkage starts
        // empty.
        useAsMain(layout);
        signOn("AB");
        fixToday();
        skipWaits();
        scriptPrompts();
        setInteractiveLinkage({});
    }
    void TearDown() override
    {
        // A window step that never came to run: the window was never asked for.
        for (const auto& step : windowSteps) {
            // A fired step has deleteLater'd its timer, so its QPointer is null. A timer that is
            // still active means its window never appeared.
            if (step && step->isActive())
                ADD_FAILURE() << "no modal window " << step->objectName().toStdString() << " was shown";
            // Deleting a null pointer does nothing, so only timers still pending are freed here.
            delete step.data();
        }
        windowSteps.clear();
        // Linkage is reset so a setting made by one test cannot carry into the next.
        setInteractiveLinkage({});
        RegistryTest::TearDown();
    }

    // Each PlistRow is one tblPlistFields row. An invalid width is stored as NULL.
    struct PlistRow {
        QString field;
        int defaultSort;
        int sortOrder;
        QVariant width;
    };
    void configure(const std::vector<PlistRow>& rows)
    {
        conn().execute("DELETE FROM tblPlistFields");
        // columnpos is numbered from 1 in the order of the vector.
        int pos = 1;
        // The NULL for an invalid width is a typed int null rather than an untyped QVariant.
        for (const auto& r : rows)
            conn().execute("INSERT INTO tblPlistFields (FieldName, DefaultSort, DefaultSortOrder, ColWidth, columnpos) "
                           "VALUES (?, ?, ?, ?, ?)",
                           {r.field, r.defaultSort, r.sortOrder, r.width.isValid() ? r.width : QVariant(QMetaType::fromType<int>()), pos++});
    }

    // An abstract in all three tables.
    void addAbstract(qint64 absRefId, int status1, int status2, const QString& name, const QString& dxDate,
                     const QList<int>& projects = {1}, qint64 patientId = 0, const QString& seq = "00",
                     qint64 medRefId = 0)
    {
        // LastName and FirstName are split from name at its commas, so "SMITH,ANN" gives SMITH and
        // ANN. RepHosp is always '0001234'.
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, NAMEX, "
                       "DxDate, LastName, FirstName, RepHosp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0001234')",
                       {absRefId, patientId, medRefId, seq, status1, status2, name, dxDate, name.section(',', 0, 0),
                        name.section(',', 1, 1)});
        // Key rows in Abstracts_2 and Abstracts_3 give the abstract a row in all three tables.
        core::testing::addKeyRows(conn(), {"Abstracts_2", "Abstracts_3"}, "AbsRefID", absRefId);
        core::testing::flagProjects(conn(), "ABSTRACTS", "AbsRefID", absRefId, projects);
    }
    void addPatient(qint64 id, const QString& last)
    {
        // NAMEX is the last name plus two commas, e.g. "JONES,,".
        conn().execute("INSERT INTO PATIENTS (PatientID, LastName, NAMEX) VALUES (?, ?, ?)", {id, last, last + ",,"});
        core::testing::addKeyRows(conn(), {"Patients_2"}, "PatientID", id);
    }
    void addTumor(qint64 medRefId, qint64 patientId, const QString& seq)
    {
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr) VALUES (?, ?, ?)", {medRefId, patientId, seq});
        // One row is added per extra tumour table, from 2 up to the layout's count. A count of 1
        // adds none.
        for (int t = 2; t <= layout->TumorTableCount(); ++t)
            conn().execute("INSERT INTO MEDICALSUM_" + QString::number(t) + " (MedRefID) VALUES (?)", {medRefId});
    }
    // A case on file: the patient, tumour "00" and its filed abstract.
    void addFiledCase(qint64 patientId, const QString& last, qint64 medRefId, qint64 absRefId)
    {
        addPatient(patientId, last);
        addTumor(medRefId, patientId, "00");
        // The abstract gets Status1 102, Status2 0, date 20000101 and project 1, and is linked to
        // this patient and tumour.
        addAbstract(absRefId, 102, 0, last + ",,", "20000101", {1}, patientId, "00", medRefId);
    }
    QStringList texts() const { return core::testing::messageTexts(*prompts); }
    // Every case and log row, to show that a refusal wrote nothing.
    QString snapshot()
    {
        // The queries run in a fixed order with ORDER BY, so two snapshots match only if no listed
        // row changed.
        return core::testing::rowsText(conn(),
                                       {"SELECT PatientID FROM PATIENTS ORDER BY PatientID",
                                        "SELECT MedRefID, PatientID, SeqNumCentr FROM MEDICALSUM ORDER BY MedRefID",
                                        "SELECT AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, "
                                        "HeldFor FROM ABSTRACTS ORDER BY AbsRefID",
                                        "SELECT RekeyID, ActionCode FROM REKEYLOG ORDER BY RekeyID"});
    }

    // Runs action once on the modal window of that object name, when it is shown (it is looked
    // for while modal loops run, so loops spun before it do not use the step up).
    void whenShown(const QString& name, std::function<void(QWidget*)> action)
    {
        // The timer has no parent. It is kept through a QPointer in windowSteps so TearDown can
        // check and free it.
        auto* timer = new QTimer;
        timer->setObjectName(name);
        // Polls every 5 ms while event loops run.
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
            QWidget* w = QApplication::activeModalWidget();
            // Any other modal window, or none, leaves the timer polling.
            if (!w || w->objectName() != name)
                return;
            // Stopping before the action keeps a nested modal loop started inside the action from
            // firing this step again.
            timer->stop();
            timer->deleteLater();
            action(w);
        });
        timer->start();
        windowSteps.emplace_back(timer);
    }

    // Shared so useAsMain and the tests see the same layout, which must outlive the case tables
    // built from it.
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    // Null entries are steps that already ran.
    std::vector<QPointer<QTimer>> windowSteps;
};

} // namespace quendle::pending::testkit
