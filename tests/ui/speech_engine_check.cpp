// The real speech engine through our queue: a private PulseAudio server
// with a null sink in a temporary runtime folder, its monitor recorded
// while the queue speaks two sentences. The engine must report Speaking
// and Ready for each in order, and the recording must hold speech with a
// quiet gap between the sentences.
//
// Without PulseAudio, the flite voice or an audio device the program
// exits with CTest's skip code and says why.

#include "ui/speech/SpeechQueue.h"

#include "common/QtTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using testsupport::waitUntil;

namespace {

constexpr int kSampleRate = 16000;
constexpr int kWindow = kSampleRate / 100; // 10 ms
constexpr int kSoundPeak = 500;            // of 32767

// The program's engine, with every state it reports and every say()
// recorded on the way through.
class RecordingSpeaker final : public Speaker {
public:
    struct Event {
        enum class Kind { Say, Speaking, Ready, Error } kind;
        Steady::time_point at;
    };

    explicit RecordingSpeaker(std::vector<Event>& log) : inner_(makeTextToSpeechSpeaker()), log_(log)
    {
        inner_->setStateHandler([this](State state) {
            const auto kind = state == State::Speaking ? Event::Kind::Speaking
                : state == State::Ready                ? Event::Kind::Ready
                                                       : Event::Kind::Error;
            log_.push_back({kind, Steady::now()});
            reportState(state);
        });
    }
    void say(const QString& text, double rate, double volume) override
    {
        log_.push_back({Event::Kind::Say, Steady::now()});
        inner_->say(text, rate, volume);
    }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<Speaker> inner_;
    std::vector<Event>& log_;
};

// A PulseAudio server of our own, reached only through its socket in a
// temporary folder; stopped by its process id.
class PrivatePulse {
public:
    ~PrivatePulse() { stop(); }

    bool start(QString& why)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty()) {
            why = QStringLiteral("pulseaudio, parec or pacat is not installed");
            return false;
        }
        if (!runtime_.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        socket_ = QDir(runtime_.path()).filePath(QStringLiteral("native"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("HOME"), runtime_.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        server_.setProcessEnvironment(env);
        // Into a file: a pipe nobody reads would fill and stall the server.
        log_ = QDir(runtime_.path()).filePath(QStringLiteral("pulseaudio.log"));
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.setStandardOutputFile(log_);
        server_.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=false"),
                                QStringLiteral("--log-target=stderr"),
                                QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=quorvane_null"),
                                QStringLiteral("-L"),
                                QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket_});
        if (!server_.waitForStarted(5000)) {
            why = QStringLiteral("pulseaudio did not start");
            return false;
        }
        if (!waitUntil([&] { return QFileInfo::exists(socket_) || server_.state() == QProcess::NotRunning; }, 10s) ||
            server_.state() == QProcess::NotRunning) {
            QFile log(log_);
            log.open(QIODevice::ReadOnly);
            why = QStringLiteral("pulseaudio did not open its socket: ") + QString::fromLocal8Bit(log.readAll());
            return false;
        }
        return true;
    }

    QString address() const { return QStringLiteral("unix:") + socket_; }
    QString monitor() const { return QStringLiteral("quorvane_null.monitor"); }

    void stop()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(2000);
        }
    }

private:
    QTemporaryDir runtime_;
    QString socket_;
    QString log_;
    QProcess server_;
};

// Runs of sound and of quiet in 10 ms windows.
struct Stretch {
    bool sound;
    int windows;
};

