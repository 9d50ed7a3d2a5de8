// A running connection's receive path as a transport drives it: bytes
// delivered in pieces cut where the input says, frames cut out of the
// receive buffer and handed to the main thread, and the Type 1 or Type 2
// reply processor turning them into time stamps, hardware flags, link state
// and panel state, with the poll task ticking in between.
//
// Input: byte 0 picks the protocol (Type 1, Type 2 Rev20, Type 2 Rev20v1).
// Byte 1: bits 0-2 say how many piece lengths follow (none: one delivery),
// bit 3 lets the main thread catch up after every piece rather than only at
// the end, bit 4 advances the clock by one tick and ticks the poll task after
// every piece. Then the piece lengths (1 to 256 each, used in turn), then the
// bytes received.
//
// One connection serves every input, so that no transport thread is started
// and joined per input (under the sanitizers that alone would cost
// milliseconds): its TCP transport is replaced by one that opens at once and
// sends nowhere. Each input starts the link with a fresh tick source, an
// empty receive buffer and cleared hardware flags, and closes it at the end.
#include "FuzzCheck.h"
#include "codec/Type1_RxMessageExtraction.h"
#include "link/Connection.h"
#include "link/PollScheduler.h"
#include "support/FileLogger.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using fuzz::check;

namespace {

// A TCP transport that is connected as soon as it opens and takes every
// request without sending it anywhere.
class QuietTransport final : public NetworkTransport {
public:
    void setDelegate(CommunicationsDelegate*) override { }
    bool Open(const QString&, uint16_t, enumNetworkProtocol) override { return true; }
    bool Close() override { return true; }
    bool Send(const QByteArray&) override { return true; }
};

// What outlives the inputs: the application object and the one connection,
// both kept for the life of the process.
struct Fixture {
    Fixture()
    {
        static int argc = 1;
        static char name[] = "connection_rx_fuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        connection = new Connection(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault,
                                    enumInterfaceType::Network, FileLogger::shared(), clock);
        connection->network = std::make_unique<QuietTransport>();
        connection->setRxTap([this](const RxEnvelopePtr&) { ++framesSeen; });
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(TimePoint{} + std::chrono::hours(24 * 20000));
    Connection* connection = nullptr;
    std::size_t framesSeen = 0;
};

// Runs the main thread's queued jobs until every received frame has been
// processed and the jobs those frames queued have run too.
void catchUp(Connection& connection)
{
    QCoreApplication::sendPostedEvents();
    for (auto stream = connection.responseMessageStream(); stream && stream->pending() > 0;)
        QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    if (size < 2)
        return 0;
    static constexpr enumInterfaceProtocols kProtocols[] = {enumInterfaceProtocols::ExpertDefault,
                                                            enumInterfaceProtocols::Expert1kfaRev20,
                                                            enumInterfaceProtocols::Expert1kfaRev20v1};
    const enumInterfaceProtocols protocol = kProtocols[data[0] % 3];
    const bool catchUpEveryPiece = (data[1] & 0x08) != 0;
    const bool tickEveryPiece = (data[1] & 0x10) != 0;
    std::vector<std::size_t> pieces;
    std::size_t pos = 2;
    for (int n = data[1] & 0x07; n > 0 && pos < size; --n)
        pieces.push_back(std::size_t{data[pos++]} + 1);
    if (pieces.empty())
        pieces.push_back(size);

    Connection& connection = *fixture.connection;
    auto ticks = std::make_shared<ManualTickSource>();
    connection.setInterfaceProtocol(protocol);
    connection.setTickSource(ticks);
    connection.RxByteBuffer = RxBuffer{};
    connection.T1flags = Type1_HWFlags{};
    connection.flags->UpdateFromType1(connection.T1flags);
    connection.flags->SetAlarm(enumAlarmMode::NoAlarm);
    fixture.framesSeen = 0;
    check(connection.Start());
    catchUp(connection); // the tasks' queued starts

    for (std::size_t piece = 0; pos < size; piece = (piece + 1) % pieces.size()) {
        const std::size_t n = std::min(pieces[piece], size - pos);
        connection.connectionReceivedData(
            QByteArray(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(n)));
        pos += n;
        // Whatever the extractors passed over is gone; at most an unfinished
        // frame waits.
        check(connection.RxByteBuffer.bytes.readerIndex() == 0);
        check(connection.RxByteBuffer.bytes.readableBytes() < Type1_RxMessageExtraction::kDisplayFrameLength);
        if (catchUpEveryPiece)
            catchUp(connection);
        if (tickEveryPiece) {
            fixture.clock->Advance(std::chrono::milliseconds(100));
            ticks->Tick();
            catchUp(connection);
        }
    }
    catchUp(connection);
    // Every frame was processed; unknown Type 1 replies are not counted.
    check(connection.UIP.RxMessageCount() <= fixture.framesSeen);
    if (connection.UIP.RxMessageCount() > 0)
        check(connection.timeOfLastResponse.Get().has_value());

    if (connection.state.State() != enumStateModelStates::InterfaceClosed)
        connection.closeLink();
    catchUp(connection);
    return 0;
}
