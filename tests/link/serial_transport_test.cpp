// The serial transport on pseudo-terminal pairs: line settings as the kernel
// holds them, every byte value both ways, exclusivity, the reader thread's
// chunking and its end when the peer goes, and modem-line order.

#include "connection_test_util.h"
#include "link/Serial.h"
#include "link/SerialTermios2.h"

// After Serial.h, whose bit-rate cases termios would shadow.
#include <termios.h>

#include <gtest/gtest.h>

using namespace linktest;

namespace {

// Bit rates by number: <termios.h> holds macros named like the cases.
enumSerialBitRate rate(long long value)
{
    return *serialBitRateFromRaw(value);
}

struct LineCase {
    long long rate;
    enumSerialParity parity;
    enumSerialStopBits stopBits;
    enumSerialFlowCtrl flow;
};

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        serial.setDelegate(&delegate);
        serial.setModemLines(lines);
    }
    void TearDown() override { serial.Close(); }

    void openRaw()
    {
        ASSERT_TRUE(serial.Open(pty.slavePath(), enumSerialRWMode::readWrite));
        ASSERT_TRUE(serial.Configure(rate(115200), enumSerialDataBits::Eight, enumSerialParity::None,
                                     enumSerialStopBits::One, enumSerialFlowCtrl::None));
    }

    TestLog log;
    PtyPair pty;
    RecordingDelegate delegate;
    std::shared_ptr<RecordingModemLines> lines = std::make_shared<RecordingModemLines>();
    Serial serial{log.logger()};
};

TEST_F(SerialTest, ConfigureSetsTheLineTheKernelReportsBack)
{
    const LineCase cases[] = {
        {50, enumSerialParity::None, enumSerialStopBits::One, enumSerialFlowCtrl::None},
        {134, enumSerialParity::None, enumSerialStopBits::One, enumSerialFlowCtrl::None},
        {9600, enumSerialParity::None, enumSerialStopBits::One, enumSerialFlowCtrl::None},
        {14400, enumSerialParity::None, enumSerialStopBits::One, enumSerialFlowCtrl::None},
        {28800, enumSerialParity::None, enumSerialStopBits::Two, enumSerialFlowCtrl::None},
        {115200, enumSerialParity::None, enumSerialStopBits::One, enumSerialFlowCtrl::RTSCTS},
        {230400, enumSerialParity::None, enumSerialStopBits::Two, enumSerialFlowCtrl::None},
    };
    ASSERT_TRUE(serial.Open(pty.slavePath(), enumSerialRWMode::readWrite));
    // Start from a cooked line with software flow control on, as Linux
    // devices come up, so every cleared flag is really cleared.
    termios cooked{};
    ASSERT_EQ(::tcgetattr(serial.fd(), &cooked), 0);
    cooked.c_iflag |= IXON | IXOFF | ICRNL | BRKINT | ISTRIP;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_oflag |= OPOST;
    ASSERT_EQ(::tcsetattr(serial.fd(), TCSANOW, &cooked), 0);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const auto wanted = serialBitRateFromRaw(c.rate);
        ASSERT_TRUE(wanted);
        ASSERT_TRUE(serial.Configure(*wanted, enumSerialDataBits::Eight, c.parity, c.stopBits, c.flow));
        termios tio{};
        ASSERT_EQ(::tcgetattr(serial.fd(), &tio), 0);
        const auto speeds = serialReadSpeeds(serial.fd());
        ASSERT_TRUE(speeds);
        EXPECT_EQ(speeds->output, static_cast<unsigned>(c.rate));
        EXPECT_EQ(speeds->input, static_cast<unsigned>(c.rate));

        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        // A pseudo-terminal forces 8 bits without parity, so parity is
        // checked only as stored below.
        EXPECT_EQ(tio.c_cflag & PARENB, 0u);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.stopBits == enumSerialStopBits::Two);
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.flow == enumSerialFlowCtrl::RTSCTS);
        EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ECHOE | ISIG), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(
            tio.c_iflag
                & (INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | ISTRIP | INPCK | PARMRK | BRKINT | IGNBRK | IUCLC),
            0u);
        EXPECT_EQ(tio.c_cc[VMIN], 1);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
        EXPECT_EQ(serial.bitRate(), *wanted);
        EXPECT_EQ(serial.flowControl(), c.flow);
        EXPECT_EQ(serial.stopBits(), c.stopBits);
    }
    ASSERT_TRUE(serial.Configure(rate(9600), enumSerialDataBits::Seven, enumSerialParity::Odd, enumSerialStopBits::One,
                                 enumSerialFlowCtrl::None));
    EXPECT_EQ(serial.parity(), enumSerialParity::Odd);
    EXPECT_EQ(serial.dataBits(), enumSerialDataBits::Seven);
    EXPECT_TRUE(log.contains("Serial Configure(): Bitrate=14400, Databits=Eight, Parity=None, Stopbits=One, "
                             "FlowCtrl=None, Success=true"));
}

