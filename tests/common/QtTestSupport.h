#pragma once

// Test seams for the folders that run an event loop (link, control, app):
// waits that keep the main loop turning, a DEBUG logger whose lines are read
// back, and a loopback port nobody listens on.

#include "common/TestSupport.h"
#include "support/FileLogger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Turns the main event loop until `done` holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Lets queued jobs run for a while.
inline void spin(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

// A port on loopback that nobody listens on (for now).
inline std::uint16_t freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const std::uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

// Every line the logger has written so far, flushed first.
inline std::vector<std::string> logFileLines(FileLogger& logger)
{
    logger.Flush();
    std::ifstream in(logger.logURL());
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// The whole log text so far.
inline std::string logFileText(FileLogger& logger)
{
    logger.Flush();
    return readFile(logger.logURL());
}

inline std::size_t countContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// A DEBUG logger in the given folder; lines are read back without their
// time stamps ("DEBUG Main Serial Open(): ...").
class TestLog {
public:
    explicit TestLog(const std::filesystem::path& base) : logger_(base, SystemClock::instance())
    {
        logger_.Configure("test.log", true, enumLogLevel::debug, 100, 2);
    }

    FileLogger& logger() { return logger_; }

    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (const auto& line : logFileLines(logger_)) {
            // Drop "dd-MMM-yyyy HH:mm:ss.SSS ".
            const auto first = line.find(' ');
            const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
            out.push_back(second == std::string::npos ? line : line.substr(second + 1));
        }
        return out;
    }

    // The messages of one class and function, in order ("Open()").
    std::vector<std::string> messages(const std::string& className, const std::string& function)
    {
        std::vector<std::string> out;
        const std::string key = " " + className + " " + function + ": ";
        for (const auto& line : lines()) {
            const auto at = line.find(key);
            if (at != std::string::npos)
                out.push_back(line.substr(at + key.size()));
        }
        return out;
    }

    // "Class Function: message" of every line (level and thread dropped).
    std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (const auto& line : lines()) {
            // "<LEVEL> <Main|Background> <rest>"
            const auto a = line.find(' ');
            const auto b = a == std::string::npos ? a : line.find(' ', a + 1);
            out.push_back(b == std::string::npos ? line : line.substr(b + 1));
        }
        return out;
    }

    std::size_t count(const std::string& text) { return countContaining(lines(), text); }

    bool contains(const std::string& text) { return count(text) > 0; }

    // Index of the first line containing text at or after `from`; -1 if none.
    long indexOf(const std::string& text, long from = 0)
    {
        const auto all = lines();
        for (std::size_t i = static_cast<std::size_t>(std::max(from, 0L)); i < all.size(); ++i)
            if (all[i].find(text) != std::string::npos)
                return static_cast<long>(i);
        return -1;
    }

private:
    FileLogger logger_;
};

namespace detail {
// Comes first among the bases below, so the folder and the XDG variables
// exist before the logger does.
struct OwnFolder {
    OwnFolder() { pointXdgAt(dir.path().toStdString(), dir.path().toStdString()); }
    QTemporaryDir dir;
};
} // namespace detail

// A TestLog in a temporary folder of its own, which the XDG data and state
// variables point at as well.
class TempFolderLog : private detail::OwnFolder, public TestLog {
public:
    TempFolderLog() : detail::OwnFolder(), TestLog(std::filesystem::path(dir.path().toStdString())) { }
};

} // namespace testsupport
