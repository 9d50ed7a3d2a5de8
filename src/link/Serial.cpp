/*
 * Drives a serial device with POSIX calls. Open takes the path non-blocking under an exclusive
 * flock, drops DTR and RTS and flushes. Configure applies the line settings, and
 * ReceiverCtrl(Running) starts a reader thread. Writes run on the caller's thread and report to
 * the delegate before returning, while the reader thread hands received chunks, or a failed read,
 * to the delegate from that thread. receiverState_ and resumeFd_ are shared with the reader under
 * receiverMutex_. Two eventfds tell the reader to stop, or to look at the backlog again. Close
 * stops and joins the reader before the descriptor is closed. Helpers convert the line-setting
 * enums to and from text.
 */
#include "link/Serial.h"

#include "link/SerialLine.h"
#include "support/FileLogger.h"
#include "support/SerialInterfaces.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace {

// Fastest first. kRateNames must keep the same index for each rate, since caseName finds a name by
// position.
constexpr std::array<enumSerialBitRate, 19> kRates = {
    enumSerialBitRate::B230400, enumSerialBitRate::B115200, enumSerialBitRate::B57600, enumSerialBitRate::B38400,
    enumSerialBitRate::B28800,  enumSerialBitRate::B19200,  enumSerialBitRate::B14400, enumSerialBitRate::B9600,
    enumSerialBitRate::B4800,   enumSerialBitRate::B2400,   enumSerialBitRate::B1200,  enumSerialBitRate::B600,
    enumSerialBitRate::B300,    enumSerialBitRate::B200,    enumSerialBitRate::B150,   enumSerialBitRate::B134,
    enumSerialBitRate::B110,    enumSerialBitRate::B75,     enumSerialBitRate::B50,
};

constexpr std::array<std::string_view, 19> kRateNames = {
    "B230400", "B115200", "B57600", "B38400", "B28800", "B19200", "B14400", "B9600", "B4800", "B2400",
    "B1200",   "B600",    "B300",   "B200",   "B150",   "B134",   "B110",   "B75",   "B50",
};

std::string_view boolText(bool value)
{
    return value ? "true" : "false";
}

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

// Why an open of `path` failed with `error`.
std::string openFailureText(const std::string& path, int error)
{
    // Permission errors take their text from SerialNoAccessText. EWOULDBLOCK, from the
    // non-blocking flock, and EBUSY say the device is taken. The missing-device codes ask whether
    // it is plugged in, and any other code uses the system's text.
    std::string reason;
    switch (error) {
    case EACCES:
    case EPERM: reason = SerialNoAccessText(path); break;
    case EWOULDBLOCK:
    case EBUSY: reason = "the device is in use by another program"; break;
    case ENOENT:
    case ENODEV:
    case ENXIO: reason = "there is no such device (is it plugged in?)"; break;
    default: reason = errorText(error); break;
    }
    return "Open of " + path + " failed: " + reason + ".";
}

int openFlags(enumSerialRWMode mode)
{
    switch (mode) {
    case enumSerialRWMode::readOnly: return O_RDONLY;
    case enumSerialRWMode::writeOnly: return O_WRONLY;
    case enumSerialRWMode::readWrite: return O_RDWR;
    }
    // Reached only by a value outside the three cases, which opens read-write.
    return O_RDWR;
}

} // namespace

std::span<const enumSerialBitRate> allSerialBitRates()
{
    return kRates;
}

std::optional<enumSerialBitRate> serialBitRateFromRaw(long long rate)
{
    // The enum's numeric value is compared with the number. A number that matches no rate gives
    // nullopt.
    for (auto r : kRates)
        if (static_cast<long long>(r) == rate)
            return r;
    return std::nullopt;
}

std::string_view rawValue(enumSerialParity value)
{
    return caseName(value);
}

// The stored text form has a slash, while caseName gives the log form without one, so
// serialFlowCtrlFromRaw("RTSCTS") gives nullopt.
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

Serial::Serial(FileLogger& logger) : fileLogger(logger), modemLines_(systemModemLines()) { }

Serial::~Serial()
{
    // The reader is woken and joined first, so it never polls a closed descriptor.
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
    // Locked because the reader thread sets Stopped when a read fails.
    std::lock_guard lock(receiverMutex_);
    return receiverState_;
}

