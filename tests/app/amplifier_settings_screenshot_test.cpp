// Pictures of the amplifier models window and both application settings
// pages, taken on a real X server (Xvfb) and kept in the build folder
// (or in $QUORVANE_SCREENSHOT_DIR) as amplifiers_screenshot.png,
// settings_general_screenshot.png and settings_support_screenshot.png.
// The test starts its own Xvfb and runs the X11 part of this program under
// it; without Xvfb it is skipped.

#include "router_test_support.h"
#include "xvfb_run.h"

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

namespace {

const char* const kShots[] = {"amplifiers_screenshot.png", "settings_general_screenshot.png",
                              "settings_support_screenshot.png"};

QString screenshotPath(const char* name)
{
    return xvfbrun::screenshotPath(QString::fromLatin1(name));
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

class AmplifierSettingsScreenshotOnX11 : public WindowFixture { };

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
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    for (const char* name : kShots)
        QFile::remove(screenshotPath(name));
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("AmplifierSettingsScreenshotOnX11*"));
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    for (const char* name : kShots) {
        const QImage image(screenshotPath(name));
        ASSERT_FALSE(image.isNull()) << name << run.output.toStdString();
        EXPECT_GT(image.width(), 300) << name;
        EXPECT_GT(image.height(), 200) << name;
    }
}

} // namespace
