/*
 * Implements the keep-awake activity by asking logind over the system D-Bus for an inhibitor lock
 * and keeping a private duplicate of the descriptor it returns. Each failure path logs once at
 * info level and returns a token whose release does nothing, so callers never see an error. The
 * lock lasts as long as the InhibitorToken holding the descriptor, and either its release or its
 * destruction closes it.
 */
#include "control/LogindSystemActivity.h"

#include "support/FileLogger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Owns a duplicate of the inhibitor descriptor; logind lets go of the lock
// once every copy is closed.
class InhibitorToken final : public ActivityToken {
public:
    explicit InhibitorToken(int fd) : fd_(fd) { }
    ~InhibitorToken() override { release(); }
    void release() override
    {
        // Setting fd_ to -1 after closing makes release idempotent, so an endActivity followed by
        // the destructor closes the descriptor only once.
        if (fd_ != -1) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

// Keeps the base release, which does nothing.
class NoopToken final : public ActivityToken { };

} // namespace

LogindSystemActivity::LogindSystemActivity(FileLogger& logger) : fileLogger(logger) { }

std::shared_ptr<ActivityToken> LogindSystemActivity::beginActivity(const std::string& reason)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        fileLogger.Log(enumLogLevel::info, "SystemActivity", "beginActivity()",
                       "No system bus, the machine may sleep while links are open: "
                           + bus.lastError().message().toStdString());
        return std::make_shared<NoopToken>();
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // The arguments go in Inhibit's order: what, who, why, mode.
    call << QString::fromLatin1(kWhat) << QString::fromLatin1(kWho) << QString::fromStdString(reason)
         << QString::fromLatin1(kMode);
    // Blocks the main thread for up to 5000 ms while waiting for logind.
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid() || !reply.value().isValid()) {
        fileLogger.Log(enumLogLevel::info, "SystemActivity", "beginActivity()",
                       "logind refused the inhibitor lock, the machine may sleep while links are open: "
                           + reply.error().message().toStdString());
        return std::make_shared<NoopToken>();
    }
    // The reply's descriptor closes with the reply; keep a copy of our own.
    const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd == -1) {
        fileLogger.Log(enumLogLevel::info, "SystemActivity", "beginActivity()",
                       "Could not keep the inhibitor lock, the machine may sleep while links are open");
        return std::make_shared<NoopToken>();
    }
    return std::make_shared<InhibitorToken>(fd);
}

void LogindSystemActivity::endActivity(const std::shared_ptr<ActivityToken>& token)
{
    // A null token is accepted and ignored, and releasing a no-op token does nothing.
    if (token)
        token->release();
}
