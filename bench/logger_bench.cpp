// Costs of the file logger: a line the filter drops, an accepted line on the
// caller's side, and how many lines per second the writer thread gets into
// the file.

#include "support/FileLogger.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct BenchFolder {
    BenchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "quorvane-logbench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~BenchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

const std::string kMessage = "Sending message: GetStatus, Connection: 5C1D0E2A-7F7B-4C52-9A53-0D9C3E1F2B44";

void BM_LogFilteredOut(benchmark::State& state)
{
    BenchFolder folder;
    FileLogger logger(folder.path, SystemClock::instance());
    logger.Configure("bench.log", true, enumLogLevel::info, 1024, 5);
    for (auto _ : state)
        logger.Log(enumLogLevel::debug, "Connection", "asyncStreamConsumer()", kMessage);
    logger.Flush();
}
BENCHMARK(BM_LogFilteredOut);

void BM_LogAcceptedCallerSide(benchmark::State& state)
{
    BenchFolder folder;
    FileLogger logger(folder.path, SystemClock::instance());
    logger.Configure("bench.log", true, enumLogLevel::debug, 1024, 5);
    for (auto _ : state)
        logger.Log(enumLogLevel::info, "Connection", "asyncStreamConsumer()", kMessage);
    logger.Flush(); // after the timed loop
}
BENCHMARK(BM_LogAcceptedCallerSide);

// Lines from Log() until Flush() returns; the writer is the bottleneck.
// range(0): size limit in MiB (1 makes it rotate every ~10,000 lines).
void BM_WriterLinesPerSecond(benchmark::State& state)
{
    BenchFolder folder;
    FileLogger logger(folder.path, SystemClock::instance());
    logger.Configure("bench.log", true, enumLogLevel::debug, static_cast<std::uint64_t>(state.range(0)), 5);
    constexpr int kLines = 10000;
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i)
            logger.Log(enumLogLevel::info, "Connection", "asyncStreamConsumer()", kMessage);
        logger.Flush();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_WriterLinesPerSecond)->Arg(1024)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