TEST_F(SerialTest, RefusalsReturnFalseAndLogTheirLines)
{
    EXPECT_FALSE(serial.Configure(rate(115200), enumSerialDataBits::Eight, enumSerialParity::None,
                                  enumSerialStopBits::One, enumSerialFlowCtrl::None));
    EXPECT_FALSE(serial.Open(QString(), enumSerialRWMode::readWrite));
    EXPECT_FALSE(serial.Close());
    EXPECT_FALSE(serial.Open(QStringLiteral("/nonexistent/ttyQ0"), enumSerialRWMode::readWrite));
    // A write with nothing open is a failure, never sent data.
    EXPECT_EQ(serial.Write(QByteArray("\x01\x02", 2)), -1);
    EXPECT_TRUE(delegate.sent().empty());
    ASSERT_EQ(delegate.states().size(), 1u);
    EXPECT_EQ(delegate.states()[0].level, enumCMAlertLevel::Critical);
    EXPECT_EQ(delegate.states()[0].state, enumInfoMessages::SentData);
    EXPECT_EQ(delegate.states()[0].message, "Write of 2 bytes failed: the device is not open.");
    EXPECT_TRUE(
        log.contains("ERROR Main Serial Write(): Write of 2 bytes failed: the device is not open. Bytes: 01 02 "));

    openRaw();
    EXPECT_FALSE(serial.Configure(rate(9600), enumSerialDataBits::Eight, enumSerialParity::None,
                                  enumSerialStopBits::One, enumSerialFlowCtrl::DTRDSR));
    EXPECT_EQ(serial.bitRate(), rate(115200)); // the refused settings were not stored

    EXPECT_EQ(log.messages("Serial", "Configure()"),
              (std::vector<std::string>{
                  "Bitrate=115200, Databits=Eight, Parity=None, Stopbits=One, FlowCtrl=None, Success=false",
                  "Bitrate=115200, Databits=Eight, Parity=None, Stopbits=One, FlowCtrl=None, Success=true",
                  "DTR/DSR flow control is not supported on this system.",
                  "Bitrate=9600, Databits=Eight, Parity=None, Stopbits=One, FlowCtrl=DTRDSR, Success=false",
              }));
    // A refused open says why; an empty path is refused without trying.
    const auto opens = log.messages("Serial", "Open()");
    ASSERT_EQ(opens.size(), 4u);
    EXPECT_EQ(opens[0], "Interface=, Success=false");
    EXPECT_EQ(opens[1], "Interface=, Success=false");
    EXPECT_EQ(opens[2], "Open of /nonexistent/ttyQ0 failed: there is no such device (is it plugged in?).");
    EXPECT_EQ(opens[3], "Interface=" + pty.slavePath().toStdString() + ", Success=true");
    EXPECT_TRUE(log.contains("ERROR Main Serial Open(): Open of /nonexistent/ttyQ0 failed"));
    EXPECT_EQ(log.messages("Serial", "Close()"),
              (std::vector<std::string>{"Entry. Interface state=false", "Exit. Interface state=false, Success=false"}));
}

