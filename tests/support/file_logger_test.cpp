/*
 * Tests FileLogger, which writes formatted lines into a logs folder below a base folder and takes
 * its time from an injected ManualClock, so every timestamp in a line is known in advance. Most
 * tests build a logger with Make (construct, then Configure with file name, enable flag, level,
 * size limit in MiB and rotation count), call Log from one or more threads, and flush or destroy
 * the logger before reading the files back. The cases cover the exact line bytes, level filtering,
 * live changes of settings, size-based rotation into numbered older files, write errors, file
 * modes and symbolic links planted where log files belong.
 */
#include "support/FileLogger.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// 13 Dec 2026 11:15:08.123 UTC.
const TimePoint kExampleTime = system_clock::from_time_t(1797160508) + milliseconds(123);

// mkdtemp replaces the XXXXXX in the buffer itself, which is why the pattern's own storage is
// passed. The folder and everything in it are removed on destruction, and errors there are
// ignored.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "quorvane-logger-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Returns the whole file as bytes. A missing file yields an empty string.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates any earlier content rather than appending to it.
void WriteFile(const fs::path& p, const std::string& content)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

// Splits on line feeds and drops them. A final line feed does not produce an empty last entry.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LoggerTest : public ::testing::Test {
protected:
    // The clock is shared between the fixture and the loggers, so a test can Advance it between
    // lines.
    LoggerTest() : clock(std::make_shared<ManualClock>(kExampleTime)) { }

    // A failed Configure is recorded as a test failure, but the logger is still returned so the
    // test can carry on.
    std::unique_ptr<FileLogger> Make(bool enabled = true, enumLogLevel level = enumLogLevel::debug,
                                     std::uint64_t maxMiB = 1, std::uint64_t count = 5)
    {
        auto logger = std::make_unique<FileLogger>(dir.path(), clock);
        EXPECT_TRUE(logger->Configure("Quorvane.log", enabled, level, maxMiB, count));
        return logger;
    }

    fs::path Logs() const { return dir.path() / "logs"; }
    fs::path Live() const { return Logs() / "Quorvane.log"; }

    TempDir dir;
    std::shared_ptr<ManualClock> clock;
};

} // namespace

