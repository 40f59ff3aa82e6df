// The frequency report over 200,000 generated tumours on SQLite: the counting of every coded
// item into the report database and the reading of its rows for the report.
#include "main/reports/FrequencyReport.h"
#include "main/reports/ReportDatabase.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "testsupport/BenchKeep.h"
#include "testsupport/BenchSize.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/SourcePath.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

using namespace quendle;

namespace {

const int kTumours = bench::sized(200000, 5000);
// Generated years run from 1995 to 2027, so tumours dated 2027 fall after this year and are left
// out of the expected counts.
constexpr int kCurrentYear = 2026;
// The race look-up's codes; the data also has a race the look-up lacks ("11").
const QStringList kListedRaces{"01", "02", "03", "04", "05", "06", "07", "08", "10", "99"};

// Holds the main SQLite database (case tables, validation look-ups and generated tumours) and a
// separate reports database. It also holds the counts the report must reproduce, which are tallied
// while the rows are generated.
struct Registry {
    db::testkit::TestDatabase database{db::Engine::SQLite};
    std::shared_ptr<db::Connection> main = database.connect();
    std::shared_ptr<db::Connection> reports;
    // Tumours the report counts: dated, in a year up to the current one.
    qint64 inYearColumns = 0;
    // Of those, the tumours whose race has a row in the race look-up.
    qint64 inYearColumnsRaceListed = 0;

