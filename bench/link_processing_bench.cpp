// Main-thread cost of the link's per-frame and per-tick work, with the
// logger off: one poll scheduler tick, one Type 1 display frame, one Type 1
// status frame, one Type 2 status with its display rendered. The queued
// panel jobs (record replacement, display text) are included.

#include "codec/Type1_RxMessageExtraction.h"
#include "codec/Type2_RxMessageExtraction.h"
#include "link/Connection.h"
#include "link/PollScheduler.h"
#include "peers/ampsim/AmpSim.h"
#include "support/FileLogger.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A logger that was never configured: every line is dropped.
FileLogger& silentLogger()
{
    // Both statics live until the process exits, and all connections and the scheduler share this
    // one logger. The directory is declared first because the logger is built from its path.
    static QTemporaryDir dir;
    static FileLogger logger(dir.path().toStdString(), SystemClock::instance());
    return logger;
}

// Frames the wire bytes with a fresh buffer and extractor and wraps the first frame in an
// envelope. If the bytes hold no complete frame, the whole benchmark run aborts instead of timing
// nothing.
template <class Extractor>
RxEnvelopePtr envelopeOf(const QByteArray& wire)
{
    RxBuffer buffer;
    buffer.bytes.append(std::span(reinterpret_cast<const uint8_t*>(wire.constData()), std::size_t(wire.size())));
    auto frame = Extractor().Extract(buffer);
    if (!frame)
        std::abort();
    // Built once, and the same envelope is handed to every iteration.
    return std::make_shared<const RxMessageEnvelope>(std::move(*frame), std::chrono::system_clock::now());
}

std::unique_ptr<Connection> connectionFor(enumInterfaceProtocols protocol)
{
    // The connection is never started, so no transport is attached; only its reply processors are
    // driven.
    auto c = std::make_unique<Connection>(qvstore::Uuid::random(), protocol, enumInterfaceType::Serial, silentLogger());
    c->setDbConnection(DBSchemaV1::DBModelConnection::make());
    c->state.setState(enumStateModelStates::Disconnected);
    return c;
}

void BM_SchedulerTick(benchmark::State& state)
{
    // The scheduler reads and writes these through the pointers in the context, so they must
    // outlive the scheduler.
    ThreadSafeDate last, statusRequest, statusResponse, lcdRequest, lcdResponse;
    StateModel link(enumStateModelStates::Connected);
    auto clock = std::make_shared<ManualClock>(std::chrono::system_clock::now());
    FileLogger& logger = silentLogger();
    PollContext context;
    context.id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    context.stopRequested = [] { return false; };
    context.protocol = [] { return enumInterfaceProtocols::ExpertDefault; };
    // Requests are answered at once, so every path of the measurement runs.
    context.queueRequest = [&](enumRequestMessageType r) {
        // Each answer is stamped 60 ms after the clock's current time.
        const auto now = clock->Now() + std::chrono::milliseconds(60);
        (r == enumRequestMessageType::GetStatus ? statusResponse : lcdResponse).Set(now);
        last.Set(now);
    };
    context.sendType2Status = [] {};
    context.log = [&](enumLogLevel level, std::string_view function, const std::string& message) {
        logger.Log(level, "Connection", function, message);
    };
    context.clock = clock;
    context.timeOfLastResponse = &last;
    context.timeOfGetStatusRequest = &statusRequest;
    context.timeOfGetStatusResponse = &statusResponse;
    context.timeOfGetLCDRequest = &lcdRequest;
    context.timeOfGetLCDResponse = &lcdResponse;
    context.state = &link;
    PollScheduler scheduler(context);
    ManualTickSource ticks;
    QObject receiver;
    // The manual tick source fires only when Tick is called, so each loop iteration runs exactly
    // one scheduler tick.
    scheduler.start(ticks, &receiver);
    for (auto _ : state) {
        // The clock moves 100 ms before each tick, beyond the 60 ms stamp set by any answer given
        // on the previous tick.
        clock->Advance(std::chrono::milliseconds(100));
        ticks.Tick();
    }
}
BENCHMARK(BM_SchedulerTick);

void BM_Type1DisplayFrame(benchmark::State& state)
{
    auto connection = connectionFor(enumInterfaceProtocols::ExpertDefault);
    const auto envelope = envelopeOf<Type1_RxMessageExtraction>(ampsim::AmpSim::fixture("type1/display_frame.bin"));
    for (auto _ : state) {
        connection->RxMsgProcessorType1(envelope);
        // This runs the panel jobs that the processing posted, so their cost falls inside the
        // timed iteration.
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_Type1DisplayFrame);

void BM_Type1StatusFrame(benchmark::State& state)
{
    auto connection = connectionFor(enumInterfaceProtocols::ExpertDefault);
    const auto envelope = envelopeOf<Type1_RxMessageExtraction>(ampsim::AmpSim::fixture("type1/status_frame.bin"));
    for (auto _ : state) {
        connection->RxMsgProcessorType1(envelope);
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_Type1StatusFrame);

void BM_Type2StatusWithRender(benchmark::State& state)
{
    auto connection = connectionFor(enumInterfaceProtocols::Expert1kfaRev20);
    const auto envelope = envelopeOf<Type2_RxMessageExtraction>(ampsim::AmpSim::fixture("type2/operate1.bin"));
    for (auto _ : state) {
        connection->RxMsgProcessorType2(envelope);
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_Type2StatusWithRender);

} // namespace
