// PowerCtrl on a TCP link: which settings send the Modbus wake or sleep
// request, and the log lines of the outcome, against a libmodbus gateway.

#include "link/Connection.h"
#include "network_test_util.h"
#include "peers/modbus_peer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

using nettest::pointAtLoopback;
using nettest::waitFor;

// Writes each byte as two lowercase hex digits followed by a space, matching the byte dump in the
// connection's log lines, trailing space included. Four chars hold the three characters plus the
// terminator.
std::string hex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    char cell[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(cell, sizeof(cell), "%02x ", b);
        out += cell;
    }
    return out;
}

class ModbusPowerCtrl : public nettest::LoggedTest {
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each test gets a new connection whose row points at the fixture's libmodbus gateway. The
        // row is shared, so changing it later affects the next PowerCtrl call.
        connection_ = std::make_unique<Connection>(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault,
                                                   enumInterfaceType::Network, *logger_);
        row_ = DBSchemaV1::DBModelConnection::make();
        pointAtLoopback(*row_, 1, peer_.port());
        connection_->setDbConnection(row_);
        // The connection's id ends every PowerCtrl log line, so the tests build the expected lines
        // from it.
        id_ = connection_->ConnectionID.toString();
    }

    void TearDown() override
    {
        connection_.reset();
        LoggedTest::TearDown();
    }

    bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }

    // The search text matches both the success and the failure line, so this counts finished
    // exchanges of either kind. Searching again from at + 1 counts each line once.
    std::size_t outcomeLines()
    {
        const std::string text = log();
        std::size_t count = 0;
        for (std::size_t at = text.find("Send of Modbus message"); at != std::string::npos;
             at = text.find("Send of Modbus message", at + 1))
            ++count;
        return count;
    }

    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = 10s)
    {
        return waitFor([&] { return logHas(text); }, timeout);
    }

    ModbusPeer peer_;
    std::unique_ptr<Connection> connection_;
    std::shared_ptr<DBSchemaV1::DBModelConnection> row_;
    std::string id_;
};

} // namespace

TEST_F(ModbusPowerCtrl, SendsOnlyWhatTheRowAsksFor)
{
    struct Case {
        const char* name;
        bool enabled, forOn, forOff, on, force;
        const char* line; // nullptr: nothing is sent
    };
    // Nothing is sent while Modbus is disabled, even when the call is forced. Otherwise a forced
    // call sends whatever forOn and forOff say, and an unforced call sends only when the flag for
    // its direction is set.
    const Case cases[] = {
        {"Modbus off, wake", false, true, true, true, false, nullptr},
        {"Modbus off, forced sleep", false, true, true, false, true, nullptr},
        {"wake not asked for", true, false, true, true, false, nullptr},
        {"sleep not asked for", true, true, false, false, false, nullptr},
        {"wake asked for", true, true, false, true, false, "Waking amplifier with Modbus. Connection: "},
        {"sleep asked for", true, false, true, false, false, "Sleeping amplifier with Modbus. Connection: "},
        {"forced wake", true, false, false, true, true, "Waking amplifier with Modbus. Connection: "},
        {"forced sleep", true, false, false, false, true, "Sleeping amplifier with Modbus. Connection: "},
    };
    // The peer keeps every request from earlier cases, so the expected count accumulates over the
    // loop.
    std::size_t expectedRequests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row_->setModBusEnabled(c.enabled);
        row_->setModBusForOn(c.forOn);
        row_->setModBusForOff(c.forOff);
        const std::string before = log();
        connection_->PowerCtrl(c.on, c.force);
        if (!c.line) {
            // The decision and its log line come before any sending.
            EXPECT_EQ(log(), before);
            continue;
        }
        EXPECT_TRUE(logHas(std::string("DEBUG Main Connection PowerCtrl(): ") + c.line + id_ + "\n"));
        ++expectedRequests;
        ASSERT_TRUE(peer_.waitForRequests(expectedRequests, 5s));
        const auto sent = peer_.requests().back();
        // Byte 7 is the function code and byte 10 the high byte of the value: 0xFF for a wake and
        // 0x00 for a sleep.
        EXPECT_EQ(sent[7], 0x05);
        EXPECT_EQ(sent[10], c.on ? 0xFF : 0x00);
    }
    // Every exchange ends with exactly one outcome line.
    EXPECT_TRUE(waitFor([&] { return outcomeLines() == expectedRequests; }));
    // After the pause, the counts must be unchanged, which shows no request or outcome line came
    // late.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(peer_.requests().size(), expectedRequests);
    EXPECT_EQ(outcomeLines(), expectedRequests);
}

