#include "link/Serial.h"

#include "link/SerialLine.h"
#include "support/FileLogger.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::array<enumSerialBitRate, 19> kRates = {
    enumSerialBitRate::B230400, enumSerialBitRate::B115200, enumSerialBitRate::B57600,
    enumSerialBitRate::B38400,  enumSerialBitRate::B28800,  enumSerialBitRate::B19200,
    enumSerialBitRate::B14400,  enumSerialBitRate::B9600,   enumSerialBitRate::B4800,
    enumSerialBitRate::B2400,   enumSerialBitRate::B1200,   enumSerialBitRate::B600,
    enumSerialBitRate::B300,    enumSerialBitRate::B200,    enumSerialBitRate::B150,
    enumSerialBitRate::B134,    enumSerialBitRate::B110,    enumSerialBitRate::B75,
    enumSerialBitRate::B50,
};

constexpr std::array<std::string_view, 19> kRateNames = {
    "B230400", "B115200", "B57600", "B38400", "B28800", "B19200", "B14400",
    "B9600",   "B4800",   "B2400",  "B1200",  "B600",   "B300",   "B200",
    "B150",    "B134",    "B110",   "B75",    "B50",
};

std::string_view boolText(bool value)
{
    return value ? "true" : "false";
}

int openFlags(enumSerialRWMode mode)
{
    switch (mode) {
    case enumSerialRWMode::readOnly: return O_RDONLY;
    case enumSerialRWMode::writeOnly: return O_WRONLY;
    case enumSerialRWMode::readWrite: return O_RDWR;
    }
    return O_RDWR;
}

} // namespace

std::span<const enumSerialBitRate> allSerialBitRates()
{
    return kRates;
}

std::optional<enumSerialBitRate> serialBitRateFromRaw(long long rate)
{
    for (auto r : kRates)
        if (static_cast<long long>(r) == rate)
            return r;
    return std::nullopt;
}

std::string_view rawValue(enumSerialParity value)
{
    return caseName(value);
}

std::string_view rawValue(enumSerialFlowCtrl value)
{
    switch (value) {
    case enumSerialFlowCtrl::None: return "None";
    case enumSerialFlowCtrl::RTSCTS: return "RTS/CTS";
    case enumSerialFlowCtrl::DTRDSR: return "DTR/DSR";
    }
    return {};
}

std::optional<enumSerialParity> serialParityFromRaw(std::string_view text)
{
    for (auto p : {enumSerialParity::None, enumSerialParity::Even, enumSerialParity::Odd})
        if (rawValue(p) == text)
            return p;
    return std::nullopt;
}

std::optional<enumSerialFlowCtrl> serialFlowCtrlFromRaw(std::string_view text)
{
    for (auto f : {enumSerialFlowCtrl::None, enumSerialFlowCtrl::RTSCTS, enumSerialFlowCtrl::DTRDSR})
        if (rawValue(f) == text)
            return f;
    return std::nullopt;
}

std::string_view caseName(enumSerialBitRate value)
{
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (kRates[i] == value)
            return kRateNames[i];
    return {};
}

std::string_view caseName(enumSerialDataBits value)
{
    switch (value) {
    case enumSerialDataBits::Five: return "Five";
    case enumSerialDataBits::Six: return "Six";
    case enumSerialDataBits::Seven: return "Seven";
    case enumSerialDataBits::Eight: return "Eight";
    }
    return {};
}

std::string_view caseName(enumSerialParity value)
{
    switch (value) {
    case enumSerialParity::None: return "None";
    case enumSerialParity::Even: return "Even";
    case enumSerialParity::Odd: return "Odd";
    }
    return {};
}

std::string_view caseName(enumSerialStopBits value)
{
    return value == enumSerialStopBits::Two ? "Two" : "One";
}

std::string_view caseName(enumSerialFlowCtrl value)
{
    switch (value) {
    case enumSerialFlowCtrl::None: return "None";
    case enumSerialFlowCtrl::RTSCTS: return "RTSCTS";
    case enumSerialFlowCtrl::DTRDSR: return "DTRDSR";
    }
    return {};
}

