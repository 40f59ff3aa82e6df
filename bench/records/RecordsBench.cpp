// Loading and saving one case through the record objects on SQLite, over the delivered layout:
// a patient with three tumours and ten abstracts, every item column filled.
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/testkit/TestDatabase.h"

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
        const QString dir = QStringLiteral(QUENDLE_SOURCE_DIR "/data/layout/");
        layout = std::make_shared<const NAACCRInfo>(NAACCRInfo::load(readLayoutCsv(dir + "layout.csv"),
                                                                     readLayoutSettingsCsv(dir + "layout-settings.csv")));
        createCaseTables(*conn, *layout);
        factory = std::make_unique<RecordObjectFactory>(conn, layout);

        testkit::GeneratorOptions options;
        options.patients = 13;
        options.fillAllFields = true;
        const auto file = testkit::generateRecordFile(*layout, options);
        auto fill = [&](RecordObject& o, int record) {
            const FieldValues& v = file.records[size_t(record % file.records.size())].values;
            for (int i = 1; i <= layout->FieldCount(); ++i) {
                const QString name = layout->FieldName(i).toUpper();
                if (o.IsOwnField(i) && name != "PATIENTID" && name != "MEDREFID" && name != "ABSREFID" && v.at(i))
                    o.SetField(i, v.at(i));
            }
            o.SetField("PatientID", QString::number(kPatient));
        };
        conn->beginTrans();
        auto p = factory->GetPatient(-1);
        auto t = factory->GetTumors(-1, -1);
        auto a = factory->GetAbstracts(-1, -1, -1);
        for (auto* o : std::initializer_list<RecordObject*>{p.get(), t.get(), a.get()})
            o->SetDisplayValues(false);
        p->AddNew(kPatient);
        fill(*p, 0);
        p->Update();
        for (int k = 1; k <= 3; ++k) {
            t->AddNew(k);
            fill(*t, k);
            t->SetField("SeqNumCentr", QStringLiteral("0%1").arg(k));
            t->Update();
        }
        for (int k = 1; k <= 10; ++k) {
            a->AddNew(k);
            fill(*a, 3 + k);
            a->SetField("MedRefID", QString::number(1 + (k - 1) % 3));
            a->Update();
        }
        conn->commitTrans();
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
        if (t->RecordCount() != 3 || a->RecordCount() != 10)
            state.SkipWithError("the case did not load whole");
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
    for (auto _ : state) {
        const QString mark = QString::number(round++ % 10);
        f.conn->beginTrans();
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
        f.conn->commitTrans();
    }
}
BENCHMARK(LoadAndSaveCase);

} // namespace
