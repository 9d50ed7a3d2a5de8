// Receive path of a connection: bytes delivered by a transport are appended
// to the receive buffer, cut into frames and handed to the main thread as
// envelopes. Measured for mixed Type 1 traffic and Type 2 status frames in
// deliveries of 1, 64 and 1024 bytes, and the buffer's storage under a
// stream of noise. Logging is off (as at any level above DEBUG), so no byte
// dump is built.

#include "link/Connection.h"
#include "link/PollScheduler.h"
#include "peers/ampsim/AmpSim.h"
#include "support/FileLogger.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A started serial connection on a silent simulator. Its link state is then
// set to closed, so frames reaching the main thread are counted by the tap
// and the reply processors only count them (a closed link applies nothing):
// what is measured ends, near enough, at the hand-over.
struct Rig {
    explicit Rig(ampsim::Family family)
        : sim(family),
          logger(std::filesystem::path(dir.path().toStdString()), SystemClock::instance())
    {
        sim.setSilent(true);
        const std::string path = sim.startPty();
        row = DBSchemaV1::DBModelConnection::make();
        row->setInterface(path);
        const auto protocol = family == ampsim::Family::Type1 ? enumInterfaceProtocols::ExpertDefault
                                                              : enumInterfaceProtocols::Expert1kfaRev20;
        conn = std::make_unique<Connection>(qvstore::Uuid::random(), protocol, enumInterfaceType::Serial, logger);
        conn->setTickSource(std::make_shared<ManualTickSource>());
        conn->setDbConnection(row);
        conn->setRxTap([this](const RxEnvelopePtr&) { ++frames; });
        started = conn->Start();
        conn->state.setState(enumStateModelStates::InterfaceClosed);
    }
    ~Rig()
    {
        conn->state.setState(enumStateModelStates::Disconnected);
        conn->Stop();
        QCoreApplication::processEvents();
        conn.reset();
        sim.stop();
    }

    // Runs the main thread's queued jobs until every envelope is taken.
    void drain()
    {
        const auto stream = conn->responseMessageStream();
        do
            QCoreApplication::processEvents();
        while (stream && stream->pending() > 0);
    }

    ampsim::AmpSim sim;
    QTemporaryDir dir;
    FileLogger logger; // never configured: every line is dropped
    std::shared_ptr<DBSchemaV1::DBModelConnection> row;
    std::unique_ptr<Connection> conn;
    bool started = false;
    int64_t frames = 0;
};

QByteArray type1Mix()
{
    using ampsim::AmpSim;
    const QByteArray status = AmpSim::type1StatusFrame(AmpSim::type1StatusText({}));
    const QByteArray display = AmpSim::type1DisplayFrame(0xEF);
    QByteArray out;
    // The poll pattern with a few key replies: status, display, keys.
    for (int i = 0; i < 8; ++i) {
        out += status;
        out += display;
        out += AmpSim::type1ShortReply(0x0D);
        out += AmpSim::type1ShortReply(0x03);
    }
    return out;
}

QByteArray type2Statuses()
{
    QByteArray frame = ampsim::AmpSim::fixture("type2/operate1.bin").left(35);
    if (frame.size() != 35) {
        QByteArray payload(30, '\0');
        payload[0] = static_cast<char>(0xA0);
        frame = ampsim::AmpSim::type2Frame(payload);
    }
    QByteArray out;
    for (int i = 0; i < 64; ++i)
        out += frame;
    return out;
}

int64_t framesIn(const QByteArray& stream, ampsim::Family family)
{
    return family == ampsim::Family::Type1 ? 8 * 4 : stream.size() / 35;
}

void runReceivePath(benchmark::State& state, ampsim::Family family, const QByteArray& stream)
{
    Rig rig(family);
    if (!rig.started) {
        state.SkipWithError("cannot start the connection");
        return;
    }
    const auto chunk = static_cast<qsizetype>(state.range(0));
    for (auto _ : state) {
        for (qsizetype at = 0; at < stream.size(); at += chunk)
            rig.conn->connectionReceivedData(stream.mid(at, chunk));
        rig.drain(); // the main thread takes the envelopes
    }
    const int64_t expected = framesIn(stream, family) * static_cast<int64_t>(state.iterations());
    if (rig.frames != expected)
        state.SkipWithError("frames lost");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(rig.frames), benchmark::Counter::kIsRate);
}

void BM_RxType1Mixed(benchmark::State& state)
{
    static const QByteArray stream = type1Mix();
    runReceivePath(state, ampsim::Family::Type1, stream);
}
BENCHMARK(BM_RxType1Mixed)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_RxType2Status(benchmark::State& state)
{
    static const QByteArray stream = type2Statuses();
    runReceivePath(state, ampsim::Family::Type2, stream);
}
BENCHMARK(BM_RxType2Status)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

// Noise without any frame, in 1024-byte deliveries; arg 1 salts it with
// status-frame headers that each hold the search until 76 bytes are there.
void BM_RxNoiseStorage(benchmark::State& state)
{
    const bool salted = state.range(0) != 0;
    Rig rig(ampsim::Family::Type1);
    QByteArray noise(1024, '\0');
    uint32_t x = 12345;
    for (auto& c : noise) {
        x = x * 1103515245u + 12345u;
        uint8_t b = static_cast<uint8_t>(x >> 16);
        if (b == 0xAA)
            b = 0xAB;
        c = static_cast<char>(b);
    }
    if (salted)
        for (int at = 0; at + 4 < noise.size(); at += 100)
            noise.replace(at, 4, QByteArray("\xAA\xAA\xAA\x43", 4));
    std::size_t peakCapacity = 0;
    std::size_t peakReadable = 0;
    for (auto _ : state) {
        rig.conn->connectionReceivedData(noise);
        peakCapacity = std::max(peakCapacity, rig.conn->RxByteBuffer.bytes.capacity());
        peakReadable = std::max(peakReadable, rig.conn->RxByteBuffer.bytes.readableBytes());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * noise.size());
    state.counters["peak_capacity_B"] = static_cast<double>(peakCapacity);
    state.counters["peak_kept_B"] = static_cast<double>(peakReadable);
    state.counters["frames"] = static_cast<double>(rig.frames);
}
BENCHMARK(BM_RxNoiseStorage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
