// Pictures of the buttons, gauges and debug windows on a real X server
// (Xvfb), kept in the build folder as artefacts: each for a simulated Type 1
// amplifier that is transmitting, the gauges also in a dark palette, and the
// buttons window with nothing selected. Without Xvfb the test is skipped.

#include "panel_test_support.h"
#include "xvfb_run.h"

#include "ui/panels/ButtonsPanel.h"
#include "ui/panels/ButtonsView.h"
#include "ui/panels/DebugPanel.h"
#include "ui/panels/DebugView.h"
#include "ui/panels/GaugeView.h"
#include "ui/panels/GaugesPanel.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/RingGauge.h"

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

using namespace paneltest;

namespace {

// Takes pictures of the buttons, gauges and debug windows on an X server and checks that the files
// appear. The outer test removes the files listed in kPictures, then runs the tests matching
// ButtonsGaugesDebugOnX11 in a child under Xvfb. It skips when that run was skipped, and
// afterwards checks that each file loads and is wider than 150 pixels. The inner test runs only on
// X11: it starts a simulated amplifier, sets it transmitting, and saves each window once its
// content has updated. kPictures must name every file the inner test saves, or the outer checks
// miss it.
const char* const kPictures[] = {"buttons_transmit.png", "buttons_none.png", "gauges_light.png", "gauges_dark.png",
                                 "debug.png"};

class ButtonsGaugesDebugOnX11 : public PanelWindowFixture {
protected:
    // Lets 300 ms pass before grabbing, so pending paints and animations show in the picture. A
    // null grab or a failed write fails the test.
    static void save(QWidget* window, const QString& name)
    {
        testsupport::spin(std::chrono::milliseconds(300));
        const QPixmap shot = window->grab();
        ASSERT_FALSE(shot.isNull());
        const QString path = xvfbrun::screenshotPath(name);
        ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
        std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
    }
};

TEST_F(ButtonsGaugesDebugOnX11, Pictures)
{
    // Off X11 the inner test skips, because the outer test starts it under Xvfb.
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    ModelSpec spec;
    // All three temperature sensors are on, so each temperature gauge is present.
    spec.upper = spec.lower = spec.combiner = true;
    Connection* live = startSimulated(ampsim::Family::Type1, "Expert 1.5K-FA", spec);
    ASSERT_NE(live, nullptr);
    auto model = sim().model();
    model.operate = true;
    model.transmit = true;
    sim().setModel(model);
    // The windows open only after the status reads Transmit, so the first picture shows
    // transmitting.
    ASSERT_TRUE(waitUntil([&] { return live->UIP.StatusMessageObj()->TxRx() == "Transmit"; }));
    const App2View value(true, live->ConnectionID);

    router_->open("Buttons", value);
    QMainWindow* buttons = router_->findWindow("Buttons", value);
    ASSERT_NE(buttons, nullptr);
    save(buttons, QStringLiteral("buttons_transmit.png"));

    // A second buttons window is opened without a value. The newest one in the list is taken, and
    // clearing its selection shows the idle state.
    router_->open("Buttons");
    QMainWindow* idle = router_->windows("Buttons").back();
    auto* idleView = qobject_cast<ButtonsView*>(idle->centralWidget());
    ASSERT_NE(idleView, nullptr);
    idleView->frame().setSelectedConnectionID(std::nullopt);
    save(idle, QStringLiteral("buttons_none.png"));

    router_->open("Gauges", value);
    QMainWindow* gauges = router_->findWindow("Gauges", value);
    ASSERT_NE(gauges, nullptr);
    auto* gaugeView = qobject_cast<GaugeView*>(gauges->centralWidget());
    ASSERT_NE(gaugeView, nullptr);
    // The RF power ring moves toward its value over time, so the picture waits until it shows more
    // than 0.79 of full scale.
    ASSERT_TRUE(
        waitUntil([&] { return gaugeView->panel().gauge(GaugesPanel::Gauge::RFPower)->shownFraction() > 0.79; }));
    save(gauges, QStringLiteral("gauges_light.png"));
    // The same window is saved again after switching to the dark palette.
    gauges->setPalette(darkPalette());
    save(gauges, QStringLiteral("gauges_dark.png"));

    router_->open("DebugInfo");
    QMainWindow* debug = router_->windows("DebugInfo").front();
    auto* debugView = qobject_cast<DebugView*>(debug->centralWidget());
    ASSERT_NE(debugView, nullptr);
    // The debug window opens with no selection, so the connection is picked by hand and the test
    // waits for bytes to arrive.
    debugView->frame().setSelectedConnectionID(live->ConnectionID);
    ASSERT_TRUE(waitUntil([&] { return !debugView->panel().bytesText()->text().isEmpty(); }));
    save(debug, QStringLiteral("debug.png"));
}

TEST(ButtonsGaugesDebugScreenshot, UnderXvfb)
{
    // Inside the child, the outer test skips itself so that it does not start another run.
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    for (const char* name : kPictures)
        QFile::remove(xvfbrun::screenshotPath(QString::fromLatin1(name)));
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("ButtonsGaugesDebugOnX11*"));
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    for (const char* name : kPictures) {
        const QImage image(xvfbrun::screenshotPath(QString::fromLatin1(name)));
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_GT(image.width(), 150) << name;
    }
}

} // namespace
