/*
 * Fixtures for the import tests. ImportDb builds a main registry and sets up the import over it.
 * It applies the schema, zeroes four BaseIDs counters, builds case tables from the shared
 * delivered layout and adds projects 1 and 3 of type 1 and project 7 of type 2. It also sets user
 * "AB ", a fixed today and scripted prompts, then creates a record object factory and a
 * NaaccrImport, plus settings for an unattended run that links during import. Helpers generate,
 * write and edit fixed-width records, and snapshot renders the case tables and counters as text
 * for before-and-after comparison. ImportReportDb adds a report database under a temporary program
 * folder and records each report the viewer is asked to show.
 */
#pragma once

#include "main/core/CoreState.h"
#include "main/core/NextId.h"
#include "main/core/Today.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/import/NaaccrImport.h"
#include "main/linkage/LinkageRun.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportViewer.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/SourcePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace quendle::import::testkit {

// A main registry over the delivered layout, with the import's counters, three projects, a
// fixed today and a scripted prompter.
class ImportDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        // Runs first because every later step uses conn().
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        // Each counter starts at 0. The factory takes its new IDs from these rows through
        // GetNextBaseIDOn, so they must exist before it is created.
        for (const char* name : {"Patients", "MedicalSum", "Abstracts", "ImportLog"})
            conn().execute("INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES (?, 0)", {QString(name)});
        layout = core::testing::sharedDeliveredLayout();
        // The case tables follow the layout, so the layout has to be loaded first.
        dataobjects::createCaseTables(conn(), *layout);
        conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType) VALUES (1, 'Main', 1), (3, 'Breast', 1), "
                       "(7, 'Outreach', 2)");
        useAsMain();
        // The user ID carries a trailing space; settings.userId below uses the same text.
        core::coreState().gstrUserID = "AB ";
        fixToday();
        linkage::linkageSettings() = {};
        scriptPrompts();
        auto c = sharedConn();
        // The lambda captures the shared connection by value, which keeps it alive as long as the
        // factory. Each new ID is read from the named counter.
        factory = std::make_unique<dataobjects::RecordObjectFactory>(
            c, layout, [c](const QString& name) { return core::GetNextBaseIDOn(*c, name, {}); });
        // The importer holds references to the factory and the layout, which is why TearDown
        // resets it before the factory.
        importer = std::make_unique<NaaccrImport>(conn(), *factory, *layout, layout->Version(), *prompts);
        settings.userId = "AB ";
        settings.unattended = true;
        // Projects 1 and 3, both of type 1, are marked with -1, the value ChosenProjectFlags gives
        // a chosen project. Project 7 is left out.
        settings.projectFlags[1] = -1;
        settings.projectFlags[3] = -1;
        settings.linkage.gblnLinkDuringImport = true;
        settings.linkage.giSurePatientMatch = 90;
        settings.linkage.giScoreDifferenceForPatientLink = 5;
        settings.linkage.giPotentialPatientMatch = 50;
        // Three matching fields weighted 40, 30 and 30, which add up to 100. Only LastName has 1
        // in its fourth slot.
        settings.matching = {{"LastName", 40, QString::fromLatin1(linkage::kNoMissingValues), 1, 0, {}},
                             {"FirstName", 30, QString::fromLatin1(linkage::kNoMissingValues), 0, 0, {}},
                             {"BIRTHDATE", 30, QString::fromLatin1(linkage::kNoMissingValues), 0, 0, {}}};
    }
    void TearDown() override
    {
        // The import linkage run and the linkage settings are process-wide, so they are cleared
        // here to keep them from reaching the next test.
        setImportLinkageRun({});
        linkage::linkageSettings() = {};
        importer.reset();
        factory.reset();
        RegistryTest::TearDown();
    }

    dataobjects::testkit::GeneratedFile generate(int patients, std::uint32_t seed = 7, bool crlf = true)
    {
        dataobjects::testkit::GeneratorOptions o;
        // A fixed default seed makes the generated file the same on every run.
        o.seed = seed;
        o.patients = patients;
        o.crlf = crlf;
        return dataobjects::testkit::generateRecordFile(*layout, o);
    }
    QString write(const QByteArray& bytes, const QString& name = "abstracts.txt")
    {
        const QString path = dir.filePath(name);
        dataobjects::testkit::writeRecordFile(path, bytes);
        return path;
    }
    // The records of a file, one text each, with one changed by edit.
    QStringList texts(const dataobjects::testkit::GeneratedFile& file)
    {
        QStringList out;
        for (const auto& r : file.records)
            out << r.text;
        return out;
    }
    // A record that starts a new case when nothing matches it (facility sequence "00").
    QString newCaseRecord()
    {
        // Scans six generated patients and returns the first record whose SeqNumHosp is "00". An
        // absent value counts as not "00". If none matches, it returns an empty QString.
        const auto file = generate(6);
        const int i = layout->IndexOfField("SeqNumHosp");
        for (const auto& r : file.records)
            if (r.values.at(i).value_or("") == "00")
                return r.text;
        return {};
    }
    // The records with AbsRefIDs from first on.
    QStringList renumbered(QStringList records, int first)
    {
        // The list is taken by value, so the caller's copy is unchanged. renumbered(x, 500) gives
        // AbsRefIDs 500, 501 and so on.
        for (QString& r : records)
            r = setField(r, "AbsRefID", QString::number(first++));
        return records;
    }
    QString setField(QString record, const QString& field, const QString& value)
    {
        const int i = layout->IndexOfField(field);
        // FieldStart is 1-based, hence the -1. The value is padded with spaces and cut to the
        // field length, so the record keeps its length. For example, "501" in the 10-character
        // AbsRefID becomes "501" followed by 7 spaces.
        record.replace(layout->FieldStart(i) - 1, layout->FieldLength(i),
                       value.leftJustified(layout->FieldLength(i), ' ', true));
        return record;
    }
    // Every case table, the detail rows and the case counters, to compare before and after.
    QString snapshot()
    {
        // The ImportLog counter is left out, so a run that only adds a log row still compares
        // equal.
        return core::testing::rowsText(
            conn(),
            {"SELECT PatientID FROM PATIENTS ORDER BY PatientID", "SELECT PatientID FROM PATIENTS_2 ORDER BY PatientID",
             "SELECT MedRefID FROM MEDICALSUM ORDER BY MedRefID", "SELECT AbsRefID FROM ABSTRACTS ORDER BY AbsRefID",
             "SELECT AbsRefID FROM ABSTRACTS_2 ORDER BY AbsRefID", "SELECT AbsRefID FROM ABSTRACTS_3 ORDER BY AbsRefID",
             "SELECT DetailID FROM ImportDetail ORDER BY DetailID",
             "SELECT BaseIDName, BaseID FROM BaseIDs WHERE BaseIDName <> 'ImportLog' "
             "ORDER BY BaseIDName"},
            {.null = QString(), .skipColumnsNamed = QString()});
    }

    QTemporaryDir dir;
    std::shared_ptr<const dataobjects::NAACCRInfo> layout;
    std::unique_ptr<dataobjects::RecordObjectFactory> factory;
    std::unique_ptr<NaaccrImport> importer;
    ImportSettings settings;
};

