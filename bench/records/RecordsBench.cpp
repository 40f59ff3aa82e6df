// Loading and saving one case through the record objects on SQLite, over the delivered layout:
// a patient with three tumours and ten abstracts, every item column filled.
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/GeneratedCase.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "testsupport/DeliveredLayout.h"

#include <benchmark/benchmark.h>

using namespace quendle;
using namespace quendle::dataobjects;

namespace {

constexpr std::int64_t kPatient = 1;

struct Fixture {
    db::testkit::TestDatabase database{db::Engine::SQLite};
    std::shared_ptr<db::Connection> conn = database.connect();
    std::shared_ptr<const NAACCRInfo> layout;
    std::unique_ptr<RecordObjectFactory> factory;

    Fixture()
    {
        layout = std::make_shared<const NAACCRInfo>(testsupport::deliveredLayout());
        createCaseTables(*conn, *layout);
        factory = std::make_unique<RecordObjectFactory>(conn, layout);

        testkit::GeneratorOptions options;
        options.patients = 13;
        options.fillAllFields = true;
        const auto file = testkit::generateRecordFile(*layout, options);
        testkit::GeneratedCase shape;
        shape.patientId = kPatient;
        shape.tumors = 3;
        shape.abstracts = 10;
        shape.numberTumors = true;
        shape.abstractRecord = [](int k) { return 3 + k; };
        shape.abstractTumor = [](int k) { return 1 + (k - 1) % 3; };
        testkit::writeGeneratedCase(*conn, *factory, *layout, file, shape);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void LoadCase(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        auto p = f.factory->GetPatient(kPatient);
        auto t = f.factory->GetTumors(-1, kPatient);
        auto a = f.factory->GetAbstracts(-1, kPatient, -1);
        if (p->IsEOF() || t->RecordCount() != 3 || a->RecordCount() != 10) {
            state.SkipWithError("the case did not load whole");
            break;
        }
        benchmark::DoNotOptimize(p->Fields("LastName"));
    }
}
BENCHMARK(LoadCase);

// Loads the case, changes a field in every row (in all numbered tables of the abstracts) and
// saves every row, in one transaction.
void LoadAndSaveCase(benchmark::State& state)
{
    auto& f = fixture();
    int round = 0;
    QString mark;
    for (auto _ : state) {
        mark = QString::number(round++ % 10);
        db::Transaction tx(*f.conn);
        auto p = f.factory->GetPatient(kPatient);
        auto t = f.factory->GetTumors(-1, kPatient);
        auto a = f.factory->GetAbstracts(-1, kPatient, -1);
        p->SetDisplayValues(false);
        p->SetField("VitalStatus", mark);
        p->Update();
        for (t->MoveFirst(); !t->IsEOF(); t->MoveNext()) {
            t->SetField("DateTumUpdated", QStringLiteral("2020010") + mark);
            t->Update();
        }
        for (a->MoveFirst(); !a->IsEOF(); a->MoveNext()) {
            a->SetField("Status2", mark);
            a->SetField("DateFacUpdated", QStringLiteral("2020010") + mark);
            a->Update();
        }
        tx.commit();
    }
    // The last round's mark stands in every row it changed: one query per table.
    const QString dateMark = QStringLiteral("2020010") + mark;
    const qint64 patients =
        f.conn->count("SELECT * FROM PATIENTS WHERE PatientID = ? AND VitalStatus = ?", {qint64(kPatient), mark});
    const qint64 tumours = f.conn->count("SELECT * FROM MEDICALSUM_2 m2 JOIN MEDICALSUM m ON m.MedRefID = m2.MedRefID "
                                         "WHERE m.PatientID = ? AND m2.DateTumUpdated = ?",
                                         {qint64(kPatient), dateMark});
    const qint64 abstracts =
        f.conn->count("SELECT * FROM ABSTRACTS WHERE PatientID = ? AND Status2 = ?", {qint64(kPatient), mark});
    if (patients != 1 || tumours != 3 || abstracts != 10)
        state.SkipWithError("the case's saved rows do not carry the last round's changes");
}
BENCHMARK(LoadAndSaveCase);

} // namespace
