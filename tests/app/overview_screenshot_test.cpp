// A picture of the overview with two simulated amplifiers, taken on a real
// X server (Xvfb) and kept in the build folder as overview_screenshot.png
// (or in $QUORVANE_SCREENSHOT_DIR). The test starts its own Xvfb and runs
// the X11 part of this program under it; without Xvfb it is skipped.

#include "router_test_support.h"

#include "app/Menus.h"

#include "support/ampsim/AmpSim.h"
#include "ui/FloatControl.h"
#include "ui/activation/OverviewView.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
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

QString screenshotPath()
{
    const QByteArray dir = qgetenv("QUORVANE_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
    return QDir(folder).filePath(QStringLiteral("overview_screenshot.png"));
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class OverviewScreenshotOnX11 : public WindowFixture {
protected:
    std::shared_ptr<DBModelConnection> amplifier(const std::string& name, const std::string& protocol,
                                                 const std::string& device)
    {
        auto model = DBModelAmplifier::make(name, "", 500, 1000, 1500, 60, 60, protocol, false, true, false, false);
        auto row = DBModelConnection::make();
        row->setName(name);
        row->setEnabled(true);
        row->setAutoConnect(true);
        row->setCommsInterface(1);
        row->setInterface(device);
        row->setAmplifier(model);
        context().insert(row);
        EXPECT_TRUE(context().save().ok());
        return row;
    }
};

TEST_F(OverviewScreenshotOnX11, TwoSimulatedAmplifiers)
{
    if (!onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    ampsim::AmpSim type1(ampsim::Family::Type1);
    ampsim::AmpSim type2(ampsim::Family::Type2);
    const std::string device1 = type1.startPty();
    const std::string device2 = type2.startPty();
    ASSERT_FALSE(device1.empty());
    ASSERT_FALSE(device2.empty());

    auto settings = DBModelApp::make();
    settings->setShowStatistics(true);
    settings->setFirstLaunch(false);
    context().insert(settings);
    amplifier("Expert 1.5K-FA", "SPE Expert Default", device1);
    amplifier("Expert 1K-FA", "SPE Expert 1K-FA (Rev 2.0)", device2);
    auto idle = DBModelConnection::make();
    idle->setName("Spare amplifier");
    context().insert(idle);
    ASSERT_TRUE(context().save().ok());

    UpdaterController updater(QUrl(), QStringLiteral("1.0.0"));
    AppMenus menus(*router_, {}, &updater, [](const QUrl&) {});
    router_->open("Main");
    QMainWindow* window = router_->windows("Main").front();
    auto* view = qobject_cast<OverviewView*>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            int connected = 0;
            for (const auto& row : view->rows())
                connected += row.state->text() == QLatin1String("Connected to amplifier") ? 1 : 0;
            return connected == 2 && view->rows()[1].extra.size() == 3 &&
                   view->rows()[1].extra[1]->text().toULongLong() >= 2;
        },
        std::chrono::seconds(10)));
    waitUntil([] { return false; }, std::chrono::milliseconds(300));

    QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull())
        shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = screenshotPath();
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
}

TEST(OverviewScreenshotOnX11Hint, AspectRatioHintIsSetOnX11)
{
    if (!onX11())
        GTEST_SKIP() << "X11 only";
    QWidget window;
    window.resize(482, 375);
    window.show();
    EXPECT_TRUE(applyAspectRatioHint(window.windowHandle(), QSize(482, 375)));

    // Pinning on X11 changes the window's state without unmapping it.
    auto* content = new QWidget(&window);
    FloatControl pin(content, [] { return false; }, QStringLiteral("Float window"));
    pin.setFloatWindow(true);
    EXPECT_TRUE(pin.windowStaysOnTop());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    pin.setFloatWindow(false);
    EXPECT_FALSE(pin.windowStaysOnTop());
}

// Starts a private Xvfb (no TCP listener) and runs the X11 tests above
// under it.
TEST(OverviewScreenshot, UnderXvfb)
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
                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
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

    const QString path = screenshotPath();
    QFile::remove(path);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QUORVANE_SCREENSHOT_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUORVANE_SCREENSHOT_DIR"), QFileInfo(path).absolutePath());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OverviewScreenshotOnX11*")});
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
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << output.toStdString();
    EXPECT_GT(image.width(), 300);
    EXPECT_GT(image.height(), 50);
}

} // namespace