// The import registry with a program folder holding the report database and its tables; the
// reports the windows would show are kept instead.
class ImportReportDb : public ImportDb {
protected:
    void SetUp() override
    {
        ImportDb::SetUp();
        // The mdbs folder and QUENDLE_HOME are set up before the report connection is closed and
        // its schema is run. The reopened connection is then used for the report tables of this
        // test.
        ASSERT_TRUE(QDir(home.path()).mkpath("mdbs"));
        qputenv("QUENDLE_HOME", home.path().toUtf8());
        reports::closeReportConnection();
        reports::reportConnection()->executeScript(testsupport::readSource("setup/schema/report.sql"));
        // The program's viewer is kept so that TearDown can put it back. The replacement stores
        // each report definition in shown and returns no dialog.
        m_viewer = reports::reportViewer();
        reports::reportViewer() = [this](const report::ReportDefinition& r, QWidget*, report::PreviewMode) {
            shown.push_back(r);
            return static_cast<QPrintPreviewDialog*>(nullptr);
        };
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, and closes the report connection before the environment
        // variable goes.
        reports::reportViewer() = m_viewer;
        reports::closeReportConnection();
        qunsetenv("QUENDLE_HOME");
        ImportDb::TearDown();
    }
    db::Connection& reportDb() { return *reports::reportConnection(); }

    QTemporaryDir home;
    std::vector<report::ReportDefinition> shown;

private:
    reports::ReportViewer m_viewer;
};

} // namespace quendle::import::testkit
