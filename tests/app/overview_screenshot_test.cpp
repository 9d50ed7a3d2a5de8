// A picture of the overview with two simulated amplifiers, taken on a real
// X server (Xvfb) and kept in the build folder as overview_screenshot.png
// (or in $QUORVANE_SCREENSHOT_DIR). The test starts its own Xvfb and runs
// the X11 part of this program under it; without Xvfb it is skipped.

#include "router_test_support.h"
#include "xvfb_run.h"

#include "peers/ampsim/AmpSim.h"
#include "ui/FloatControl.h"
#include "ui/X11Hints.h"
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

namespace {

QString screenshotPath()
{
    return xvfbrun::screenshotPath(QStringLiteral("overview_screenshot.png"));
}

using xvfbrun::onX11;

class OverviewScreenshotOnX11 : public MenuWindowFixture {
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
    // The pattern given to runUnderXvfb at the end of this file starts this same test inside the
    // child. The skip keeps the outer run from taking the picture without an X server.
    if (!onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    ampsim::AmpSim type1(ampsim::Family::Type1);
    ampsim::AmpSim type2(ampsim::Family::Type2);
    // Each simulator gets its own device path. An empty path stops the test before any stored row
    // points at it.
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
    // A third row with no interface and no amplifier model. The wait below counts exactly two
    // connected rows, so this row has to stay unconnected for the picture to be taken at all.
    auto idle = DBModelConnection::make();
    idle->setName("Spare amplifier");
    context().insert(idle);
    ASSERT_TRUE(context().save().ok());

    router_->open("Main");
    QMainWindow* window = router_->windows("Main").front();
    auto* view = qobject_cast<OverviewView*>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    // Polls for up to 60 s until both simulated rows read "Connected to amplifier" and the row at
    // index 1 has three extra cells. The middle one of those cells must parse as a number of at
    // least 2. Text that is not a number parses as 0 and keeps the wait going, so the picture
    // shows live figures rather than empty columns.
    ASSERT_TRUE(waitUntil(
        [&] {
            int connected = 0;
            for (const auto& row : view->rows())
                connected += row.state->text() == QLatin1String("Connected to amplifier") ? 1 : 0;
            return connected == 2 && view->rows()[1].extra.size() == 3
                && view->rows()[1].extra[1]->text().toULongLong() >= 2;
        },
        std::chrono::seconds(60)));
    // A predicate that never holds makes waitUntil run its full 300 ms, giving the last updates
    // time to reach the window before it is grabbed.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));

    // grabWindow reads the pixels the X server holds for the window. If that comes back null,
    // QWidget::grab renders the widget tree itself instead.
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
    // The window is shown first so that windowHandle() is non-null when the hint is applied. The
    // bool result says whether the hint could be set.
    window.show();
    EXPECT_TRUE(applyAspectRatioHint(window.windowHandle(), QSize(482, 375)));

    // Pinning on X11 changes the window's state without unmapping it.
    auto* content = new QWidget(&window);
    // FloatControl gets a child of the shown window and a callback that returns false. Each
    // setFloatWindow call is read back through windowStaysOnTop, in both directions.
    FloatControl pin(
        content, [] { return false; }, QStringLiteral("Float window"));
    pin.setFloatWindow(true);
    EXPECT_TRUE(pin.windowStaysOnTop());
    // Lets the window system handle the state change before the visibility check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    pin.setFloatWindow(false);
    EXPECT_FALSE(pin.windowStaysOnTop());
}

// Starts a private Xvfb (no TCP listener) and runs the X11 tests above
// under it.
TEST(OverviewScreenshot, UnderXvfb)
{
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    const QString path = screenshotPath();
    // Removed first, so that a picture left by an earlier run cannot make the image checks below
    // pass.
    QFile::remove(path);
    // The pattern matches both OverviewScreenshotOnX11.TwoSimulatedAmplifiers and
    // OverviewScreenshotOnX11Hint.AspectRatioHintIsSetOnX11, so the hint test runs under Xvfb as
    // well.
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("OverviewScreenshotOnX11*"));
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    const QImage image(path);
    // On failure the child's captured output is printed, which shows why no picture was written.
    ASSERT_FALSE(image.isNull()) << run.output.toStdString();
    // Lower bounds only. The exact size follows the window layout, but an empty or tiny grab
    // fails.
    EXPECT_GT(image.width(), 300);
    EXPECT_GT(image.height(), 50);
}

} // namespace
