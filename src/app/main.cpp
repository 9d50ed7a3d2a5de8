#include "app/AppVersion.h"
#include "app/Menus.h"
#include "app/QuorvaneApp.h"
#include "app/WindowContent.h"
#include "app/WindowRouter.h"
#include "support/FileLogger.h"
#include "ui/WindowSystem.h"
#include "ui/panels/LCDFont.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM (logout, kill) and SIGINT (Ctrl+C in a terminal) end the event
// loop like Quit does, so the store's last save and the log's last lines
// still happen. The handler only writes one byte; the loop does the rest. It
// is installed before anything else, so a signal that arrives during
// start-up lets start-up finish and then ends the program.
void catchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction sa { };
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

void quitOnTerminationSignals(QApplication& app)
{
    if (signalPipe[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const auto n = ::read(signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
}

// Platforms without a screen (offscreen, minimal) have no one to read a
// message box, and its modal loop would never end.
bool hasScreenForDialogs()
{
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

} // namespace

int main(int argc, char** argv)
{
    catchTerminationSignals();
    prepareWindowSystem();
    QApplication app(argc, argv);
    // Number text is C-formatted everywhere, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    // The installed menu entry (data/), whose icon every window carries too.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/AboutImage.png")));
    QApplication::setApplicationVersion(QString::fromStdString(runningShortVersion(BuildVersionProvider())));

    StartupOptions options;
    options.tellUser = [](const std::string& message) {
        if (hasScreenForDialogs())
            QMessageBox::warning(nullptr, QStringLiteral("Quorvane"), QString::fromStdString(message));
    };
    auto outcome = QuorvaneApp::start(std::move(options));
    if (!outcome.app) {
        FileLogger::shared().Flush();
        return outcome.exitCode;
    }
    quitOnTerminationSignals(app);
    // The speech engine comes up on threads of its own while the windows
    // open; a report asked for before it is up waits for it.
    outcome.app->speechQueue().prepare();
    // Loaded now, after the logger is configured, so a broken font shows in
    // the log at start rather than when the first panel opens.
    lcdfont::load(&FileLogger::shared());

    int status = 0;
    {
        QuorvaneApp& q = *outcome.app;
        WindowRouter router(q.dataModel(), q.connectionManager(), q.groupManager(), q.DBContainer().mainContext());
        WindowServices services = programWindowServices(FileLogger::shared());
        services.speech = &q.speechQueue();
        registerWindowContent(router, services);
        AppMenus menus(router);
        router.open("Main");
        status = QApplication::exec();
        // Windows go before the objects they show.
        router.closeAll();
    }
    outcome.app.reset();
    FileLogger::shared().Flush();
    return status;
}