// Ranks run from 1 for emergency to 8 for debug, in list order; a lower rank is more severe.
// Parsing accepts only the exact upper-case text.
TEST(LogLevelTest, RawTextsRanksAndExactParsing)
{
    const std::vector<std::pair<enumLogLevel, std::string_view>> expected = {
        {enumLogLevel::emergency, "EMERGENCY"}, {enumLogLevel::alert, "ALERT"},
        {enumLogLevel::critical, "CRITICAL"},   {enumLogLevel::error, "ERROR"},
        {enumLogLevel::warning, "WARNING"},     {enumLogLevel::notice, "NOTICE"},
        {enumLogLevel::info, "INFO"},           {enumLogLevel::debug, "DEBUG"},
    };
    ASSERT_EQ(allLogLevels().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(allLogLevels()[i], expected[i].first);
        EXPECT_EQ(rawValue(expected[i].first), expected[i].second);
        EXPECT_EQ(logLevelRank(expected[i].first), static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(logLevelFromRaw(expected[i].second), expected[i].first);
    }
    for (std::string_view bad : {"info", "Info", " INFO", "INFO ", "", "DEBUG\n", "TRACE"})
        EXPECT_EQ(logLevelFromRaw(bad), std::nullopt) << '"' << bad << '"';
}

TEST(FileLoggerFormatTest, ExactLineBytes)
{
    // A line is the timestamp with milliseconds, the level text, Main or Background for the
    // calling thread, the caller, the function, a colon and the message, followed by one line feed
    // that is always added.
    EXPECT_EQ(FileLogger::FormatLine(kExampleTime, enumLogLevel::debug, true, "Serial", "GetInterfaces()",
                                     "InterfaceNameList=[]"),
              "13-Dec-2026 11:15:08.123 DEBUG Main Serial GetInterfaces(): InterfaceNameList=[]\n");
    // Single-digit day and millisecond, a background thread, and a message
    // with its own line feeds, which stays as it is.
    EXPECT_EQ(FileLogger::FormatLine(system_clock::from_time_t(1767312005) + milliseconds(7), enumLogLevel::emergency,
                                     false, "C", "F()", "a\nb\n"),
              "02-Jan-2026 00:00:05.007 EMERGENCY Background C F(): a\nb\n\n");
    // Empty parts keep their separators.
    EXPECT_EQ(FileLogger::FormatLine(system_clock::from_time_t(0), enumLogLevel::info, true, "", "", ""),
              "01-Jan-1970 00:00:00.000 INFO Main  : \n");
}

TEST_F(LoggerTest, WritesLinesWithCallerThreadAndClock)
{
    auto logger = Make();
    // logURL is the live file's path.
    EXPECT_EQ(logger->logURL(), Live());
    logger->Log(enumLogLevel::debug, "Serial", "GetInterfaces()", "InterfaceNameList=[]");
    // The second line's timestamp is one millisecond later, which shows the time is read when Log
    // is called.
    clock->Advance(milliseconds(1));
    // A thread other than the main one is labelled Background.
    std::thread([&] { logger->Log(enumLogLevel::info, "Connection", "Start()", "x"); }).join();
    logger->Flush();
    EXPECT_EQ(ReadFile(Live()),
              "13-Dec-2026 11:15:08.123 DEBUG Main Serial GetInterfaces(): InterfaceNameList=[]\n"
              "13-Dec-2026 11:15:08.124 INFO Background Connection Start(): x\n");
}

TEST_F(LoggerTest, NothingIsWrittenBeforeConfigureOrWhileDisabled)
{
    // An unconfigured logger writes nothing and does not even create the logs folder.
    FileLogger unconfigured(dir.path(), clock);
    EXPECT_FALSE(unconfigured.writes(enumLogLevel::emergency));
    unconfigured.Log(enumLogLevel::emergency, "C", "F()", "dropped");
    unconfigured.Flush();
    EXPECT_FALSE(fs::exists(Logs()));

    auto logger = Make(/*enabled=*/false);
    // Configure made the folder and an empty live file even so.
    ASSERT_TRUE(fs::is_regular_file(Live()));
    EXPECT_FALSE(logger->writes(enumLogLevel::emergency));
    logger->Log(enumLogLevel::emergency, "C", "F()", "dropped");
    logger->Flush();
    EXPECT_EQ(ReadFile(Live()), "");
}

TEST_F(LoggerTest, ConfigureKeepsAnExistingFileAndFailsWhenFoldersCannotBeMade)
{
    // An existing live file is kept and later lines are appended to it, not written over it.
    fs::create_directories(Logs());
    WriteFile(Live(), "earlier\n");
    auto logger = Make();
    EXPECT_EQ(ReadFile(Live()), "earlier\n");

    // The base folder is a plain file: "logs" cannot be made below it.
    WriteFile(dir.path() / "plain", "x");
    // The base folder is a regular file, so Configure fails.
    FileLogger blocked(dir.path() / "plain", clock);
    EXPECT_FALSE(blocked.Configure("Quorvane.log", true, enumLogLevel::debug, 1, 5));
    EXPECT_FALSE(blocked.isInitialised());
    // The settings are stored even though it failed.
    EXPECT_TRUE(blocked.logEnabled());
    // Log and Flush on a logger whose Configure failed must simply return.
    blocked.Log(enumLogLevel::emergency, "C", "F()", "dropped");
    blocked.Flush();
}

TEST_F(LoggerTest, FileNameMustBeOnePlainName)
{
    // The name must be a single plain path component. Anything else falls back to the default
    // name, and Configure still succeeds.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"my.log", "my.log"},
        {"", "Quorvane.log"},
        {".", "Quorvane.log"},
        {"..", "Quorvane.log"},
        {"../escape.log", "Quorvane.log"},
        {"sub/x.log", "Quorvane.log"},
        {"/tmp/x.log", "Quorvane.log"},
        {std::string("a\0b", 3), "Quorvane.log"},
    };
    for (const auto& [given, used] : cases) {
        FileLogger logger(dir.path(), clock);
        ASSERT_TRUE(logger.Configure(given, true, enumLogLevel::debug, 1, 5));
        EXPECT_EQ(logger.logFilename(), used);
        EXPECT_EQ(logger.logURL(), Logs() / used);
    }
    // The rejected ../escape.log must not have created a file beside the logs folder.
    EXPECT_FALSE(fs::exists(dir.path() / "escape.log"));
}

