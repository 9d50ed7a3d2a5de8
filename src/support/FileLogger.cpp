#include "support/FileLogger.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kDefaultFilename = "Quorvane.log";

// Only a plain name inside the logs folder is acceptable; anything else
// would let a stored setting point the logger at another folder.
std::string SanitiseFilename(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos
        || name.find('\0') != std::string_view::npos)
        return std::string(kDefaultFilename);
    return std::string(name);
}

std::uint64_t LimitBytes(std::uint64_t mebibytes)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (mebibytes > (kMax >> 20))
        return kMax;
    return mebibytes << 20;
}

void AppendTwoDigits(std::string& out, int value)
{
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// Writes all of text to fd, giving up quietly on an error: these are the
// logger's last words, with nowhere further to report a failure.
void WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void ReportWriteError(int error)
{
    WriteAll(STDOUT_FILENO, std::string("FileLogger write error: ") + std::strerror(error) + '\n');
}

// One line on standard error; the logger has no other place to say it.
void ReportToStderr(const std::string& text)
{
    WriteAll(STDERR_FILENO, "FileLogger: " + text + "\n");
}

bool IsSymlink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Makes every missing folder of `folder` readable by the owner only,
// whatever the umask; folders that exist are left as they are.
bool MakeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path sofar;
    for (const auto& part : folder) {
        sofar /= part;
        if (::mkdir(sofar.c_str(), 0700) == 0) {
            if (::chmod(sofar.c_str(), 0700) != 0)
                return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec);
}

// Creates an empty file for the owner only, never through a link and never
// over an existing file. False when nothing was created.
bool CreateOwnFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    // The umask may have taken the owner's rights; the file is ours alone.
    [[maybe_unused]] const int rc = ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// Takes every group and other right off a folder or plain file that was
// already there: one left by an older build under a loose umask, or made by
// hand, would otherwise stay open to others. Opened without following a
// link, so what a link points to is never changed; the owner's rights are
// only ever kept. Returns 0, or the errno of what failed.
int TakeOthersRights(const std::filesystem::path& path, int openFlags)
{
    const int fd = ::open(path.c_str(), openFlags | O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    constexpr mode_t kOthers = S_IRWXG | S_IRWXO;
    struct stat st;
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    const bool loose = error == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) && (st.st_mode & kOthers) != 0;
    if (loose && ::fchmod(fd, st.st_mode & 07777 & ~kOthers) != 0)
        error = errno;
    ::close(fd);
    return error;
}

void ReportStillOpen(const std::filesystem::path& path, int error)
{
    ReportToStderr("could not make " + path.string() + " the owner's alone: " + std::strerror(error));
}

std::string Numbered(const std::filesystem::path& live, std::uint64_t n)
{
    return live.string() + "." + std::to_string(n);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Calls each(n) for every "<name>.<n>" next to the live file, n without
// leading zeros, in the folder's order.
template <class Each>
void ForEachNumbered(const std::filesystem::path& live, Each each)
{
    const std::string prefix = live.filename().string() + ".";
    std::error_code ec;
    std::filesystem::directory_iterator it(live.parent_path(), ec);
    if (ec)
        return;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string_view digits = std::string_view(name).substr(prefix.size());
        if (digits.front() == '0')
            continue;
        std::uint64_t n = 0;
        const auto [ptr, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (err != std::errc{} || ptr != digits.data() + digits.size())
            continue;
        each(n);
    }
}

// Highest n for which "<name>.<n>" exists next to the live file (0 if none),
// so that rotation with a huge count touches only files that are there.
std::uint64_t HighestNumbered(const std::filesystem::path& live)
{
    std::uint64_t highest = 0;
    ForEachNumbered(live, [&](std::uint64_t n) { highest = std::max(highest, n); });
    return highest;
}

} // namespace

FileLogger& FileLogger::shared()
{
    // Never destroyed: lines logged from other statics' destructors stay safe.
    static FileLogger* const instance = new FileLogger(SharedTag{});
    return *instance;
}

FileLogger::FileLogger(SharedTag) : useEnvironmentBase_(true), clock_(SystemClock::instance()) { }

FileLogger::FileLogger(std::filesystem::path baseFolder, std::shared_ptr<const Clock> clock)
    : useEnvironmentBase_(false),
      baseFolder_(std::move(baseFolder)),
      clock_(clock ? std::move(clock) : SystemClock::instance())
{
}

FileLogger::~FileLogger()
{
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    if (writer_.joinable())
        writer_.join();
}

std::filesystem::path FileLogger::defaultBaseFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state && state[0] == '/')
        return std::filesystem::path(state) / "Quorvane";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "Quorvane";
    return {};
}

