#pragma once

// One running Quorvane per user: an exclusive flock on a lock file in the
// data folder, taken before the settings store is opened and held until the
// process ends (the kernel drops it when the process exits, also on a crash,
// so a stale file never blocks a later start).
//
// Threads: main thread, at start-up. Lifetime: the lock is held as long as
// the SingleInstanceLock object lives.

#include <filesystem>
#include <memory>
#include <string>

class SingleInstanceLock {
public:
    enum class Outcome {
        Acquired,       // this process is the one instance
        AlreadyRunning, // another process holds the lock
        Failed,         // the folder or the file cannot be made or locked
    };

    struct Attempt {
        Outcome outcome = Outcome::Failed;
        std::unique_ptr<SingleInstanceLock> lock; // set when Acquired
        std::string error;                        // set when Failed
    };

    // Makes the folder (0700) when missing, then tries the lock once without
    // waiting.
    static Attempt acquire(const std::filesystem::path& lockFile);

    // <data folder>/Quorvane.lock
    static std::filesystem::path lockFileIn(const std::filesystem::path& dataFolder);

    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    SingleInstanceLock(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) { }
    std::filesystem::path path_;
    int fd_ = -1;
};
