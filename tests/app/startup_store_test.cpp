// Start-up run in-process on temporary data and state folders: the default
// rows of a new store, later starts, version changes, the amplifier upgrade,
// unusable and kept stores, and the single-instance lock.

#include "startup_test_support.h"

#include "app/AppVersion.h"
#include "app/QuorvaneApp.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "control/DefaultRows.h"
#include "support/FileLogger.h"

#include <sys/stat.h>

#include <sstream>

using namespace startuptest;

namespace {

// Runs QuorvaneApp::start inside the test process and records all it reports: the system log,
// printed output, errors and messages for the user.
class StartupTest : public TempHome {
protected:
    void TearDown() override
    {
        // The app goes first, so that its store and lock are released before TempHome removes the
        // folders. databaseRecreated is set by start-up and lasts beyond a single test.
        app.reset();
        databaseRecreated = false;
        TempHome::TearDown();
    }

    // Runs start-up as the given version; keeps the app when it started.
    QuorvaneApp::Outcome start(const std::string& version = "2.3.4")
    {
        // An app from an earlier start still holds the single-instance lock, and would make this
        // start end as AlreadyRunning.
        app.reset();
        // The captures are cleared, so the checks after each start see only that start's reports.
        syslog.entries.clear();
        out.str("");
        err.str("");
        told.clear();
        // The provider is kept in the fixture, so the raw pointer given to StartupOptions stays
        // valid after start returns.
        versionProvider = std::make_unique<FixedVersionProvider>(version);
        StartupOptions o;
        o.version = versionProvider.get();
        o.systemLog = &syslog;
        o.out = &out;
        o.err = &err;
        o.tellUser = [this](const std::string& m) { told.push_back(m); };
        auto outcome = QuorvaneApp::start(std::move(o));
        // Flushed here so the log file on disk is complete before a test reads it.
        FileLogger::shared().Flush();
        // The app is kept only on success. After Fatal or AlreadyRunning, app stays null, as the
        // refusal tests expect.
        if (outcome.app)
            app = std::move(outcome.app);
        return outcome;
    }
    void startAndStop(const std::string& version = "2.3.4")
    {
        auto o = start(version);
        ASSERT_EQ(o.ending, QuorvaneApp::Ending::Started) << o.message;
        // Releasing the app closes the store and the lock, so sqlExec and later starts can use
        // them.
        app.reset();
    }

    // The log file's lines without their time stamps.
    std::vector<std::string> logLines(const std::string& name = "Quorvane.log") const
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(logsFolder() / name));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.size() > 25 ? line.substr(25) : line);
        return lines;
    }

    // The access command start-up is expected to report: sqlite3 followed by the store path in
    // double quotes. For paths without shell characters this matches what sqliteShellCommand
    // returns.
    std::string accessCommand() const { return "sqlite3 \"" + storeFile().string() + "\""; }

    std::unique_ptr<FixedVersionProvider> versionProvider;
    RecordingSystemLog syslog;
    std::ostringstream out, err;
    std::vector<std::string> told;
    std::unique_ptr<QuorvaneApp> app;
};

