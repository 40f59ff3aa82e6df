/*
 * Builds a per-test registry database for the case-editor suites: the main schema, case tables
 * made from a small layout that a suite may widen, three projects, and a record factory on the
 * shared connection. SetUp runs in a fixed order: the layout is complete before the tables are
 * created from it, and the factory comes after the tables. The global grid, case-editor, edit and
 * validation-table state is reset on the way in and again on the way out. The add helpers insert
 * rows with fixed filler columns. makeCase, sexTable and snapshot give each test the same case, a
 * SEX code table and a whole-database text for before-and-after checks.
 */
#pragma once

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/Today.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/ValidationTables.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <memory>

namespace quendle::case_editor::testkit {

// Case tables over a small layout, a PROJECTS table, gconMain and the data services on the
// test database, a signed-on user, a fixed today and a scripted prompter.
class CaseEditorDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        auto builder = dataobjects::testkit::smallLayout();
        builder.field(159, "TwinA", 4)
            .field(203, "TwinB", 4)
            .field(2810, "CSExt", 3)
            .tumor(1)
            .unpositioned(9150, "DateFacUpdated")
            .unpositioned(9160, "DateTumUpdated")
            .tumor(1)
            .abstractTable(0)
            .unpositioned(9170, "EDITORINIT")
            .tumor(1);
        // The suite's own fields are added before build(), so createCaseTables below makes columns
        // for them too.
        extendLayout(builder);
        layout = std::make_shared<dataobjects::NAACCRInfo>(builder.build());
        dataobjects::createCaseTables(conn(), *layout);
        // Projects 3 and 7 have type 1 and project 2 has type 2; makeCase flags the patient into
        // all three and its rows into some.
        conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType, ProjectPriority) VALUES "
                       "(3, 'CANCER3', 1, 1), (2, 'NONAN', 2, 1), (7, 'SEVEN', 1, 2)");
        // The factory is made only after the tables exist and uses the same shared connection and
        // layout as the controller.
        factory = std::make_shared<dataobjects::RecordObjectFactory>(sharedConn(), layout);
        useAsMain(layout);
        // These resets clear global state that an earlier test may have changed, so each test
        // starts from the defaults.
        core::resetGridState();
        resetCaseEditorState();
        edits::resetEditState();
        core::resetValidationTableCache();
        core::coreState().gblnViewUnconsolidatedAbstracts = false;
        signOn("AB");
        fixToday();
        skipWaits();
        scriptPrompts();
    }
    void TearDown() override
    {
        // The installed hooks are cleared because a test's hook lambdas capture that test's locals
        // by reference and must not be called after it ends.
        SetPerFieldEdit({});
        SetStageUpdate({});
        SetStageDerivation({});
        core::resetGridState();
        resetCaseEditorState();
        // The factory holds the shared connection, so it is released before the base teardown
        // runs.
        factory.reset();
        RegistryTest::TearDown();
    }

    // More fields for a suite's own cases (added after the common ones).
    virtual void extendLayout(dataobjects::testkit::LayoutBuilder&) {}

    std::unique_ptr<CaseController> controller()
    {
        return std::make_unique<CaseController>(layout, factory, &conn());
    }

    void addPatient(qint64 id, const QString& last, const QString& first, const QList<int>& projects = {})
    {
        conn().execute("INSERT INTO PATIENTS (PatientID, LastName, FirstName, MiddleName, REMARKS) "
                       "VALUES (?, ?, ?, 'Q', 'patient notes')",
                       {id, last, first});
        core::testing::flagProjects(conn(), "PATIENTS", "PatientID", id, projects);
    }
    void addTumor(qint64 medRefId, qint64 patientId, const QVariant& seq, const QString& dxDate = "20200315",
                  const QList<int>& projects = {})
    {
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr, PSite, DxDate, AgeDx, REMARKS) "
                       "VALUES (?, ?, ?, 'C500', ?, '061', 'tumour notes')",
                       {medRefId, patientId, seq, dxDate});
        core::testing::flagProjects(conn(), "MEDICALSUM", "MedRefID", medRefId, projects);
    }
    void addAbstract(qint64 absRefId, qint64 patientId, qint64 medRefId, const QVariant& seq, int status1 = 103,
                     int status2 = 0, const QVariant& repHosp = QString("0000000042"), const QList<int>& projects = {})
    {
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, RepHosp, "
                       "LastName, FirstName, MiddleName, PSite, REMARKS) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, 'DOE', 'JANE', 'QUINN', 'C501', 'abstract remarks')",
                       {absRefId, patientId, medRefId, seq, status1, status2, repHosp});
        core::testing::flagProjects(conn(), "ABSTRACTS", "AbsRefID", absRefId, projects);
    }
    // Case 55: patient in projects 3 and 7 (analytic) and 2 (not); tumours 01 (MedRefID 501)
    // and 02 (502); abstracts 7001 (01), 7002 (02), 7003 (01, duplicate), a pending one and one
    // whose number matches no tumour.
    void makeCase()
    {
        // The names keep a trailing and a leading space, so tests can see whether a value is shown
        // or saved untrimmed.
        addPatient(55, "DOE ", " JANE", {2, 3, 7});
        addTumor(501, 55, "01", "20200315", {3});
        addTumor(502, 55, "02", "20010601");
        addAbstract(7001, 55, 501, "01", 103, 0, QString("0000000042"), {2, 7});
        // This QVariant is a null string, so this abstract's RepHosp is stored as SQL NULL rather
        // than as an empty text.
        addAbstract(7002, 55, 502, "02", 104, 6, QVariant(QMetaType(QMetaType::QString)));
        addAbstract(7003, 55, 501, "01", 103, 9);
        addAbstract(7004, 55, 501, "01", 99, 0);
        // MedRefID 0 ties this abstract to no tumour, although its sequence number is "05".
        addAbstract(7005, 55, 0, "05", 103, 0);
    }
    // The validation table of SEX (item 220): codes and labels in order.
    static void sexTable(const QList<std::pair<QString, QString>>& rows)
    {
        // Only one table is set up. Its rows start at index 1, so for three rows RowCode and
        // RowLabel entries 1 to 3 are filled and entry 0 is left alone.
        auto& cache = core::validationTableCache();
        cache.TableCount = 1;
        cache.TableItemNo[0] = 220;
        cache.TableFirstRow[0] = 1;
        cache.TableRowCount[0] = int(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            cache.RowCode[std::size_t(i + 1)] = rows[i].first;
            cache.RowLabel[std::size_t(i + 1)] = rows[i].second;
        }
    }
    int index(const QString& name) const { return layout->IndexOfField(name); }
    // The grid row of a field; -1 when the grid has none.
    static int row(const core::FieldGrid& grid, const QString& name)
    {
        return core::FindGridRow(grid, name);
    }
    // Every case and log row (the lock columns aside), to compare before and after a failure.
    QString snapshot()
    {
        // NULL prints as "<null>" so that it differs from an empty text, and the Locked columns
        // are skipped because a failed save may change them.
        return core::testing::rowsText(
            conn(),
            {"SELECT * FROM PATIENTS ORDER BY PatientID", "SELECT * FROM MEDICALSUM ORDER BY MedRefID",
             "SELECT * FROM ABSTRACTS ORDER BY AbsRefID", "SELECT * FROM ICULOG ORDER BY ZURLogID",
             "SELECT BaseIDName, BaseID FROM BaseIDs ORDER BY BaseIDName"},
            {.null = "<null>", .skipColumnsNamed = "Locked"});
    }

    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    std::shared_ptr<dataobjects::RecordObjectFactory> factory;
};

} // namespace quendle::case_editor::testkit
