// The one-shot Modbus TCP client against a real libmodbus server and a few
// raw loopback peers that misbehave on purpose.

#include "link/ModbusClient.h"
#include "peers/modbus_peer.h"

#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Builds a QByteArray from integer literals, keeping only the low eight bits of each one.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Collects completions from the worker thread. The state is shared with the
// completion, so an exchange that outlives its test does no harm.
class Outcome {
public:
    // The lambda holds its own shared_ptr to the state, so a completion that arrives after the
    // Outcome has been destroyed still writes to live memory.
    ModbusCompletion completion()
    {
        return [state = state_](const ModbusResult& result) {
            std::lock_guard lock(state->mutex);
            state->results.push_back(result);
            state->changed.notify_all();
        };
    }

    // Blocks until at least one completion has arrived or the time runs out. On a time-out it
    // records a test failure and returns a placeholder error, so callers can still read `error`.
    ModbusResult wait(std::chrono::milliseconds timeout = 15s)
    {
        std::unique_lock lock(state_->mutex);
        EXPECT_TRUE(state_->changed.wait_for(lock, timeout, [&] { return !state_->results.empty(); }))
            << "no completion";
        // Only the first completion is returned. Later ones are seen only through count().
        return state_->results.empty() ? ModbusResult{{}, ModbusError{"none", 0, "none"}} : state_->results.front();
    }

    // Used after a short pause to show that an exchange completes exactly once.
    std::size_t count()
    {
        std::lock_guard lock(state_->mutex);
        return state_->results.size();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<ModbusResult> results;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A loopback listener that, once a client has sent its 12 bytes, does what
// the test asks: answer with fixed bytes and maybe close, or stay silent.
class RawPeer {
public:
    // The address is zeroed, so its port is 0 and the system picks a free loopback port;
    // getsockname then reads back the chosen port. The thread handles at most one client.
    RawPeer(QByteArray answer, bool closeAfter)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener_, 4);
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, answer, closeAfter] {
            pollfd pending{listener_, POLLIN, 0};
            // The poll times out every 50 ms, so the destructor's stop_ is noticed even when no
            // client ever connects.
            while (!stop_ && ::poll(&pending, 1, 50) <= 0) {
            }
            if (stop_)
                return;
            const int client = ::accept(listener_, nullptr, nullptr);
            char request[12];
            std::size_t got = 0;
            // Reads until the 12 request bytes are in, or until the client closes or an error
            // occurs. The reply is sent only after that.
            while (got < sizeof(request)) {
                const ssize_t n = ::recv(client, request + got, sizeof(request) - got, 0);
                if (n <= 0)
                    break;
                got += std::size_t(n);
            }
            if (!answer.isEmpty())
                ::send(client, answer.constData(), std::size_t(answer.size()), 0);
            // With closeAfter false the connection stays open and silent until the destructor,
            // which lets a client run into its own time-out.
            if (!closeAfter) {
                while (!stop_)
                    std::this_thread::sleep_for(20ms);
            }
            ::close(client);
        });
    }

    // stop_ has to be set before join, or the thread's waiting loops would never end.
    ~RawPeer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic_bool stop_{false};
    std::thread thread_;
};

// A port on loopback with nobody listening.
std::uint16_t closedPort()
{
    // Binds to a free port and closes the socket without listening, so a later connect to that
    // port is refused.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

} // namespace

// Every case shares the same layout: two transaction bytes, a zero protocol field, a length of 6,
// then unit, function, register and value, each 16-bit field with its high byte first.
TEST(ModbusRequest, LaysOutHeaderAndWriteRequestHighByteFirst)
{
    struct Case {
        std::uint8_t unit, function;
        std::uint16_t reg, value;
        QByteArray tail;
    };
    const Case cases[] = {
        {1, 5, 0, 0xFF00, bytes({0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0xFF, 0x00})},
        {1, 5, 0, 0x0000, bytes({0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00})},
        {0xF7, 6, 0x1234, 0xABCD, bytes({0x00, 0x00, 0x00, 0x06, 0xF7, 0x06, 0x12, 0x34, 0xAB, 0xCD})},
        {2, 0x42, 0xFFFF, 1, bytes({0x00, 0x00, 0x00, 0x06, 0x02, 0x42, 0xFF, 0xFF, 0x00, 0x01})},
    };
    for (const Case& c : cases) {
        const QByteArray request =
            BuildModbusRequest(c.unit, c.function, c.reg, c.value, [] { return std::uint64_t(0x1122334455667788); });
        ASSERT_EQ(request.size(), 12);
        // Only the low 16 bits of the random number make the transaction.
        EXPECT_EQ(request.left(2), bytes({0x77, 0x88}));
        EXPECT_EQ(request.mid(2), c.tail);
    }
}