// Builds a store as the oldest version from the fixture SQL under QUORVANE_SOURCE_DIR. extraSql
// then alters it, so a test can vary or damage the rows before migration.
void buildOldStore(const fs::path& file, const std::string& extraSql = "")
{
    fs::create_directories(file.parent_path());
    SQLite::Database d(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const char* src = std::getenv("QUORVANE_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    d.exec(readFile(fs::path(src) / "tests" / "fixtures" / "store" / "store-0.0.0.sql"));
    if (!extraSql.empty())
        d.exec(extraSql);
}

// Ordered by id, so the rows compare in the order they were inserted.
const char* kAmplifierColumns =
    "SELECT name, StatusMessageIDentifier, interfaceProtocol, RFRangeLow, RFRangeMid, RFRangeHigh, PAVoltsMax, "
    "PAAmpsMax, pwrHalfFull, upperTemperature, lowerTemperature, combinerTemperature FROM DBModelAmplifier ORDER BY id";

// One string per default amplifier, its fields joined with '|' in kAmplifierColumns order. The
// first row's empty second field shows up as '||'.
const std::vector<std::string> kDefaultAmplifiers = {
    "Expert 1K-FA||SPE Expert 1K-FA (Rev 2.0) Variant 1|600|0|1200|60|50|1|1|0|0",
    "Expert 1K-Taurus|10T|SPE Expert Default|600|0|1200|60|50|1|1|0|0",
    "Expert 1.3K-FA|13K|SPE Expert Default|250|1000|1500|60|50|0|1|0|0",
    "Expert 1.5K-FA|15K|SPE Expert Default|250|1000|2000|60|50|0|1|0|0",
    "Expert 1.5K-Taurus|15T|SPE Expert Default|250|1000|2000|60|50|0|1|0|0",
    "Expert 2K-FA|20K|SPE Expert Default|250|1000|2500|100|100|0|1|1|1",
};

} // namespace

TEST_F(StartupTest, EmptyFoldersGetTheDefaultRowsAnEmptyLogAndEverySystemLogReport)
{
    auto o = start();
    ASSERT_EQ(o.ending, QuorvaneApp::Ending::Started) << o.message;
    // The store was new, not rebuilt after damage.
    EXPECT_FALSE(databaseRecreated);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");

    const std::string logFile = (logsFolder() / "Quorvane.log").string();
    EXPECT_EQ(sqlRows(storeFile(),
                      "SELECT FloatWindow, ShowStatistics, voiceSythWindowOnStartup, Logging, Logname, LogLevel, "
                      "LogMaxFileSize, LogRotationCount, LogURL, sqlDBPath, sqlLiteCmd, firstLaunch, appVersion "
                      "FROM DBModelApp"),
              std::vector<std::string>{"0|0|0|0|Quorvane.log|INFO|4|5|" + logFile + "|" + dataFolder().string() + "|"
                                       + accessCommand() + "|1|2.3.4"});
    EXPECT_EQ(sqlRows(storeFile(), "SELECT machineName, humanName FROM DBModelWindowType ORDER BY id"),
              (std::vector<std::string>{"LCDButtons|1. LCD panel and all buttons", "LCDPanel|2. LCD panel only",
                                        "Buttons|3. Frequently used buttons only", "LEDPanel|4. LED panel only"}));
    EXPECT_EQ(sqlRows(storeFile(), kAmplifierColumns), kDefaultAmplifiers);
    // Six distinct AmplifierID values: each default amplifier gets its own identifier.
    EXPECT_EQ(sqlRows(storeFile(), "SELECT count(DISTINCT AmplifierID) FROM DBModelAmplifier"),
              std::vector<std::string>{"6"});
    for (const char* table :
         {"DBModelConnection", "DBModelAnnounce", "DBModelGroup", "DBModelGroupConnection", "DBModelDefaultWindow"})
        EXPECT_EQ(sqlRows(storeFile(), std::string("SELECT count(*) FROM ") + table), std::vector<std::string>{"0"})
            << table;

    // Logging is off in the defaults: the live file exists and stays empty.
    ASSERT_TRUE(fs::exists(logFile));
    EXPECT_EQ(fs::file_size(logFile), 0u);

    // The seeding steps come first, in order, then the three location reports.
    EXPECT_EQ(syslog.messages(),
              (std::vector<std::string>{
                  "Initialising Database",
                  "Inserting a DBModelApp row",
                  "Inserting default Window types",
                  "Inserting Amplifiers",
                  "Attempting to context.save() the initialised model",
                  "context.save() successful",
                  "App:init() - Log filespec: " + logFile,
                  "App:init() - Database location: " + dataFolder().string(),
                  "App:init() - Database access command: " + accessCommand(),
              }));
    for (const auto& e : syslog.entries) {
        EXPECT_EQ(e.level, SystemLogLevel::Debug) << e.message;
        EXPECT_EQ(e.subsystem, "AppLogger");
        EXPECT_EQ(e.category, "QuorvaneApp");
    }

    struct stat st { };
    ASSERT_EQ(::stat(dataFolder().c_str(), &st), 0);
    // Only the owner may list or enter the data folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StartupTest, LaterStartsAddNoRowsAndKeepTheOperatorsChoices)
{
    startAndStop();
    // Clearing firstLaunch shows whether the second start writes to the settings row. It must not,
    // since the version is the same.
    sqlExec(storeFile(), "UPDATE DBModelApp SET firstLaunch = 0");
    const auto before = sqlRows(storeFile(), "SELECT * FROM DBModelApp");

    auto o = start();
    ASSERT_EQ(o.ending, QuorvaneApp::Ending::Started) << o.message;
    app.reset();
    EXPECT_EQ(sqlRows(storeFile(),
                      "SELECT (SELECT count(*) FROM DBModelApp), (SELECT count(*) FROM "
                      "DBModelWindowType), (SELECT count(*) FROM DBModelAmplifier)"),
              std::vector<std::string>{"1|4|6"});
    EXPECT_EQ(sqlRows(storeFile(), "SELECT * FROM DBModelApp"), before);
    EXPECT_EQ(sqlRows(storeFile(), kAmplifierColumns), kDefaultAmplifiers);
    const auto messages = syslog.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0],
              "Initialised logger with - Filename: Quorvane.log, Enable: false, Level: INFO, "
              "MaxFileSize: 4, MaxRotations: 5");
    EXPECT_EQ(messages[1], "Database already initialised - No further initialisation required");
    // The two messages checked above, plus the three location reports.
    EXPECT_EQ(messages.size(), 5u); // and the three location reports
}

