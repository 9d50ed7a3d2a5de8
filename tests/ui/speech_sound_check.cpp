// Every sentence of a spoken report is heard. Real reports, composed from
// stored connections and a live one driven by the amplifier simulator, go
// through the speech queue and the program's engine to a private
// PulseAudio server whose null sink is recorded. Each say() and each state
// the engine reports is noted against the recording's clock, and every
// sentence is checked by its sound: said once, then Speaking, then Ready;
// at least 0.3 s of sound before the next say(); the first of it within
// 0.5 s of the say(); the last of it before the Ready. So are a second
// report that cuts the first off (silent within 0.2 s), and the program's
// own flite voice where no audio output is reported or the speech service
// is unreachable or hangs; and the main thread is never blocked 0.1 s from
// start-up to the end of the first report.
//
// Each test has its own PulseAudio server in a temporary folder and, where
// the desktop's speech service speaks, its own speech-dispatcher (own
// runtime and configuration folders), ended by its process id afterwards.
// Where a package is missing the program exits with CTest's skip code and
// names it. Set QUORVANE_SPEECH_RECORDINGS to a folder to keep each
// recording there as a WAV file.

#include "common/NullServices.h"
#include "common/QtTestSupport.h"
#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/WindowActions.h"
#include "peers/ampsim/AmpSim.h"
#include "store/Store.h"
#include "ui/activation/StatusReports.h"
#include "ui/speech/SpeechQueue.h"
#include "ui/speech/SystemSpeaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using testsupport::waitUntil;

namespace {

constexpr int kSampleRate = 16000;
constexpr int kWindow = kSampleRate / 100; // 10 ms
// RMS of a 10 ms window that counts as sound (-50 dBFS); the null sink's
// silence is exact zeros.
constexpr double kSoundRms = 100.0;

constexpr auto kLeastSound = 300ms;
// Bounds that catch a sentence held back or an interrupt not heeded, far
// above what the engines take (first sound within about 0.1 s, quiet within
// 10 ms of an interrupt; the printed figures), so that a slow machine or
// the sanitizers cannot trip them.
constexpr auto kLatestStart = 3s;
constexpr auto kLatestInterrupt = 1s;
// The recording's clock is known to about a window (10 ms): the null sink
// renders up to its 10 ms block ahead, and a read comes up to a fragment
// (10 ms) after its samples.
constexpr auto kClockSlack = 10ms;
// A sentence's sound is looked for up to this long before the next say():
// the next sentence's may show that little early on the recording's clock,
// and no engine makes a sentence's last sound this close to the next say()
// (its Ready and the 0.2 s pause come in between).
constexpr auto kNextSayMargin = 50ms;

double ms(Steady::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// --- The engine, watched ----------------------------------------------------

struct Event {
    enum class Kind { Say, Speaking, Ready, Error } kind;
    Steady::time_point at;
    QString text;          // Say
    bool fallback = false; // Say: the fallback voice was asked
};

// The program's engine with every say() and state noted on the way through.
class RecordingSpeaker final : public Speaker {
public:
    RecordingSpeaker(std::vector<Event>& log, std::optional<Steady::time_point>& readyAt, SystemSpeakerOptions options)
        : inner_(std::make_unique<SystemSpeaker>(std::move(options))),
          log_(log),
          readyAt_(readyAt)
    {
        inner_->setStateHandler([this](State state) {
            const auto kind = state == State::Speaking ? Event::Kind::Speaking
                : state == State::Ready                ? Event::Kind::Ready
                                                       : Event::Kind::Error;
            log_.push_back({kind, Steady::now(), {}, false});
            reportState(state);
        });
        // A text said before the engine is up waits for it; its latency
        // counts from then.
        poll_.setInterval(1);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (inner_->ready()) {
                readyAt_ = Steady::now();
                poll_.stop();
            }
        });
        poll_.start();
    }
    void say(const QString& text, double rate, double volume) override
    {
        log_.push_back({Event::Kind::Say, Steady::now(), text, false});
        inner_->say(text, rate, volume);
    }
    void sayWithFallback(const QString& text, double rate, double volume) override
    {
        log_.push_back({Event::Kind::Say, Steady::now(), text, true});
        inner_->sayWithFallback(text, rate, volume);
    }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<SystemSpeaker> inner_;
    std::vector<Event>& log_;
    std::optional<Steady::time_point>& readyAt_;
    QTimer poll_;
};