// The counter goes 0xFFFE, 0xFFFF, 0x10000. The third request shows the transaction wrapping to
// 0x0000, because only the low 16 bits are used.
TEST(ModbusRequest, DrawsANewTransactionForEveryRequest)
{
    std::uint64_t next = 0xFFFE;
    auto counter = [&] { return next++; };
    EXPECT_EQ(BuildModbusRequest(1, 5, 0, 0, counter).left(2), bytes({0xFF, 0xFE}));
    EXPECT_EQ(BuildModbusRequest(1, 5, 0, 0, counter).left(2), bytes({0xFF, 0xFF}));
    EXPECT_EQ(BuildModbusRequest(1, 5, 0, 0, counter).left(2), bytes({0x00, 0x00}));
}

// `missing` counts the bytes still needed: first the 7-byte header, then as many more as the
// length field announces minus the unit byte that is already counted. Example: the length is 6, so
// the frame is 6 + 6 = 12 bytes, and after 9 bytes 3 are missing. A length field of 0x0100 needs
// 262 bytes, so 8 received leaves 254 missing.
TEST(ModbusResponseCheck, ReadsHeaderThenAnnouncedBodyAndJudgesTheFunctionCode)
{
    struct Case {
        const char* name;
        QByteArray received;
        int missing;
        const char* errorDomain; // nullptr: no verdict yet or a response
        int errorCode;
        qsizetype responseSize; // -1: no verdict yet
    };
    const QByteArray echo = bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0xFF, 0x00});
    // A length below 2 cannot hold a unit and a function code, so it gives error -1 with an empty
    // response. Bytes past the announced frame are left out of the response. A function byte with
    // its high bit set, such as 0x85, is an exception whose code is taken from the next byte, or 0
    // if there is none.
    const Case cases[] = {
        {"nothing yet", QByteArray(), 7, nullptr, 0, -1},
        {"part of the header", echo.left(3), 4, nullptr, 0, -1},
        {"header only", echo.left(7), 5, nullptr, 0, -1},
        {"part of the body", echo.left(9), 3, nullptr, 0, -1},
        {"whole echo", echo, 0, nullptr, 0, 12},
        {"bytes after the reply", echo + bytes({0xAA, 0xBB}), 0, nullptr, 0, 12},
        {"length field 0", bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x01}), 0, "modbus", -1, 0},
        {"length field 1", bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x01, 0x01, 0x05}), 0, "modbus", -1, 0},
        {"length field high byte", bytes({0x12, 0x34, 0x00, 0x00, 0x01, 0x00, 0x01, 0x05}), 254, nullptr, 0, -1},
        {"exception reply", bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x03, 0x01, 0x85, 0x02}), 0, "modbus", 2, 9},
        {"exception without a code", bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x02, 0x01, 0x85}), 0, "modbus", 0, 8},
        {"function without the high bit", bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x02, 0x01, 0x7F}), 0, nullptr, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModbusResponseCheck check = CheckModbusResponse(c.received);
        EXPECT_EQ(check.missing, c.missing);
        // The check has a result only once it has reached a verdict. Until then only `missing` is
        // meaningful.
        ASSERT_EQ(check.result.has_value(), c.responseSize >= 0);
        if (!check.result)
            continue;
        EXPECT_EQ(check.result->response, c.received.left(c.responseSize));
        ASSERT_EQ(check.result->error.has_value(), c.errorDomain != nullptr);
        if (c.errorDomain) {
            EXPECT_EQ(check.result->error->domain, c.errorDomain);
            EXPECT_EQ(check.result->error->code, c.errorCode);
        }
    }
}

TEST(ModbusExchange, SwitchesCoilOnAndOffAndReturnsTheEcho)
{
    ModbusPeer peer;
    // A value of 0xFF00 switches the coil on and 0x0000 switches it off.
    const QByteArray wake = BuildModbusRequest(1, 5, 0, 0xFF00);
    Outcome on;
    SendModbusRequest("127.0.0.1", peer.port(), wake, on.completion());
    ModbusResult result = on.wait();
    ASSERT_TRUE(result.ok()) << result.error->description.toStdString();
    EXPECT_EQ(result.response, wake); // Write Single Coil answers with an echo
    EXPECT_TRUE(peer.coil(0));

    const QByteArray sleep = BuildModbusRequest(1, 5, 0, 0x0000);
    Outcome off;
    SendModbusRequest("127.0.0.1", peer.port(), sleep, off.completion());
    result = off.wait();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.response, sleep);
    EXPECT_FALSE(peer.coil(0));

    // The peer keeps every request it has received, so both exchanges can be compared byte for
    // byte with what was built.
    const auto seen = peer.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(seen[0].data()), qsizetype(seen[0].size())), wake);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(seen[1].data()), qsizetype(seen[1].size())), sleep);
}

