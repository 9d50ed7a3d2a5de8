#pragma once

// Runs part of the current test program again under a private Xvfb (no TCP
// listener), on the X11 platform, so its windows can be photographed.
//
// The child run sees QUORVANE_SCREENSHOT_CHILD=1 and
// QUORVANE_SCREENSHOT_DIR (where the pictures go); the parent skips when
// Xvfb is missing or does not start, or, where the run asks for a window
// manager (sizes and placement as on a desktop, workspaces), when that
// does not start.

#include "common/QtTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace xvfbrun {

inline bool inChild()
{
    return qEnvironmentVariableIsSet("QUORVANE_SCREENSHOT_CHILD");
}

inline bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Where a picture goes: $QUORVANE_SCREENSHOT_DIR or the test program's folder.
inline QString screenshotPath(const QString& fileName)
{
    const QByteArray dir = qgetenv("QUORVANE_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
    return QDir(folder).filePath(fileName);
}

struct ChildRun {
    bool skipped = false;
    QString why;
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Whether the X server's root window names a running EWMH window manager.
inline bool windowManagerRuns(const QString& display)
{
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        return false;
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    probe.setProcessEnvironment(env);
    probe.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!probe.waitForFinished(5000))
        return false;
    return probe.readAllStandardOutput().contains("window id");
}

enum class WindowManager { None, Openbox };

// Runs this program with --gtest_filter=<filter> under a fresh Xvfb; with
// Openbox, under that window manager too (skipped when it cannot start).
inline ChildRun runUnderXvfb(const QString& filter, WindowManager manager = WindowManager::None)
{
    ChildRun run;
    QString openbox;
    if (manager == WindowManager::Openbox) {
        openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            run.skipped = true;
            run.why = QStringLiteral("openbox is not installed");
            return run;
        }
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        run.skipped = true;
        run.why = QStringLiteral("Xvfb is not installed");
        return run;
    }
    // Xvfb picks a free display itself and writes its number to our pipe
    // once it accepts clients, so parallel runs never collide.
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server.waitForStarted(5000)) {
        run.skipped = true;
        run.why = QStringLiteral("Xvfb did not start");
        return run;
    }
    QByteArray announced;
    testsupport::waitUntil(
        [&] {
            announced += server.readAllStandardOutput();
            return announced.contains('\n') || server.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(15));
    bool numberOk = false;
    const int display = announced.trimmed().toInt(&numberOk);
    if (!numberOk || server.state() == QProcess::NotRunning) {
        run.skipped = true;
        run.why = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server.readAllStandardError());
        server.kill();
        server.waitForFinished(2000);
        return run;
    }

    const QString displayName = QStringLiteral(":%1").arg(display);
    auto stopServer = [&server] {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(2000);
        }
    };

    // The window manager gets a home of its own, so no user settings apply.
    QProcess wm;
    QTemporaryDir wmHome;
    if (!openbox.isEmpty()) {
        QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
        wmEnv.insert(QStringLiteral("DISPLAY"), displayName);
        wmEnv.insert(QStringLiteral("HOME"), wmHome.path());
        wmEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), wmHome.path());
        wm.setProcessEnvironment(wmEnv);
        wm.setProcessChannelMode(QProcess::MergedChannels);
        wm.start(openbox, {QStringLiteral("--sm-disable")});
        const bool managing = wm.waitForStarted(5000)
            && testsupport::waitUntil(
                                  [&] { return wm.state() == QProcess::NotRunning || windowManagerRuns(displayName); },
                                  std::chrono::seconds(15))
            && wm.state() == QProcess::Running;
        if (!managing) {
            run.skipped = true;
            run.why = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(wm.readAll());
            wm.kill();
            wm.waitForFinished(2000);
            stopServer();
            return run;
        }
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), displayName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QUORVANE_SCREENSHOT_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUORVANE_SCREENSHOT_DIR"), QCoreApplication::applicationDirPath());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    run.finished = child.waitForFinished(180000);
    run.output = child.readAll();
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;

    if (wm.state() != QProcess::NotRunning) {
        wm.terminate();
        if (!wm.waitForFinished(5000)) {
            wm.kill();
            wm.waitForFinished(2000);
        }
    }
    stopServer();
    return run;
}

// The child's run went through: it ended, with status 0, and none of its
// X11 tests was skipped. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void expectCleanRun(const ChildRun& run)
{
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("[  SKIPPED ]")) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[       OK ]")) << "no case ran: " << run.output.toStdString();
}

} // namespace xvfbrun