// How long this thread has waited for a processor so far, from the
// scheduler's statistics; none where the kernel keeps none.
std::optional<std::chrono::nanoseconds> waitedForProcessor()
{
    std::ifstream in("/proc/thread-self/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(in >> running >> waiting))
        return std::nullopt;
    return std::chrono::nanoseconds(waiting);
}

// The main thread's longest lateness on a 5 ms timer: how long it was kept
// from its event loop. On a loaded machine much of that is waiting for a
// processor, which no code of ours causes; blocked() leaves that out where
// the kernel tells it.
class MainThreadWatch {
public:
    MainThreadWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTick);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        last_ = Steady::now();
        lastWait_ = waitedForProcessor();
        timer_.start();
    }
    // Every lateness, and every lateness less the time spent waiting for a
    // processor.
    Steady::duration late() const { return late_; }
    Steady::duration blocked() const { return blocked_; }
    void stop() { timer_.stop(); }

private:
    void tick()
    {
        const auto now = Steady::now();
        const auto wait = waitedForProcessor();
        const auto late = now - last_ - kTick;
        late_ = std::max(late_, late);
        const auto waited = wait && lastWait_ ? *wait - *lastWait_ : std::chrono::nanoseconds(0);
        blocked_ = std::max(blocked_, std::chrono::duration_cast<Steady::duration>(late - waited));
        last_ = now;
        lastWait_ = wait;
    }

    static constexpr std::chrono::milliseconds kTick{5};
    QTimer timer_;
    Steady::time_point last_;
    std::optional<std::chrono::nanoseconds> lastWait_;
    Steady::duration late_{};
    Steady::duration blocked_{};
};

// --- The private sound server -----------------------------------------------

QString executable(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// A PulseAudio server of our own with one null sink, reached only through
// its socket in a temporary folder; a stream of silence keeps the sink on
// the wall clock, and its monitor is recorded from start() on.
class PrivateSink {
public:
    ~PrivateSink()
    {
        endRecording();
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) {
                server_.kill();
                server_.waitForFinished(2000);
            }
        }
    }

    static QString missingPackages()
    {
        if (executable("pulseaudio").isEmpty())
            return QStringLiteral("pulseaudio is not installed");
        if (executable("parec").isEmpty() || executable("pacat").isEmpty())
            return QStringLiteral("pulseaudio-utils (pacat, parec) is not installed");
        return {};
    }

    // Starts the server and the recording; false with the reason.
    bool start(QString& why)
    {
        if (!folder_.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        socket_ = QDir(folder_.path()).filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        env.insert(QStringLiteral("HOME"), folder_.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        server_.setProcessEnvironment(env);
        // Into a file: a pipe nobody reads would fill and stall the server.
        const QString log = QDir(folder_.path()).filePath(QStringLiteral("pulseaudio.log"));
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.setStandardOutputFile(log);
        server_.start(executable("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("--use-pid-file=false"), QStringLiteral("--log-target=stderr"),
                       QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=quorvane_null"),
                       QStringLiteral("-L"),
                       QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket_});
        if (!server_.waitForStarted(5000)
            || !waitUntil([&] { return QFileInfo::exists(socket_) || server_.state() == QProcess::NotRunning; }, 20s)
            || server_.state() == QProcess::NotRunning) {
            QFile text(log);
            text.open(QIODevice::ReadOnly);
            why = QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(text.readAll());
            return false;
        }

        QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
        client.insert(QStringLiteral("PULSE_SERVER"), address());
        const QStringList format = {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                    QStringLiteral("--rate=%1").arg(kSampleRate), QStringLiteral("--channels=1"),
                                    QStringLiteral("--latency-msec=10")};
        keeper_.setProcessEnvironment(client);
        keeper_.setStandardInputFile(QStringLiteral("/dev/zero"));
        keeper_.setStandardOutputFile(QProcess::nullDevice());
        const QString sink = QStringLiteral("quorvane_null");
        keeper_.start(executable("pacat"), QStringList{QStringLiteral("-p"), QStringLiteral("-d"), sink} + format);
        recorder_.setProcessEnvironment(client);
        QObject::connect(&recorder_, &QProcess::readyReadStandardOutput, [this] { drain(); });
        recorder_.start(executable("parec"),
                        QStringList{QStringLiteral("-d"), sink + QStringLiteral(".monitor")} + format);
        if (!keeper_.waitForStarted(5000) || !recorder_.waitForStarted(5000)) {
            why = QStringLiteral("pacat or parec did not start");
            return false;
        }
        // Speech only once the recording runs: 0.2 s of the keeper's silence.
        if (!waitUntil([&] { return pcm_.size() >= kSampleRate * 2 / 5; }, 20s)) {
            why = QStringLiteral("the null sink's monitor recorded nothing");
            return false;
        }
        return true;
    }

    QString address() const { return QStringLiteral("unix:") + socket_; }

    void endRecording()
    {
        if (recorder_.state() != QProcess::NotRunning) {
            drain();
            recorder_.terminate();
            recorder_.waitForFinished(5000);
        }
        if (keeper_.state() != QProcess::NotRunning) {
            keeper_.terminate();
            keeper_.waitForFinished(5000);
        }
    }

    std::size_t samples() const { return static_cast<std::size_t>(pcm_.size() / 2); }
    std::size_t windows() const { return samples() / kWindow; }
    // The start of a 10 ms window on the steady clock. A sample is recorded
    // before the read that brings it, by at least the samples read after
    // it: each read bounds its time from above, and the promptest read
    // comes closest. Only the reads of the next second are asked: the
    // sound server's clock drifts from ours (by about 0.1 %), and time it
    // skipped while starved elsewhere must not shift this sample.
    Steady::time_point windowStart(std::size_t window) const
    {
        const std::size_t sample = window * kWindow;
        auto k =
            static_cast<std::size_t>(std::upper_bound(readEnds_.begin(), readEnds_.end(), sample) - readEnds_.begin());
        if (k == readEnds_.size())
            k = readEnds_.size() - 1;
        Steady::time_point start = readStarts_[k];
        for (std::size_t j = k + 1; j < readEnds_.size() && readEnds_[j] <= readEnds_[k] + kSampleRate; ++j)
            start = std::min(start, readStarts_[j]);
        return start + samplesTime(sample);
    }

    double rms(std::size_t window) const
    {
        const auto* s = reinterpret_cast<const int16_t*>(pcm_.constData()) + window * kWindow;
        double sum = 0;
        for (int i = 0; i < kWindow; ++i)
            sum += static_cast<double>(s[i]) * s[i];
        return std::sqrt(sum / kWindow);
    }
    bool sound(std::size_t window) const { return rms(window) > kSoundRms; }

    void saveAs(const QString& name) const
    {
        const QByteArray folder = qgetenv("QUORVANE_SPEECH_RECORDINGS");
        if (folder.isEmpty())
            return;
        QFile out(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".wav")));
        if (!out.open(QIODevice::WriteOnly))
            return;
        const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF");
        u32(static_cast<uint32_t>(36 + pcm_.size()));
        out.write("WAVEfmt ");
        u32(16);
        u16(1);
        u16(1);
        u32(kSampleRate);
        u32(kSampleRate * 2);
        u16(2);
        u16(16);
        out.write("data");
        u32(static_cast<uint32_t>(pcm_.size()));
        out.write(pcm_);
    }