TEST_F(LoggerTest, LevelFilter)
{
    for (enumLogLevel configured : allLogLevels()) {
        // A fresh logger and a removed live file for each configured level, so each pass reads
        // only its own lines.
        auto logger = std::make_unique<FileLogger>(dir.path(), clock);
        fs::remove(Live());
        ASSERT_TRUE(logger->Configure("Quorvane.log", true, configured, 1, 5));
        for (enumLogLevel line : allLogLevels()) {
            // Callers ask before building a line's text; the answer is what
            // Log does with it.
            EXPECT_EQ(logger->writes(line), logLevelRank(line) <= logLevelRank(configured));
            // Each line's message is its own level text, so a wrong line in the file shows which
            // level got through.
            logger->Log(line, "C", "F()", std::string(rawValue(line)));
        }
        logger->Flush();

        // Expected output is every line whose rank is at or below the configured rank, in list
        // order.
        std::string expected;
        for (enumLogLevel line : allLogLevels())
            if (logLevelRank(line) <= logLevelRank(configured))
                expected += FileLogger::FormatLine(kExampleTime, line, true, "C", "F()", std::string(rawValue(line)));
        EXPECT_EQ(ReadFile(Live()), expected) << "configured " << rawValue(configured);
    }
}

TEST_F(LoggerTest, LiveSettersApplyFromTheNextLine)
{
    auto logger = Make(true, enumLogLevel::info, 1, 5);
    logger->Log(enumLogLevel::debug, "C", "F()", "1 dropped");
    logger->SetLogLevel(enumLogLevel::debug);
    logger->Log(enumLogLevel::debug, "C", "F()", "2 written");
    logger->SetLogEnabled(false);
    logger->Log(enumLogLevel::emergency, "C", "F()", "3 dropped");
    logger->SetLogEnabled(true);
    // A size limit of 0 makes the next line rotate. Count 2 keeps the live file plus .1, so "2
    // written" moves to .1 and "4 rotated" starts a new live file.
    logger->SetLogMaxFileSize(0);
    logger->SetLogRotationCount(2);
    logger->Log(enumLogLevel::info, "C", "F()", "4 rotated");
    logger->Flush();

    EXPECT_EQ(logger->logLevel(), enumLogLevel::debug);
    EXPECT_EQ(logger->logMaxFileSize(), 0u);
    EXPECT_EQ(logger->logRotationCount(), 2u);
    const auto live = Lines(ReadFile(Live()));
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0].find("4 rotated"), std::string::npos);
    const auto older = Lines(ReadFile(Logs() / "Quorvane.log.1"));
    ASSERT_EQ(older.size(), 1u);
    EXPECT_NE(older[0].find("2 written"), std::string::npos);
}

namespace {
struct RotationCase {
    const char* name;
    std::uint64_t maxMiB;
    std::uint64_t count;
    std::size_t liveSize;                      // bytes of 'L' in the live file
    std::map<std::string, std::string> before; // numbered suffix -> content
    bool rotates;
    std::map<std::string, std::string> after; // numbered suffix -> content; "live" = old live
};
} // namespace