TEST(ModbusExchange, FunctionSixWritesAHoldingRegister)
{
    ModbusPeer peer;
    Outcome outcome;
    SendModbusRequest("127.0.0.1", peer.port(), BuildModbusRequest(1, 6, 3, 0x1234), outcome.completion());
    const ModbusResult result = outcome.wait();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(peer.holdingRegister(3), 0x1234);
}

TEST(ModbusExchange, ExceptionReplyIsAFailureWithItsCode)
{
    // Coil 100 lies outside what this peer serves, so the write is answered with exception 2.
    ModbusPeer peer(16, 16);
    Outcome outcome;
    SendModbusRequest("127.0.0.1", peer.port(), BuildModbusRequest(1, 5, 100, 0xFF00), outcome.completion());
    const ModbusResult result = outcome.wait();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->description, "Modbus exception 2"); // illegal data address
    // The 9-byte exception reply is still returned with the failure. Its function byte, 0x85, is
    // 0x05 with the high bit set.
    EXPECT_EQ(result.response.size(), 9);
    EXPECT_EQ(std::uint8_t(result.response[7]), 0x85);
}

TEST(ModbusExchange, ShortOrEmptyHeadersEndAtOnceWithTheModbusError)
{
    struct Case {
        const char* name;
        QByteArray answer;
        bool close;
    };
    // Each of these answers is settled as soon as it arrives: a header cut short by a close, a
    // close with no bytes, or a length field below 2.
    const Case cases[] = {
        {"three bytes then close", bytes({0x12, 0x34, 0x00}), true},
        {"close without a byte", QByteArray(), true},
        {"length field 0", bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x01}), false},
        {"length field 1", bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x01, 0x01}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(c.answer, c.close);
        Outcome outcome;
        QElapsedTimer clock;
        clock.start();
        SendModbusRequest("127.0.0.1", peer.port(), BuildModbusRequest(1, 5, 0, 0xFF00), outcome.completion());
        const ModbusResult result = outcome.wait();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->domain, "modbus");
        EXPECT_EQ(result.error->code, -1);
        // Not left to the time-out.
        EXPECT_LT(clock.elapsed(), 4000);
    }
}

// The peer reads the request and never answers, so only the time-out can end the exchange.
TEST(ModbusExchange, SilentGatewayTimesOutAfterFiveSeconds)
{
    RawPeer peer(QByteArray(), false);
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    SendModbusRequest("127.0.0.1", peer.port(), BuildModbusRequest(1, 5, 0, 0xFF00), outcome.completion());
    const ModbusResult result = outcome.wait(20s);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->domain, "TCP");
    EXPECT_EQ(result.error->code, 60);
    // The 10 ms margin below 5 seconds allows for the timer's granularity.
    EXPECT_GE(clock.elapsed(), 4990);
    // The short wait gives any second completion time to arrive before the count is checked.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(outcome.count(), 1u);
}

TEST(ModbusExchange, ShortBodyIsLeftToTheTimeOut)
{
    // Announces five more bytes, sends two, then closes.
    RawPeer peer(bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00}), true);
    Outcome outcome;
    // Unlike a short header, a body that falls short is not detected early and ends with the TCP
    // time-out error.
    SendModbusRequest("127.0.0.1", peer.port(), BuildModbusRequest(1, 5, 0, 0xFF00), outcome.completion());
    const ModbusResult result = outcome.wait(20s);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->domain, "TCP");
    EXPECT_EQ(result.error->code, 60);
}

TEST(ModbusExchange, RefusedGatewayFailsAtOnceWithTheSocketError)
{
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    // With nobody listening, the connect is refused and the error is reported in the socket's own
    // domain.
    SendModbusRequest("127.0.0.1", closedPort(), BuildModbusRequest(1, 5, 0, 0xFF00), outcome.completion());
    const ModbusResult result = outcome.wait();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->domain, "QAbstractSocket");
    EXPECT_EQ(result.error->code, int(QAbstractSocket::ConnectionRefusedError));
    EXPECT_FALSE(result.error->description.isEmpty());
    EXPECT_LT(clock.elapsed(), 4000);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(outcome.count(), 1u);
}

// The silent peer holds its exchange for the whole time-out, yet the other exchange finishes
// first, so exchanges do not wait on one another.
TEST(ModbusExchange, RequestsSentTogetherRunSideBySide)
{
    ModbusPeer peer;
    RawPeer silent(QByteArray(), false);
    Outcome slow;
    Outcome quick;
    SendModbusRequest("127.0.0.1", silent.port(), BuildModbusRequest(1, 5, 0, 0xFF00), slow.completion());
    SendModbusRequest("127.0.0.1", peer.port(), BuildModbusRequest(1, 5, 1, 0xFF00), quick.completion());
    // Three seconds is shorter than the slow exchange's time-out, so the slow one must still be
    // pending when the quick one completes.
    EXPECT_TRUE(quick.wait(3s).ok());
    EXPECT_EQ(slow.count(), 0u);
    EXPECT_TRUE(peer.coil(1));
}