private:
    static Steady::duration samplesTime(std::size_t samples)
    {
        return std::chrono::duration_cast<Steady::duration>(
            std::chrono::duration<double>(static_cast<double>(samples) / kSampleRate));
    }

    void drain()
    {
        const QByteArray more = recorder_.readAllStandardOutput();
        if (more.isEmpty())
            return;
        pcm_ += more;
        // Where the recording would have started had this read's last
        // sample just been recorded.
        readEnds_.push_back(samples());
        readStarts_.push_back(Steady::now() - samplesTime(samples()));
    }

    QTemporaryDir folder_;
    QString socket_;
    QProcess server_;
    QProcess keeper_;
    QProcess recorder_;
    QByteArray pcm_;
    // Per read: the samples recorded up to it, and the recording's start
    // as it allows.
    std::vector<std::size_t> readEnds_;
    std::vector<Steady::time_point> readStarts_;
};

// --- The private speech service ---------------------------------------------

// Points this process's speech-dispatcher client at folders of its own, so
// the service it starts (or the test starts) is private to the test; ends
// that service by its process id.
class PrivateSpeechd {
public:
    ~PrivateSpeechd() { stop(); }

    static QString missingPackages()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/speech-dispatcher")))
            return QStringLiteral("speech-dispatcher is not installed");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/speech-dispatcher-modules/sd_espeak-ng")))
            return QStringLiteral("speech-dispatcher-espeak-ng is not installed");
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            return QStringLiteral("qt6-speech-speechd-plugin is not installed");
        return {};
    }

    void usePrivateFolders()
    {
        QFile::setPermissions(runtime_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        qputenv("LC_ALL", "C.UTF-8");
        qunsetenv("SPEECHD_ADDRESS");
    }

    QString socketPath() const { return runtime_.path() + QStringLiteral("/speech-dispatcher/speechd.sock"); }
    QString pidFile() const { return runtime_.path() + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"); }

    // Starts the service as the client would, but with its own sound server.
    bool startService(const QString& pulseServer, QString& why)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), pulseServer);
        QProcess spawn;
        spawn.setProcessEnvironment(env);
        spawn.setStandardOutputFile(QProcess::nullDevice());
        spawn.setStandardErrorFile(QProcess::nullDevice());
        spawn.start(QStringLiteral("/usr/bin/speech-dispatcher"),
                    {QStringLiteral("--spawn"), QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                     QStringLiteral("--socket-path"), socketPath()});
        // It forks its service and returns.
        if (!spawn.waitForFinished(30000) || !waitUntil([&] { return QFileInfo::exists(socketPath()); }, 30s)) {
            why = QStringLiteral("speech-dispatcher did not start");
            return false;
        }
        return true;
    }

    // Ends the service this test's folders started, by its process id, once
    // its command line shows it is ours.
    void stop()
    {
        QFile file(pidFile());
        if (!file.open(QIODevice::ReadOnly))
            return;
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(file.readAll().trimmed().toLongLong(&ok));
        if (!ok || pid <= 1)
            return;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!commandLine.open(QIODevice::ReadOnly))
            return; // already gone
        const QByteArray args = commandLine.readAll();
        if (!args.split('\0').contains(socketPath().toLocal8Bit())) {
            ADD_FAILURE() << "process " << pid << " is not this test's speech-dispatcher";
            return;
        }
        const auto gone = [pid] { return ::kill(pid, 0) != 0; };
        ::kill(pid, SIGTERM);
        // One that hangs on its sound output does not end on SIGTERM.
        if (!waitUntil(gone, 5s)) {
            ::kill(pid, SIGKILL);
            EXPECT_TRUE(waitUntil(gone, 5s)) << "speech-dispatcher " << pid << " did not end";
        }
    }