TEST_F(StartupTest, ANewProgramVersionIsRecordedAndAsksForTheWelcomeAgain)
{
    struct Case {
        const char* seededAs;
        const char* runAs;
        const char* stored;
        const char* firstLaunch;
    };
    // Each case seeds the store as one version and starts again as another. An empty version is
    // stored as Unknown. firstLaunch returns to 1 only when the stored text changes. For example,
    // 1.0.0 then an empty version gives Unknown|1, while empty then empty stays Unknown|0.
    const std::vector<Case> cases = {
        {"1.0.0", "1.1.0", "1.1.0", "1"},
        {"1.0.0", "1.0.0", "1.0.0", "0"},
        {"1.0.0", "", "Unknown", "1"}, // a build without a version
        {"", "", "Unknown", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.seededAs) + " -> " + c.runAs);
        // The store and its -wal and -shm files are removed, so every case begins with a new
        // store. fs::remove does not throw for a missing file.
        for (const auto& f :
             {storeFile(), fs::path(storeFile().string() + "-wal"), fs::path(storeFile().string() + "-shm")})
            fs::remove(f);
        startAndStop(c.seededAs);
        // Cleared between the two starts, so that only the second start can set it back.
        sqlExec(storeFile(), "UPDATE DBModelApp SET firstLaunch = 0");
        startAndStop(c.runAs);
        EXPECT_EQ(sqlRows(storeFile(), "SELECT appVersion, firstLaunch FROM DBModelApp"),
                  std::vector<std::string>{std::string(c.stored) + "|" + c.firstLaunch});
    }
}

TEST_F(StartupTest, StoredLogSettingsConfigureTheLoggerAndTheReportsReachTheFile)
{
    startAndStop();
    // The changed log settings apply only from the next start, which reads them from the store.
    sqlExec(storeFile(), "UPDATE DBModelApp SET Logging = 1, LogLevel = 'DEBUG', Logname = 'Station.log'");
    startAndStop();
    const std::string logFile = (logsFolder() / "Station.log").string();
    EXPECT_EQ(logLines("Station.log"),
              (std::vector<std::string>{
                  "INFO Main QuorvaneApp initDB(): Initialised logger with - Filename: Station.log, Enable: true, "
                  "Level: DEBUG, MaxFileSize: 4, MaxRotations: 5",
                  "INFO Main QuorvaneApp initDB(): Database already initialised - No further initialisation required",
                  "DEBUG Main QuorvaneApp init(): Log filespec: " + logFile,
                  "DEBUG Main QuorvaneApp init(): Database location: " + dataFolder().string(),
                  "DEBUG Main QuorvaneApp init(): Database access command: " + accessCommand(),
              }));

    // A level text that is no level runs the logger at INFO (the DEBUG
    // reports stay out) and is shown as stored.
    fs::remove(logFile);
    // A lowercase level with a trailing space, which the test treats as no level.
    sqlExec(storeFile(), "UPDATE DBModelApp SET LogLevel = 'debug '");
    startAndStop();
    EXPECT_EQ(logLines("Station.log"),
              (std::vector<std::string>{
                  "INFO Main QuorvaneApp initDB(): Initialised logger with - Filename: Station.log, Enable: true, "
                  "Level: debug , MaxFileSize: 4, MaxRotations: 5",
                  "INFO Main QuorvaneApp initDB(): Database already initialised - No further initialisation required",
              }));
    // The logger runs at INFO, which is why only the two INFO reports appear above.
    EXPECT_EQ(FileLogger::shared().logLevel(), enumLogLevel::info);
}