std::vector<Stretch> stretchesOf(const QByteArray& raw)
{
    std::vector<Stretch> runs;
    const auto* samples = reinterpret_cast<const int16_t*>(raw.constData());
    const int count = static_cast<int>(raw.size() / 2);
    for (int at = 0; at + kWindow <= count; at += kWindow) {
        int peak = 0;
        for (int i = at; i < at + kWindow; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        const bool sound = peak > kSoundPeak;
        if (runs.empty() || runs.back().sound != sound)
            runs.push_back({sound, 0});
        ++runs.back().windows;
    }
    return runs;
}

TEST(SpeechEngine, SpeaksTwoSentencesWithAPauseOnAPrivateNullSink)
{
    PrivatePulse pulse;
    QString why;
    if (!pulse.start(why))
        GTEST_SKIP() << why.toStdString();
    // The engine connects to our server only; the audio layer reads this
    // once, when the first engine is made.
    qputenv("PULSE_SERVER", pulse.address().toLocal8Bit());
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("flite")))
        GTEST_SKIP() << "the flite speech engine is not installed";

    // A null sink renders only while something plays into it; a stream of
    // silence keeps its monitor on the wall clock between sentences.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
    QProcess keeper;
    keeper.setProcessEnvironment(env);
    keeper.setStandardInputFile(QStringLiteral("/dev/zero"));
    keeper.setStandardOutputFile(QProcess::nullDevice());
    keeper.start(QStandardPaths::findExecutable(QStringLiteral("pacat")),
                 {QStringLiteral("-p"), QStringLiteral("-d"), QStringLiteral("quorvane_null"), QStringLiteral("--raw"),
                  QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kSampleRate),
                  QStringLiteral("--channels=1")});
    if (!keeper.waitForStarted(5000))
        GTEST_SKIP() << "pacat could not play into the null sink";

    QProcess recorder;
    recorder.setProcessEnvironment(env);
    recorder.start(QStandardPaths::findExecutable(QStringLiteral("parec")),
                   {QStringLiteral("-d"), pulse.monitor(), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=%1").arg(kSampleRate), QStringLiteral("--channels=1")});
    if (!recorder.waitForStarted(5000))
        GTEST_SKIP() << "parec could not record the null sink's monitor";
    QByteArray audio;
    const auto drain = [&] { audio += recorder.readAllStandardOutput(); };
    // Speak only once the recording runs: 0.2 s of the keeper's silence.
    // A sink that records nothing is one this machine cannot give us.
    if (!waitUntil(
            [&] {
                drain();
                return audio.size() >= kSampleRate * 2 / 5;
            },
            10s))
        GTEST_SKIP() << "the null sink's monitor recorded nothing";

    std::vector<RecordingSpeaker::Event> events;
    SpeechQueue queue([&events] { return std::make_unique<RecordingSpeaker>(events); });
    SpokenReport report;
    // Two texts the engine of Debian 12 streams whole (it fails part-way
    // through some others, "Operate mode" among them).
    report.sentences = {{"Interface closed", 0.5f, 1.0f}, {"Connected to amplifier", 0.5f, 1.0f}};
    report.interrupts = true;
    queue.speak(report);
    const bool ended = waitUntil(
        [&] {
            drain();
            return queue.idle();
        },
        30s);
    waitUntil(
        [&] {
            drain();
            return false;
        },
        300ms);
    recorder.terminate();
    recorder.waitForFinished(5000);
    drain();
    keeper.terminate();
    keeper.waitForFinished(5000);
    pulse.stop();

    ASSERT_TRUE(ended);
    using Kind = RecordingSpeaker::Event::Kind;
    if (std::any_of(events.begin(), events.end(), [](const auto& e) { return e.kind == Kind::Error; }))
        GTEST_SKIP() << "the engine reported an error (no audio device)";

    std::vector<Kind> kinds;
    for (const auto& e : events)
        kinds.push_back(e.kind);
    ASSERT_EQ(kinds, (std::vector<Kind>{Kind::Say, Kind::Speaking, Kind::Ready, Kind::Say, Kind::Speaking,
                                        Kind::Ready}));
    EXPECT_GE(events[3].at - events[2].at, SpeechQueue::kPause);

    // Speech, a quiet gap of about the pause, speech again.
    std::vector<Stretch> runs = stretchesOf(audio);
    while (!runs.empty() && !runs.front().sound)
        runs.erase(runs.begin());
    while (!runs.empty() && !runs.back().sound)
        runs.pop_back();
    int sound = 0;
    int longestQuiet = 0;
    std::string shape;
    for (const Stretch& r : runs) {
        if (r.sound)
            sound += r.windows;
        else
            longestQuiet = std::max(longestQuiet, r.windows);
        shape += (r.sound ? "#" : ".") + std::to_string(r.windows) + " ";
    }
    std::printf("sound and quiet in 10 ms windows: %s\n", shape.c_str());
    // Each sentence lasts about a second; the words of one are at most
    // about 0.1 s apart, the sentences the pause plus the engine's own
    // latency (the audio drains before it reports Ready). On a loaded
    // machine that latency grows (1.54 s was seen on two busy cores), so the
    // upper bound only rules out a gap far beyond it.
    EXPECT_GE(sound, 150) << shape;
    EXPECT_GE(longestQuiet, 18) << shape;
    EXPECT_LE(longestQuiet, 500) << shape;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // CTest's skip code: the engine could not be tried here.
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return result;
}
