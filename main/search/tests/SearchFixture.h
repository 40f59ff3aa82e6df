/*
 * Test fixture that builds a main database over the delivered layout and fills it with a fixed
 * registry generated from formulas: 60 patients and 150 abstracts. SetUp lays down the schema and
 * the case tables, then in one atomic block inserts the four projects and calls generate, which
 * passes each record to add. add writes the record's row and its key rows and keeps a copy in
 * records, so tests can work out expected search results from the same data that was stored.
 */
#pragma once

#include "main/core/testkit/RegistryTest.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <set>
#include <vector>

namespace quendle::search::testing {

// One generated record of the registry: a patient (a case) or an abstract.
struct GeneratedRecord {
    bool patient = false;
    qint64 id = 0;        // PatientID or AbsRefID
    qint64 patientId = 0; // the case an abstract is filed in (0: none)
    QString name;         // NAMEX
    QString ssn;
    QString birth;        // yyyymmdd
    int status1 = 0;
    // Project ids whose PROJECTn column add sets to -1; add writes nothing to the other project
    // columns.
    std::set<int> projects;
};

// A main database over the delivered layout with a generated registry: projects 1 and 2
// analytic, 3 and 4 non-analytic; patients and abstracts of every status with names (some
// with apostrophes), social security numbers, birth dates and project flags spread over them.
class SearchDb : public core::testing::RegistryTest {
protected:
    // The schema and case tables must exist before any insert; the projects and all generated
    // records then go in as one atomic block.
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn(), false);
        dataobjects::createCaseTables(conn(), layout());
        db::atomically(conn(), [&] {
            for (const auto& [id, name, type] : {std::tuple{1, "STATE", 1}, {2, "SEER", 1}, {3, "NONAN", 2}, {4, "OTHER", 2}})
                conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                               "VALUES (?, ?, ?, 1)",
                               {id, QString::fromLatin1(name), type});
            generate();
        });
    }

    static const dataobjects::NAACCRInfo& layout() { return *core::testing::sharedDeliveredLayout(); }

    // cols and values grow in step, and the statement gets one "?" per column. Abstracts also
    // carry PatientID. Key rows go to Patients_2, or to Abstracts_2 and Abstracts_3. The copy
    // pushed to records is what tests compare against.
    void add(const GeneratedRecord& r)
    {
        QStringList cols{r.patient ? "PatientID" : "AbsRefID", "NAMEX", "SOCSEC", "BIRTHDATE", "Status1"};
        QVariantList values{r.id, r.name, r.ssn, r.birth, r.status1};
        if (!r.patient) {
            cols << "PatientID";
            values << r.patientId;
        }
        for (int p : r.projects) {
            cols << QStringLiteral("PROJECT%1").arg(p);
            values << -1;
        }
        const QString table = r.patient ? "PATIENTS" : "ABSTRACTS";
        conn().execute("INSERT INTO " + table + " (" + cols.join(", ") + ") VALUES (" +
                           QStringList(cols.size(), "?").join(", ") + ")",
                       values);
        core::testing::addKeyRows(conn(),
                                  r.patient ? QStringList{"Patients_2"} : QStringList{"Abstracts_2", "Abstracts_3"},
                                  r.patient ? "PatientID" : "AbsRefID", r.id);
        records.push_back(r);
    }

    void generate()
    {
        static const char* last[] = {"SMITH", "O'BRIEN", "ABBOTT", "ABEL", "D'ARCY", "JONES", "ABRAMS", "O'NEIL"};
        static const char* first[] = {"ANN", "JOHN", "MARY", "PAT"};
        static const int statuses[] = {99, 98, 97, 103, 101};
        // Patient i = 3: id 1003, name "ABEL,PAT,", SSN 123450021, birth "19430404", odd so in
        // project 1 and divisible by 3 so also in project 2.
        for (int i = 1; i <= 60; ++i) {
            GeneratedRecord p;
            p.patient = true;
            p.id = 1000 + i;
            p.name = QStringLiteral("%1,%2,").arg(last[i % 8], first[i % 4]);
            p.ssn = QStringLiteral("%1").arg(123450000 + i * 7, 9, 10, QLatin1Char('0'));
            p.birth = QStringLiteral("19%1%2%3").arg(40 + i % 50).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            p.status1 = 0;
            if (i % 2)
                p.projects.insert(1);
            if (i % 3 == 0)
                p.projects.insert(2);
            add(p);
        }
        for (int i = 1; i <= 150; ++i) {
            GeneratedRecord a;
            a.id = 500000 + i;
            a.status1 = statuses[i % 5];
            // Status 103 or 101 (i % 5 of 3 or 4) always files the abstract in a case, and so does
            // i % 7 == 0; the case is patient i % 60 + 1. For example, i = 4 gives status 101 and
            // case 1005, i = 7 gives status 97 and case 1008, and i = 60 gives case 1001.
            a.patientId = a.status1 >= 100 ? 1000 + (i % 60) + 1 : (i % 7 == 0 ? 1000 + i % 60 + 1 : 0);
            a.name = QStringLiteral("%1,%2,").arg(last[(i * 3) % 8], first[i % 4]);
            // Matches the SSN of patient i % 40 when that is 1 to 39; i = 40, 80 and 120 give
            // 123450000, which no patient has.
            a.ssn = QStringLiteral("%1").arg(123450000 + (i % 40) * 7, 9, 10, QLatin1Char('0'));
            // Same formula as the patients, so abstract i up to 60 shares its birth date with
            // patient i, and no later abstract shares one with any patient.
            a.birth = QStringLiteral("19%1%2%3").arg(40 + i % 50).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            // For example, i = 5 gives projects 2 and 1, and i = 3 gives project 4 only.
            a.projects.insert(1 + i % 4);
            if (i % 5 == 0)
                a.projects.insert(1);
            add(a);
        }
    }

    std::vector<GeneratedRecord> records;
};

} // namespace quendle::search::testing
