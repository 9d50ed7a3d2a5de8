// Pictures of the connection manager, the group manager and the RF combiner
// with simulated amplifiers, taken on a real X server (Xvfb) and kept in the
// build folder as connection_manager_screenshot.png,
// group_manager_screenshot.png and rf_combiner_screenshot.png. Without Xvfb
// the test is skipped.

#include "activation_test_support.h"
#include "xvfb_run.h"

#include "peers/ampsim/AmpSim.h"
#include "ui/activation/ConnectionManagerView.h"
#include "ui/activation/GroupManagerView.h"
#include "ui/activation/RFCombinerView.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

using namespace activationtest;

namespace {

// The three file names, in the order the X11 test writes them and the Xvfb test reads them back;
// the parent test removes each one before the child run, so a picture left over from an earlier
// run cannot pass.
const char* const kPictures[] = {"connection_manager_screenshot.png", "group_manager_screenshot.png",
                                 "rf_combiner_screenshot.png"};

// Saves a PNG of the window in the screenshot folder and prints its path; a fatal assertion here
// returns from this helper only, and the calling test goes on to its next step.
void photograph(QMainWindow* window, const char* fileName)
{
    // Let the window manager-less server map and paint the window.
    testsupport::spin(std::chrono::milliseconds(300));
    // The screen grab is tried first so the picture shows what the X server painted; when it
    // yields a null pixmap, the widget renders itself instead.
    QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull())
        shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = xvfbrun::screenshotPath(QString::fromLatin1(fileName));
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
}

// The fixture supplies context(), router_, connectionManager_ and dataModel_, which the test below
// uses.
class ActivationScreenshotOnX11 : public windowtest::MenuWindowFixture { };

TEST_F(ActivationScreenshotOnX11, ManagersAndCombiner)
{
    // Outside X11 this half is skipped, so only the child run under Xvfb takes the pictures.
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    ampsim::AmpSim first(ampsim::Family::Type1);
    ampsim::AmpSim second(ampsim::Family::Type2);
    ampsim::AmpSim quiet(ampsim::Family::Type1);
    quiet.setSilent(true);
    const std::string device1 = first.startPty();
    const std::string device2 = second.startPty();
    const std::string device3 = quiet.startPty();
    // An empty device name from any simulator stops the test before any row points at it.
    ASSERT_FALSE(device1.empty() || device2.empty() || device3.empty());

    // A second model is set only on row b, so the two connected rows show different models.
    auto model2 = DBModelAmplifier::make("Expert 1K-FA", "", 500, 1000, 1500, 60, 60, "SPE Expert 1K-FA (Rev 2.0)",
                                         false, true, false, false);
    auto a = serialRow(context(), "Expert 1.5K-FA (left)", device1);
    auto b = serialRow(context(), "Expert 1K-FA (right)", device2);
    b->setAmplifier(model2);
    auto c = serialRow(context(), "Backup amplifier", device3);
    c->setRaiseRTS(true);
    // A fourth stored row that is never started, so the manager picture also holds a row that is
    // not running.
    serialRow(context(), "Spare amplifier", "/dev/null-quorvane-test");
    // The first group holds a and b and is the one the RF combiner window opens; the second group
    // has no members.
    auto combiner = DBModelGroup::make("Contest station", true);
    context().insert(combiner);
    context().insert(DBModelGroupConnection::make(combiner, a));
    context().insert(DBModelGroupConnection::make(combiner, b));
    auto other = DBModelGroup::make("Backup pair", false);
    context().insert(other);
    ASSERT_TRUE(context().save().ok());

    // All three rows are started, but the wait below checks only a and b, because c's simulator is
    // set silent; the wait gives up after 10 seconds.
    for (const auto& row : {a, b, c})
        ASSERT_TRUE(connectionManager_->Start(row, *router_));
    ASSERT_TRUE(waitUntil(
        [&] {
            return dataModel_->stateOf(a->ConnectionID()) == enumStateModelStates::Connected
                && dataModel_->stateOf(b->ConnectionID()) == enumStateModelStates::Connected;
        },
        std::chrono::seconds(10)));
    // The default windows of the started rows are not part of these pictures.
    for (QMainWindow* w : router_->allWindows())
        w->close();
    // Lets the closes be processed before the manager windows open.
    windowtest::settle();

    router_->open("ConnectionManager");
    QMainWindow* connections = router_->windows("ConnectionManager").front();
    auto* connectionView = qobject_cast<ConnectionManagerView*>(connections->centralWidget());
    ASSERT_NE(connectionView, nullptr);
    // A row is selected before the grab, so the picture shows a selection.
    connectionView->selectConnection(c);
    photograph(connections, kPictures[0]);
    connections->close();

    router_->open("GroupManager");
    QMainWindow* groups = router_->windows("GroupManager").front();
    photograph(groups, kPictures[1]);
    groups->close();

    // The combiner window is keyed by the group ID, so findWindow with the same value returns that
    // instance.
    router_->open("RFCombiner", WindowValue(combiner->GroupID()));
    QMainWindow* panel = router_->findWindow("RFCombiner", WindowValue(combiner->GroupID()));
    ASSERT_NE(panel, nullptr);
    auto* combinerView = qobject_cast<RFCombinerView*>(panel->centralWidget());
    ASSERT_NE(combinerView, nullptr);
    // The tune key must already be enabled when the picture is taken.
    EXPECT_TRUE(combinerView->tuneKey()->isEnabled());
    photograph(panel, kPictures[2]);
}

// The parent half removes old pictures, reruns this program's X11 tests under a private Xvfb, then
// reads back each file.
TEST(ActivationScreenshot, UnderXvfb)
{
    // Inside the child run this test is skipped, so it never starts another Xvfb from within one.
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    for (const char* name : kPictures)
        QFile::remove(xvfbrun::screenshotPath(QString::fromLatin1(name)));

    // The trailing * selects every test of that suite.
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("ActivationScreenshotOnX11*"));
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    // A fatal failure in the clean-run check ends the test before any picture is read.
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    for (const char* name : kPictures) {
        const QImage image(xvfbrun::screenshotPath(QString::fromLatin1(name)));
        // The child's whole output is printed with the failure, so its log shows why a picture is
        // missing.
        ASSERT_FALSE(image.isNull()) << name << "\n" << run.output.toStdString();
        // Both limits must hold for each picture: for example, a 1×1 grab fails both checks.
        EXPECT_GT(image.width(), 200) << name;
        EXPECT_GT(image.height(), 50) << name;
    }
}

} // namespace