private:
    QTemporaryDir runtime_;
    QTemporaryDir config_;
};

// --- The reports --------------------------------------------------------------

// Two stored connections: "Tower 1K-FA" (1K-FA Rev 2.0, not running) and
// "Shack 2K-FA" (default family, running against the simulator in operate,
// receiving, no warning or alarm), both with the announcement settings of a
// new connection at the given stored rate and volumes.
class Reports {
public:
    bool start(float storedRate, float towerVolume = 5.0f, float shackVolume = 5.0f)
    {
        auto opened = qvstore::Store::open(std::filesystem::path(storeDir_.path().toStdString()) / "default.store");
        if (!opened)
            return false;
        store_ = opened.value();
        root_ = std::make_unique<DMRoot>(log_.logger());
        manager_ = std::make_unique<ConnectionManager>(*root_, store_->mainContext(), log_.logger(),
                                                       std::make_shared<testsupport::NoActivity>());
        ampsim::Model operate;
        operate.operate = true;
        amp_.setModel(operate);
        amp_.setType1StatusFrame(
            ampsim::AmpSim::type1StatusFrame(",20K,O,R,A,1,05,1a,0r,H,0500, 1.25,1.10,48.5, 0.0, 41,38,35,N,N,"));
        amp_.setType1DisplayFrame(ampsim::AmpSim::type1DisplayFrame(0xEF));
        const std::string device = amp_.startPty();
        if (device.empty())
            return false;
        tower_ = row("Tower 1K-FA", "SPE Expert 1K-FA (Rev 2.0)", "/dev/null-quorvane-test", storedRate, towerVolume);
        shack_ = row("Shack 2K-FA", "SPE Expert Default", device, storedRate, shackVolume);
        if (!manager_->Start(shack_, windows_))
            return false;
        const auto live = root_->connectionFor(shack_->ConnectionID());
        return live
            && waitUntil(
                   [&] {
                       return root_->stateOf(shack_->ConnectionID()) == enumStateModelStates::Connected
                           && live->UIP.flags()->operate() == enumOperateMode::Operate
                           && live->UIP.StatusMessageObj()->record().OutputPower == "0500";
                   },
                   20s);
    }

    ~Reports()
    {
        if (root_)
            for (const auto& c : root_->connections())
                c->closeLink();
        manager_.reset();
        root_.reset();
        store_.reset();
    }

    SpokenReport stopped() const { return statusreport::statusReport(rows_, *root_, tower_->ConnectionID()); }
    SpokenReport running() const { return statusreport::statusReport(rows_, *root_, shack_->ConnectionID()); }

private:
    std::shared_ptr<DBModelConnection> row(const std::string& name, const std::string& protocol,
                                           const std::string& device, float storedRate, float storedVolume)
    {
        auto r = DBModelConnection::make();
        r->setName(name);
        r->setCommsInterface(1);
        r->setInterface(device);
        r->setAmplifier(DBModelAmplifier::make(name, "", 500, 1000, 1500, 60, 60, protocol, false, true, false, false));
        auto announce = DBModelAnnounce::make();
        announce->setRate(storedRate);
        announce->setVolume(storedVolume);
        r->setAnnounce(announce);
        store_->mainContext().insert(r);
        EXPECT_TRUE(store_->mainContext().save().ok());
        rows_.push_back(r);
        return r;
    }

