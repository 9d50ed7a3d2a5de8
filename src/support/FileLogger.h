#pragma once

// The process's one rotating log file.
//
// Responsibilities: filters lines on the enable flag and the level, formats
// them on the caller's thread and hands them to one writer thread, which
// rotates the live file by size before each line and appends the line. A
// line that would take the live file past its size limit starts a new file,
// so a file passes the limit only by a single line longer than the limit.
//
// Files: the folders the logger makes are the owner's alone (0700), and so
// are the log files (0600), whatever the umask. Configure takes the group's
// and others' rights off a logs folder and log files that were already
// there, never through a link (a linked logs folder is said so and left as
// it is); what cannot be taken is said once on standard error. A symbolic
// link in the live file's place is refused with one line on standard error
// and never written through; rotation moves and deletes names and never
// follows a link (a link among the older files is removed, and said so).
//
// Threads: Log() and the setters may be called from any thread at any time;
// Log() only takes a short queue lock and never waits for the file. A new
// setting takes effect from the next line logged and the next rotation check.
// Configure() is meant for start-up on the main thread.
//
// Lifetime: shared() is created on first use and never destroyed, so lines
// logged while other statics are torn down stay harmless; the program calls
// Flush() before it exits. A logger made with the test constructor flushes
// and stops its writer in its destructor.

#include "support/Clock.h"
#include "support/LogLevel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class FileLogger {
public:
    // The process-wide logger. Its base folder is $XDG_STATE_HOME/Quorvane
    // (default ~/.local/state/Quorvane), looked up when Configure runs.
    static FileLogger& shared();

    // For tests: log files go to <baseFolder>/logs/, time stamps come from
    // clock.
    FileLogger(std::filesystem::path baseFolder, std::shared_ptr<const Clock> clock);
    ~FileLogger();

    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;

    // Stores the settings, creates <base>/logs and an empty live file when
    // none exists, and closes an existing folder and log files to others.
    // Returns false (and leaves the logger dropping every line) only when the
    // folders cannot be made. A file name that is not one plain file name is
    // replaced by "Quorvane.log".
    bool Configure(std::string_view logFilename, bool logEnabled, enumLogLevel logLevel, std::uint64_t logMaxFileSize,
                   std::uint64_t logRotationCount);

    // True when a line of this level would be written now; callers check
    // it before building costly text.
    bool writes(enumLogLevel level) const
    {
        return initialised_.load(std::memory_order_acquire) && enabled_.load(std::memory_order_relaxed)
            && logLevelRank(level) <= logLevelRank(level_.load(std::memory_order_relaxed));
    }

    // Never blocks on the file and never fails.
    void Log(enumLogLevel level, std::string_view className, std::string_view function, std::string_view message);

    // Returns once every line queued before the call has been written (or
    // dropped).
    void Flush();

    // Live settings, safe from any thread.
    void SetLogEnabled(bool enabled);
    void SetLogLevel(enumLogLevel level);
    void SetLogMaxFileSize(std::uint64_t mebibytes);
    void SetLogRotationCount(std::uint64_t count);

    bool logEnabled() const { return enabled_.load(std::memory_order_relaxed); }
    enumLogLevel logLevel() const { return level_.load(std::memory_order_relaxed); }
    std::uint64_t logMaxFileSize() const { return maxFileSize_.load(std::memory_order_relaxed); }
    std::uint64_t logRotationCount() const { return rotationCount_.load(std::memory_order_relaxed); }
    bool isInitialised() const { return initialised_.load(std::memory_order_acquire); }
    std::string logFilename() const;
    // Full path of the live file; empty until Configure succeeds.
    std::filesystem::path logURL() const;

    // The base folder the shared logger uses, from the environment; empty
    // when neither XDG_STATE_HOME (absolute) nor HOME is set.
    static std::filesystem::path defaultBaseFolder();

    // Builds one line exactly as Log() queues it (with the line feed).
    static std::string FormatLine(TimePoint when, enumLogLevel level, bool mainThread, std::string_view className,
                                  std::string_view function, std::string_view message);

    // True on the process's initial thread (the one that runs main()).
    static bool IsMainThread();

private:
    struct SharedTag { };
    explicit FileLogger(SharedTag);

    void Enqueue(std::string line);
    void WriterLoop();
    void WriteLine(const std::string& line, const std::filesystem::path& live);
    void RotateIfNeeded(const std::filesystem::path& live, std::size_t lineSize);
    void RefuseLink(const std::filesystem::path& live);

    const bool useEnvironmentBase_;
    const std::filesystem::path baseFolder_;
    const std::shared_ptr<const Clock> clock_;

    std::atomic<bool> initialised_{false};
    std::atomic<bool> enabled_{false};
    std::atomic<enumLogLevel> level_{enumLogLevel::debug};
    std::atomic<std::uint64_t> maxFileSize_{1};
    std::atomic<std::uint64_t> rotationCount_{5};
    // A link in the live file's place has been reported on standard error.
    std::atomic<bool> linkRefused_{false};

    mutable std::mutex configMutex_;
    std::string filename_;
    std::filesystem::path url_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::condition_variable queueDrained_;
    std::deque<std::string> queue_;
    std::uint64_t queuedCount_ = 0;
    std::uint64_t doneCount_ = 0;
    bool stopping_ = false;
    bool writerIdle_ = false;
    std::thread writer_;
};
