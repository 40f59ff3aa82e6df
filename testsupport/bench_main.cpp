#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The main of benchmarks that need a Qt application object (database drivers, settings).
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
