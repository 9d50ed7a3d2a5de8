// The real program started on a full disk: its data folder is a small
// tmpfs that this program mounts (in a mount namespace of its own, so
// nothing outside sees it or outlives it) and fills to the last block.
//
// A program of its own rather than a test among the others: mounting needs
// privileges, and where it cannot mount it exits with 77, which CTest counts
// as skipped, and says why.

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

fs::path gRoot; // data/ is the tmpfs, state/ lies beside it

fs::path dataFolder()
{
    return gRoot / "data" / "Quorvane";
}
fs::path storeFile()
{
    return dataFolder() / "default.store";
}

struct ProgramRun {
    int exitCode = -1;
    std::string err;
};

// Runs the program until it ends by itself or, once it holds its
// single-instance lock (past the store), ends it with SIGTERM.
ProgramRun run()
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString((gRoot / "data").string()));
    env.insert("XDG_STATE_HOME", QString::fromStdString((gRoot / "state").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVANE_BINARY_PATH), {});
    EXPECT_TRUE(p.waitForStarted(10000));
    const std::string lockText = std::to_string(p.processId()) + "\n";
    QElapsedTimer t;
    t.start();
    bool terminated = false;
    while (!p.waitForFinished(50)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (!terminated && readFile(dataFolder() / "Quorvane.lock") == lockText) {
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
    return {p.exitCode(), p.readAllStandardError().toStdString()};
}

std::vector<std::string> listing(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Writes until the disk takes no more.
void fill(const fs::path& file)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'F');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
    // The last partial block, byte by byte.
    f = std::fopen(file.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    while (std::fputc('F', f) != EOF) {
    }
    std::fclose(f);
}

} // namespace

TEST(StartupOnAFullDisk, SaysTheDiskIsFullEndsWithFailureAndLeavesNoNewFiles)
{
    const ProgramRun first = run();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(fs::exists(storeFile()));

    fill(gRoot / "data" / "filler");
    const std::vector<std::string> before = listing(dataFolder());
    const std::string bytes = readFile(storeFile());

    const ProgramRun full = run();
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("The disk is full: the settings store " + storeFile().string()), std::string::npos)
        << full.err;
    EXPECT_EQ(full.err.find("disk I/O error"), std::string::npos) << full.err;
    EXPECT_EQ(listing(dataFolder()), before);
    EXPECT_EQ(readFile(storeFile()), bytes);

    // With room again the same store opens.
    fs::remove(gRoot / "data" / "filler");
    const ProgramRun again = run();
    EXPECT_EQ(again.exitCode, 0) << again.err;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    char pattern[] = "/tmp/qvfulldisk-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    gRoot = pattern;
    fs::create_directories(gRoot / "data");
    // A mount namespace of our own, with nothing shared back, so the tmpfs
    // is seen by this program and the ones it starts only.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", (gRoot / "data").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0) {
        std::cout << "Skipped: cannot mount a small tmpfs here (" << std::strerror(errno)
                  << "); this check needs the right to mount file systems.\n";
        std::error_code ec;
        fs::remove_all(gRoot, ec);
        return 77;
    }
    const int result = RUN_ALL_TESTS();
    ::umount2((gRoot / "data").c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(gRoot, ec);
    return result;
}
