// The real program started as a process on temporary data and state
// folders: what it prints, its exit status, and what it leaves in the store
// folder.

#include "startup_test_support.h"

#include "app/SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

using namespace startuptest;

namespace {

// What one run of the program left behind: the exit code and status QProcess reports, and all it
// wrote to standard output and standard error, read once the process has ended.
struct ProgramRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    std::string out;
    std::string err;
};

class BinaryTest : public TempHome {
protected:
    bool storeIsSeeded() const
    {
        // The && checks the file's existence before any query runs. sqlRows gives one string per
        // row, so a count comes back as a single-element vector, and six amplifier rows means the
        // defaults were written.
        return fs::exists(storeFile())
            && sqlRows(storeFile(), "SELECT count(*) FROM DBModelAmplifier") == std::vector<std::string>{"6"};
    }

    // Starts the program and lets it run until it ends by itself, or, once
    // it holds the single-instance lock (so it is past the point where it
    // takes SIGTERM like Quit), sends SIGTERM: it finishes starting up, then
    // ends cleanly. The store is read only after the program has ended.
    ProgramRun run(const QStringList& prefix = {})
    {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // Data and state go below root, so the run neither reads nor changes the user's real
        // folders.
        env.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
        env.insert("XDG_STATE_HOME", QString::fromStdString((root / "state").string()));
        // The offscreen platform lets the window program start without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The speech engine starts with the program: it finds no sound
        // server here, so it neither plays nor starts a speech service.
        env.insert("PULSE_SERVER", QString::fromStdString("unix:" + (root / "no-sound-server").string()));
        p.setProcessEnvironment(env);
        // The prefix is a command that starts the program, such as setpriv and its options.
        // takeFirst makes the prefix's first word the executable, and the rest, ending with the
        // binary path, become its arguments. With an empty prefix the binary is started directly
        // with no arguments.
        QStringList command = prefix;
        command << QStringLiteral(QUORVANE_BINARY_PATH);
        p.start(command.takeFirst(), command);
        EXPECT_TRUE(p.waitForStarted(10000));
        // Once the child holds the lock, the lock file holds its process id and a newline.
        // Comparing the whole text means neither a stale lock from another process nor a
        // half-written file sets off SIGTERM.
        const std::string lockText = std::to_string(p.processId()) + "\n";
        const fs::path lock = SingleInstanceLock::lockFileIn(dataFolder());
        QElapsedTimer t;
        t.start();
        bool terminated = false;
        while (!p.waitForFinished(50)) {
            // waitForFinished also returns false for a process that is not running, for example
            // one that failed to start. Without this check the loop would spin until the time
            // limit.
            if (p.state() == QProcess::NotRunning)
                break;
            // SIGTERM is sent only once. Later rounds just wait for the program to finish.
            if (!terminated && readFile(lock) == lockText) {
                p.terminate();
                terminated = true;
            }
            // Sixty seconds at most. After kill the process is reaped, so the reads below see a
            // finished process.
            if (t.elapsed() > 60000) {
                ADD_FAILURE() << "the program did not end";
                p.kill();
                p.waitForFinished();
                break;
            }
        }
        ProgramRun r;
        r.exitCode = p.exitCode();
        r.exitStatus = p.exitStatus();
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
};

} // namespace

