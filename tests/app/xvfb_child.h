#pragma once

// Runs part of the current test program again under a private Xvfb (no TCP
// listener), with the X11 platform, for screenshots and window-manager
// hints. The child sees QUORVANE_SCREENSHOT_CHILD=1 and writes its pictures
// to QUORVANE_SCREENSHOT_DIR (the test program's folder here).

#include "common/QtTestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace xvfbchild {

inline bool inChild()
{
    return qEnvironmentVariableIsSet("QUORVANE_SCREENSHOT_CHILD");
}

inline bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

inline QString pictureDir()
{
    const QByteArray dir = qgetenv("QUORVANE_SCREENSHOT_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
}

inline QString picturePath(const QString& name)
{
    return QDir(pictureDir()).filePath(name);
}

struct Outcome {
    bool ran = false;
    QString skipReason;
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Starts Xvfb, runs this program with the gtest filter in it, stops Xvfb.
inline Outcome runUnderXvfb(const QString& gtestFilter)
{
    Outcome out;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        out.skipReason = QStringLiteral("Xvfb is not installed");
        return out;
    }
    // Xvfb picks a free display itself and writes its number to our pipe
    // once it accepts clients, so parallel runs never collide.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    if (!server.waitForStarted(5000)) {
        out.skipReason = QStringLiteral("Xvfb did not start");
        return out;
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
        out.skipReason = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server.readAllStandardError());
        server.kill();
        server.waitForFinished(2000);
        return out;
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QUORVANE_SCREENSHOT_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUORVANE_SCREENSHOT_DIR"), pictureDir());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    out.ran = true;
    out.finished = child.waitForFinished(180000);
    out.output = child.readAll();
    out.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;

    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(2000);
    }
    return out;
}

} // namespace xvfbchild
