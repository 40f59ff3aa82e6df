// The relational integrity check over a generated registry on SQLite: 50,000 patients, two
// tumours and two filed abstracts each; some patients have no tumour, some tumours no abstract.
#include "main/admin/IntegrityCheck.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "testsupport/BenchKeep.h"
#include "testsupport/BenchSize.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quendle;

namespace {

// Builds only the four tables the check reads and fills them, counting into expected as each row
// goes in, so the expected result always matches the rows actually inserted.
struct Fixture {
    db::testkit::TestDatabase database{db::Engine::SQLite};
    std::shared_ptr<db::Connection> conn = database.connect();
    QTemporaryDir folder;
    // What the check must find.
    admin::IntegrityResult expected;

    // With 50,000 patients, 50 of them (997, 1994, … 49,850) get no tumour. Every other patient
    // gets two tumours, and each tumour gets one abstract unless its key is a multiple of 1009.
    explicit Fixture(int patients)
    {
        db::Connection& c = *conn;
        c.execute("CREATE TABLE PATIENTS (PatientID BIGINT PRIMARY KEY)");
        c.execute("CREATE TABLE MEDICALSUM (MedRefID BIGINT PRIMARY KEY, PatientID BIGINT, SeqNumCentr VARCHAR(2), DxDate VARCHAR(8))");
        c.execute("CREATE TABLE ABSTRACTS (AbsRefID BIGINT PRIMARY KEY, PatientID BIGINT, SeqNumCentr VARCHAR(2), "
                  "DxDate VARCHAR(8), Status1 INTEGER, PROJECT1 SMALLINT)");
        // A single project row, numbered 1 and of type 1.
        c.execute("CREATE TABLE PROJECTS (PROJECTID INTEGER, PROJECTTYPE INTEGER)");
        c.execute("INSERT INTO PROJECTS VALUES (1, 1)");
        // All the patient, tumour and abstract inserts run inside one db::atomically call rather
        // than as separate statements.
        db::atomically(c, [&] {
            for (int p = 1; p <= patients; ++p) {
                // Every 997th patient has no tumour; every 1009th tumour has no abstract.
                c.execute("INSERT INTO PATIENTS VALUES (?)", {p});
                ++expected.patients;
                if (p % 997 == 0) {
                    ++expected.patientOrphans;
                    // An orphan patient is counted and then skipped, so no tumour or abstract row
                    // ever points at it.
                    continue;
                }
                for (int s = 0; s < 2; ++s) {
                    // s is only 0 or 1, so p * 10 + s is unique per tumour. For example, patient
                    // 1009 with s 0 gives key 10090 = 1009 * 10, a tumour left without an
                    // abstract.
                    const qint64 key = qint64(p) * 10 + s;
                    // The sequence is "00" or "01". The year cycles over 30 values: patient 45
                    // gets 1990 + 15, so dx is "20050101".
                    const QString seq = QString::number(s).rightJustified(2, u'0');
                    const QString dx = QString::number(1990 + p % 30) + "0101";
                    c.execute("INSERT INTO MEDICALSUM VALUES (?, ?, ?, ?)", {key, p, seq, dx});
                    ++expected.cancers;
                    if (key % 1009 != 0) {
                        // The abstract shares its tumour's key, patient, sequence and date, with
                        // Status1 fixed at 100 and PROJECT1 at -1.
                        c.execute("INSERT INTO ABSTRACTS VALUES (?, ?, ?, ?, 100, -1)", {key, p, seq, dx});
                        ++expected.abstracts;
                    } else {
                        ++expected.cancerOrphans;
                    }
                }
            }
        });
    }
};

void BM_IntegrityCheck(benchmark::State& state)
{
    // Static, so the registry is built once, on the first call, and reused by every later run of
    // this benchmark.
    static Fixture fixture(bench::sized(50000, 5000));
    admin::IntegrityResult r;
    for (auto _ : state) {
        // A new check is constructed on each iteration over the same connection and temporary
        // folder, so the timing covers construction plus run.
        admin::IntegrityCheck check(*fixture.conn, fixture.folder.path());
        r = check.run();
        bench::keep(r.orphans.size());
    }
    // Only the result of the last iteration is compared, after the timed loop.
    const admin::IntegrityResult& e = fixture.expected;
    // Every abstract has its tumour, so the abstract orphan count must be zero. The orphan list
    // must hold exactly one entry per patient orphan and per tumour orphan.
    if (r.stopped || r.patients != e.patients || r.cancers != e.cancers || r.abstracts != e.abstracts)
        state.SkipWithError("the check did not count every patient, tumour and abstract");
    else if (r.patientOrphans != e.patientOrphans || r.cancerOrphans != e.cancerOrphans || r.abstractOrphans != 0 ||
             r.orphans.size() != e.patientOrphans + e.cancerOrphans)
        state.SkipWithError("the check did not find the orphans made: patients without tumours, tumours without "
                            "filed abstracts, and no abstract without its tumour");
}
BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMillisecond);

} // namespace
