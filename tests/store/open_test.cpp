// Opening store files: creation, reopening, the files beside the store and
// every way an open can fail.

#include "StoreTestSupport.h"

#include <sys/stat.h>

#include <cstdio>

using namespace storetest;
using qvstore::StoreErrorKind;

namespace {

using OpenTest = TempStoreDir;

// Whether this process still holds any descriptor on the file.
bool fileIsOpen(const fs::path& file)
{
    // Walks /proc/self/fd, where each entry is a symbolic link to whatever that descriptor refers
    // to, and compares each link's target with the given path. Entries whose link cannot be read
    // are skipped. The comparison is exact path equality, so the caller must pass the path in the
    // same form the kernel reports.
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        auto target = fs::read_symlink(e.path(), ec);
        if (!ec && target == file)
            return true;
    }
    return false;
}

// Missing parent folders are made first, so a case can plant a file in a folder that does not
// exist yet. The temporary stream truncates any earlier file and is closed at the end of the
// statement, so the bytes are on disk before the caller opens the path.
void writeBytes(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

TEST_F(OpenTest, FreshStoreIsCreatedInThePrivateDataFolderAndReopensUnchanged)
{
    // The fixture's storePath() must be the location the store picks by default, so everything
    // below exercises the real default layout.
    const auto path = qvstore::Store::defaultFilePath();
    ASSERT_EQ(path, storePath());
    {
        auto store = openStore(path);
        ASSERT_NE(store, nullptr);
        // A store created from nothing has nothing to migrate.
        EXPECT_FALSE(store->migratedOnOpen());
        seedDefaults(store->mainContext());
        auto c = DBModelConnection::make();
        c->setAnnounce(DBModelAnnounce::make());
        store->mainContext().insert(c);
        ASSERT_TRUE(store->mainContext().save().ok());
        // The -wal and -shm companions are checked only after a save, when the journal mode has
        // had a chance to create them.
        EXPECT_TRUE(fs::exists(store->walPath()));
        EXPECT_TRUE(fs::exists(store->shmPath()));
        EXPECT_EQ(store->filePath(), path);
        EXPECT_EQ(store->walPath().string(), path.string() + "-wal");
        EXPECT_EQ(store->shmPath().string(), path.string() + "-shm");
        EXPECT_EQ(store->accessCommand(), "sqlite3 \"" + path.string() + "\"");
    }
    // The folder that holds the store must be open to its owner only: read, write and enter for
    // the owner and nothing for anyone else (0700).
    struct stat st { };
    ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Reopening without changes must leave the file byte-for-byte equal. The six amplifiers
    // counted below are the ones the first block's seedDefaults saved.
    const auto before = dump(path);
    {
        auto store = openStore(path);
        EXPECT_EQ(store->openedVersion(), DBSchemaV1::versionIdentifier);
        EXPECT_EQ(store->mainContext().count<DBModelAmplifier>().value(), 6u);
    }
    EXPECT_EQ(dump(path), before);
    // The file is reopened read-only with the SQLite library itself to check what the store left
    // on disk: WAL journal mode and the schema version text in StoreMetadata.
    SQLite::Database raw(path.string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(raw.execAndGet("PRAGMA journal_mode").getString(), "wal");
    EXPECT_EQ(raw.execAndGet("SELECT value FROM StoreMetadata WHERE key = 'schemaVersion'").getString(), "1.0.0");
}

TEST_F(OpenTest, AccessCommandPastedIntoAShellOpensOnlyThatFile)
{
    // A folder name that would run commands if the path were merely quoted.
    const fs::path folder = dir / "it's \"$(touch ran)\" `touch ran2` \\ $HOME";
    const fs::path path = folder / "default.store";
    auto store = openStore(path);
    ASSERT_NE(store, nullptr);
    const std::string command = store->accessCommand();
    ASSERT_EQ(command.rfind("sqlite3 \"", 0), 0u) << command;

    // The shell reads the argument back as exactly the path.
    const std::string echo = "cd '" + dir.string() + "' && printf %s " + command.substr(8);
    // The echo command drops the leading `sqlite3 ` (eight characters), so printf receives only
    // the quoted argument, parsed exactly as a shell would parse it. Changing into dir first makes
    // any injected touch create its file where the last two checks look.
    FILE* shell = ::popen(echo.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string seen;
    char buffer[256];
    // Reads the child's whole standard output. fread returns 0 at the end of the stream, and that
    // ends the loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
        seen.append(buffer, n);
    // pclose returns the shell's exit status, which is 0 only if both cd and printf succeeded.
    ASSERT_EQ(::pclose(shell), 0);
    EXPECT_EQ(seen, path.string());
    EXPECT_FALSE(fs::exists(dir / "ran"));
    EXPECT_FALSE(fs::exists(dir / "ran2"));
}

TEST_F(OpenTest, EmptyFileBecomesANewStore)
{
    // A zero-length file at the store path is not reported as corrupt. Open builds the full schema
    // in it, as the table check below shows.
    writeBytes(storePath(), "");
    auto store = openStore(storePath());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->mainContext().count<DBModelApp>().value(), 0u);
    EXPECT_EQ(schemaText(storePath()).find("CREATE TABLE \"DBModelAmplifier\"") != std::string::npos, true);
}

TEST_F(OpenTest, UnusableFilesFailWithTheirKindAndLeaveNothingOpen)
{
    // Each case builds a bad file with make and names the error kind it expects plus a piece of
    // text the message must contain. An empty messagePart matches any message, because find("")
    // returns 0.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        StoreErrorKind kind;
        const char* messagePart;
    };
    const std::vector<Case> cases = {
        {"random bytes", [](const fs::path& p) { writeBytes(p, std::string(8192, '\x5A')); }, StoreErrorKind::Corrupt,
         ""},
        {"damaged pages",
         [this](const fs::path& p) {
             {
                 // A real store is written and closed first, so the file has more than three
                 // 4096-byte pages to damage.
                 auto s = openStore(p);
                 seedDefaults(s->mainContext());
                 ASSERT_TRUE(s->mainContext().save().ok());
             }
             std::string bytes = readFile(p);
             ASSERT_GT(bytes.size(), 4096u * 3);
             // Overwrites bytes 4112 through 12287: all of the second and third pages except the
             // first 16 bytes of the second page.
             for (std::size_t i = 4096 + 16; i < 4096 * 3; ++i)
                 bytes[i] = '\xEE';
             writeBytes(p, bytes);
         },
         StoreErrorKind::Corrupt, ""},
        {"foreign database",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path());
             // A valid SQLite file with none of the store's tables in it.
             SQLite::Database d(p.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             d.exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('hello')");
         },
         StoreErrorKind::NotAStore, "not a Quorvane settings store"},
        {"newer version",
         [this](const fs::path& p) {
             {
                 // The returned store is discarded at the end of the statement, which closes the
                 // file before it is edited directly.
                 openStore(p);
             }
             SQLite::Database d(p.string(), SQLite::OPEN_READWRITE);
             d.exec("UPDATE StoreMetadata SET value = '2.0.0'");
         },
         StoreErrorKind::UnsupportedVersion, "unsupported store version 2.0.0"},
        {"unreadable version",
         [this](const fs::path& p) {
             {
                 openStore(p);
             }
             SQLite::Database d(p.string(), SQLite::OPEN_READWRITE);
             // Version text that is not three numbers is reported with the same kind as a newer
             // version, and the message quotes the raw text.
             d.exec("UPDATE StoreMetadata SET value = 'one'");
         },
         StoreErrorKind::UnsupportedVersion, "unsupported store version one"},
        {"missing table",
         [this](const fs::path& p) {
             {
                 openStore(p);
             }
             SQLite::Database d(p.string(), SQLite::OPEN_READWRITE);
             // With one of the store's tables dropped, the open must fail as corrupt and name the
             // missing table.
             d.exec("DROP TABLE DBModelGroupConnection");
         },
         StoreErrorKind::Corrupt, "DBModelGroupConnection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no files at all. The store and its -wal and -shm companions left
        // by the previous case are removed; removing a path that is not there simply returns
        // false.
        const auto files = qvstore::Store::filesFor(storePath());
        for (const auto& f : {files.store, files.wal, files.shm})
            fs::remove(f);
        c.make(storePath());
        // Store::open is called directly rather than through openStore, so the failed result can
        // be inspected.
        auto r = qvstore::Store::open(storePath());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind) << r.error().message;
        EXPECT_NE(r.error().message.find(c.messagePart), std::string::npos) << r.error().message;
        // Every message must also contain the store's path.
        EXPECT_NE(r.error().message.find(storePath().string()), std::string::npos) << r.error().message;
        // The failed open must have released every descriptor on the file; this is checked through
        // /proc before the files are deleted.
        EXPECT_FALSE(fileIsOpen(storePath()));
        // What start-up then does: delete the three files and open anew.
        for (const auto& f : {files.store, files.wal, files.shm})
            fs::remove(f);
        // After the three files are removed, an open must succeed and yield an empty store.
        auto again = openStore(storePath());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->mainContext().count<DBModelApp>().value(), 0u);
    }
}

