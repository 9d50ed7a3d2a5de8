// What each polled amplifier, and each open panel window, costs the running
// program.
//
// Links: for every count of amplifiers and both kinds of link the real
// program is started offscreen on temporary data and state folders, with
// that many simulated Type 1 amplifiers on pseudo-terminals or on loopback
// TCP ports, each one a stored connection that starts by itself when the
// overview shows. A first run with logging on checks in the log that every
// amplifier answers its status and display polls; a second run, with logging
// off as a new store has it, is measured: the CPU time the program used over
// the measuring time (from /proc, as % of one core), its peak resident
// memory and its thread count. Serial and TCP of the same count run one
// after the other, and the TCP/serial ratio of the largest count is printed.
//
// Windows: one amplifier whose meter readings change with every status
// reply. The program (this benchmark started again as the program, opening
// its windows the way the program does) is measured with no panel window
// open and with the gauges, LCD-and-buttons and debug windows open on that
// amplifier, by turns, three rounds of each; the figure is the CPU per
// status reply with the windows open minus the same without. It is
// measured on the offscreen platform and, where Xvfb is installed, on a
// private X server as an operator runs the program (the xcb platform,
// where every repaint is put on the display).
//
//   app_scale_bench [--seconds S] [--counts 0,1,8,32] [--links serial,tcp]
//                   [--no-windows] [--platforms offscreen,xcb]

#include "app/Menus.h"
#include "app/QuorvaneApp.h"
#include "app/WindowContent.h"
#include "app/WindowRouter.h"
#include "common/TestSupport.h"
#include "control/App2View.h"
#include "peers/ampsim/AmpSim.h"
#include "store/DBSchemaV1.h"
#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/WindowSystem.h"
#include "ui/panels/DebugView.h"
#include "ui/panels/LCDFont.h"
#include "ui/panels/PanelFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <clocale>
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
#include <sys/socket.h>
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

// This benchmark itself, started again as the program with its panel
// windows at hand (see runAsProgram).
std::string gSelf;

// The display the programs are started on (":N"); empty: offscreen.
std::string gDisplay;

// A private Xvfb for the window figures: no TCP listener, a display number
// of its own choosing (so it never collides with another server), ended
// with the object.
class XServer {
public:
    // Empty when Xvfb is not installed or does not start.
    static std::unique_ptr<XServer> start()
    {
        const char* const candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        const char* xvfb = nullptr;
        for (const char* path : candidates)
            if (::access(path, X_OK) == 0)
                xvfb = path;
        if (!xvfb)
            return nullptr;
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return nullptr;
        posix_spawn_file_actions_t files;
        ::posix_spawn_file_actions_init(&files);
        // Xvfb writes the display number to descriptor 3 once it takes
        // clients; its chatter goes nowhere.
        ::posix_spawn_file_actions_adddup2(&files, ends[1], 3);
        ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{xvfb, "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        auto server = std::unique_ptr<XServer>(new XServer);
        const int started = ::posix_spawn(&server->pid_, xvfb, &files, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&files);
        ::close(ends[1]);
        if (started != 0) {
            ::close(ends[0]);
            server->pid_ = -1;
            return nullptr;
        }
        std::string number;
        char c = 0;
        while (::read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ends[0]);
        if (number.empty())
            return nullptr;
        server->display_ = ":" + number;
        return server;
    }

    ~XServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& display() const { return display_; }

private:
    XServer() = default;
    pid_t pid_ = -1;
    std::string display_;
};

// The program as a child process; ended with SIGTERM (taken like Quit).
class Program {
public:
    // What the program prints goes to `output`. `asProgram`: this benchmark
    // stands in for the program, with a pipe on its standard input that
    // tells it which windows to open.
    Program(const fs::path& dataFolder, const fs::path& output, bool asProgram = false)
        : lock_(dataFolder / "Quorvane.lock")
    {
        // The X server's display where one was started for the windows,
        // else offscreen.
        ::setenv("QT_QPA_PLATFORM", gDisplay.empty() ? "offscreen" : "xcb", 1);
        if (!gDisplay.empty())
            ::setenv("DISPLAY", gDisplay.c_str(), 1);
        posix_spawn_file_actions_t files;
        ::posix_spawn_file_actions_init(&files);
        ::posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::posix_spawn_file_actions_adddup2(&files, 1, 2);
        int pipeEnds[2] = {-1, -1};
        if (asProgram) {
            if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
                fail("cannot make a pipe");
            ::posix_spawn_file_actions_adddup2(&files, pipeEnds[0], 0);
        }
        const std::string path = asProgram ? gSelf : std::string(QUORVANE_BINARY_PATH);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        static char programFlag[] = "--as-program";
        if (asProgram)
            argv.push_back(programFlag);
        argv.push_back(nullptr);
        const int started = ::posix_spawn(&pid_, path.c_str(), &files, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&files);
        if (asProgram) {
            ::close(pipeEnds[0]);
            control_ = pipeEnds[1];
        }
        if (started != 0)
            fail("cannot start " + path);
        gRunning = pid_;
    }
    ~Program()
    {
        stop();
        if (control_ != -1)
            ::close(control_);
    }