bool FileLogger::Configure(std::string_view logFilename, bool logEnabled, enumLogLevel logLevel,
                           std::uint64_t logMaxFileSize, std::uint64_t logRotationCount)
{
    initialised_.store(false, std::memory_order_release);
    const std::string name = SanitiseFilename(logFilename);
    {
        std::lock_guard lock(configMutex_);
        filename_ = name;
    }
    enabled_.store(logEnabled, std::memory_order_relaxed);
    level_.store(logLevel, std::memory_order_relaxed);
    maxFileSize_.store(logMaxFileSize, std::memory_order_relaxed);
    rotationCount_.store(logRotationCount, std::memory_order_relaxed);

    const std::filesystem::path base = useEnvironmentBase_ ? defaultBaseFolder() : baseFolder_;
    if (base.empty())
        return false;
    const std::filesystem::path logs = base / "logs";
    if (!MakeFolders(logs))
        return false;

    if (const int error = TakeOthersRights(logs, O_DIRECTORY); error != 0) {
        if (IsSymlink(logs))
            ReportToStderr(logs.string() + " is a symbolic link; the folder it points to keeps its rights");
        else
            ReportStillOpen(logs, error);
    }

    const std::filesystem::path live = logs / name;
    // An existing file keeps its lines, but not others' rights to them; a
    // link is not ours to use.
    if (!CreateOwnFile(live)) {
        const int error = TakeOthersRights(live, 0);
        if (error == ELOOP)
            RefuseLink(live);
        else if (error != 0 && error != ENOENT)
            ReportStillOpen(live, error);
    }
    // Rotation renames the older files, which keeps their rights. A link
    // among them is left to rotation, which removes it.
    ForEachNumbered(live, [&](std::uint64_t n) {
        if (n >= logRotationCount)
            return;
        const std::filesystem::path older = Numbered(live, n);
        if (const int error = TakeOthersRights(older, 0); error != 0 && error != ELOOP && error != ENOENT)
            ReportStillOpen(older, error);
    });
    {
        std::lock_guard lock(configMutex_);
        url_ = live;
    }
    initialised_.store(true, std::memory_order_release);
    return true;
}

void FileLogger::SetLogEnabled(bool enabled)
{
    enabled_.store(enabled, std::memory_order_relaxed);
}

void FileLogger::SetLogLevel(enumLogLevel level)
{
    level_.store(level, std::memory_order_relaxed);
}

void FileLogger::SetLogMaxFileSize(std::uint64_t mebibytes)
{
    maxFileSize_.store(mebibytes, std::memory_order_relaxed);
}

void FileLogger::SetLogRotationCount(std::uint64_t count)
{
    rotationCount_.store(count, std::memory_order_relaxed);
}

std::string FileLogger::logFilename() const
{
    std::lock_guard lock(configMutex_);
    return filename_;
}

std::filesystem::path FileLogger::logURL() const
{
    std::lock_guard lock(configMutex_);
    return url_;
}

bool FileLogger::IsMainThread()
{
    // The initial thread of a process has the process's id as its thread id.
    static thread_local const bool isMain = ::gettid() == ::getpid();
    return isMain;
}

std::string FileLogger::FormatLine(TimePoint when, enumLogLevel level, bool mainThread, std::string_view className,
                                   std::string_view function, std::string_view message)
{
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    const auto secs = floor<seconds>(sinceEpoch);
    const auto millis = duration_cast<milliseconds>(sinceEpoch - secs).count();
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm tm{};
    if (!::localtime_r(&t, &tm))
        tm = std::tm{};

    const std::string_view levelText = rawValue(level);
    const std::string_view threadText = mainThread ? "Main" : "Background";
    std::string line;
    line.reserve(32 + levelText.size() + threadText.size() + className.size() + function.size() + message.size());
    AppendTwoDigits(line, tm.tm_mday);
    line += '-';
    line += kMonths[static_cast<std::size_t>(std::clamp(tm.tm_mon, 0, 11))];
    line += '-';
    const int year = tm.tm_year + 1900;
    if (year >= 0 && year <= 9999) {
        AppendTwoDigits(line, year / 100);
        AppendTwoDigits(line, year % 100);
    } else {
        line += std::to_string(year);
    }
    line += ' ';
    AppendTwoDigits(line, tm.tm_hour);
    line += ':';
    AppendTwoDigits(line, tm.tm_min);
    line += ':';
    AppendTwoDigits(line, tm.tm_sec);
    line += '.';
    line.push_back(static_cast<char>('0' + millis / 100));
    AppendTwoDigits(line, static_cast<int>(millis % 100));
    line += ' ';
    line += levelText;
    line += ' ';
    line += threadText;
    line += ' ';
    line += className;
    line += ' ';
    line += function;
    line += ": ";
    line += message;
    line += '\n';
    return line;
}