TEST_F(LoggerTest, RotationTable)
{
    // lineSize is the byte length of the single line each case logs.
    constexpr std::size_t MiB = 1 << 20;
    const std::size_t lineSize =
        FileLogger::FormatLine(kExampleTime, enumLogLevel::info, true, "C", "F()", "new").size();
    // A rotation happens when the live size plus the new line would pass the limit. For example,
    // with a 1 MiB limit (1048576 bytes), a file of 1048576 - lineSize bytes plus the line reaches
    // exactly the limit and stays; one byte more rotates. Older files shift up by one, and any
    // file beyond count - 1 is dropped. The last case passes 2^44 MiB, which multiplied by 2^20 is
    // 2^64 and would wrap to 0 in 64 bits.
    const std::vector<RotationCase> cases = {
        {"at the limit", 1, 5, MiB, {}, true, {{"1", "live"}}},
        {"the line just fits", 1, 5, MiB - lineSize, {}, false, {}},
        {"the line would pass the limit by a byte", 1, 5, MiB - lineSize + 1, {}, true, {{"1", "live"}}},
        {"count 5 with gaps",
         1,
         5,
         MiB,
         {{"1", "one"}, {"3", "three"}, {"4", "four"}},
         true,
         {{"1", "live"}, {"2", "one"}, {"4", "three"}}},
        {"count 5 full set",
         1,
         5,
         MiB,
         {{"1", "one"}, {"2", "two"}, {"3", "three"}, {"4", "four"}},
         true,
         {{"1", "live"}, {"2", "one"}, {"3", "two"}, {"4", "three"}}},
        {"count 2", 1, 2, MiB, {{"1", "one"}}, true, {{"1", "live"}}},
        {"size 0 rotates even an empty file", 0, 3, 0, {{"1", "one"}}, true, {{"1", ""}, {"2", "one"}}},
        {"count 1 empties the live file", 1, 1, MiB, {}, true, {}},
        {"count 0 empties the live file", 1, 0, MiB, {}, true, {}},
        {"huge count renames only what exists",
         1,
         UINT64_MAX,
         MiB,
         {{"1", "one"}},
         true,
         {{"1", "live"}, {"2", "one"}}},
        {"size limit saturates instead of wrapping to 0", std::uint64_t(1) << 44, 5, 10, {}, false, {}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty logs folder.
        fs::remove_all(Logs());
        fs::create_directories(Logs());
        const std::string oldLive(c.liveSize, 'L');
        WriteFile(Live(), oldLive);
        for (const auto& [suffix, content] : c.before)
            WriteFile(Logs() / ("Quorvane.log." + suffix), content);

        {
            // The block ends the logger before the files are read.
            auto logger = Make(true, enumLogLevel::debug, c.maxMiB, c.count);
            logger->Log(enumLogLevel::info, "C", "F()", "new");
        }
        const std::string line = FileLogger::FormatLine(kExampleTime, enumLogLevel::info, true, "C", "F()", "new");

        // Without a rotation the older files must be exactly as planted.
        std::map<std::string, std::string> expectedOlder = c.rotates ? c.after : c.before;
        for (auto& [suffix, content] : expectedOlder)
            if (content == "live")
                content = oldLive;
        std::map<std::string, std::string> actualOlder;
        // Every file other than the live one is recorded under its numeric suffix.
        for (const auto& entry : fs::directory_iterator(Logs())) {
            const std::string name = entry.path().filename().string();
            if (name != "Quorvane.log")
                actualOlder[name.substr(std::string("Quorvane.log.").size())] = ReadFile(entry.path());
        }
        EXPECT_EQ(actualOlder, expectedOlder);
        // After a rotation the live file holds only the new line; otherwise the line is appended
        // to the old content.
        EXPECT_EQ(ReadFile(Live()), c.rotates ? line : oldLive + line);
    }
}

TEST_F(LoggerTest, LiveFileThatCannotBeMovedAsideKeepsItsContents)
{
    // .1 is a non-empty folder, so moving the live file onto it cannot succeed. The logger must
    // then append to the full live file rather than truncate it, and leave the folder alone.
    fs::create_directories(Logs() / "Quorvane.log.1" / "occupied");
    WriteFile(Live(), std::string(1 << 20, 'L'));
    {
        auto logger = Make(true, enumLogLevel::debug, 1, 2);
        logger->Log(enumLogLevel::info, "C", "F()", "kept");
    }
    const std::string live = ReadFile(Live());
    EXPECT_EQ(live.size(),
              (1u << 20) + FileLogger::FormatLine(kExampleTime, enumLogLevel::info, true, "C", "F()", "kept").size());
    EXPECT_EQ(live.substr(0, 1 << 20), std::string(1 << 20, 'L'));
    EXPECT_TRUE(fs::is_directory(Logs() / "Quorvane.log.1" / "occupied"));
}

TEST_F(LoggerTest, WriteErrorsAreReportedPerLineAndLoggingGoesOn)
{
    fs::create_directories(Logs());
    WriteFile(Live(), "0123456789");
    auto logger = Make();
    logger->Flush();

    // The process may not make any file longer than it is: every append
    // fails (and SIGXFSZ, which would end the process, is ignored).
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit tight = saved;
    // The limit equals the file's current 10 bytes, so every append fails with EFBIG.
    tight.rlim_cur = 10;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    // Standard output goes into a pipe, which no file size limit touches.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Standard output is saved with dup and restored afterwards, so the rest of the test binary
    // writes where it did before.
    const int savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    // Three failed lines must give three reports, one for each line.
    for (int i = 0; i < 3; ++i)
        logger->Log(enumLogLevel::info, "C", "F()", "lost");
    logger->Flush();
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    ::close(pipeFds[1]);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    std::string out;
    char buffer[512];
    // Both write ends are closed by now, so read reaches end of file instead of blocking.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    const std::string message = "FileLogger write error: " + std::string(std::strerror(EFBIG)) + "\n";
    EXPECT_EQ(out, message + message + message);

    // Once the file may grow again, the next line arrives.
    logger->Log(enumLogLevel::info, "C", "F()", "back");
    logger->Flush();
    EXPECT_NE(ReadFile(Live()).find("back"), std::string::npos);
    // Lines whose write failed are not retried later.
    EXPECT_EQ(ReadFile(Live()).find("lost"), std::string::npos);
}

TEST_F(LoggerTest, FoldersAndFilesAreTheOwnersAloneWhateverTheUmask)
{
    // With umask 0, any restriction on the modes must come from the logger itself.
    const mode_t saved = ::umask(0);
    // A size limit of 0 makes each Log rotate, so .1 exists by the end.
    auto logger = Make(true, enumLogLevel::debug, 0, 3);
    logger->Log(enumLogLevel::info, "C", "F()", "rotated");
    logger->Log(enumLogLevel::info, "C", "F()", "again");
    logger->Flush();
    ::umask(saved);

    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(Logs()), fs::perms::owner_all);
    // The live file made by Configure, and the one rotation made afterwards.
    EXPECT_EQ(mode(Logs() / "Quorvane.log.1"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(Live()), fs::perms::owner_read | fs::perms::owner_write);

    // Folders the logger makes on the way are the owner's too.
    ::umask(0);
    // Two levels of the base folder do not exist yet and must be created with owner-only rights.
    FileLogger deeper(dir.path() / "state" / "Quorvane", clock);
    EXPECT_TRUE(deeper.Configure("Quorvane.log", true, enumLogLevel::debug, 1, 5));
    ::umask(saved);
    for (const fs::path& p :
         {dir.path() / "state", dir.path() / "state" / "Quorvane", dir.path() / "state" / "Quorvane" / "logs"})
        EXPECT_EQ(mode(p), fs::perms::owner_all) << p;
}

namespace {
// One thing an older build, or a hand, left below the base folder.
struct Planted {
    // Each entry is planted as a folder, a regular file or a symbolic link.
    enum Kind { folder, file, link } kind;
    const char* path;   // below the base folder
    mode_t mode;        // made with this mode, under umask 000 (folder, file)
    mode_t after;       // expected once the logger has started and written
    const char* target; // link: what it points to, relative to the link
};

struct LooseModesCase {
    const char* name;
    std::vector<Planted> planted;
    std::vector<std::string> reports; // lines on standard error, "FileLogger: <base>/" left out
};
} // namespace

TEST(FileLoggerModesTest, ExistingFolderAndFilesAreClosedToOthersNeverThroughALink)
{
    using P = Planted;
    const char* live = "logs/Quorvane.log";
    const std::vector<LooseModesCase> cases = {
        {"left open by an older build",
         {{P::folder, "logs", 0777, 0700, nullptr},
          {P::file, live, 0666, 0600, nullptr},
          {P::file, "logs/Quorvane.log.1", 0666, 0600, nullptr},
          {P::file, "logs/Quorvane.log.4", 0644, 0600, nullptr}},
         {}},
        {"the owner's rights are never added to",
         {{P::folder, "logs", 0751, 0700, nullptr},
          {P::file, live, 0640, 0600, nullptr},
          {P::file, "logs/Quorvane.log.1", 0464, 0400, nullptr}},
         {}},
        {"links in the log files' places",
         {{P::folder, "outside", 0777, 0777, nullptr},
          {P::file, "outside/precious", 0666, 0666, nullptr},
          {P::folder, "logs", 0777, 0700, nullptr},
          {P::link, live, 0, 0, "../outside/precious"},
          {P::link, "logs/Quorvane.log.1", 0, 0, "../outside/precious"}},
         {"logs/Quorvane.log is a symbolic link; log lines are not written through it"}},
        {"a link in the logs folder's place",
         {{P::folder, "outside", 0777, 0777, nullptr},
          {P::file, "outside/Quorvane.log", 0666, 0600, nullptr},
          {P::link, "logs", 0, 0, "outside"}},
         {"logs is a symbolic link; the folder it points to keeps its rights"}},
    };
    for (const LooseModesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary home, so the state folder below it is fresh.
        testsupport::TempHome home;
        ASSERT_TRUE(home.ok());
        const fs::path base = home.state() / "Quorvane";
        fs::create_directories(base);
        const mode_t savedUmask = ::umask(0);
        // Planting happens under umask 0 so the modes are exactly those listed. Group and other
        // bits must be removed and owner bits never added; for example 0464 becomes 0400.
        for (const Planted& p : c.planted) {
            const fs::path path = base / p.path;
            if (p.kind == P::folder) {
                ASSERT_EQ(::mkdir(path.c_str(), p.mode), 0) << p.path;
            } else if (p.kind == P::link) {
                fs::create_symlink(p.target, path);
            } else {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, p.mode);
                ASSERT_GE(fd, 0) << p.path;
                ASSERT_EQ(::write(fd, "planted\n", 8), 8);
                ::close(fd);
            }
        }
        ::umask(savedUmask);

        // Standard error is captured to compare the logger's reports.
        testing::internal::CaptureStderr();
        {
            FileLogger logger(base, std::make_shared<ManualClock>(kExampleTime));
            ASSERT_TRUE(logger.Configure("Quorvane.log", true, enumLogLevel::debug, 1, 5));
            logger.Log(enumLogLevel::info, "C", "F()", "new");
        }
        std::string expectedErr;
        // Each expected report is "FileLogger: " followed by the full path of the planted item.
        for (const std::string& line : c.reports)
            expectedErr += "FileLogger: " + (base / line).string() + "\n";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expectedErr);

        for (const Planted& p : c.planted) {
            struct stat st;
            // lstat examines links themselves rather than their targets. In the cases with links,
            // the targets' modes stay 0777 and 0666. Where logs itself is the link, the folder it
            // points to keeps 0777, but the live file inside it is still tightened to 0600.
            ASSERT_EQ(::lstat((base / p.path).c_str(), &st), 0) << p.path;
            if (p.kind == P::link)
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << p.path;
            else
                EXPECT_EQ(st.st_mode & 07777, p.after) << p.path << ": 0" << std::oct << (st.st_mode & 07777);
        }
        // Logging went on wherever the live file is a file.
        if (!fs::is_symlink(base / live)) {
            EXPECT_EQ(ReadFile(base / live),
                      "planted\n" + FileLogger::FormatLine(kExampleTime, enumLogLevel::info, true, "C", "F()", "new"));
        }
    }
}