TEST_F(BinaryTest, AFirstStartSeedsTheStoreQuietlyAndEndsCleanly)
{
    const ProgramRun r = run();
    EXPECT_EQ(r.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(storeIsSeeded());
    EXPECT_EQ(sqlRows(storeFile(), "SELECT count(*), appVersion FROM DBModelApp"),
              std::vector<std::string>{"1|" QUORVANE_TEST_VERSION});
    EXPECT_EQ(fs::file_size(logsFolder() / "Quorvane.log"), 0u);
}

TEST_F(BinaryTest, ADamagedStoreIsReportedOnStandardOutputAndMadeAnew)
{
    // 8192 copies of one byte: the file exists, but SQLite cannot read it as a database.
    writeFile(storeFile(), std::string(8192, '\x5A'));
    const ProgramRun r = run();
    EXPECT_EQ(r.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Deleted default.store\ndefault.store-shm does not exist\ndefault.store-wal does not exist\n");
    EXPECT_TRUE(storeIsSeeded());
}

TEST_F(BinaryTest, AStoreOfANewerVersionEndsTheProgramAndStaysAsItWas)
{
    {
        // The first run creates the store, so that its metadata can then be marked as newer.
        const ProgramRun first = run();
        ASSERT_EQ(first.exitCode, 0) << first.err;
    }
    sqlExec(storeFile(), "UPDATE StoreMetadata SET value = '2.0.0'");
    // Bytes and modification time are taken now, to show that the second run wrote nothing to the
    // store.
    const std::string before = readFile(storeFile());
    const auto modified = fs::last_write_time(storeFile());

    const ProgramRun r = run();
    EXPECT_EQ(r.exitStatus, QProcess::NormalExit);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("unsupported store version 2.0.0"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(storeFile()), before);
    EXPECT_EQ(fs::last_write_time(storeFile()), modified);
    EXPECT_FALSE(fs::exists(storeFile().string() + "-wal"));
}

TEST_F(BinaryTest, ASecondInstanceSaysSoAndLeavesTheStoreAlone)
{
    // The test process takes the lock itself, so the program it starts is the second instance.
    auto first = SingleInstanceLock::acquire(SingleInstanceLock::lockFileIn(dataFolder()));
    ASSERT_EQ(first.outcome, SingleInstanceLock::Outcome::Acquired) << first.error;

    const ProgramRun r = run();
    EXPECT_EQ(r.exitStatus, QProcess::NormalExit);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Quorvane is already running.\n"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(storeFile()));
    // The state folder is still missing, which shows the program ended before creating anything
    // there.
    EXPECT_FALSE(fs::exists(root / "state"));
}

TEST_F(BinaryTest, AStoreFileThatCannotBeWrittenEndsTheProgramAndStaysAsItWas)
{
    {
        const ProgramRun first = run();
        ASSERT_EQ(first.exitCode, 0) << first.err;
    }
    // Root may write any file, so as root the program runs as nobody on a
    // tree nobody owns; any other user is unprivileged already.
    QStringList asUser;
    if (::geteuid() == 0) {
        const struct passwd* nobody = ::getpwnam("nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (nobody == nullptr || setpriv.isEmpty())
            GTEST_SKIP() << "running as root, and there is no user nobody or no setpriv to drop privileges with";
        // lchown changes symbolic links themselves, not their targets. Once the whole tree belongs
        // to nobody, the program may create files there, so only the store's read-only mode stands
        // in the way.
        ASSERT_EQ(::chown(root.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        for (const auto& e : fs::recursive_directory_iterator(root))
            ASSERT_EQ(::lchown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0) << e.path();
        // --clear-groups drops the supplementary groups inherited from root, so no group grants
        // write access.
        asUser << setpriv << QStringLiteral("--reuid=%1").arg(nobody->pw_uid)
               << QStringLiteral("--regid=%1").arg(nobody->pw_gid) << QStringLiteral("--clear-groups")
               << QStringLiteral("--");
    }
    // The store becomes read-only for owner, group and others alike.
    fs::permissions(storeFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::vector<fs::path> before;
    for (const auto& e : fs::directory_iterator(dataFolder()))
        before.push_back(e.path());
    const std::string bytes = readFile(storeFile());
    const auto modified = fs::last_write_time(storeFile());

    const ProgramRun r = run(asUser);
    EXPECT_EQ(r.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot open the settings store " + storeFile().string() + ": the file cannot be written"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(storeFile()), bytes);
    EXPECT_EQ(fs::last_write_time(storeFile()), modified);
    std::vector<fs::path> after;
    for (const auto& e : fs::directory_iterator(dataFolder()))
        after.push_back(e.path());
    // directory_iterator gives no fixed order, so both listings are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(storeFile().string() + "-wal"));
    EXPECT_FALSE(fs::exists(storeFile().string() + "-shm"));
}
