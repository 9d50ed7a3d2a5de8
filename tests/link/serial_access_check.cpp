// A serial device the user may not open: the refusal names the missing
// access and the group that owns the device. The open runs in a child that
// has dropped to an unprivileged user; a program of its own, which exits
// with 77 (a skip for CTest) where privileges cannot be dropped.

#include "connection_test_util.h"
#include "link/Serial.h"
#include "support/FileLogger.h"
#include "support/SerialInterfaces.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <fstream>
#include <sstream>

namespace {

// What the child found, as its exit status.
enum ChildResult { Refused = 0, Opened = 1, NotSeenAsRefused = 2, CouldNotDropPrivileges = 3 };

TEST(SerialAccess, ADeviceTheUserMayNotUseNamesTheMissingAccessAndTheOwningGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the device to another group and to drop to an unprivileged user";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "there is no user nobody to drop to";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // The serial ports' group on Debian; any group the user is not in will do.
    const group* owners = ::getgrnam("dialout");
    if (owners == nullptr)
        owners = ::getgrnam("tty");
    if (owners == nullptr)
        GTEST_SKIP() << "neither the dialout nor the tty group exists";
    const std::string groupName = owners->gr_name;

    linktest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const std::string device = pty.slavePath().toStdString();
    ASSERT_EQ(::chown(device.c_str(), 0, owners->gr_gid), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    EXPECT_FALSE(SerialDeviceRefused(device)); // root may

    // A log folder the child may write.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.filePath("child").toStdString();
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(::chown(base.c_str(), uid, gid), 0);

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(CouldNotDropPrivileges);
        int result = Refused;
        {
            FileLogger logger(base, SystemClock::instance());
            logger.Configure("child.log", true, enumLogLevel::debug, 1, 2);
            Serial serial(logger);
            if (!SerialDeviceRefused(device))
                result = NotSeenAsRefused;
            if (serial.Open(QString::fromStdString(device), enumSerialRWMode::readWrite))
                result = Opened;
            logger.Flush();
        }
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CouldNotDropPrivileges)
        GTEST_SKIP() << "could not drop to the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), Refused);

    std::ifstream in(base + "/logs/child.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(" Serial Open(): Open of " + device
                              + " failed: your user may not read and write the device, which belongs to the "
                              + groupName + " group: add your user to the " + groupName
                              + " group, then log in again.\n"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("ERROR "), std::string::npos);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // CTest's skip code: the refusal could not be tried here.
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return result;
}
