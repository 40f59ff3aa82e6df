// Matching one incoming abstract against a registry of 100,000 generated patients on each engine,
// with the delivered matching rows and settings.
#include "main/linkage/LinkageSettings.h"
#include "main/linkage/PatientMatcher.h"
#include "main/strings/SorvaldLibrary.h"
#include "platform/dataobjects/testkit/MatchingPopulation.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/TestDatabase.h"
#include "setup/lib/DeliveredData.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/BenchEngines.h"
#include "testsupport/BenchSize.h"

#include <benchmark/benchmark.h>

using namespace quendle;

namespace {

struct Fixture {
    db::testkit::TestDatabase database;
    std::shared_ptr<db::Connection> conn = database.connect();
    std::vector<linkage::MatchingParameter> parameters;
    linkage::LinkageSettings settings;
    dataobjects::testkit::MatchingPopulation population;

    // Built once per process; the registry is written in one transaction.
    explicit Fixture(db::Engine engine) : database(engine)
    {
        setup::applySchema(*conn, QStringLiteral("main.sql"));
        setup::applySchema(*conn, QStringLiteral("main-rows.sql"));
        setup::applyDeliveredData(QStringLiteral("Main"), *conn);
        linkage::readMatchingParameters(*conn, parameters);
        linkage::LoadConsolidationParameters(*conn, settings);
        dataobjects::testkit::PopulationOptions options;
        options.seed = 5;
        options.patients = bench::sized(100000, 2000);
        options.incoming = 1000;
        population = dataobjects::testkit::generateMatchingPopulation(options);
        dataobjects::testkit::writePopulation(*conn, population.registry,
                                              [](const QString& n) { return strings::GetSoundex(n); });
        conn->exec(QStringLiteral("ANALYZE"));
    }
};

void MatchOneAbstract(benchmark::State& state, db::Engine engine)
{
    Fixture& f = bench::engineFixture<Fixture>(engine);
    std::vector<linkage::AbstractFields> abstracts;
    for (const auto& a : f.population.incoming) {
        const QHash<QString, QString> values = a.fields;
        abstracts.push_back([values](const QString& name) -> std::optional<QString> {
            const QString v = values.value(name);
            return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
        });
    }
    std::size_t n = 0;
    std::size_t candidates = 0;
    // Abstracts of registered patients with every item as the registry has it, and with every item
    // but the social security number; and of those the ones whose patient was not found.
    std::size_t known = 0, missed = 0;
    for (auto _ : state) {
        // A new matcher per call, as the program makes one.
        linkage::LocalMatcher matcher(f.parameters);
        matcher.setPotentialMatchScore(f.settings.giPotentialPatientMatch);
        const std::size_t k = n % abstracts.size();
        const QString answer = matcher.GetMatchingPatientIDs(*f.conn, abstracts[k]);
        candidates += static_cast<std::size_t>(answer.count(QLatin1Char(',')));
        benchmark::DoNotOptimize(answer);
        const dataobjects::testkit::IncomingAbstract& in = f.population.incoming[k];
        const QString patient = QLatin1Char(',') + QString::number(in.truePatient) + QLatin1Char(':');
        if (in.kind == dataobjects::testkit::IncomingKind::Exact) {
            ++known;
            missed += !answer.startsWith(patient);
        } else if (in.kind == dataobjects::testkit::IncomingKind::MissingSsn) {
            ++known;
            missed += !answer.contains(patient);
        }
        ++n;
    }
    // Every item as registered: the patient first; all but the number: among the candidates (another
    // may score as high). The first abstract is of one kind or the other at either size.
    if (known == 0 || missed != 0)
        state.SkipWithError("an abstract with its patient's items as registered did not find the patient");
    state.counters[bench::counterName("ms_per_abstract", engine)] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters[bench::counterName("candidates", engine)] =
        benchmark::Counter(static_cast<double>(candidates) / static_cast<double>(n));
}
// Real time: on a server most of the wait is not this program's processor time.
QUENDLE_ENGINE_BENCHMARK(MatchOneAbstract, b->Unit(benchmark::kMillisecond)->UseRealTime());

} // namespace
