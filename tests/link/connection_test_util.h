#pragma once

// Small seams for the link tests: a logger writing into a temporary folder,
// a recording delegate, recording modem lines, pseudo-terminal pairs and a
// wait that keeps the main event loop turning.

#include "common/QtTestSupport.h"
#include "common/RecordingDelegate.h"
#include "link/ModemLines.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace linktest {

using testsupport::spin;
using testsupport::waitUntil;
// A DEBUG logger in a temporary folder of its own.
using TestLog = testsupport::TempFolderLog;

using testsupport::RecordingDelegate;

// Modem lines kept in memory, with every call recorded as "DTR-", "RTS+"...
// (a set that changes no line is recorded as "set").
class RecordingModemLines final : public ModemLines {
public:
    explicit RecordingModemLines(int initial = TIOCM_RTS | TIOCM_DTR) : bits_(initial) { }

    bool get(int, int& bits) override
    {
        std::lock_guard lock(mutex_);
        bits = bits_;
        return true;
    }
    bool set(int, int bits) override
    {
        std::lock_guard lock(mutex_);
        const int changed = bits ^ bits_;
        std::string entry = "set";
        if (changed & TIOCM_DTR)
            entry = (bits & TIOCM_DTR) ? "DTR+" : "DTR-";
        else if (changed & TIOCM_RTS)
            entry = (bits & TIOCM_RTS) ? "RTS+" : "RTS-";
        calls_.push_back(entry);
        bits_ = bits;
        return true;
    }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    int bits() const
    {
        std::lock_guard lock(mutex_);
        return bits_;
    }

private:
    mutable std::mutex mutex_;
    int bits_;
    std::vector<std::string> calls_;
};

// A pseudo-terminal pair: the master stays here, the slave path is what the
// transport opens.
class PtyPair {
public:
    PtyPair()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ != -1 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            char name[128] = {};
            if (::ptsname_r(master_, name, sizeof name) == 0)
                slave_ = name;
        }
    }
    ~PtyPair() { closeMaster(); }

    int master() const { return master_; }
    QString slavePath() const { return QString::fromStdString(slave_); }
    bool ok() const { return master_ != -1 && !slave_.empty(); }

    void write(const QByteArray& bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
    }

    // Reads what arrives within the time, up to `count` bytes.
    QByteArray read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3)) const
    {
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        const int flags = ::fcntl(master_, F_GETFL);
        ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        char buffer[4096];
        while (static_cast<std::size_t>(out.size()) < count && timer.elapsed() < timeout.count()) {
            const ssize_t n =
                ::read(master_, buffer, std::min(sizeof buffer, count - static_cast<std::size_t>(out.size())));
            if (n > 0)
                out.append(buffer, n);
            else
                QThread::msleep(2);
        }
        return out;
    }

    void closeMaster()
    {
        if (master_ != -1) {
            ::close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    std::string slave_;
};

} // namespace linktest
