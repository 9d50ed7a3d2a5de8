// Pictures of the amplifier models window and both application settings
// pages, taken on a real X server (Xvfb) and kept in the build folder
// (or in $QUORVANE_SCREENSHOT_DIR) as amplifiers_screenshot.png,
// settings_general_screenshot.png and settings_support_screenshot.png.
// The test starts its own Xvfb and runs the X11 part of this program under
// it; without Xvfb it is skipped.

#include "router_test_support.h"

#include "control/DefaultRows.h"
#include "ui/settings/AmplifierView.h"
#include "ui/settings/AmplifiersView.h"
#include "ui/settings/AppSettingsView.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

using namespace windowtest;

// The X11 run loads the desktop's D-Bus client library, which keeps a
// buffer for the life of the process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

const char* const kShots[] = {"amplifiers_screenshot.png", "settings_general_screenshot.png",
                              "settings_support_screenshot.png"};

QString screenshotPath(const char* name)
{
    const QByteArray dir = qgetenv("QUORVANE_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
    return QDir(folder).filePath(QString::fromLatin1(name));
}

void shoot(QMainWindow* window, const char* name)
{
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull())
        shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = screenshotPath(name);
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
}

class AmplifierSettingsScreenshotOnX11 : public WindowFixture {};

TEST_F(AmplifierSettingsScreenshotOnX11, AmplifiersAndBothSettingsPages)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    auto settings = DBModelApp::make();
    settings->setLogging(true);
    settings->setLogLevel("WARNING");
    settings->setLogURL("/home/op/.local/state/Quorvane/logs/Quorvane.log");
    settings->setSqlDBPath("/home/op/.local/share/Quorvane");
    settings->setSqlLiteCmd("sqlite3 \"/home/op/.local/share/Quorvane/default.store\"");
    context().insert(settings);
    std::shared_ptr<DBModelAmplifier> shown;
    for (const auto& a : makeDefaultAmplifiers()) {
        context().insert(a);
        if (a->name() == "Expert 1.5K-FA")
            shown = a;
    }
    ASSERT_TRUE(context().save());

    router_->open("Amplifiers");
    QMainWindow* amplifiers = router_->findWindow("Amplifiers");
    auto* view = qobject_cast<AmplifiersView*>(amplifiers->centralWidget());
    ASSERT_NE(view, nullptr);
    view->frame()->select(shown);
    // One value outside its range, to show the red mark.
    shown->setPAVoltsMax(700);
    amplifiers->adjustSize();
    shoot(amplifiers, kShots[0]);

    router_->open("AppSettings");
    QMainWindow* settingsWindow = router_->findWindow("AppSettings");
    auto* settingsView = qobject_cast<AppSettingsView*>(settingsWindow->centralWidget());
    ASSERT_NE(settingsView, nullptr);
    shoot(settingsWindow, kShots[1]);
    settingsView->setSelectedOption(QStringLiteral("Support"));
    shoot(settingsWindow, kShots[2]);
}

// Starts a private Xvfb (no TCP listener) and runs the X11 test above
// under it.
TEST(AmplifierSettingsScreenshot, UnderXvfb)
{
    if (qEnvironmentVariableIsSet("QUORVANE_SCREENSHOT_CHILD"))
        GTEST_SKIP() << "inside the X11 run";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";

    // Xvfb picks a free display itself and writes its number to our pipe
    // once it accepts clients, so parallel runs never collide.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray announced;
    waitUntil(
        [&] {
            announced += server.readAllStandardOutput();
            return announced.contains('\n') || server.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(15));
    bool numberOk = false;
    const int display = announced.trimmed().toInt(&numberOk);
    if (!numberOk || server.state() == QProcess::NotRunning) {
        const QByteArray why = server.readAllStandardError();
        server.kill();
        server.waitForFinished(2000);
        GTEST_SKIP() << "Xvfb did not start: " << why.toStdString();
    }

    for (const char* name : kShots)
        QFile::remove(screenshotPath(name));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QUORVANE_SCREENSHOT_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUORVANE_SCREENSHOT_DIR"), QFileInfo(screenshotPath(kShots[0])).absolutePath());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AmplifierSettingsScreenshotOnX11*")});
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();

    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(2000);
    }

    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
    for (const char* name : kShots) {
        const QImage image(screenshotPath(name));
        ASSERT_FALSE(image.isNull()) << name << output.toStdString();
        EXPECT_GT(image.width(), 300) << name;
        EXPECT_GT(image.height(), 200) << name;
    }
}

} // namespace