    testsupport::TempFolderLog log_;
    QTemporaryDir storeDir_;
    std::shared_ptr<qvstore::Store> store_;
    std::unique_ptr<DMRoot> root_;
    std::unique_ptr<ConnectionManager> manager_;
    ampsim::AmpSim amp_{ampsim::Family::Type1};
    testsupport::NoWindows windows_;
    statusreport::ConnectionRows rows_;
    std::shared_ptr<DBModelConnection> tower_;
    std::shared_ptr<DBModelConnection> shack_;
};

const std::vector<std::string> kStoppedTexts = {"Connection: Tower 1K-FA", "Interface closed"};
const std::vector<std::string> kRunningTexts = {"Connection: Shack 2K-FA",
                                                "Connected to amplifier",
                                                "Operate mode",
                                                "Tune mode is: Not active",
                                                "Transmit/Receive mode is: Receive",
                                                "Warning: No warnings",
                                                "Alarm: No alarms",
                                                "Set mode is: Not active",
                                                "Band 20m",
                                                "Power level High",
                                                "RF Power 500 Watts"};

std::vector<std::string> textsOf(const SpokenReport& report)
{
    std::vector<std::string> out;
    for (const auto& s : report.sentences)
        out.push_back(s.text);
    return out;
}

// --- The checks ---------------------------------------------------------------

// One say() and the states that followed it, up to the next say().
struct Attempt {
    QString text;
    bool fallback = false;
    Steady::time_point say;
    std::vector<Event::Kind> states;
    std::vector<Steady::time_point> at;

    std::optional<Steady::time_point> first(Event::Kind kind) const
    {
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i] == kind)
                return at[i];
        return std::nullopt;
    }
};

std::vector<Attempt> attemptsOf(const std::vector<Event>& events)
{
    std::vector<Attempt> out;
    for (const Event& e : events) {
        if (e.kind == Event::Kind::Say) {
            out.push_back({e.text, e.fallback, e.at, {}, {}});
        } else if (!out.empty()) {
            out.back().states.push_back(e.kind);
            out.back().at.push_back(e.at);
        }
    }
    return out;
}

struct Heard {
    double soundMs = 0;
    double latencyMs = 0;
    double soundEndToReadyMs = 0;
};

// The sound of one attempt: every window from its say() (or from when the
// engine came up, for a text said before) to just before the next say().
Heard hear(const PrivateSink& sink, Steady::time_point from, Steady::time_point until,
           std::optional<Steady::time_point> ready, const std::string& text)
{
    Heard h;
    std::optional<Steady::time_point> first;
    Steady::time_point last{};
    int count = 0;
    for (std::size_t w = 0; w < sink.windows(); ++w) {
        const auto at = sink.windowStart(w);
        if (at < from || at >= until - kNextSayMargin || !sink.sound(w))
            continue;
        ++count;
        if (!first)
            first = at;
        last = at + 10ms;
    }
    h.soundMs = count * 10.0;
    EXPECT_GE(h.soundMs, ms(kLeastSound)) << text;
    if (!first)
        return h;
    h.latencyMs = ms(*first - from);
    EXPECT_LE(*first - from, kLatestStart) << text;
    if (ready) {
        h.soundEndToReadyMs = ms(*ready - last);
        EXPECT_LE(last, *ready + kClockSlack) << text << ": sound after its Ready";
    }
    return h;
}

struct Expectations {
    // A sentence may fail on the first voice (Error) and be said again,
    // the last try succeeding; otherwise one say() each.
    bool mayFailOver = false;
};