void FileLogger::Log(enumLogLevel level, std::string_view className, std::string_view function,
                     std::string_view message)
{
    if (!writes(level))
        return;
    try {
        Enqueue(FormatLine(clock_->Now(), level, IsMainThread(), className, function, message));
    } catch (...) {
        // Out of memory or no thread for the writer: the line is lost, the
        // caller goes on.
    }
}

void FileLogger::Enqueue(std::string line)
{
    bool wake = false;
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_)
            return;
        if (!writer_.joinable())
            writer_ = std::thread([this] { WriterLoop(); });
        queue_.push_back(std::move(line));
        ++queuedCount_;
        wake = writerIdle_;
    }
    // A busy writer comes back for the queue by itself; waking it costs the
    // caller a system call.
    if (wake)
        queueChanged_.notify_one();
}

void FileLogger::Flush()
{
    std::unique_lock lock(queueMutex_);
    const std::uint64_t target = queuedCount_;
    queueDrained_.wait(lock, [&] { return doneCount_ >= target; });
}

void FileLogger::WriterLoop()
{
    std::unique_lock lock(queueMutex_);
    for (;;) {
        writerIdle_ = true;
        queueChanged_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        writerIdle_ = false;
        if (queue_.empty())
            break; // stopping, and everything is written
        std::deque<std::string> batch;
        batch.swap(queue_);
        lock.unlock();
        const std::filesystem::path live = logURL();
        for (const std::string& line : batch) {
            RotateIfNeeded(live, line.size());
            WriteLine(line, live);
        }
        lock.lock();
        doneCount_ += batch.size();
        queueDrained_.notify_all();
    }
}

void FileLogger::WriteLine(const std::string& line, const std::filesystem::path& live)
{
    // No O_CREAT: a live file that has gone stays gone until the next start.
    // O_NOFOLLOW: a link put in its place is never written through.
    const int fd = ::open(live.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP)
            RefuseLink(live);
        return;
    }
    linkRefused_.store(false, std::memory_order_relaxed);
    int error = 0;
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = EIO;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        ReportWriteError(error);
}

void FileLogger::RefuseLink(const std::filesystem::path& live)
{
    // Once until a line reaches the file again, not once per line.
    if (!linkRefused_.exchange(true, std::memory_order_relaxed))
        ReportToStderr(live.string() + " is a symbolic link; log lines are not written through it");
}

void FileLogger::RotateIfNeeded(const std::filesystem::path& live, std::size_t lineSize)
{
    // lstat: a link in the live file's place is refused by WriteLine, and
    // neither it nor what it points to is rotated.
    struct stat st;
    if (::lstat(live.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // The file is rotated when it has reached the limit, or when the line
    // would take it past the limit (unless the line is the file's first).
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t limit = LimitBytes(maxFileSize_.load(std::memory_order_relaxed));
    if (size < limit && (size == 0 || lineSize <= limit - size))
        return;

    const std::uint64_t count = rotationCount_.load(std::memory_order_relaxed);
    if (count <= 1) {
        // Only the live file is kept: start it again from empty.
        const int fd = ::open(live.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0)
            ::close(fd);
        return;
    }

    // Renames and deletions act on the names themselves: a link among the
    // older files is removed as a link, never followed.
    const std::uint64_t start = std::min(count - 2, HighestNumbered(live));
    for (std::uint64_t n = 1; n <= std::min(count - 1, start + 1); ++n) {
        const std::string older = Numbered(live, n);
        if (IsSymlink(older) && ::unlink(older.c_str()) == 0)
            ReportToStderr("removed the symbolic link " + older
                           + " from the log files; what it points to is untouched");
    }
    ::unlink(Numbered(live, count - 1).c_str());
    for (std::uint64_t n = start; n >= 1; --n) {
        const std::string from = Numbered(live, n);
        if (Exists(from))
            ::rename(from.c_str(), Numbered(live, n + 1).c_str());
    }
    // If the live file cannot be moved aside, keep appending to it rather
    // than putting an empty file over its contents.
    if (::rename(live.c_str(), Numbered(live, 1).c_str()) != 0)
        return;
    CreateOwnFile(live);
}