TEST_F(StartupTest, AnOlderStoreIsMigratedAndItsAmplifierRowsBroughtUpToDate)
{
    // Another letter case of the old protocol name is not the old name.
    buildOldStore(storeFile(),
                  "UPDATE DBModelAmplifier SET interfaceProtocol = 'SPE Expert 1K-fa' WHERE name = 'Expert 2K-FA'");
    // Started as 1.2, so the first settings row, whose version matched, keeps firstLaunch at 0.
    auto o = start("1.2");
    ASSERT_EQ(o.ending, QuorvaneApp::Ending::Started) << o.message;
    app.reset();
    EXPECT_FALSE(databaseRecreated);
    EXPECT_EQ(out.str(), "");
    // After migration, the Expert 1K-FA row carries the Rev 2.0 Variant 1 protocol and pwrHalfFull
    // 1. The 2K-FA row keeps its differently cased name unchanged.
    EXPECT_EQ(sqlRows(storeFile(), "SELECT name, interfaceProtocol, pwrHalfFull FROM DBModelAmplifier ORDER BY id"),
              (std::vector<std::string>{
                  "Expert 1K-FA|SPE Expert 1K-FA (Rev 2.0) Variant 1|1",
                  "Expert 1K-Taurus|SPE Expert Default|0",
                  "Expert 1.3K-FA|SPE Expert Default|0",
                  "Expert 1.5K-FA|SPE Expert Default|0",
                  "Expert 1.5K-Taurus|SPE Expert Default|0",
                  "Expert 2K-FA|SPE Expert 1K-fa|0",
              }));
    // The first settings row is the one used; its version matched.
    EXPECT_EQ(sqlRows(storeFile(), "SELECT appVersion, firstLaunch FROM DBModelApp ORDER BY id"),
              (std::vector<std::string>{"1.2|0", "1.1|1"}));
    // The logger's file name comes from the first settings row of the fixture.
    EXPECT_EQ(FileLogger::shared().logFilename(), "Station.log");

    // The fix is made again whenever a later edit undoes it.
    sqlExec(storeFile(), "UPDATE DBModelAmplifier SET pwrHalfFull = 0 WHERE name = 'Expert 1K-FA'");
    // Undoing the amplifier change and starting again shows the update runs on every start, not
    // only during migration.
    startAndStop("1.2");
    EXPECT_EQ(sqlRows(storeFile(), "SELECT pwrHalfFull FROM DBModelAmplifier WHERE name = 'Expert 1K-FA'"),
              std::vector<std::string>{"1"});
}