TEST_F(ModbusPowerCtrl, DefaultWakeAndSleepSwitchCoilZeroAndLogTheEcho)
{
    row_->setModBusEnabled(true);
    row_->setModBusForOn(true);
    row_->setModBusForOff(true);

    connection_->PowerCtrl(true, false);
    ASSERT_TRUE(peer_.waitForRequests(1, 5s));
    auto wake = peer_.requests()[0];
    ASSERT_EQ(wake.size(), 12u);
    // The first two bytes are skipped because the transaction number is random.
    EXPECT_EQ(std::vector<std::uint8_t>(wake.begin() + 2, wake.end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0xFF, 0x00}));
    // The success line comes from the background thread and ends with the gateway's echo, which is
    // byte for byte the request that was sent.
    EXPECT_TRUE(waitForLog("DEBUG Background Connection PowerCtrl(): Send of Modbus message succeeded. Connection: "
                           + id_ + ", Response: " + hex(wake) + "\n"));
    EXPECT_TRUE(peer_.coil(0));

    connection_->PowerCtrl(false, false);
    ASSERT_TRUE(peer_.waitForRequests(2, 5s));
    auto sleep = peer_.requests()[1];
    EXPECT_EQ(std::vector<std::uint8_t>(sleep.begin() + 2, sleep.end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(
        waitForLog("Send of Modbus message succeeded. Connection: " + id_ + ", Response: " + hex(sleep) + "\n"));
    EXPECT_FALSE(peer_.coil(0));
}

TEST_F(ModbusPowerCtrl, HoldingRegisterWriteWithFunctionSix)
{
    row_->setModBusEnabled(true);
    row_->setModBusForOn(true);
    row_->setModBusTcpOnUnitID(7);
    row_->setModBusTcpOnFunction(6);
    row_->setModBusTcpOnRegister(2);
    row_->setModBusTcpOnCommand(0x0102);
    connection_->PowerCtrl(true, false);
    ASSERT_TRUE(peer_.waitForRequests(1, 5s));
    EXPECT_TRUE(waitForLog("Send of Modbus message succeeded. Connection: " + id_));
    EXPECT_EQ(peer_.holdingRegister(2), 0x0102);
    // Byte 6 of the request carries the unit id set on the row.
    EXPECT_EQ(peer_.requests()[0][6], 7);
}

TEST_F(ModbusPowerCtrl, ExceptionReplyAndRefusalAreLoggedAsFailures)
{
    row_->setModBusEnabled(true);
    row_->setModBusForOff(true);
    // The failure line carries the exception text and the 9-byte reply, written with the same hex
    // helper.
    row_->setModBusTcpOffRegister(100); // outside the gateway's 16 coils
    connection_->PowerCtrl(false, false);
    ASSERT_TRUE(peer_.waitForRequests(1, 5s));
    const auto request = peer_.requests()[0];
    // The exception reply echoes the transaction and unit, flags the
    // function and names the exception.
    const std::vector<std::uint8_t> reply{request[0], request[1], 0x00, 0x00, 0x00, 0x03, 0x01, 0x85, 0x02};
    EXPECT_TRUE(waitForLog("ERROR Background Connection PowerCtrl(): Send of Modbus message failed. Connection: " + id_
                           + ", Error: Modbus exception 2, Response: " + hex(reply) + "\n"));
    EXPECT_FALSE(logHas("succeeded"));

    // Moving the row to a port with no listener turns the next sleep into a refused connection.
    // That makes the second outcome line, and it must arrive well before a 5-second time-out
    // could.
    row_->setModBusTcpPort(nettest::freePort());
    QElapsedTimer clock;
    clock.start();
    connection_->PowerCtrl(false, false);
    EXPECT_TRUE(waitFor([&] { return outcomeLines() == 2; }, 4s));
    EXPECT_TRUE(logHas("Error: Connection refused\n"));
    EXPECT_LT(clock.elapsed(), 4000);
}