    pid_t pid() const { return pid_; }

    // One line to the stand-in program.
    void tell(const std::string& line) const
    {
        const std::string text = line + "\n";
        if (control_ == -1 || ::write(control_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            fail("cannot tell the program what to do");
    }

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
    int control_ = -1;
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

enum class Link { Serial, Tcp };

const char* linkName(Link link)
{
    return link == Link::Serial ? "serial" : "tcp";
}

class Setup {
public:
    Setup(int amplifiers, Link link, bool asProgram = false) : home_("qvscale")
    {
        if (!home_.ok())
            fail("cannot make a temporary folder");
        // The first start fills the new store with its default rows.
        {
            Program seed(dataFolder(), output(), asProgram);
            seed.waitUntilRunning();
        }
        for (int i = 0; i < amplifiers; ++i) {
            auto sim = std::make_unique<ampsim::AmpSim>(ampsim::Family::Type1);
            if (link == Link::Serial) {
                const std::string device = sim->startPty();
                if (device.empty())
                    fail("cannot open a pseudo-terminal");
                devices_.push_back(device);
            } else {
                const uint16_t port = sim->startTcp();
                if (port == 0)
                    fail("cannot listen on a loopback port");
                ports_.push_back(port);
            }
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
        for (std::size_t i = 0; i < sims_.size(); ++i) {
            auto row = DBModelConnection::make();
            char name[32];
            std::snprintf(name, sizeof name, "Amplifier %02zu", i + 1);
            row->setName(name);
            row->setEnabled(true);
            row->setAutoConnect(true);
            if (link == Link::Serial) {
                row->setCommsInterface(1);
                row->setInterface(devices_[i]);
            } else {
                row->setCommsInterface(2);
                row->setNetEndpoint("127.0.0.1");
                row->setNetPort(ports_[i]);
            }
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
    std::vector<uint16_t> ports_;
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
    Link link = Link::Serial;
    double cpuPercent = 0;
    double peakMiB = 0;
    long threads = 0;
    double pollsPerSecond = 0; // requests the amplifiers received
};

// A run with logging on that ends once every amplifier has answered.
void checkEveryAmplifierPolled(Setup& setup, bool asProgram)
{
    setup.setLogging(true);
    Program checked(setup.dataFolder(), setup.output(), asProgram);
    checked.waitUntilRunning();
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!everyAmplifierPolled(setup)) {
        if (Clock::now() > until)
            fail("not every amplifier was connected and polled (see " + setup.logFile().string() + ")");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

Figures measure(int amplifiers, Link link, std::chrono::seconds duration)
{
    Setup setup(amplifiers, link);
    checkEveryAmplifierPolled(setup, false);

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
    f.link = link;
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

std::size_t statusReplies(const ampsim::AmpSim& sim)
{
    const auto codes = sim.requestCodes();
    return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), uint8_t{0x90}));
}

struct WindowFigures {
    double closedMsPerStatus = 0;
    double openMsPerStatus = 0;
    double statusPerSecond = 0;
};

// CPU time and status replies over some phases.
struct Tally {
    double cpuSeconds = 0;
    std::size_t statuses = 0;
    double wallSeconds = 0;

    double msPerStatus() const { return 1e3 * cpuSeconds / static_cast<double>(statuses); }
};

// Adds one phase of `duration` to `tally`.
void measurePhase(const Program& program, const ampsim::AmpSim& sim, std::chrono::seconds duration, Tally& tally)
{
    const std::size_t s0 = statusReplies(sim);
    const double cpu0 = cpuSeconds(program.pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(duration);
    const double cpu1 = cpuSeconds(program.pid());
    const std::size_t s1 = statusReplies(sim);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (s1 - s0 < static_cast<std::size_t>(wall))
        fail("the amplifier was asked for its status only " + std::to_string(s1 - s0) + " times");
    tally.cpuSeconds += cpu1 - cpu0;
    tally.statuses += s1 - s0;
    tally.wallSeconds += wall;
}

// The windows closed and open by turns, three rounds of `duration` each:
// whatever else changes the program's cost while it is measured (other
// work on the machine, the amplifier's reply times) falls on both alike.
WindowFigures measureWindows(std::chrono::seconds duration)
{
    Setup setup(1, Link::Serial, true);
    auto& sim = *setup.sims().front();
    ampsim::Model model;
    model.operate = true;
    sim.setModel(model);
    sim.setVaryingStatus(true);
    checkEveryAmplifierPolled(setup, true);

    setup.setLogging(false);
    Program program(setup.dataFolder(), setup.output(), true);
    program.waitUntilRunning();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    constexpr int kRounds = 3;
    const auto half = std::max<std::chrono::seconds>(std::chrono::seconds(1), duration / 2);
    Tally closed;
    Tally open;
    for (int round = 0; round < kRounds; ++round) {
        measurePhase(program, sim, half, closed);
        program.tell("open " + setup.ids().front());
        std::this_thread::sleep_for(std::chrono::seconds(3)); // opened, laid out, first painted
        measurePhase(program, sim, half, open);
        program.tell("close " + setup.ids().front());
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    program.stop();
    WindowFigures f;
    f.closedMsPerStatus = closed.msPerStatus();
    f.openMsPerStatus = open.msPerStatus();
    f.statusPerSecond = static_cast<double>(open.statuses) / open.wallSeconds;
    return f;
}

// --- this benchmark as the program

int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(gSignalPipe[0], &byte, 1);
}

// Opens the gauges, LCD-and-buttons and debug windows on one connection.
void openPanelWindows(WindowRouter& router, const std::string& idText)
{
    const auto id = qvstore::Uuid::fromString(idText);
    if (!id) {
        std::fprintf(stderr, "no connection %s\n", idText.c_str());
        return;
    }
    const App2View value(true, *id);
    router.open("Gauges", value);
    router.open("LCDButtons", value);
    router.open("DebugInfo");
    // The debug window opens at "None": choose the connection in it as the
    // operator would.
    DebugView* debug = nullptr;
    if (QMainWindow* window = router.findWindow("DebugInfo"))
        debug = window->findChild<DebugView*>();
    if (debug)
        debug->frame().setSelectedConnectionID(*id);
    // A figure measured without the windows it names would mislead: end
    // with an error instead.
    if (!router.findWindow("Gauges", value) || !router.findWindow("LCDButtons", value) || !debug
        || !debug->frame().selectedConnection()) {
        std::fprintf(stderr, "the panel windows did not open on %s\n", idText.c_str());
        std::exit(3);
    }
}

// Closes the three panel windows again.
void closePanelWindows(WindowRouter& router, const std::string& idText)
{
    const auto id = qvstore::Uuid::fromString(idText);
    if (!id)
        return;
    const App2View value(true, *id);
    router.dismiss("Gauges", value);
    router.dismiss("LCDButtons", value);
    router.dismiss("DebugInfo", std::monostate{});
}

// Runs like the program's main (same start-up, same window content, same
// overview) and in addition reads commands from standard input: "open
// <connection>" opens the three panel windows on that connection, "close
// <connection>" closes them.
int runAsProgram(int argc, char** argv)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) == 0) {
        struct sigaction sa { };
        sa.sa_handler = onTerminationSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
    }
    prepareWindowSystem();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    auto outcome = QuorvaneApp::start({});
    if (!outcome.app) {
        FileLogger::shared().Flush();
        return outcome.exitCode;
    }
    QSocketNotifier quitNotifier(gSignalPipe[1], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    lcdfont::load(&FileLogger::shared());
    int status = 0;
    {
        QuorvaneApp& q = *outcome.app;
        WindowRouter router(q.dataModel(), q.connectionManager(), q.groupManager(), q.DBContainer().mainContext());
        WindowServices services = programWindowServices(FileLogger::shared());
        services.speech = &q.speechQueue();
        registerWindowContent(router, services);
        AppMenus menus(router);
        router.open("Main");

        std::string pending;
        QSocketNotifier commands(0, QSocketNotifier::Read);
        QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
            char buffer[256];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) {
                commands.setEnabled(false);
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line.rfind("open ", 0) == 0)
                    openPanelWindows(router, line.substr(5));
                else if (line.rfind("close ", 0) == 0)
                    closePanelWindows(router, line.substr(6));
            }
        });
        status = QApplication::exec();
        router.closeAll();
    }
    outcome.app.reset();
    FileLogger::shared().Flush();
    return status;
}

template <class T>
std::vector<T> parseList(const std::string& text, T (*convert)(const std::string&))
{
    std::vector<T> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(convert(item));
    return out;
}

int toInt(const std::string& text)
{
    return std::stoi(text);
}

std::string toPlatform(const std::string& text)
{
    if (text != "offscreen" && text != "xcb")
        fail("unknown platform " + text);
    return text;
}

Link toLink(const std::string& text)
{
    if (text == "serial")
        return Link::Serial;
    if (text == "tcp")
        return Link::Tcp;
    fail("unknown link " + text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--as-program") == 0)
        return runAsProgram(argc, argv);
    gSelf = fs::canonical("/proc/self/exe").string();

    int seconds = 30;
    std::vector<int> counts{0, 1, 8, 32};
    std::vector<Link> links{Link::Serial, Link::Tcp};
    bool windows = true;
    std::vector<std::string> platforms{"offscreen", "xcb"};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--counts") == 0 && i + 1 < argc) {
            counts = parseList<int>(argv[++i], toInt);
        } else if (std::strcmp(argv[i], "--links") == 0 && i + 1 < argc) {
            links = parseList<Link>(argv[++i], toLink);
        } else if (std::strcmp(argv[i], "--no-windows") == 0) {
            windows = false;
        } else if (std::strcmp(argv[i], "--platforms") == 0 && i + 1 < argc) {
            platforms = parseList<std::string>(argv[++i], toPlatform);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seconds S] [--counts 0,1,8,32] [--links serial,tcp] [--no-windows]"
                         " [--platforms offscreen,xcb]\n",
                         argv[0]);
            return 2;
        }
    }
    // The store's records use Qt types; no event loop is needed here.
    QCoreApplication app(argc, argv);

    std::printf("%-11s %-7s %11s %13s %10s %8s %14s %9s %8s\n", "amplifiers", "link", "CPU % core", "above idle %",
                "per amp %", "polls/s", "CPU us/poll", "peak MiB", "threads");
    std::optional<Figures> idle;
    std::vector<Figures> all;
    for (const int n : counts) {
        // With no amplifier there is no link: the idle program once.
        const std::vector<Link> kinds = n == 0 ? std::vector<Link>{links.front()} : links;
        for (const Link link : kinds) {
            const Figures f = measure(n, link, std::chrono::seconds(seconds));
            all.push_back(f);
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
            std::printf("%-11d %-7s %11.3f %13.3f %10s %8.1f %14s %9.1f %8ld\n", n, n == 0 ? "-" : linkName(link),
                        f.cpuPercent, above, perAmp, f.pollsPerSecond, perPoll, f.peakMiB, f.threads);
            std::fflush(stdout);
        }
    }

    // TCP against serial at the largest count both ran.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->link != Link::Tcp || it->amplifiers == 0)
            continue;
        const auto serial = std::find_if(all.begin(), all.end(), [&](const Figures& f) {
            return f.link == Link::Serial && f.amplifiers == it->amplifiers;
        });
        if (serial == all.end())
            continue;
        const double perPollTcp = it->cpuPercent / it->pollsPerSecond;
        const double perPollSerial = serial->cpuPercent / serial->pollsPerSecond;
        std::printf("\nTCP/serial at %d amplifiers: CPU %.2fx, CPU per poll %.2fx\n", it->amplifiers,
                    it->cpuPercent / serial->cpuPercent, perPollTcp / perPollSerial);
        break;
    }

    if (windows && !platforms.empty()) {
        std::printf("\nWindows (gauges, LCD and buttons, debug) on 1 amplifier, readings changing every status:\n");
        std::printf("%-10s %9s %15s %18s %17s\n", "platform", "status/s", "ms/status open", "ms/status closed",
                    "windows ms/status");
        for (const std::string& platform : platforms) {
            std::unique_ptr<XServer> server;
            if (platform == "xcb") {
                server = XServer::start();
                if (!server) {
                    std::printf("%-10s (Xvfb is not installed or did not start)\n", platform.c_str());
                    continue;
                }
                gDisplay = server->display();
            }
            const WindowFigures w = measureWindows(std::chrono::seconds(seconds));
            gDisplay.clear();
            std::printf("%-10s %9.1f %15.3f %18.3f %17.3f\n", platform.c_str(), w.statusPerSecond, w.openMsPerStatus,
                        w.closedMsPerStatus, w.openMsPerStatus - w.closedMsPerStatus);
            std::fflush(stdout);
        }
    }
    return 0;
}
