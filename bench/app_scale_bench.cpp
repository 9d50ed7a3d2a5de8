// What each polled amplifier costs the running program.
//
// For every count of amplifiers the real program is started offscreen on
// temporary data and state folders, with that many simulated Type 1
// amplifiers on pseudo-terminals, each one a stored connection that starts
// by itself when the overview shows. A first run with logging on checks in
// the log that every amplifier answers its status and display polls; a
// second run, with logging off as a new store has it, is measured: the CPU
// time the program used over the measuring time (from /proc, as % of one
// core), its peak resident memory and its thread count.
//
//   app_scale_bench [--seconds S] [--counts 0,1,8,32]

#include "common/TestSupport.h"
#include "peers/ampsim/AmpSim.h"
#include "store/DBSchemaV1.h"
#include "store/Store.h"

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::readFile;

// The program running now, ended when the benchmark gives up; the temporary
// folder is left behind for a look.
pid_t gRunning = -1;

[[noreturn]] void fail(const std::string& why)
{
    if (gRunning > 0)
        ::kill(gRunning, SIGKILL);
    std::fprintf(stderr, "app_scale_bench: %s\n", why.c_str());
    std::exit(1);
}

// The program as a child process; ended with SIGTERM (taken like Quit).
class Program {
public:
    // What the program prints goes to `output`.
    Program(const fs::path& dataFolder, const fs::path& output) : lock_(dataFolder / "Quorvane.lock")
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        posix_spawn_file_actions_t files;
        ::posix_spawn_file_actions_init(&files);
        ::posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::posix_spawn_file_actions_adddup2(&files, 1, 2);
        char* argv[] = {const_cast<char*>(QUORVANE_BINARY_PATH), nullptr};
        const int started = ::posix_spawn(&pid_, QUORVANE_BINARY_PATH, &files, nullptr, argv, environ);
        ::posix_spawn_file_actions_destroy(&files);
        if (started != 0)
            fail("cannot start " QUORVANE_BINARY_PATH);
        gRunning = pid_;
    }
    ~Program() { stop(); }

    pid_t pid() const { return pid_; }

    // Once the program holds its single-instance lock it has opened the
    // store and ends cleanly on SIGTERM.
    void waitUntilRunning() const
    {
        const std::string text = std::to_string(pid_) + "\n";
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (readFile(lock_) != text) {
            if (Clock::now() > until)
                fail("the program did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        gRunning = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail("the program did not end cleanly");
    }

private:
    fs::path lock_;
    pid_t pid_ = -1;
};

// CPU time the process's threads have run, in seconds, to the nanosecond
// (the first field of each /proc/<pid>/task/<tid>/schedstat; user and
// system time in /proc/<pid>/stat only count 10 ms ticks). The threads are
// the same at both readings once the links are up.
double cpuSeconds(pid_t pid)
{
    unsigned long long total = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::istringstream in(readFile(task.path() / "schedstat"));
        unsigned long long ns = 0;
        if (in >> ns)
            total += ns;
    }
    if (total == 0)
        fail("cannot read /proc/<pid>/task/<tid>/schedstat");
    return static_cast<double>(total) / 1e9;
}