std::string_view caseName(enumReceiverState value)
{
    return value == enumReceiverState::Running ? "Running" : "Stopped";
}

Serial::Serial(FileLogger& logger) : fileLogger(logger), modemLines_(systemModemLines()) {}

Serial::~Serial()
{
    joinReader();
    if (fd_ != -1)
        ::close(fd_);
}

void Serial::log(enumLogLevel level, std::string_view function, std::string_view message) const
{
    fileLogger.Log(level, "Serial", function, message);
}

enumReceiverState Serial::receiverState() const
{
    std::lock_guard lock(receiverMutex_);
    return receiverState_;
}

void Serial::dropModemLines()
{
    // DTR first, then RTS; a device without modem lines skips both quietly.
    for (int line : {TIOCM_DTR, TIOCM_RTS}) {
        if (!state_)
            return;
        int bits = 0;
        if (modemLines_->get(fd_, bits))
            modemLines_->set(fd_, bits & ~line);
    }
}

void Serial::setModemLine(int line, bool raise)
{
    if (!state_)
        return;
    int bits = 0;
    if (!modemLines_->get(fd_, bits))
        return;
    modemLines_->set(fd_, raise ? (bits | line) : (bits & ~line));
}

bool Serial::Open(const QString& path, enumSerialRWMode mode)
{
    bool ok = false;
    if (!path.isEmpty()) {
        // Re-opening must neither leak the earlier descriptor nor wait on
        // the lock this transport itself holds.
        if (state_)
            Close();
        const QByteArray native = path.toLocal8Bit();
        const int fd = ::open(native.constData(), openFlags(mode) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd != -1) {
            // Another holder of the device makes this open fail at once
            // rather than wait.
            if (::flock(fd, LOCK_EX | LOCK_NB) == -1) {
                ::close(fd);
            } else {
                fd_ = fd;
                interfaceName_ = path;
                state_ = true;
                RWMode = mode;
                dropModemLines();
                serialFlush(fd_);
                ok = true;
            }
        }
    }
    log(enumLogLevel::debug, "Open()",
        "Interface=" + interfaceName_.toStdString() + ", Success=" + std::string(boolText(ok)));
    return ok;
}

bool Serial::Close()
{
    log(enumLogLevel::debug, "Close()", "Entry. Interface state=" + std::string(boolText(state_)));
    bool ok = false;
    if (state_) {
        if (receiverState() == enumReceiverState::Running)
            ReceiverCtrl(enumReceiverState::Stopped);
        // A reader that ended by itself still has to be joined before the
        // descriptor may go.
        joinReader();
        if (::close(fd_) == 0) {
            fd_ = -1;
            state_ = false;
            ok = true;
        }
    }
    log(enumLogLevel::debug, "Close()",
        "Exit. Interface state=" + std::string(boolText(state_)) + ", Success=" + std::string(boolText(ok)));
    return ok;
}

bool Serial::Configure(enumSerialBitRate bitRate, enumSerialDataBits dataBits, enumSerialParity parity,
                       enumSerialStopBits stopBits, enumSerialFlowCtrl flowControl)
{
    bool ok = false;
    if (flowControl == enumSerialFlowCtrl::DTRDSR) {
        log(enumLogLevel::error, "Configure()", "DTR/DSR flow control is not supported on this system.");
    } else if (state_) {
        SerialLineSettings line;
        line.rate = static_cast<unsigned>(bitRate);
        line.dataBits = static_cast<int>(dataBits);
        line.parity = parity == enumSerialParity::Even ? 1 : parity == enumSerialParity::Odd ? 2 : 0;
        line.stopBits = static_cast<int>(stopBits);
        line.rtsCts = flowControl == enumSerialFlowCtrl::RTSCTS;
        if (serialApplyLine(fd_, line)) {
            dropModemLines();
            serialFlush(fd_);
            bitRate_ = bitRate;
            dataBits_ = dataBits;
            parity_ = parity;
            stopBits_ = stopBits;
            flowControl_ = flowControl;
            ok = true;
        }
    }
    log(enumLogLevel::debug, "Configure()",
        "Bitrate=" + std::to_string(static_cast<int>(bitRate)) + ", Databits=" + std::string(caseName(dataBits))
            + ", Parity=" + std::string(caseName(parity)) + ", Stopbits=" + std::string(caseName(stopBits))
            + ", FlowCtrl=" + std::string(caseName(flowControl)) + ", Success=" + std::string(boolText(ok)));
    return ok;
}