TEST_F(LoggerTest, ALinkInTheLiveFilesPlaceIsRefusedAndNeverWrittenThrough)
{
    // Rotation with one file kept truncates the live file: through a link
    // that would empty the target.
    for (const std::uint64_t count : {std::uint64_t(5), std::uint64_t(1)}) {
        SCOPED_TRACE(count);
        fs::remove_all(Logs());
        fs::create_directories(Logs());
        const fs::path target = dir.path() / "precious";
        const std::string bytes(2 << 20, 'P');
        WriteFile(target, bytes);
        fs::create_symlink(target, Live());

        testing::internal::CaptureStderr();
        {
            auto logger = Make(true, enumLogLevel::debug, 1, count);
            for (int i = 0; i < 3; ++i)
                logger->Log(enumLogLevel::info, "C", "F()", "not through the link");
        }
        const std::string err = testing::internal::GetCapturedStderr();
        // Three lines give one report.
        EXPECT_EQ(err,
                  "FileLogger: " + Live().string() + " is a symbolic link; log lines are not written through it\n");
        EXPECT_EQ(ReadFile(target), bytes);
        EXPECT_TRUE(fs::is_symlink(Live()));
        // symlink_status makes sure no .1 exists in any form, not even a dangling link, so no
        // rotation happened.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Logs() / "Quorvane.log.1")));
    }

    // A link planted while the program runs is refused as well.
    fs::remove_all(Logs());
    auto logger = Make();
    logger->Log(enumLogLevel::info, "C", "F()", "first");
    logger->Flush();
    const fs::path target = dir.path() / "other";
    WriteFile(target, "other\n");
    // The live file is replaced by a link after the logger has already written to it.
    fs::remove(Live());
    fs::create_symlink(target, Live());
    testing::internal::CaptureStderr();
    logger->Log(enumLogLevel::info, "C", "F()", "second");
    logger->Log(enumLogLevel::info, "C", "F()", "third");
    logger->Flush();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is a symbolic link"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "other\n");
}