TEST_F(SerialTest, EveryByteValuePassesBothWays)
{
    openRaw();
    serial.ReceiverCtrl(enumReceiverState::Running);
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    all += QByteArray("\x11\x13\x11\x13\r\n\x03\x1a", 8);

    pty.write(all);
    EXPECT_TRUE(waitUntil([&] { return delegate.receivedBytes().size() >= all.size(); }));
    EXPECT_EQ(delegate.receivedBytes(), all);

    EXPECT_EQ(serial.Write(all), all.size());
    EXPECT_EQ(pty.read(static_cast<std::size_t>(all.size())), all);
}

TEST_F(SerialTest, ASecondOpenOfALockedDeviceFailsAtOnce)
{
    openRaw();
    Serial other(log.logger());
    other.setModemLines(lines);
    EXPECT_FALSE(other.Open(pty.slavePath(), enumSerialRWMode::readWrite));
    EXPECT_FALSE(other.State());
    EXPECT_EQ(other.openFailure(),
              "Open of " + pty.slavePath().toStdString() + " failed: the device is in use by another program.");
    // Re-opening the same transport releases its own lock first.
    EXPECT_TRUE(serial.Open(pty.slavePath(), enumSerialRWMode::readWrite));
    ASSERT_TRUE(serial.Close());
    EXPECT_TRUE(other.Open(pty.slavePath(), enumSerialRWMode::readWrite));
    other.Close();
}

TEST_F(SerialTest, ReadsAreAtMost1024BytesAndNothingIsLost)
{
    openRaw();
    serial.ReceiverCtrl(enumReceiverState::Running);
    QByteArray burst(2000, '\0');
    for (int i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<char>(i * 7);
    pty.write(burst);
    ASSERT_TRUE(waitUntil([&] { return delegate.receivedBytes().size() >= 2000; }));
    const auto chunks = delegate.received();
    EXPECT_GE(chunks.size(), 2u);
    for (const auto& c : chunks)
        EXPECT_LE(c.size(), 1024);
    EXPECT_EQ(delegate.receivedBytes(), burst);
}

TEST_F(SerialTest, PeerClosingEndsTheReceiverAndCloseStillSucceeds)
{
    openRaw();
    serial.ReceiverCtrl(enumReceiverState::Running);
    serial.ReceiverCtrl(enumReceiverState::Running); // second start changes nothing
    pty.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return serial.receiverState() == enumReceiverState::Stopped; }));

    const auto states = delegate.states();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].level, enumCMAlertLevel::Nominal);
    EXPECT_EQ(states[0].state, enumInfoMessages::Connected);
    EXPECT_EQ(states[0].message, "Connected");
    EXPECT_EQ(states[1].level, enumCMAlertLevel::Critical);
    EXPECT_EQ(states[1].state, enumInfoMessages::Cancelled);
    EXPECT_TRUE(states[1].message.startsWith("Read from serial interface returned "));
    EXPECT_TRUE(states[1].message.endsWith(" bytes.  This is an error."));
    EXPECT_TRUE(log.contains("CRITICAL Background Serial Receiver(): " + states[1].message.toStdString()));

    EXPECT_TRUE(serial.State()); // the descriptor stays open until closed
    // Writing to the device that went away fails and says why.
    EXPECT_EQ(serial.Write(QByteArray("\x55\x55\x55\x01\x90\x90", 6)), -1);
    EXPECT_TRUE(delegate.sent().empty());
    EXPECT_EQ(delegate.states().back().state, enumInfoMessages::SentData);
    EXPECT_TRUE(log.contains("ERROR Main Serial Write(): Write of 6 bytes failed: Input/output error. Bytes: 55 55 "
                             "55 01 90 90 "));
    EXPECT_TRUE(serial.Close());
    EXPECT_EQ(serial.fd(), -1);
    EXPECT_EQ(
        log.messages("Serial", "ReceiverCtrl()"),
        (std::vector<std::string>{"Starting Receiver()...", "Leaving ReceiverCtrl()...", "Leaving ReceiverCtrl()..."}));
}

