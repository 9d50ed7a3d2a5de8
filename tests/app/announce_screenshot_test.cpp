// A picture of the announcements window with a simulated amplifier
// connected and two idle connections, taken on a real X server (Xvfb) and
// kept in the build folder as announce_screenshot.png. Without Xvfb the
// test is skipped.

#include "common/NullServices.h"
#include "router_test_support.h"
#include "xvfb_run.h"

#include "peers/ampsim/AmpSim.h"
#include "ui/activation/AnnounceView.h"
#include "ui/widgets/StateLamp.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>

using namespace windowtest;

namespace {

// The fixture supplies context(), connectionManager_ and router_, which the test uses.
class AnnounceScreenshotOnX11 : public MenuWindowFixture { };

TEST_F(AnnounceScreenshotOnX11, ThreeConnections)
{
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    // Inserts a serial row with announce settings without saving; one save follows all three.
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
    // Both other rows point at a device that no simulator opened, so only the first row is
    // started; the third is also disabled.
    add("Spare amplifier", true, "/dev/null-quorvane-test");
    add("Old linear (disabled)", false, "/dev/null-quorvane-test");
    ASSERT_TRUE(context().save().ok());

    // Starting with NoWindows keeps the link from opening a window of its own.
    testsupport::NoWindows noWindows;
    ASSERT_TRUE(connectionManager_->Start(linear, noWindows));
    router_->open("Announcements");
    QMainWindow* window = router_->windows("Announcements").front();
    auto* view = qobject_cast<AnnounceView*>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    // The first entry is the first name in order, the started row; the test waits until its lamp
    // turns green.
    ASSERT_TRUE(waitUntil([&] { return view->entries().front().lamp->colour() == Colour::green(); }));
    // A predicate that is always false makes this a 300 ms pause that keeps events flowing while
    // the window paints.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));

    // The screen grab is tried first; when it yields a null pixmap, the widget renders itself
    // instead.
    QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull())
        shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = xvfbrun::screenshotPath(QStringLiteral("announce_screenshot.png"));
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
}

// Runs the X11 test above under a private Xvfb.
TEST(AnnounceScreenshot, UnderXvfb)
{
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    const QString path = xvfbrun::screenshotPath(QStringLiteral("announce_screenshot.png"));
    // The old picture is removed first, so a leftover file cannot pass.
    QFile::remove(path);
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("AnnounceScreenshotOnX11*"));
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << run.output.toStdString();
    // Only the width is checked.
    EXPECT_GE(image.width(), 300);
}

} // namespace