TEST_F(OpenTest, LockedFileIsReportedBusy)
{
    {
        openStore(storePath());
    }
    // holder is alive until the end of the test.
    SQLite::Database holder(storePath().string(), SQLite::OPEN_READWRITE);
    // Rollback journal mode plus exclusive locking mode makes BEGIN EXCLUSIVE take the file lock
    // and keep it for the connection's life, so the open below cannot get the lock.
    holder.exec("PRAGMA journal_mode = DELETE; PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");
    auto r = qvstore::Store::open(storePath());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, StoreErrorKind::Busy) << r.error().message;
}

TEST_F(OpenTest, FolderThatCannotBeMadeIsAnIOError)
{
    // A regular file sits where a folder is needed, so making the parent folders fails. That
    // failure is reported as IO.
    writeBytes(dir / "plainfile", "x");
    auto r = qvstore::Store::open(dir / "plainfile" / "sub" / "default.store");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, StoreErrorKind::IO);
}

// docs/store-layout.md shows what `sqlite3 default.store .schema` prints for
// a new store; the shell writes each table as CREATE TABLE IF NOT EXISTS.
TEST_F(OpenTest, LayoutDocumentMatchesANewStore)
{
    {
        openStore(storePath());
    }
    std::string expected;
    {
        SQLite::Database d(storePath().string(), SQLite::OPEN_READONLY);
        // rowid order in sqlite_master follows creation order. Rows with NULL sql, such as
        // automatic indexes, are left out.
        SQLite::Statement q(d, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
        while (q.executeStep()) {
            std::string sql = q.getColumn(0).getString();
            const std::string plain = "CREATE TABLE ";
            // Only statements that begin with `CREATE TABLE ` are rewritten. Indexes and other
            // statements are compared exactly as stored.
            if (sql.rfind(plain, 0) == 0)
                sql = "CREATE TABLE IF NOT EXISTS " + sql.substr(plain.size());
            expected += sql + ";\n";
        }
    }
    const std::string doc = readFile(sourceDir() / "docs" / "store-layout.md");
    // The expected text lies between the first ```sql fence and the next ``` fence. The 7 is the
    // length of the opening fence, newline included.
    const auto begin = doc.find("```sql\n");
    ASSERT_NE(begin, std::string::npos);
    const auto end = doc.find("```", begin + 7);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(doc.substr(begin + 7, end - begin - 7), expected);
}
