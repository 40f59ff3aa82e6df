/*
 * Fixture for the report tests. SetUp builds a registry with the case tables, loads small lookup
 * and county tables into that same connection, then creates a report database beside it through
 * CreateReportsTables. Tests add data through addTumor and addAbstract, which draw their keys from
 * one counter, and read the report database back with reportRows.
 */
#pragma once

#include "main/core/testkit/RegistryTest.h"
#include "main/reports/ReportDatabase.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Connection.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SourcePath.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

namespace quendle::reports::testing {

// A registry with the delivered case tables and small lookup tables (in the same database,
// standing for the validation-code database), and a report database beside it with its tables.
class ReportsDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        dataobjects::createCaseTables(conn(), *core::testing::sharedDeliveredLayout());
        // The validation schema creates, in the registry database itself, the lookup tables that
        // the inserts below fill.
        conn().executeScript(testsupport::readSource("data/validation/schema.sql"));
        // Tests rely on some rows being absent: sex 8, behaviour "" and county 777 have no rows,
        // WY has no counties, and race 99 has a row but no tumour.
        const char* lookups[][3] = {
            {"SexTab", "1", "Male"},           {"SexTab", "2", "Female"},          {"SexTab", "9", "Unknown"},
            {"Race1Tab", "01", "White"},       {"Race1Tab", "02", "Black"},        {"Race1Tab", "99", "Unknown"},
            {"SpanOrgTab", "0", "Non-Spanish"}, {"SpanOrgTab", "1", "Mexican"},
            {"BehaviorTab", "2", "In situ"},   {"BehaviorTab", "3", "Malignant"},
            {"TypeRepSrcTab", "1", "Hospital"}, {"TypeRepSrcTab", "7", "Death certificate"},
            {"DxConfTab", "1", "Positive histology"}, {"DxConfTab", "9", "Unknown"},
            {"Statetab", "OH", "Ohio"},        {"Statetab", "MI", "Michigan"},     {"Statetab", "WY", "Wyoming"},
            {"HOSPCODES", "H1", "Alpha Hospital"}, {"HOSPCODES", "H2", "Beta Clinic"},
            {"HOSPCODES", "H3", "Central Hospital"},
        };
        for (const auto& l : lookups)
            conn().execute(QStringLiteral("INSERT INTO %1 (value, label) VALUES (?, ?)").arg(l[0]), {l[1], l[2]});
        // County numbers go in as integers; the report database's lnkCountyTab holds them as
        // "001", "003" and so on.
        const std::tuple<const char*, int, const char*> counties[] = {
            {"OH", 1, "Adams"}, {"OH", 3, "Allen"}, {"OH", 5, "Ashland"}, {"MI", 1, "Alcona"}, {"*", 999, "County unknown"}};
        for (const auto& [state, number, name] : counties)
            conn().execute("INSERT INTO COUNTYTAB (COUNTYSTATE, CountyNum, CountyName) VALUES (?, ?, ?)",
                           {state, number, name});
        // The report database is a file in the registry's temporary directory, and it gets its
        // tables before any test body runs.
        m_reports = db::Connection::connect("Driver=SQLite;Database=" + db().tempPath() + "/reports.sqlite",
                                            db::Connection::OpenOptions{true});
        CreateReportsTables(*m_reports, conn());
    }
    void TearDown() override
    {
        // The report connection is dropped before the registry fixture tears down.
        m_reports.reset();
        RegistryTest::TearDown();
    }
    db::Connection& reports() { return *m_reports; }

    // One patient with one tumour; the MEDICALSUM_2 row only when tumour2 is given.
    struct Tumor {
        // The defaults give a male, White, non-Hispanic tumour of 2026 with behaviour 3, in OH
        // county 001, with a MEDICALSUM_2 row holding codes 1 and 1.
        QVariant sex = "1", race = "01", hispanic = "0";
        QVariant dxDate = "20260101", behavior = "3", state = "OH", county = "001";
        // Set this to std::nullopt to leave out the MEDICALSUM_2 row.
        std::optional<std::pair<QVariant, QVariant>> tumor2 = std::pair<QVariant, QVariant>{"1", "1"};
    };
    void addTumor(const Tumor& t)
    {
        // The same id serves as PatientID and MedRefID, and the counter is shared with
        // addAbstract, so ids never repeat within a test.
        const qint64 id = ++m_nextId;
        conn().execute("INSERT INTO PATIENTS (PatientID, SEX, RACE1, HISPANIC) VALUES (?, ?, ?, ?)",
                       {id, t.sex, t.race, t.hispanic});
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, DxDate, BehaviorICDO3, DxState, DxCounty) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       {id, id, t.dxDate, t.behavior, t.state, t.county});
        if (t.tumor2)
            conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID, TypeRepSrc, DxConf) VALUES (?, ?, ?)",
                           {id, t.tumor2->first, t.tumor2->second});
    }

    // One abstract; its ABSTRACTS_3 row only when a received date is given.
    void addAbstract(const QVariant& repHosp, const QString& dxDate, int status1, int status2 = 0,
                     const QString& created = "20240101", const QVariant& received = {})
    {
        const qint64 id = ++m_nextId;
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, RepHosp, DxDate, Status1, Status2, DATECREATED) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       {id, repHosp, dxDate, status1, status2, created});
        // A default QVariant is invalid, so no ABSTRACTS_3 row is written unless a date is passed.
        if (received.isValid())
            conn().execute("INSERT INTO ABSTRACTS_3 (AbsRefID, dtCaseRptRcvd) VALUES (?, ?)", {id, received});
    }

    // The rows of a query on the report database, each row's values joined by "|".
    QStringList reportRows(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = reports().exec(sql);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << values.join(u'|');
        }
        return out;
    }

private:
    std::shared_ptr<db::Connection> m_reports;
    // Incremented before use, so the first id is 1.
    qint64 m_nextId = 0;
};

} // namespace quendle::reports::testing
