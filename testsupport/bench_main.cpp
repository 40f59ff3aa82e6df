#include "testsupport/BenchEngines.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The library's reporter of one format, noting whether a run reported an error (a benchmark whose
// check of its result failed), so that the program's exit status fails its test.
template <typename Base>
class ErrorNotingReporter : public Base {
public:
    using Base::Base;

    bool failed() const { return m_failed; }

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        for (const benchmark::BenchmarkReporter::Run& run : runs)
            m_failed = m_failed || run.error_occurred;
        Base::ReportRuns(runs);
    }

private:
    bool m_failed = false;
};

// The console report, followed by a table of the counters of benchmarks that ran on both engines
// ("Name/SQLite" and "Name/PostgreSQL", PostgreSQL's counters named with "_pg"): one line per
// counter with both figures side by side.
class EngineTableReporter : public ErrorNotingReporter<benchmark::ConsoleReporter> {
public:
    EngineTableReporter() : ErrorNotingReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ErrorNotingReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the mean stands for the runs; otherwise the last run does.
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !mean))
                continue;
            std::string name = run.run_name.function_name;
            bool pg = false;
            if (endsWith(name, "/PostgreSQL")) {
                pg = true;
                name.resize(name.size() - std::strlen("/PostgreSQL"));
            } else if (endsWith(name, "/SQLite")) {
                name.resize(name.size() - std::strlen("/SQLite"));
            } else {
                continue;
            }
            if (m_means.count(name + (pg ? "/pg" : "/lite")) && !mean)
                continue;
            if (mean)
                m_means[name + (pg ? "/pg" : "/lite")] = true;
            Family& family = m_families[name];
            for (const auto& [counter, value] : run.counters) {
                std::string base = counter;
                if (pg && endsWith(base, "_pg"))
                    base.resize(base.size() - 3);
                Figures& f = family.counters[base];
                (pg ? f.pg : f.lite) = double(value);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        bool header = false;
        for (const auto& [name, family] : m_families) {
            for (const auto& [counter, f] : family.counters) {
                if (!f.pg || !f.lite)
                    continue;
                if (!header) {
                    out << "\nBoth engines (PostgreSQL's counters carry \"_pg\"):\n"
                        << std::left << std::setw(28) << "benchmark" << std::setw(32) << "counter" << std::right
                        << std::setw(14) << "SQLite" << std::setw(14) << "PostgreSQL" << std::setw(10) << "PG/SQLite"
                        << '\n';
                    header = true;
                }
                out << std::left << std::setw(28) << name << std::setw(32) << counter << std::right << std::setw(14)
                    << std::setprecision(6) << *f.lite << std::setw(14) << *f.pg << std::setw(10)
                    << std::setprecision(3) << (*f.lite != 0 ? *f.pg / *f.lite : 0.0) << '\n';
            }
        }
    }

private:
    struct Figures {
        std::optional<double> lite, pg;
    };
    struct Family {
        std::map<std::string, Figures> counters;
    };
    static bool endsWith(const std::string& s, const char* tail)
    {
        const std::size_t n = std::strlen(tail);
        return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
    }
    std::map<std::string, Family> m_families;
    std::map<std::string, bool> m_means;
};

// The display format the library would take: its environment default, then the last
// --benchmark_format= argument. Read before benchmark::Initialize, which removes the flags it knows.
std::string displayFormat(int argc, char** argv)
{
    const char* env = std::getenv("BENCHMARK_FORMAT");
    std::string format = env ? env : "console";
    constexpr std::string_view flag = "--benchmark_format=";
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).substr(0, flag.size()) == flag)
            format = argv[i] + flag.size();
    return format;
}

// Runs the benchmarks with reporter for display; 1 when a run reported an error.
template <typename Reporter>
int runWith(Reporter& reporter)
{
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return reporter.failed() ? 1 : 0;
}

} // namespace

// The main of benchmarks that need a Qt application object (database drivers, settings).
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string format = displayFormat(argc, argv);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    if (format == "console") {
        EngineTableReporter reporter;
        status = runWith(reporter);
    } else if (format == "json") {
        ErrorNotingReporter<benchmark::JSONReporter> reporter;
        status = runWith(reporter);
    } else if (format == "csv") {
        BENCHMARK_DISABLE_DEPRECATED_WARNING
        ErrorNotingReporter<benchmark::CSVReporter> reporter;
        BENCHMARK_RESTORE_DEPRECATED_WARNING
        status = runWith(reporter);
    } else {
        // The library refuses a format it does not know.
        benchmark::RunSpecifiedBenchmarks();
    }
    quendle::bench::endRun();
    benchmark::Shutdown();
    return status;
}
