// The real program started as a process on temporary data and state
// folders: what it prints, its exit status, and what it leaves in the store
// folder.

#include "startup_test_support.h"

#include "app/SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

using namespace startuptest;

namespace {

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
        return fs::exists(storeFile()) &&
               sqlRows(storeFile(), "SELECT count(*) FROM DBModelAmplifier") == std::vector<std::string>{"6"};
    }

    // Starts the program and lets it run until it ends by itself, or, once
    // it holds the single-instance lock (so it is past the point where it
    // takes SIGTERM like Quit), sends SIGTERM: it finishes starting up, then
    // ends cleanly. The store is read only after the program has ended.
    ProgramRun run()
    {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
        env.insert("XDG_STATE_HOME", QString::fromStdString((root / "state").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUORVANE_BINARY_PATH), {});
        EXPECT_TRUE(p.waitForStarted(10000));
        const std::string lockText = std::to_string(p.processId()) + "\n";
        const fs::path lock = SingleInstanceLock::lockFileIn(dataFolder());
        QElapsedTimer t;
        t.start();
        bool terminated = false;
        while (!p.waitForFinished(50)) {
            if (p.state() == QProcess::NotRunning) break;
            if (!terminated && readFile(lock) == lockText) {
                p.terminate();
                terminated = true;
            }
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
        const ProgramRun first = run();
        ASSERT_EQ(first.exitCode, 0) << first.err;
    }
    sqlExec(storeFile(), "UPDATE StoreMetadata SET value = '2.0.0'");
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
    auto first = SingleInstanceLock::acquire(SingleInstanceLock::lockFileIn(dataFolder()));
    ASSERT_EQ(first.outcome, SingleInstanceLock::Outcome::Acquired) << first.error;

    const ProgramRun r = run();
    EXPECT_EQ(r.exitStatus, QProcess::NormalExit);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Quorvane is already running.\n"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(storeFile()));
    EXPECT_FALSE(fs::exists(root / "state"));
}
