// main of the benchmarks that need a Qt application: the application is made
// before the first benchmark runs and destroyed before main returns, so
// nothing of Qt's outlives it or is gone before it.
//
// Built twice: with QUORVANE_BENCH_GUI a QApplication (on the offscreen
// platform unless QT_QPA_PLATFORM names another, with the program's own
// window-system choices), else a QCoreApplication.

#ifdef QUORVANE_BENCH_GUI
#include "ui/WindowSystem.h"

#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
#ifdef QUORVANE_BENCH_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWindowSystem();
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