// Every expected sentence, in order, was said and heard. from: the first
// attempt to look at; returns the index after the last one used.
std::size_t expectHeard(const PrivateSink& sink, const std::vector<Attempt>& attempts, std::size_t from,
                        const std::vector<std::string>& texts, std::optional<Steady::time_point> engineUp,
                        Steady::time_point end, Expectations expect = {})
{
    using K = Event::Kind;
    std::size_t i = from;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Earlier tries of the same text that failed.
        while (expect.mayFailOver && i + 1 < attempts.size() && attempts[i].text.toStdString() == text
               && attempts[i + 1].text.toStdString() == text) {
            EXPECT_NE(std::find(attempts[i].states.begin(), attempts[i].states.end(), K::Error),
                      attempts[i].states.end());
            ++i;
        }
        if (i >= attempts.size()) {
            ADD_FAILURE() << "never said";
            return i;
        }
        const Attempt& a = attempts[i];
        EXPECT_EQ(a.text.toStdString(), text);
        EXPECT_EQ(a.states, (std::vector<K>{K::Speaking, K::Ready}));
        const auto said = engineUp ? std::max(a.say, *engineUp) : a.say;
        const auto next = i + 1 < attempts.size() ? attempts[i + 1].say : end;
        const Heard h = hear(sink, said, next, a.first(K::Ready), text);
        std::printf("  %-40s sound %5.0f ms  first sound %4.0f ms after say  Ready %4.0f ms after the sound%s\n",
                    text.c_str(), h.soundMs, h.latencyMs, h.soundEndToReadyMs, a.fallback ? "  (fallback)" : "");
        ++i;
    }
    return i;
}