TEST_F(LoggerTest, ALinkAmongTheOlderFilesIsRemovedAndItsTargetLeftAlone)
{
    fs::create_directories(Logs());
    const fs::path target = dir.path() / "precious";
    WriteFile(target, "precious\n");
    WriteFile(Live(), std::string(1 << 20, 'L'));
    // .1 is a link and .2 a real file, with count 4 and a full live file.
    fs::create_symlink(target, Logs() / "Quorvane.log.1");
    WriteFile(Logs() / "Quorvane.log.2", "two");

    testing::internal::CaptureStderr();
    {
        auto logger = Make(true, enumLogLevel::debug, 1, 4);
        logger->Log(enumLogLevel::info, "C", "F()", "new");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The rotation removes the link instead of moving it. .2 moves to .3 and the live file to .1,
    // and the link's target is left as it was.
    EXPECT_EQ(err,
              "FileLogger: removed the symbolic link " + (Logs() / "Quorvane.log.1").string()
                  + " from the log files; what it points to is untouched\n");
    EXPECT_EQ(ReadFile(target), "precious\n");
    EXPECT_FALSE(fs::is_symlink(Logs() / "Quorvane.log.1"));
    EXPECT_FALSE(fs::is_symlink(Logs() / "Quorvane.log.2"));
    EXPECT_EQ(ReadFile(Logs() / "Quorvane.log.1"), std::string(1 << 20, 'L'));
    EXPECT_EQ(ReadFile(Logs() / "Quorvane.log.3"), "two");
}

TEST_F(LoggerTest, DeletedLiveFileIsNotRecreated)
{
    auto logger = Make();
    logger->Log(enumLogLevel::info, "C", "F()", "first");
    logger->Flush();
    // Once the live file is deleted, later lines are dropped without a report on standard output,
    // and the file is not created again.
    fs::remove(Live());

    testing::internal::CaptureStdout();
    logger->Log(enumLogLevel::info, "C", "F()", "dropped");
    logger->Flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(fs::exists(Live()));
}

TEST_F(LoggerTest, EachThreadKeepsItsOrder)
{
    auto logger = Make();
    // Four threads write 500 lines each. Lines from different threads may interleave, but none may
    // be lost and each thread's lines must stay in order.
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                logger->Log(enumLogLevel::info, "T" + std::to_string(t), "F()", std::to_string(i));
        });
    for (auto& th : threads)
        th.join();
    logger->Flush();

    std::vector<int> next(kThreads, 0);
    const auto lines = Lines(ReadFile(Live()));
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    for (const std::string& line : lines) {
        const auto t = line.find(" Background T");
        ASSERT_NE(t, std::string::npos) << line;
        // " Background T" is 13 characters, so t + 13 is the thread digit. This works only while
        // kThreads is at most 10.
        const int thread = line[t + 13] - '0';
        // The first ": " follows the function name; the timestamp's colons have no space after
        // them.
        const int seq = std::stoi(line.substr(line.find(": ") + 2));
        EXPECT_EQ(seq, next[thread]) << line;
        next[thread] = seq + 1;
    }
}