    Registry()
    {
        dataobjects::createCaseTables(*main, testsupport::deliveredLayout());
        main->executeScript(testsupport::readSource("data/validation/schema.sql"));
        db::atomically(*main, [&] {
            // Each code gets the label "Code " plus the code, which the final check matches with
            // LIKE 'Code %'.
            const auto lookup = [&](const char* table, QStringList codes) {
                for (const QString& c : codes)
                    main->execute(QStringLiteral("INSERT INTO %1 (value, label) VALUES (?, ?)").arg(table), {c, "Code " + c});
            };
            lookup("SexTab", {"1", "2", "9"});
            lookup("Race1Tab", kListedRaces);
            lookup("SpanOrgTab", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
            lookup("BehaviorTab", {"0", "1", "2", "3"});
            lookup("TypeRepSrcTab", {"1", "2", "3", "4", "5", "6", "7", "8"});
            lookup("DxConfTab", {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
            // Only odd county numbers from 1 to 175 are inserted for OH, 88 rows in all.
            for (int county = 1; county <= 175; county += 2)
                main->execute("INSERT INTO COUNTYTAB (COUNTYSTATE, CountyNum, CountyName) VALUES ('OH', ?, ?)",
                              {county, QStringLiteral("County %1").arg(county)});
        });

        // The fixed seed makes the generated rows, and therefore the expected counts, identical on
        // every run.
        std::mt19937 random(29);
        // The pick is uniform over list positions, so repeated entries weight a value: sex "2"
        // comes up 2 times in 4.
        const auto pick = [&](const QStringList& values) { return values[int(random() % values.size())]; };
        db::atomically(*main, [&] {
            QSqlQuery patient(main->database()), tumour(main->database()), tumour2(main->database());
            patient.prepare("INSERT INTO PATIENTS (PatientID, SEX, RACE1, HISPANIC) VALUES (?, ?, ?, ?)");
            tumour.prepare("INSERT INTO MEDICALSUM (MedRefID, PatientID, DxDate, BehaviorICDO3, DxState, DxCounty) "
                           "VALUES (?, ?, ?, ?, ?, ?)");
            tumour2.prepare("INSERT INTO MEDICALSUM_2 (MedRefID, TypeRepSrc, DxConf) VALUES (?, ?, ?)");
            // Each id is both a PatientID and a MedRefID, one tumour per patient.
            for (qint64 id = 1; id <= kTumours; ++id) {
                patient.addBindValue(id);
                patient.addBindValue(pick({"1", "2", "2", "9"}));
                // "11" is missing from kListedRaces and is drawn 1 time in 7; "01" is drawn 3
                // times in 7.
                const QString race = pick({"01", "01", "01", "02", "03", "99", "11"});
                patient.addBindValue(race);
                patient.addBindValue(pick({"0", "0", "0", "1", "2", "9"}));
                patient.exec();
                const int year = 1995 + int(random() % 33);
                tumour.addBindValue(id);
                tumour.addBindValue(id);
                // About 1 tumour in 500 gets a NULL DxDate and is counted in neither total.
                const bool dated = random() % 500 != 0;
                inYearColumns += dated && year <= kCurrentYear;
                // The race total is the year total restricted to races with a look-up row.
                inYearColumnsRaceListed += dated && year <= kCurrentYear && kListedRaces.contains(race);
                // The date is written as YYYYMMDD with the month from 01 to 12 and the day from 01
                // to 28, for example "20030507".
                tumour.addBindValue(!dated ? QVariant()
                                           : QVariant(QStringLiteral("%1%2%3")
                                                          .arg(year)
                                                          .arg(1 + random() % 12, 2, 10, QChar('0'))
                                                          .arg(1 + random() % 28, 2, 10, QChar('0'))));
                tumour.addBindValue(pick({"0", "2", "3", "3", "3", "1"}));
                tumour.addBindValue(random() % 10 < 7 ? "OH" : "MI");
                tumour.addBindValue(QStringLiteral("%1").arg(1 + random() % 180, 3, 10, QChar('0')));
                tumour.exec();
                // About 19 tumours in 20 get a MEDICALSUM_2 row; the rest have none there.
                if (random() % 20 != 0) {
                    tumour2.addBindValue(id);
                    tumour2.addBindValue(pick({"1", "1", "1", "2", "3", "4", "5", "6", "7", "8"}));
                    tumour2.addBindValue(pick({"1", "1", "1", "2", "4", "5", "6", "7", "8", "9"}));
                    tumour2.exec();
                }
            }
        });
        reports = db::Connection::connect("Driver=SQLite;Database=" + database.tempPath() + "/reports.sqlite",
                                          db::Connection::OpenOptions{true});
        // With synchronous off, SQLite does not wait for the report writes to reach disk.
        reports->exec("PRAGMA synchronous=OFF");
        reports::CreateReportsTables(*reports, *main);
    }
};

void BM_FrequencyReport(benchmark::State& state)
{
    // The static builds the generated registry once, on the first run, and keeps it for later
    // runs.
    static Registry registry;
    reports::FrequencyOptions options;
    options.state = "OH";
    options.zeroSuppress = true;
    // This must match kCurrentYear, the cut the expected totals were counted with.
    options.currentYear = kCurrentYear;
    double ms = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        reports::ComputeFrequencies(*registry.main, *registry.main, *registry.reports, options);
        const report::DataTable table = reports::readFrequencyRows(*registry.reports);
        // The timing covers both the computation and the reading of the rows. ms is summed over
        // iterations, and kAvgIterations later divides it by the iteration count.
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        rows = table.rowCount();
        bench::keep(rows);
    }
    // Each tumour in the year columns has a sex and a race: the rows of each group add up to all of
    // them. Every sex has its row from the look-up, with its label; so has every race but one.
    QSqlQuery sums = registry.reports->exec(
        "SELECT SUM(CASE WHEN GroupSeq = 1 THEN Total ELSE 0 END), "
        "SUM(CASE WHEN GroupSeq = 1 AND Label LIKE 'Code %' THEN Total ELSE 0 END), "
        "SUM(CASE WHEN GroupSeq = 2 THEN Total ELSE 0 END), "
        "SUM(CASE WHEN GroupSeq = 2 AND Label LIKE 'Code %' THEN Total ELSE 0 END) FROM FrequencyReport");
    sums.next();
    // Column 0 totals the whole sex group and column 1 only its look-up-labelled rows. Both must
    // equal the in-year count, since every generated sex has a look-up row. The race columns
    // differ only by the unlisted "11".
    if (rows == 0 || sums.value(0).toLongLong() != registry.inYearColumns ||
        sums.value(1).toLongLong() != registry.inYearColumns)
        state.SkipWithError("the sex rows do not count every tumour of the years shown under its look-up row");
    else if (sums.value(2).toLongLong() != registry.inYearColumns ||
             sums.value(3).toLongLong() != registry.inYearColumnsRaceListed)
        state.SkipWithError("the race rows do not count every tumour of the years shown, the listed races "
                            "under their look-up rows");
    // The row count comes from the last iteration.
    state.counters["rows"] = rows;
    // Wall-clock milliseconds per report run.
    state.counters["ms_frequency_report"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrequencyReport)->Unit(benchmark::kMillisecond);

} // namespace