TEST_F(StartupTest, AnUnusableStoreIsDeletedAndMadeAnew)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string printed;
    };
    // Every case ends with the store deleted and seeded again. The printed report names the store,
    // then the missing -shm and -wal files.
    const std::vector<Case> cases = {
        {"random bytes", [this] { writeFile(storeFile(), std::string(8192, '\x5A')); },
         "Deleted default.store\ndefault.store-shm does not exist\ndefault.store-wal does not exist\n"},
        {"another program's database",
         [this] {
             fs::create_directories(dataFolder());
             // A valid SQLite file holding only a table unknown to the program.
             SQLite::Database d(storeFile().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             d.exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('hello')");
         },
         "Deleted default.store\ndefault.store-shm does not exist\ndefault.store-wal does not exist\n"},
        {"an older store whose migration fails",
         [this] {
             // A connection that names an amplifier the store does not hold.
             buildOldStore(storeFile(), "PRAGMA foreign_keys = OFF; UPDATE DBModelConnection SET Amplifier = 99");
         },
         "Deleted default.store\ndefault.store-shm does not exist\ndefault.store-wal does not exist\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the app, the flag and the store files, so it does not see what the one
        // before left behind.
        app.reset();
        databaseRecreated = false;
        for (const auto& f :
             {storeFile(), fs::path(storeFile().string() + "-wal"), fs::path(storeFile().string() + "-shm")})
            fs::remove(f);
        c.make();
        auto o = start();
        ASSERT_EQ(o.ending, QuorvaneApp::Ending::Started) << o.message;
        EXPECT_TRUE(databaseRecreated);
        EXPECT_EQ(out.str(), c.printed);
        EXPECT_EQ(err.str(), "");
        ASSERT_FALSE(syslog.entries.empty());
        // The deletion is reported by the plain logger before anything else.
        EXPECT_EQ(syslog.entries[0].level, SystemLogLevel::Info);
        EXPECT_EQ(syslog.entries[0].subsystem, "");
        EXPECT_EQ(syslog.entries[1].message, "Initialising Database");
        EXPECT_EQ(sqlRows(storeFile(), kAmplifierColumns), kDefaultAmplifiers);
        EXPECT_EQ(sqlRows(storeFile(), "SELECT count(*) FROM DBModelWindowType"), std::vector<std::string>{"4"});
    }
}

TEST_F(StartupTest, AStoreThatIsNewerLockedOrUnreadableIsLeftAloneAndStartUpEnds)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    // Declared outside the cases so the exclusive lock taken in one of them lasts through start.
    // It is released at the end of each round.
    std::unique_ptr<SQLite::Database> holder;
    const std::vector<Case> cases = {
        {"newer version",
         [this] {
             startAndStop();
             sqlExec(storeFile(), "UPDATE StoreMetadata SET value = '2.0.0'");
         },
         "unsupported store version 2.0.0"},
        {"locked by another process",
         [this, &holder] {
             startAndStop();
             holder = std::make_unique<SQLite::Database>(storeFile().string(), SQLite::OPEN_READWRITE);
             // The DELETE journal means no WAL file. Exclusive locking mode plus BEGIN EXCLUSIVE
             // holds the store's lock for the whole start.
             holder->exec("PRAGMA journal_mode = DELETE; PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");
         },
         ""},
        {"not a readable file", [this] { fs::create_directories(storeFile()); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // With an error_code, remove_all does not throw when the folder is missing.
        fs::remove_all(dataFolder(), ec);
        c.make();
        // Each regular file's bytes are saved, so every one can be checked as unchanged after the
        // refused start.
        std::vector<std::pair<fs::path, std::string>> files;
        for (const auto& e : fs::directory_iterator(dataFolder()))
            if (e.is_regular_file())
                files.emplace_back(e.path(), readFile(e.path()));

        auto o = start();
        EXPECT_EQ(o.ending, QuorvaneApp::Ending::Fatal);
        EXPECT_EQ(app, nullptr);
        EXPECT_NE(o.exitCode, 0);
        EXPECT_FALSE(databaseRecreated);
        EXPECT_EQ(out.str(), "");
        // The fatal message goes to standard error with a newline, and is logged as an Error
        // prefixed with init() -.
        EXPECT_EQ(err.str(), o.message + "\n");
        EXPECT_NE(o.message.find(c.reason), std::string::npos) << o.message;
        ASSERT_FALSE(syslog.entries.empty());
        EXPECT_EQ(syslog.entries.back().level, SystemLogLevel::Error);
        EXPECT_EQ(syslog.entries.back().message, "init() - " + o.message);
        for (const auto& [path, bytes] : files)
            EXPECT_EQ(readFile(path), bytes) << path;
        holder.reset();
    }
}

TEST_F(StartupTest, ASecondInstanceIsRefusedBeforeTheStoreIsTouched)
{
    // The test takes the lock first, so start sees another instance already running.
    auto first = SingleInstanceLock::acquire(SingleInstanceLock::lockFileIn(dataFolder()));
    ASSERT_EQ(first.outcome, SingleInstanceLock::Outcome::Acquired) << first.error;

    auto o = start();
    EXPECT_EQ(o.ending, QuorvaneApp::Ending::AlreadyRunning);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_EQ(err.str(), "Quorvane is already running.\n");
    EXPECT_EQ(told, std::vector<std::string>{"Quorvane is already running."});
    EXPECT_FALSE(fs::exists(storeFile()));

    // Once the first instance ends, the next start goes ahead.
    first.lock.reset();
    o = start();
    ASSERT_EQ(o.ending, QuorvaneApp::Ending::Started) << o.message;
    EXPECT_TRUE(told.empty());
    // and holds the lock itself while it runs.
    auto third = SingleInstanceLock::acquire(SingleInstanceLock::lockFileIn(dataFolder()));
    // While the started app is kept in the fixture, it still holds the lock.
    EXPECT_EQ(third.outcome, SingleInstanceLock::Outcome::AlreadyRunning);
}

TEST_F(StartupTest, ALockFileThatCannotBeTakenEndsStartUpBeforeTheStore)
{
    const fs::path lock = SingleInstanceLock::lockFileIn(dataFolder());
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a folder in its place", [&] { fs::create_directories(lock); }},
        // A planted link is not followed to the file it names.
        {"a symbolic link in its place",
         [&] {
             fs::create_directories(dataFolder());
             writeFile(root / "elsewhere", "keep");
             // The lock path is a link to a file outside the data folder. That file's content is
             // checked after the loop.
             fs::create_symlink(root / "elsewhere", lock);
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::error_code ec;
        fs::remove_all(dataFolder(), ec);
        make();
        auto o = start();
        EXPECT_EQ(o.ending, QuorvaneApp::Ending::Fatal);
        EXPECT_NE(o.exitCode, 0);
        // rfind with position 0 matches only at the start, so this checks the message's prefix.
        EXPECT_EQ(o.message.rfind("Cannot take the single-instance lock: ", 0), 0u) << o.message;
        EXPECT_FALSE(fs::exists(storeFile()));
    }
    EXPECT_EQ(readFile(root / "elsewhere"), "keep");
}

TEST_F(StartupTest, DeletingTheStoreReportsEveryFileAndGoesOnAfterAFailure)
{
    writeFile(storeFile(), "damaged");
    writeFile(storeFile().string() + "-shm", "index");
    // -wal is made a non-empty folder, so removing it as a file fails. The deletion still reports
    // it and goes on.
    writeFile(fs::path(storeFile().string() + "-wal") / "in-the-way", "x"); // a folder cannot be removed as a file
    // A logger with empty subsystem and category, like the one start-up uses before the store is
    // usable.
    SystemLogger plain(syslog, "", "");
    deleteDataStore(dataFolder(), plain, out);
    EXPECT_EQ(out.str(),
              "Deleted default.store\nDeleted default.store-shm\n"
              "Failed deleting default.store-wal: Directory not empty\n");
    EXPECT_FALSE(fs::exists(storeFile()));
    // The whole deletion is one Info entry in the system log, besides the lines printed to out.
    ASSERT_EQ(syslog.entries.size(), 1u);
    EXPECT_EQ(syslog.entries[0].level, SystemLogLevel::Info);

    // Without a usable data folder nothing is deleted.
    out.str("");
    syslog.entries.clear();
    writeFile(storeFile(), "damaged");
    // A relative path is refused before any deletion. It produces one Error entry, and the store
    // file remains.
    deleteDataStore("relative/folder", plain, out);
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(syslog.entries.size(), 1u);
    EXPECT_EQ(syslog.entries[0].level, SystemLogLevel::Error);
    EXPECT_EQ(syslog.entries[0].message.rfind("Failed locating Application Support directory: ", 0), 0u);
    EXPECT_TRUE(fs::exists(storeFile()));
}

TEST(StartupShellCommand, PathsAreQuotedSoThePastedCommandOpensOnlyThatFile)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/op/.local/share/Quorvane/default.store", R"(sqlite3 "/home/op/.local/share/Quorvane/default.store")"},
        {"/home/my station/Quorvane/default.store", R"(sqlite3 "/home/my station/Quorvane/default.store")"},
        {R"(/tmp/a"; rm -rf ~; "/default.store)", R"(sqlite3 "/tmp/a\"; rm -rf ~; \"/default.store")"},
        {"/tmp/$(reboot)/`id`/x\\y/default.store", R"(sqlite3 "/tmp/\$(reboot)/\`id\`/x\\y/default.store")"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(sqliteShellCommand(path), expected);
}
