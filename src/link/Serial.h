#pragma once

// The serial transport of a connection: a local serial or USB-serial device.
//
// Responsibilities: opens the device (exclusive, close-on-exec, not the
// controlling terminal), sets up a raw 8N1 line at the wanted rate with every
// byte value passing, writes request frames, and runs a reader thread that
// hands every byte read to the delegate. A refused open is logged with its
// reason (a device the user may not use names the group that may); a write
// the device did not take whole is logged and reported as a failure, never
// as sent. While the delegate says it has enough received frames waiting,
// the reader stops reading (the device's own buffer and flow control hold
// the rest; nothing read is dropped) until resumeReceiving. When a read
// fails (the device went away) the reader reports it and ends, and the lost
// handler hears of it. Modem lines go through ModemLines; a device without
// them (a pseudo-terminal) silently skips them.
//
// Threads: Open, Close, Configure, Write, Send, ReceiverCtrl, stopReceiving
// and setModemLine are called on the main thread (one caller at a time);
// resumeReceiving on any thread. The reader thread waits on the device and
// on two wake-up descriptors (stop, resume), reads at most 1024 bytes at a
// time and reports connectionReceivedData / connectionState and the lost
// handler from that thread. Write reports connectionSentData, and the
// receiver start its "Connected" event, on the caller's thread.
//
// Include this header before <termios.h>: termios defines macros named like
// the bit-rate cases.
//
// Lifetime: owned by its connection. Close (and the destructor) stop and
// join the reader thread before the descriptor is closed, so the reader never
// touches a closed or reused descriptor. The delegate must outlive the
// transport's open period; the connection closes it before it goes away.

#include "link/CommunicationsDelegate.h"
#include "link/ModemLines.h"
#include "support/LogLevel.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

class FileLogger;

enum class enumSerialBitRate : int {
    B230400 = 230400,
    B115200 = 115200,
    B57600 = 57600,
    B38400 = 38400,
    B28800 = 28800,
    B19200 = 19200,
    B14400 = 14400,
    B9600 = 9600,
    B4800 = 4800,
    B2400 = 2400,
    B1200 = 1200,
    B600 = 600,
    B300 = 300,
    B200 = 200,
    B150 = 150,
    B134 = 134,
    B110 = 110,
    B75 = 75,
    B50 = 50,
};
enum class enumSerialDataBits : int { Five = 5, Six = 6, Seven = 7, Eight = 8 };
enum class enumSerialParity { None, Even, Odd };
enum class enumSerialStopBits : int { One = 1, Two = 2 };
enum class enumSerialFlowCtrl { None, RTSCTS, DTRDSR };
enum class enumSerialRWMode { readOnly, writeOnly, readWrite };
enum class enumReceiverState { Running, Stopped };

// The 19 rates, fastest first.
std::span<const enumSerialBitRate> allSerialBitRates();
std::optional<enumSerialBitRate> serialBitRateFromRaw(long long rate);
std::string_view rawValue(enumSerialParity value);   // "None", "Even", "Odd"
std::string_view rawValue(enumSerialFlowCtrl value); // "None", "RTS/CTS", "DTR/DSR"
std::optional<enumSerialParity> serialParityFromRaw(std::string_view text);
std::optional<enumSerialFlowCtrl> serialFlowCtrlFromRaw(std::string_view text);
std::string_view caseName(enumSerialBitRate value);
std::string_view caseName(enumSerialDataBits value);
std::string_view caseName(enumSerialParity value);
std::string_view caseName(enumSerialStopBits value);
std::string_view caseName(enumSerialFlowCtrl value);
std::string_view caseName(enumReceiverState value);

class Serial final : public Transport {
public:
    explicit Serial(FileLogger& logger);
    ~Serial() override;

    Serial(const Serial&) = delete;
    Serial& operator=(const Serial&) = delete;

    void setDelegate(CommunicationsDelegate* delegate) override { delegate_.store(delegate); }
    // Tests replace the modem-line access with a recording fake.
    void setModemLines(std::shared_ptr<ModemLines> lines) { modemLines_ = std::move(lines); }

    // A refused open logs why at ERROR unless `reportFailure` is false;
    // openFailure() keeps the reason either way.
    bool Open(const QString& path, enumSerialRWMode mode, bool reportFailure = true);
    bool Close() override;
    bool Configure(enumSerialBitRate bitRate, enumSerialDataBits dataBits, enumSerialParity parity,
                   enumSerialStopBits stopBits, enumSerialFlowCtrl flowControl);
    // The number of bytes the device took, -1 when it took none (or is not
    // open). Only a whole write reaches the delegate as sent data; anything
    // less is logged at ERROR with its reason and reported as Critical /
    // SentData.
    int64_t Write(const QByteArray& bytes);
    // A Write the device took whole.
    bool Send(const QByteArray& bytes) override { return Write(bytes) == bytes.size(); }
    void ReceiverCtrl(enumReceiverState wanted);
    void stopReceiving() override { ReceiverCtrl(enumReceiverState::Stopped); }
    // The reader waits while the delegate is backlogged; this lets it look
    // again. Any thread.
    void resumeReceiving() override;
    // Called on the reader thread after a failed read ended the receiver
    // (the device went away). Set before the receiver first starts.
    void setLostHandler(std::function<void()> handler) { lostHandler_ = std::move(handler); }

    // Why the last open failed; empty after a successful one.
    const std::string& openFailure() const { return openFailure_; }
    // Raises or drops one modem line (TIOCM_RTS or TIOCM_DTR) while open; a
    // device without modem lines is left alone.
    void setModemLine(int line, bool raise);

    int fd() const { return fd_; }
    bool State() const { return state_; }
    QString interfaceName() const { return interfaceName_; }
    enumSerialBitRate bitRate() const { return bitRate_; }
    enumSerialDataBits dataBits() const { return dataBits_; }
    enumSerialParity parity() const { return parity_; }
    enumSerialStopBits stopBits() const { return stopBits_; }
    enumSerialFlowCtrl flowControl() const { return flowControl_; }
    enumReceiverState receiverState() const;

    // Bytes read per call at most.
    static constexpr std::size_t kReadChunk = 1024;

private:
    void dropModemLines();
    void joinReader();
    void readerLoop(int fd, int wakeFd, int resumeFd);
    // Waits until the delegate is no longer backlogged; false when told to
    // stop meanwhile.
    bool waitWhileBacklogged(int wakeFd, int resumeFd);
    void log(enumLogLevel level, std::string_view function, std::string_view message) const;

    FileLogger& fileLogger;
    std::atomic<CommunicationsDelegate*> delegate_{nullptr};
    std::shared_ptr<ModemLines> modemLines_;
    std::function<void()> lostHandler_;
    std::string openFailure_;

    int fd_ = -1;
    QString interfaceName_;
    enumSerialBitRate bitRate_ = enumSerialBitRate::B115200;
    enumSerialDataBits dataBits_ = enumSerialDataBits::Eight;
    enumSerialParity parity_ = enumSerialParity::None;
    enumSerialStopBits stopBits_ = enumSerialStopBits::One;
    enumSerialFlowCtrl flowControl_ = enumSerialFlowCtrl::None;
    enumSerialRWMode RWMode = enumSerialRWMode::readWrite;
    bool state_ = false;

    // Shared with the reader thread.
    mutable std::mutex receiverMutex_;
    enumReceiverState receiverState_ = enumReceiverState::Stopped;
    std::thread reader_;
    int wakeFd_ = -1;
    int resumeFd_ = -1;
};