// A "Name:   value kB" line of /proc/<pid>/status.
long statusValue(pid_t pid, const std::string& name)
{
    std::istringstream in(readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::stol(line.substr(name.size() + 1));
    fail("no " + name + " in /proc/<pid>/status");
}

class Setup {
public:
    explicit Setup(int amplifiers) : home_("qvscale")
    {
        if (!home_.ok())
            fail("cannot make a temporary folder");
        // The first start fills the new store with its default rows.
        {
            Program seed(dataFolder(), output());
            seed.waitUntilRunning();
        }
        for (int i = 0; i < amplifiers; ++i) {
            auto sim = std::make_unique<ampsim::AmpSim>(ampsim::Family::Type1);
            const std::string device = sim->startPty();
            if (device.empty())
                fail("cannot open a pseudo-terminal");
            devices_.push_back(device);
            sims_.push_back(std::move(sim));
        }
        auto opened = qvstore::Store::open(home_.storeFile());
        if (!opened)
            fail("cannot open the store");
        auto store = opened.value();
        auto& context = store->mainContext();
        auto amplifier = context.fetch<DBModelAmplifier>(
            {qvstore::Predicate::equals("name", qvstore::Value(std::string("Expert 1.3K-FA"))), {}, {}});
        if (!amplifier || amplifier.value().empty())
            fail("the store has no Expert 1.3K-FA");
        for (std::size_t i = 0; i < devices_.size(); ++i) {
            auto row = DBModelConnection::make();
            char name[32];
            std::snprintf(name, sizeof name, "Amplifier %02zu", i + 1);
            row->setName(name);
            row->setEnabled(true);
            row->setAutoConnect(true);
            row->setCommsInterface(1);
            row->setInterface(devices_[i]);
            row->setAmplifier(amplifier.value().front());
            context.insert(row);
            ids_.push_back(row->ConnectionID().toString());
        }
        if (!context.save().ok())
            fail("cannot save the connections");
    }

    // Logging on at INFO writes a round-trip line per answered poll.
    void setLogging(bool on)
    {
        auto opened = qvstore::Store::open(home_.storeFile());
        if (!opened)
            fail("cannot open the store");
        auto& context = opened.value()->mainContext();
        auto app = context.fetch<DBModelApp>();
        if (!app || app.value().empty())
            fail("the store has no settings row");
        app.value().front()->setLogging(on);
        app.value().front()->setLogLevel("INFO");
        app.value().front()->setFirstLaunch(false);
        if (!context.save().ok())
            fail("cannot save the settings");
    }

    fs::path dataFolder() const { return home_.data() / "Quorvane"; }
    fs::path output() const { return home_.root() / "output.txt"; }
    fs::path logFile() const { return home_.state() / "Quorvane" / "logs" / "Quorvane.log"; }
    const std::vector<std::string>& ids() const { return ids_; }
    const std::vector<std::unique_ptr<ampsim::AmpSim>>& sims() const { return sims_; }

private:
    testsupport::TempHome home_;
    std::vector<std::unique_ptr<ampsim::AmpSim>> sims_;
    std::vector<std::string> devices_;
    std::vector<std::string> ids_;
};

// True once the log shows, for every connection, an answered status poll
// and an answered display poll (a round-trip line names its connection).
bool everyAmplifierPolled(const Setup& setup)
{
    std::set<std::string> status;
    std::set<std::string> display;
    std::istringstream log(readFile(setup.logFile()));
    std::string line;
    while (std::getline(log, line)) {
        const auto at = line.find("Connection: ");
        if (at == std::string::npos)
            continue;
        const std::string id = line.substr(at + 12, 36);
        if (line.find("GetStatus - RTT: ") != std::string::npos)
            status.insert(id);
        else if (line.find("GetLCD - RTT: ") != std::string::npos)
            display.insert(id);
    }
    for (const auto& id : setup.ids())
        if (!status.contains(id) || !display.contains(id))
            return false;
    return true;
}

struct Figures {
    int amplifiers = 0;
    double cpuPercent = 0;
    double peakMiB = 0;
    long threads = 0;
    double pollsPerSecond = 0; // requests the amplifiers received
};

Figures measure(int amplifiers, std::chrono::seconds duration)
{
    Setup setup(amplifiers);

    setup.setLogging(true);
    {
        Program checked(setup.dataFolder(), setup.output());
        checked.waitUntilRunning();
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!everyAmplifierPolled(setup)) {
            if (Clock::now() > until)
                fail("not every amplifier was connected and polled (see " + setup.logFile().string() + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    setup.setLogging(false);
    Program program(setup.dataFolder(), setup.output());
    program.waitUntilRunning();
    // Links open, the first replies arrive and the windows settle.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<std::size_t> before;
    for (const auto& sim : setup.sims())
        before.push_back(sim->requestCount());
    const double cpu0 = cpuSeconds(program.pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(duration);
    const double cpu1 = cpuSeconds(program.pid());
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();

    Figures f;
    f.amplifiers = amplifiers;
    f.cpuPercent = 100.0 * (cpu1 - cpu0) / wall;
    f.peakMiB = static_cast<double>(statusValue(program.pid(), "VmHWM")) / 1024.0;
    f.threads = statusValue(program.pid(), "Threads");
    // Polling went on all the time: a status and a display request about
    // every 0.4 s each, whatever the adapted spacing.
    // The spacing follows the measured reply times, so the poll rate, and
    // with it the work, can differ from run to run: the cost per poll is
    // the steadier figure.
    const std::size_t expected = static_cast<std::size_t>(wall * 2);
    std::size_t total = 0;
    for (std::size_t i = 0; i < setup.sims().size(); ++i) {
        const std::size_t polls = setup.sims()[i]->requestCount() - before[i];
        if (polls < expected)
            fail("amplifier " + std::to_string(i + 1) + " was polled only " + std::to_string(polls) + " times");
        total += polls;
    }
    f.pollsPerSecond = static_cast<double>(total) / wall;
    program.stop();
    return f;
}

std::vector<int> parseCounts(const std::string& text)
{
    std::vector<int> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::stoi(item));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    std::vector<int> counts{0, 1, 8, 32};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--counts") == 0 && i + 1 < argc) {
            counts = parseCounts(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--counts 0,1,8,32]\n", argv[0]);
            return 2;
        }
    }
    // The store's records use Qt types; no event loop is needed here.
    QCoreApplication app(argc, argv);

    std::printf("%-11s %11s %13s %10s %8s %14s %9s %8s\n", "amplifiers", "CPU % core", "above idle %",
                "per amp %", "polls/s", "CPU us/poll", "peak MiB", "threads");
    std::optional<Figures> idle;
    for (const int n : counts) {
        const Figures f = measure(n, std::chrono::seconds(seconds));
        if (n == 0)
            idle = f;
        const double above = idle ? f.cpuPercent - idle->cpuPercent : 0.0;
        char perAmp[32] = "-";
        char perPoll[32] = "-";
        if (idle && n > 0) {
            std::snprintf(perAmp, sizeof perAmp, "%.3f", above / n);
            // % of a core above idle is 10^4 us of CPU per second.
            std::snprintf(perPoll, sizeof perPoll, "%.0f", 1e4 * above / f.pollsPerSecond);
        }
        std::printf("%-11d %11.3f %13.3f %10s %8.1f %14s %9.1f %8ld\n", n, f.cpuPercent, above, perAmp,
                    f.pollsPerSecond, perPoll, f.peakMiB, f.threads);
        std::fflush(stdout);
    }
    return 0;
}
