/*
 * Allows one running instance per data folder by holding an exclusive, non-blocking flock on a
 * file in that folder. The lock lasts as long as the open descriptor that SingleInstanceLock owns,
 * and closing it in the destructor releases the lock.
 */
#include "app/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path SingleInstanceLock::lockFileIn(const fs::path& dataFolder)
{
    return dataFolder / "Quorvane.lock";
}

SingleInstanceLock::Attempt SingleInstanceLock::acquire(const fs::path& lockFile)
{
    Attempt a;
    const fs::path folder = lockFile.parent_path();
    std::error_code ec;
    // A missing data folder is created here and restricted to its owner, because the lock comes
    // before the store creates anything.
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            a.error = "cannot create the folder " + folder.string() + ": " + ec.message();
            return a;
        }
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // O_NOFOLLOW: a symbolic link planted in place of the lock file is not
    // followed to some other file.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        a.error = "cannot open the lock file " + lockFile.string() + ": " + std::strerror(errno);
        return a;
    }
    int rc;
    // flock is retried when a signal interrupts it, so EINTR is never reported as a failure.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        // EWOULDBLOCK means another process holds the lock, so the error text stays empty. Any
        // other errno fills error and leaves the outcome at its default.
        if (err == EWOULDBLOCK) {
            a.outcome = Outcome::AlreadyRunning;
        } else {
            a.error = "cannot lock " + lockFile.string() + ": " + std::strerror(err);
        }
        return a;
    }
    // The holder's process id, for the curious; nothing reads it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The file is truncated before writing, so a shorter id does not leave digits behind: "987\n"
    // over "12345\n" would otherwise read "987\n5\n".
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const auto n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    a.outcome = Outcome::Acquired;
    // The descriptor now belongs to the lock object and stays open, which keeps the flock held.
    a.lock.reset(new SingleInstanceLock(lockFile, fd));
    return a;
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing the descriptor releases the flock.
    if (fd_ >= 0)
        ::close(fd_);
}