TEST_F(SerialTest, AWriteTheDeviceDoesNotTakeWholeIsAFailure)
{
    openRaw();
    // Nobody reads the other end: the output queue fills and stays full.
    const QByteArray big(1 << 20, '\x5a');
    const int64_t taken = serial.Write(big);
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, big.size());
    // The kernel moves what it took on in the background: top the queue up
    // until it takes nothing more.
    for (int round = 0; round < 2; ++round) {
        spin(std::chrono::milliseconds(20));
        while (::write(serial.fd(), big.constData(), 4096) > 0) {
        }
    }
    EXPECT_EQ(serial.Write(QByteArray("\x55\x55\x55\x01\x90\x90", 6)), -1);
    EXPECT_TRUE(delegate.sent().empty());
    const auto failures = log.messages("Serial", "Write()");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].rfind(
                  "Write of 1048576 bytes failed: the device took only " + std::to_string(taken) + " of them", 0),
              0u)
        << failures[0];
    EXPECT_EQ(failures[1], "Write of 6 bytes failed: the device's output queue is full. Bytes: 55 55 55 01 90 90 ");
    const auto states = delegate.states();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1].level, enumCMAlertLevel::Critical);
    EXPECT_EQ(states[1].state, enumInfoMessages::SentData);

    // Once the other end reads, whole writes are sent again.
    pty.read(std::size_t(1) << 21, std::chrono::milliseconds(200));
    EXPECT_EQ(serial.Write(QByteArray("\x55\x55\x55\x01\x90\x90", 6)), 6);
    ASSERT_EQ(delegate.sent().size(), 1u);
}

TEST_F(SerialTest, TheReaderWaitsWhileTheReceiverIsBackloggedAndLosesNothing)
{
    openRaw();
    delegate.backlogged = true;
    serial.ReceiverCtrl(enumReceiverState::Running);
    QByteArray sent(3000, '\0');
    for (int i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 13);
    pty.write(sent);
    spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(delegate.received().empty());

    // A resume while still backlogged reads nothing either.
    serial.resumeReceiving();
    spin(std::chrono::milliseconds(20));
    EXPECT_TRUE(delegate.received().empty());

    delegate.backlogged = false;
    serial.resumeReceiving();
    ASSERT_TRUE(waitUntil([&] { return delegate.receivedBytes().size() >= sent.size(); }));
    EXPECT_EQ(delegate.receivedBytes(), sent);

    // A reader held back still stops at once when the device is closed.
    delegate.backlogged = true;
    pty.write(sent);
    spin(std::chrono::milliseconds(20));
    EXPECT_TRUE(serial.Close());
    EXPECT_EQ(serial.receiverState(), enumReceiverState::Stopped);
}

TEST_F(SerialTest, OpenAndConfigureDropDtrThenRts)
{
    ASSERT_TRUE(serial.Open(pty.slavePath(), enumSerialRWMode::readWrite));
    EXPECT_EQ(lines->calls(), (std::vector<std::string>{"DTR-", "RTS-"}));
    lines->clear();
    ASSERT_TRUE(serial.Configure(rate(57600), enumSerialDataBits::Eight, enumSerialParity::None,
                                 enumSerialStopBits::One, enumSerialFlowCtrl::None));
    EXPECT_EQ(lines->calls(), (std::vector<std::string>{"set", "set"})); // already low
    EXPECT_EQ(lines->bits() & (TIOCM_RTS | TIOCM_DTR), 0);
}

TEST(SerialPty, RealModemLinesOnAPseudoTerminalAreSkippedQuietly)
{
    TestLog log;
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Serial serial(log.logger()); // the system's ioctl access
    ASSERT_TRUE(serial.Open(pty.slavePath(), enumSerialRWMode::readWrite));
    serial.setModemLine(TIOCM_RTS, true);
    EXPECT_TRUE(serial.Close());
}

} // namespace