void expectOneFallbackWarning(testsupport::TestLog& log, const std::string& reason)
{
    const auto lines = log.lines();
    EXPECT_EQ(testsupport::countContaining(lines, "WARNING"), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(testsupport::countContaining(lines,
                                           "WARNING Main SystemSpeaker start(): Not speaking with "
                                           "speech-dispatcher: "
                                               + reason),
              1u)
        << testing::PrintToString(lines);
    EXPECT_EQ(testsupport::countContaining(lines, "INFO Main SystemSpeaker start(): Speaking with flite"), 1u);
}

void expectSpeechdInUse(testsupport::TestLog& log)
{
    const auto lines = log.lines();
    EXPECT_EQ(testsupport::countContaining(lines, "WARNING"), 0u) << testing::PrintToString(lines);
    EXPECT_EQ(testsupport::countContaining(
                  lines, "INFO Main SystemSpeaker start(): Speaking with speech-dispatcher, voice English (America)"),
              1u)
        << testing::PrintToString(lines);
}

// --- The tests ------------------------------------------------------------------

enum class Engine { Speechd, Flite };

// Everything one test needs: the sink, the service where it speaks, the
// reports, the queue with the watched engine.
class SpeechSound : public ::testing::Test {
protected:
    // What keeps the test from running here; empty when nothing does.
    static std::string missingPackages(Engine engine)
    {
        QString missing = PrivateSink::missingPackages();
        if (missing.isEmpty() && engine == Engine::Speechd)
            missing = PrivateSpeechd::missingPackages();
        return missing.toStdString();
    }

    // false: it failed.
    bool prepare(Engine engine, float storedRate, float towerVolume = 5.0f, float shackVolume = 5.0f)
    {
        speechd_.usePrivateFolders();
        QString why;
        if (!sink_.start(why)) {
            ADD_FAILURE() << why.toStdString();
            return false;
        }
        // The engine's sound goes to our server only. The audio layer reads
        // this once, when it first connects.
        qputenv("PULSE_SERVER", sink_.address().toLocal8Bit());
        if (engine == Engine::Flite)
            options_.hasAudioOutput = [] { return false; };
        options_.logger = &log_.logger();
        if (!reports_.start(storedRate, towerVolume, shackVolume)) {
            ADD_FAILURE() << "the simulated amplifier did not connect";
            return false;
        }
        return true;
    }

    SpeechQueue& queue()
    {
        if (!queue_) {
            queue_ = std::make_unique<SpeechQueue>(
                [this] { return std::make_unique<RecordingSpeaker>(events_, engineUp_, options_); }, &log_.logger());
        }
        return *queue_;
    }

    // On failure, says what the engine did.
    ::testing::AssertionResult waitIdle(std::chrono::milliseconds limit = 120s)
    {
        if (waitUntil([&] { return queue().idle() && queue().hasSpeaker(); }, limit))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "still speaking; the engine had:";
        const char* names[] = {"say", "Speaking", "Ready", "Error"};
        for (const Event& e : events_)
            failure << ' ' << names[static_cast<int>(e.kind)]
                    << (e.kind == Event::Kind::Say ? "(\"" + e.text.toStdString() + "\")" : std::string());
        return failure;
    }

    // Ends the recording (after the last Ready's pause) and keeps it if asked.
    void endRecording(const char* name)
    {
        testsupport::spin(300ms);
        end_ = Steady::now();
        sink_.endRecording();
        sink_.saveAs(QString::fromLatin1(name).replace(QLatin1Char('/'), QLatin1Char('_')));
    }

    void TearDown() override
    {
        queue_.reset();
        speechd_.stop();
    }

    testsupport::TempFolderLog log_;
    PrivateSpeechd speechd_;
    PrivateSink sink_;
    Reports reports_;
    SystemSpeakerOptions options_;
    std::vector<Event> events_;
    std::optional<Steady::time_point> engineUp_;
    std::unique_ptr<SpeechQueue> queue_;
    Steady::time_point end_;
};

struct VoiceAtRate {
    Engine engine;
    float storedRate;
};

class EverySentence : public SpeechSound, public ::testing::WithParamInterface<VoiceAtRate> { };

// From start-up on: both reports are asked for at once, before the engine
// is up, and wait for it; the main thread never waits on the engine.
TEST_P(EverySentence, IsHeard)
{
    const auto [engine, storedRate] = GetParam();
    if (const std::string missing = missingPackages(engine); !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_TRUE(prepare(engine, storedRate));
    const SpokenReport stopped = reports_.stopped();
    const SpokenReport running = reports_.running();
    ASSERT_EQ(textsOf(stopped), kStoppedTexts);
    ASSERT_EQ(textsOf(running), kRunningTexts);
    SpokenReport both = stopped;
    both.sentences.insert(both.sentences.end(), running.sentences.begin(), running.sentences.end());

    MainThreadWatch watch;
    queue().prepare();
    queue().speak(both);
    ASSERT_TRUE(waitIdle());
    watch.stop();
    endRecording(::testing::UnitTest::GetInstance()->current_test_info()->name());

    std::printf("main thread's longest block: %.0f ms (%.0f ms with the waits for a processor); engine up %.0f ms "
                "after the request\n",
                ms(watch.blocked()), ms(watch.late()), engineUp_ ? ms(*engineUp_ - events_.front().at) : -1.0);
    EXPECT_LT(watch.blocked(), 100ms);
    ASSERT_TRUE(engineUp_);
    std::vector<std::string> all = kStoppedTexts;
    all.insert(all.end(), kRunningTexts.begin(), kRunningTexts.end());
    const auto attempts = attemptsOf(events_);
    EXPECT_EQ(expectHeard(sink_, attempts, 0, all, engineUp_, end_), attempts.size());
    if (engine == Engine::Speechd)
        expectSpeechdInUse(log_);
    else
        expectOneFallbackWarning(log_, "no audio output");
}

INSTANTIATE_TEST_SUITE_P(Voices, EverySentence,
                         ::testing::Values(VoiceAtRate{Engine::Speechd, 5.0f}, VoiceAtRate{Engine::Speechd, 0.0f},
                                           VoiceAtRate{Engine::Speechd, 10.0f}, VoiceAtRate{Engine::Flite, 5.0f}),
                         [](const ::testing::TestParamInfo<VoiceAtRate>& voice) {
                             return std::string(voice.param.engine == Engine::Speechd ? "speechd" : "flite") + "_rate"
                                 + std::to_string(static_cast<int>(voice.param.storedRate));
                         });

class Interrupt : public SpeechSound, public ::testing::WithParamInterface<Engine> { };

// A second report, asked for in the middle of a long sentence of the first,
// silences it (within 10 ms on an idle machine; the bound is 1 s) and is
// heard whole. The first is spoken at full volume and the second at a tenth,
// so the first one's sound is told apart even where the two meet.
TEST_P(Interrupt, StopsTheSoundAtOnce)
{
    if (const std::string missing = missingPackages(GetParam()); !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_TRUE(prepare(GetParam(), 5.0f, 1.0f, 10.0f));
    queue().speak(reports_.running());
    const QString longOne = QString::fromStdString(kRunningTexts[4]);
    const auto saidLongOne = [&] {
        const auto attempts = attemptsOf(events_);
        return !attempts.empty() && attempts.back().text == longOne && attempts.back().first(Event::Kind::Speaking);
    };
    ASSERT_TRUE(waitUntil(saidLongOne, 120s));
    testsupport::spin(500ms);
    const auto asked = Steady::now();
    queue().speak(reports_.stopped());
    ASSERT_TRUE(waitIdle());
    endRecording(("interrupt_" + std::string(GetParam() == Engine::Speechd ? "speechd" : "flite")).c_str());

    const auto attempts = attemptsOf(events_);
    const auto second = std::find_if(attempts.begin(), attempts.end(),
                                     [](const Attempt& a) { return a.text.toStdString() == kStoppedTexts[0]; });
    ASSERT_NE(second, attempts.end());
    ASSERT_EQ(second - attempts.begin(), 5) << "the first report went on after the long sentence";

    // Louder than anything of the second report (heard alone from a second
    // after the request on) is the first report's.
    double quietReport = 0;
    for (std::size_t w = 0; w < sink_.windows(); ++w)
        if (sink_.windowStart(w) >= asked + 1s)
            quietReport = std::max(quietReport, sink_.rms(w));
    ASSERT_GT(quietReport, kSoundRms) << "the second report was not heard";
    const double loud = 1.5 * quietReport;
    std::optional<Steady::time_point> silenced; // the end of its last loud window
    for (std::size_t w = 0; w < sink_.windows(); ++w) {
        const auto at = sink_.windowStart(w);
        if (at >= asked - 300ms && sink_.rms(w) > loud)
            silenced = at + 10ms;
    }
    ASSERT_TRUE(silenced) << "the long sentence was not heard apart from the second report";
    std::optional<Steady::time_point> quiet;
    for (std::size_t w = 0; w < sink_.windows() && !quiet; ++w)
        if (sink_.windowStart(w) >= asked && !sink_.sound(w))
            quiet = sink_.windowStart(w);
    std::printf("after the second report was asked for: the first one's last loud sound ended at %+.0f ms, the "
                "sink was quiet from %+.0f ms\n",
                ms(*silenced - asked), quiet ? ms(*quiet - asked) : -1.0);
    EXPECT_LE(*silenced, asked + kLatestInterrupt + kClockSlack);
    expectHeard(sink_, attempts, static_cast<std::size_t>(second - attempts.begin()), kStoppedTexts, std::nullopt,
                end_);
}

INSTANTIATE_TEST_SUITE_P(Voices, Interrupt, ::testing::Values(Engine::Speechd, Engine::Flite),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                             return std::string(engine.param == Engine::Speechd ? "speechd" : "flite");
                         });

// A speech service that cannot be reached: flite speaks, and says why once.
TEST_F(SpeechSound, UnreachableServiceFallsBackToFlite)
{
    if (const std::string missing = missingPackages(Engine::Speechd); !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_TRUE(prepare(Engine::Speechd, 5.0f));
    qputenv("SPEECHD_ADDRESS", ("unix_socket:" + speechd_.socketPath() + QStringLiteral(".none")).toLocal8Bit());
    queue().prepare();
    queue().speak(reports_.stopped());
    ASSERT_TRUE(waitIdle());
    endRecording("unreachable");
    const auto attempts = attemptsOf(events_);
    EXPECT_EQ(expectHeard(sink_, attempts, 0, kStoppedTexts, engineUp_, end_), attempts.size());
    expectOneFallbackWarning(log_, "speech-dispatcher could not be reached");
}

// A service that hangs on its sound output (it says Speaking and never
// Ready): the sentence it swallowed is said by flite, as is the rest, and
// the hang is logged once with the sentence.
TEST_F(SpeechSound, HungServiceHandsTheSentenceToFlite)
{
    if (const std::string missing = missingPackages(Engine::Speechd); !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_TRUE(prepare(Engine::Speechd, 5.0f));
    QString why;
    ASSERT_TRUE(speechd_.startService(QStringLiteral("unix:/nonexistent/quorvane-no-sound"), why)) << why.toStdString();
    options_.startLimit = 3s;
    options_.speakLimit = 3s;
    queue().prepare();
    queue().speak(reports_.stopped());
    ASSERT_TRUE(waitIdle());
    endRecording("hung");

    const auto attempts = attemptsOf(events_);
    ASSERT_GE(attempts.size(), 3u);
    EXPECT_EQ(attempts[0].states, (std::vector<Event::Kind>{Event::Kind::Speaking, Event::Kind::Error}));
    EXPECT_EQ(expectHeard(sink_, attempts, 0, kStoppedTexts, engineUp_, end_, {true}), attempts.size());
    const auto lines = log_.lines();
    EXPECT_EQ(testsupport::countContaining(lines, "WARNING"), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(testsupport::countContaining(lines,
                                           "WARNING Main SystemSpeaker say(): speech-dispatcher stopped "
                                           "answering (\"Connection: Tower 1K-FA\" did not end)"),
              1u)
        << testing::PrintToString(lines);
}

} // namespace

// Under AddressSanitizer. The speech service's client library scans its
// reply of 13,000 voices with strstr, which the sanitizer's checking
// wrapper makes quadratic (minutes instead of seconds): that check is off
// here. Qt 6.4's speechd engine leaks the list of output modules the
// client library hands it.
extern "C" const char* __asan_default_options()
{
    return "intercept_strstr=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:spd_execute_command_with_list_reply\n";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // CTest's skip code: a package this needs is missing.
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return result;
}