void Serial::dropModemLines()
{
    // DTR first, then RTS; a device without modem lines skips both quietly.
    for (int line : {TIOCM_DTR, TIOCM_RTS}) {
        // Checked on each pass. A failed read of the lines skips that line's write, and the other
        // bits are kept.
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

bool Serial::Open(const QString& path, enumSerialRWMode mode, bool reportFailure)
{
    bool ok = false;
    int error = 0;
    // An empty path fails with no failure text and nothing logged at error level.
    if (!path.isEmpty()) {
        // Re-opening must neither leak the earlier descriptor nor wait on
        // the lock this transport itself holds.
        if (state_)
            Close();
        const QByteArray native = path.toLocal8Bit();
        // O_NOCTTY keeps the tty from becoming the process's controlling terminal. O_NONBLOCK
        // keeps the open, and later writes, from waiting.
        const int fd = ::open(native.constData(), openFlags(mode) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd == -1) {
            error = errno;
        } else if (::flock(fd, LOCK_EX | LOCK_NB) == -1) {
            // Another holder of the device makes this open fail at once
            // rather than wait.
            error = errno;
            ::close(fd);
        } else {
            fd_ = fd;
            interfaceName_ = path;
            state_ = true;
            RWMode = mode;
            // The modem lines are dropped at once, before any Configure.
            dropModemLines();
            serialFlush(fd_);
            ok = true;
        }
    }
    // Cleared on every call, so openFailure_ only describes the last attempt. With reportFailure
    // false, the text is kept but not logged.
    openFailure_.clear();
    if (!ok && error != 0)
        openFailure_ = openFailureText(path.toStdString(), error);
    log(enumLogLevel::debug, "Open()",
        "Interface=" + interfaceName_.toStdString() + ", Success=" + std::string(boolText(ok)));
    if (!openFailure_.empty() && reportFailure)
        log(enumLogLevel::error, "Open()", openFailure_);
    return ok;
}

bool Serial::Close()
{
    log(enumLogLevel::debug, "Close()", "Entry. Interface state=" + std::string(boolText(state_)));
    bool ok = false;
    if (state_) {
        // The reader is stopped while the descriptor is still valid.
        if (receiverState() == enumReceiverState::Running)
            ReceiverCtrl(enumReceiverState::Stopped);
        // A reader that ended by itself still has to be joined before the
        // descriptor may go.
        joinReader();
        // If close fails, state_ stays true and the descriptor is kept.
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
    // DTR/DSR is refused before anything else, even on an open device, and nothing is changed.
    if (flowControl == enumSerialFlowCtrl::DTRDSR) {
        log(enumLogLevel::error, "Configure()", "DTR/DSR flow control is not supported on this system.");
    } else if (state_) {
        SerialLineSettings line;
        line.rate = static_cast<unsigned>(bitRate);
        line.dataBits = static_cast<int>(dataBits);
        // Parity goes to serialApplyLine as 0 for none, 1 for even and 2 for odd.
        line.parity = parity == enumSerialParity::Even ? 1 : parity == enumSerialParity::Odd ? 2 : 0;
        line.stopBits = static_cast<int>(stopBits);
        line.rtsCts = flowControl == enumSerialFlowCtrl::RTSCTS;
        if (serialApplyLine(fd_, line)) {
            dropModemLines();
            serialFlush(fd_);
            // Settings are recorded only once applied, so a failure leaves the earlier ones in
            // place.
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
    const int64_t size = bytes.size();
    int64_t written = 0;
    std::string failure;
    if (!state_) {
        failure = "the device is not open";
    } else {
        // The descriptor is non-blocking, so a full output queue never holds
        // up the main thread. A tty may take a frame in two parts at the edge
        // of its buffer, so a short write gets one more call; a queue that
        // takes nothing is full (the device is not sending: flow control, or
        // it is gone), and waiting for it would only stall the caller.
        for (int calls = 0; calls < 2 && written < size;) {
            const ssize_t n = ::write(fd_, bytes.constData() + written, static_cast<std::size_t>(size - written));
            if (n > 0) {
                written += n;
                ++calls;
            } else if (n == -1 && errno == EINTR) {
                continue;
            } else {
                if (n == 0)
                    failure = "the device took nothing";
                else if (errno == EAGAIN || errno == EWOULDBLOCK)
                    failure = "the device's output queue is full";
                else
                    failure = errorText(errno);
                break;
            }
        }
        if (written > 0 && written < size)
            failure = "the device took only " + std::to_string(written) + " of them"
                + (failure.empty() ? std::string() : " (" + failure + ")");
    }
    auto* d = delegate_.load();
    // An empty array writes nothing and is reported as sent, returning 0.
    if (failure.empty()) {
        if (d)
            d->connectionSentData(bytes);
        return written;
    }
    const std::string text = "Write of " + std::to_string(size) + " bytes failed: " + failure + ".";
    // Request frames are short; anything longer is cut.
    constexpr qsizetype kDumpMost = 64;
    log(enumLogLevel::error, "Write()",
        text + " Bytes: " + hexDump(bytes.left(kDumpMost)) + (size > kDumpMost ? "..." : ""));
    if (d)
        d->connectionState(enumCMAlertLevel::Critical, enumInfoMessages::SentData, QString::fromStdString(text));
    // When nothing was written at all, -1 is returned.
    return written > 0 ? written : -1;
}

void Serial::ReceiverCtrl(enumReceiverState wanted)
{
    if (wanted == enumReceiverState::Stopped) {
        // Only a running reader is joined here. One that stopped by itself is joined later by
        // Close or the next start.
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
            // Starting needs the device open and the receiver stopped, so a second Running call
            // does nothing.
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
            // Connected is reported from the calling thread, before the reader exists.
            if (auto* d = delegate_.load())
                d->connectionState(enumCMAlertLevel::Nominal, enumInfoMessages::Connected, QStringLiteral("Connected"));
            // If an eventfd cannot be made it stays -1. The reader then watches only the device,
            // and backlog waits fall back to a 20 ms poll.
            wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            {
                std::lock_guard lock(receiverMutex_);
                // Made under the lock because resumeReceiving reads resumeFd_ under it.
                resumeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            }
            const int fd = fd_;
            const int wake = wakeFd_;
            const int resume = resumeFd_;
            // The reader gets copies of the descriptors and does not read these members.
            reader_ = std::thread([this, fd, wake, resume] { readerLoop(fd, wake, resume); });
        }
    }
    log(enumLogLevel::debug, "ReceiverCtrl()", "Leaving ReceiverCtrl()...");
}

void Serial::resumeReceiving()
{
    std::lock_guard lock(receiverMutex_);
    // Adds one to the eventfd counter. With no reader running, the call does nothing.
    if (resumeFd_ != -1) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(resumeFd_, &one, sizeof one);
    }
}

void Serial::joinReader()
{
    if (reader_.joinable()) {
        // The wake signal ends the reader's poll wherever it waits, whether in reading or in a
        // backlog pause.
        if (wakeFd_ != -1) {
            const uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
        }
        reader_.join();
    }
    // Both eventfds are closed only after the join, so the reader never polls a closed one.
    if (wakeFd_ != -1) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
    std::lock_guard lock(receiverMutex_);
    if (resumeFd_ != -1) {
        ::close(resumeFd_);
        resumeFd_ = -1;
    }
}

bool Serial::waitWhileBacklogged(int wakeFd, int resumeFd)
{
    for (;;) {
        const auto* d = delegate_.load();
        // No delegate, or no backlog, means reading goes on.
        if (d == nullptr || !d->receiveBacklogged())
            return true;
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {resumeFd, POLLIN, 0}};
        // Without a resume descriptor the backlog is looked at again now
        // and then.
        const int ready = ::poll(fds, 2, resumeFd == -1 ? 20 : -1);
        // A poll failure other than a signal ends the pause, and reading resumes.
        if (ready == -1 && errno != EINTR)
            return true;
        if (fds[0].revents != 0)
            return false;
        if (fds[1].revents != 0) {
            uint64_t count = 0;
            // Reading the eventfd resets its count to zero, so several resumes wake the loop once.
            [[maybe_unused]] auto n = ::read(resumeFd, &count, sizeof count);
        }
    }
}

void Serial::readerLoop(int fd, int wakeFd, int resumeFd)
{
    std::array<char, kReadChunk> buffer{};
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int watched = wakeFd == -1 ? 1 : 2;
    for (;;) {
        // Frames enough are waiting for the main thread: read nothing more
        // until it has worked them down. What the device sends meanwhile
        // waits in its buffer, and flow control holds the sender back.
        if (!waitWhileBacklogged(wakeFd, resumeFd))
            return;
        fds[0].revents = 0;
        fds[1].revents = 0;
        const int ready = ::poll(fds, static_cast<nfds_t>(watched), -1);
        if (ready == -1 && errno == EINTR)
            continue;
        // A wake signal ends the thread quietly, with no report.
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
        // Reached on a read of 0 bytes, a read error or a failed poll. The report, the log line,
        // the Stopped state and the lost handler all come from this thread.
        const std::string text =
            "Read from serial interface returned " + std::to_string(n) + " bytes.  This is an error.";
        if (auto* d = delegate_.load())
            d->connectionState(enumCMAlertLevel::Critical, enumInfoMessages::Cancelled, QString::fromStdString(text));
        log(enumLogLevel::critical, "Receiver()", text);
        {
            std::lock_guard lock(receiverMutex_);
            receiverState_ = enumReceiverState::Stopped;
        }
        if (lostHandler_)
            lostHandler_();
        // The thread stays joinable until joinReader runs, on the next start or on Close.
        return;
    }
}