int64_t Serial::Write(const QByteArray& bytes)
{
    int64_t written = -1;
    // The descriptor is opened non-blocking: a full output queue makes the
    // write short or fail rather than hold up the main thread.
    if (state_)
        written = ::write(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (auto* d = delegate_.load())
        d->connectionSentData(bytes);
    return written;
}

void Serial::ReceiverCtrl(enumReceiverState wanted)
{
    if (wanted == enumReceiverState::Stopped) {
        bool wasRunning = false;
        {
            std::lock_guard lock(receiverMutex_);
            wasRunning = receiverState_ == enumReceiverState::Running;
            receiverState_ = enumReceiverState::Stopped;
        }
        if (wasRunning) {
            log(enumLogLevel::debug, "ReceiverCtrl()", "Stopping Receiver()...");
            joinReader();
        }
    } else {
        bool start = false;
        {
            std::lock_guard lock(receiverMutex_);
            start = receiverState_ == enumReceiverState::Stopped && state_;
        }
        if (start) {
            // A reader that ended on a failed read is still to be joined.
            joinReader();
            log(enumLogLevel::debug, "ReceiverCtrl()", "Starting Receiver()...");
            {
                std::lock_guard lock(receiverMutex_);
                receiverState_ = enumReceiverState::Running;
            }
            if (auto* d = delegate_.load())
                d->connectionState(enumCMAlertLevel::Nominal, enumInfoMessages::Connected, QStringLiteral("Connected"));
            wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            const int fd = fd_;
            const int wake = wakeFd_;
            reader_ = std::thread([this, fd, wake] { readerLoop(fd, wake); });
        }
    }
    log(enumLogLevel::debug, "ReceiverCtrl()", "Leaving ReceiverCtrl()...");
}

void Serial::joinReader()
{
    if (reader_.joinable()) {
        if (wakeFd_ != -1) {
            const uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
        }
        reader_.join();
    }
    if (wakeFd_ != -1) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

void Serial::readerLoop(int fd, int wakeFd)
{
    std::array<char, kReadChunk> buffer{};
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int watched = wakeFd == -1 ? 1 : 2;
    for (;;) {
        fds[0].revents = 0;
        fds[1].revents = 0;
        const int ready = ::poll(fds, static_cast<nfds_t>(watched), -1);
        if (ready == -1 && errno == EINTR)
            continue;
        if (watched == 2 && fds[1].revents != 0)
            return;
        ssize_t n = -1;
        if (ready > 0) {
            n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0) {
                if (auto* d = delegate_.load())
                    d->connectionReceivedData(QByteArray(buffer.data(), static_cast<qsizetype>(n)));
                continue;
            }
            // Nothing there after all, or a signal: wait again.
            if (n == -1 && (errno == EAGAIN || errno == EINTR))
                continue;
        }
        const std::string text =
            "Read from serial interface returned " + std::to_string(n) + " bytes.  This is an error.";
        if (auto* d = delegate_.load())
            d->connectionState(enumCMAlertLevel::Critical, enumInfoMessages::Cancelled, QString::fromStdString(text));
        log(enumLogLevel::critical, "Receiver()", text);
        std::lock_guard lock(receiverMutex_);
        receiverState_ = enumReceiverState::Stopped;
        return;
    }
}
