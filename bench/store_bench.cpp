// Settings store: opening a 0.0.0 store (with its migration) and one saved
// field edit. Not a hot path; the figures go into the notes.

#include "store/Store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// mkdtemp rewrites the XXXXXX in templ in place, so the returned path names the folder it created;
// without a folder no benchmark can run, hence the abort.
fs::path tempFolder()
{
    std::string templ = (fs::temp_directory_path() / "qvstore-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr)
        std::abort();
    return templ;
}

std::string oldStoreSql()
{
    // QUORVANE_SOURCE_DIR, when set, takes precedence over the source root built into the program.
    const char* src = std::getenv("QUORVANE_SOURCE_DIR");
    const fs::path p = fs::path(src ? src : QUORVANE_SOURCE_ROOT) / "tests/fixtures/store/store-0.0.0.sql";
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void removeStore(const fs::path& file)
{
    // Removes the store together with its WAL and shared-memory files, so the next store starts
    // from nothing; files that are not there are simply skipped.
    const auto f = qvstore::Store::filesFor(file);
    for (const auto& p : {f.store, f.wal, f.shm})
        fs::remove(p);
}

void BM_OpenWithMigration(benchmark::State& state)
{
    const auto dir = tempFolder();
    const auto file = dir / "default.store";
    const std::string sql = oldStoreSql();
    for (auto _ : state) {
        // Deleting and rebuilding the old store is setup, so only Store::open and its migration
        // fall inside the timed part.
        state.PauseTiming();
        removeStore(file);
        {
            SQLite::Database d(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // The inner scope closes this connection before Store::open reads the file.
            d.exec(sql);
        }
        state.ResumeTiming();
        auto s = qvstore::Store::open(file);
        // A failed open, or one that did no migration, is reported rather than timed as a cheap
        // open.
        if (!s || !s.value()->migratedOnOpen())
            state.SkipWithError("migration did not run");
        benchmark::DoNotOptimize(s);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_OpenWithMigration)->Unit(benchmark::kMillisecond);

void BM_OpenCurrent(benchmark::State& state)
{
    const auto dir = tempFolder();
    const auto file = dir / "default.store";
    {
        (void)qvstore::Store::open(file);
    }
    // The untimed open above has already made a current store, so these opens find no migration to
    // run.
    for (auto _ : state) {
        auto s = qvstore::Store::open(file);
        benchmark::DoNotOptimize(s);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_OpenCurrent)->Unit(benchmark::kMillisecond);

void BM_OneSavedEdit(benchmark::State& state)
{
    const auto dir = tempFolder();
    auto opened = qvstore::Store::open(dir / "default.store");
    auto store = opened.value();
    auto& ctx = store->mainContext();
    auto c = DBModelConnection::make();
    ctx.insert(c);
    (void)ctx.save();
    // Each iteration sets a new port, so every save has a real change; after 65535 the counter
    // wraps to 0.
    std::uint16_t port = 1;
    for (auto _ : state) {
        c->setNetPort(port++);
        if (!ctx.save())
            state.SkipWithError("save failed");
    }
    // The store is released before its folder is removed, so its files are closed first.
    store.reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_OneSavedEdit)->Unit(benchmark::kMicrosecond);

} // namespace
