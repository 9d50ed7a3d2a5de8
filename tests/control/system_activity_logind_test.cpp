// The logind keep-awake activity against a private message bus standing in
// for the system bus: a fake login1 manager that hands out the read end's
// partner of a pipe, so the test sees the descriptor being closed.

#include "control/LogindSystemActivity.h"
#include "control_test_util.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Stands in for org.freedesktop.login1.Manager on its own thread, so the
// blocking call from the main thread can be answered.
class FakeLogin1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList lastArguments;
    int readEnd = -1;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        lastArguments = {what, who, why, mode};
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        readEnd = fds[0];
        QDBusUnixFileDescriptor reply(fds[1]); // keeps a duplicate
        ::close(fds[1]);
        return reply;
    }
};

// True once the write end has no holder left (the reader sees end of file).
bool writerClosed(int readEnd, int timeoutMs)
{
    pollfd p{readEnd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char byte;
    return ::read(readEnd, &byte, 1) == 0;
}

class LogindActivity : public controltest::ControlFixture {
protected:
    static void SetUpTestSuite()
    {
        busDir_ = new QTemporaryDir;
        const QString socket = busDir_->filePath("bus");
        const QString config = busDir_->filePath("bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>custom</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/><allow own=\"*\"/>"
                                  "<allow receive_sender=\"*\"/></policy></busconfig>\n")
                       .arg(socket)
                       .toUtf8());
        file.close();
        daemon_ = new QProcess;
        daemon_->start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon_->waitForStarted(5000) || !daemon_->waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
        // Before the first use of the system bus in this process.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
    }

    static void TearDownTestSuite()
    {
        if (daemon_) {
            daemon_->kill();
            daemon_->waitForFinished(5000);
            delete daemon_;
            daemon_ = nullptr;
        }
        delete busDir_;
        busDir_ = nullptr;
    }

    void SetUp() override
    {
        ControlFixture::SetUp();
        if (address_.isEmpty())
            GTEST_SKIP() << "no private message bus could be started";
    }

    static inline QTemporaryDir* busDir_ = nullptr;
    static inline QProcess* daemon_ = nullptr;
    static inline QString address_;
};

} // namespace

TEST_F(LogindActivity, WithoutLogindTheActivityIsALoggedNoOp)
{
    LogindSystemActivity activity(logger());
    const auto token = activity.beginActivity("Realtime amplifier communications are enabled");
    ASSERT_TRUE(token);
    activity.endActivity(token);
    const auto lines = log().entries();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("SystemActivity beginActivity(): logind refused the inhibitor lock", 0), 0u) << lines[0];
}

TEST_F(LogindActivity, HoldsTheInhibitorUntilTheDescriptorIsClosed)
{
    QThread thread;
    FakeLogin1 fake;
    fake.moveToThread(&thread);
    thread.start();
    QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("fake-login1"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(
        service.registerObject(QStringLiteral("/org/freedesktop/login1"), &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));

    {
        LogindSystemActivity activity(logger());
        const auto token = activity.beginActivity("Realtime amplifier communications are enabled");
        ASSERT_TRUE(token);
        EXPECT_EQ(fake.lastArguments,
                  (QStringList{"sleep:idle", "Quorvane", "Realtime amplifier communications are enabled", "block"}));
        ASSERT_NE(fake.readEnd, -1);
        EXPECT_FALSE(writerClosed(fake.readEnd, 100));
        EXPECT_TRUE(log().lines().empty());

        activity.endActivity(token);
        EXPECT_TRUE(writerClosed(fake.readEnd, 2000));
        // Ending twice, or dropping the token, is harmless.
        activity.endActivity(token);
    }
    ::close(fake.readEnd);

    service.unregisterService(QStringLiteral("org.freedesktop.login1"));
    service.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
    thread.quit();
    thread.wait();
}

#include "system_activity_logind_test.moc"
