// A picture of the announcements window with a simulated amplifier
// connected and two idle connections, taken on a real X server (Xvfb) and
// kept in the build folder as announce_screenshot.png (or in
// $QUORVANE_SCREENSHOT_DIR). Without Xvfb the test is skipped.

#include "router_test_support.h"

#include "app/Menus.h"
#include "support/ampsim/AmpSim.h"
#include "ui/activation/AnnounceView.h"
#include "ui/widgets/StateLamp.h"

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

QString screenshotPath()
{
    const QByteArray dir = qgetenv("QUORVANE_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
    return QDir(folder).filePath(QStringLiteral("announce_screenshot.png"));
}

class NoWindows final : public WindowActions {
public:
    void openWindow(const std::string&, const WindowValue&) override {}
    void dismissWindow(const std::string&, const WindowValue&) override {}
};

class AnnounceScreenshotOnX11 : public WindowFixture {};

TEST_F(AnnounceScreenshotOnX11, ThreeConnections)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    const auto add = [&](const std::string& name, bool enabled, const std::string& interface) {
        auto row = DBModelConnection::make();
        row->setName(name);
        row->setEnabled(enabled);
        row->setCommsInterface(1);
        row->setInterface(interface);
        row->setAnnounce(DBModelAnnounce::make());
        context().insert(row);
        return row;
    };
    auto linear = add("Expert 1.5K-FA", true, device);
    add("Spare amplifier", true, "/dev/null-quorvane-test");
    add("Old linear (disabled)", false, "/dev/null-quorvane-test");
    ASSERT_TRUE(context().save().ok());

    UpdaterController updater(QUrl(), QStringLiteral("1.0.0"));
    AppMenus menus(*router_, {}, &updater, [](const QUrl&) {});
    NoWindows noWindows;
    ASSERT_TRUE(connectionManager_->Start(linear, noWindows));
    router_->open("Announcements");
    QMainWindow* window = router_->windows("Announcements").front();
    auto* view = qobject_cast<AnnounceView*>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->entries().front().lamp->colour() == Colour::green(); }));
    waitUntil([] { return false; }, std::chrono::milliseconds(300));

    QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull())
        shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = screenshotPath();
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
}

// Starts a private Xvfb (no TCP listener) and runs the X11 test above
// under it.
TEST(AnnounceScreenshot, UnderXvfb)
{
    if (qEnvironmentVariableIsSet("QUORVANE_SCREENSHOT_CHILD"))
        GTEST_SKIP() << "inside the X11 run";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";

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
                {QStringLiteral("--gtest_filter=AnnounceScreenshotOnX11*")});
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();

    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(2000);
    }

    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << output.toStdString();
    EXPECT_GE(image.width(), 300);
}

} // namespace