TEST(SharedFileLoggerTest, UsesTheStateFolderFromTheEnvironment)
{
    TempDir dir;
    ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    // An absolute XDG_STATE_HOME is used directly.
    EXPECT_EQ(FileLogger::defaultBaseFolder(), dir.path() / "Quorvane");
    ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
    ::setenv("HOME", (dir.path() / "home").c_str(), 1);
    // A relative XDG_STATE_HOME is ignored, and the fallback is HOME/.local/state.
    EXPECT_EQ(FileLogger::defaultBaseFolder(), dir.path() / "home" / ".local" / "state" / "Quorvane");

    ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    // shared returns the same instance every time. Before any Configure it is disabled, at debug
    // level, with 1 MiB and 5 files.
    FileLogger& logger = FileLogger::shared();
    EXPECT_EQ(&logger, &FileLogger::shared());
    EXPECT_FALSE(logger.logEnabled());
    EXPECT_EQ(logger.logLevel(), enumLogLevel::debug);
    EXPECT_EQ(logger.logMaxFileSize(), 1u);
    EXPECT_EQ(logger.logRotationCount(), 5u);
    ASSERT_TRUE(logger.Configure("Quorvane.log", true, enumLogLevel::info, 4, 5));
    EXPECT_EQ(logger.logURL(), dir.path() / "Quorvane" / "logs" / "Quorvane.log");
    logger.Log(enumLogLevel::info, "App", "main()", "started");
    logger.Flush();
    EXPECT_NE(ReadFile(logger.logURL()).find("INFO Main App main(): started"), std::string::npos);
    // The process-wide logger is left disabled once this test is done with it.
    logger.SetLogEnabled(false);
}
