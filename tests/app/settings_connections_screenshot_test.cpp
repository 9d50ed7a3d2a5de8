// Pictures of the connections window, one with a serial connection's
// editor and one with a network connection's editor (Modbus open) while
// its link runs, in the light and in a dark scheme, taken on a real X
// server (Xvfb) at the size the window gives itself, and kept in the build
// folder as connections_serial.png, connections_network.png and their
// _dark twins (or in $QUORVANE_SCREENSHOT_DIR). Without Xvfb the test is
// skipped.

#include "router_test_support.h"
#include "xvfb_run.h"

#include "peers/ampsim/AmpSim.h"
#include "ui/settings/ConnectionView.h"
#include "ui/settings/ConnectionsView.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>

using namespace windowtest;

namespace {

// Overrides the services so the serial device list the connections editor reads comes from
// devices_.
class ConnectionsScreenshotOnX11 : public WindowFixture {
protected:
    WindowServices services() override
    {
        WindowServices s = WindowFixture::services();
        // Captures this rather than a copy, so the list assigned to devices_ just before the
        // window opens is the one the editor sees.
        s.serialDevices = [this] { return devices_; };
        return s;
    }

    void save(QMainWindow* window, const QString& name)
    {
        // A predicate that never becomes true turns this into a fixed 400 ms wait, giving the
        // window time to lay out and draw before the grab.
        waitUntil([] { return false; }, std::chrono::milliseconds(400));
        // Takes the picture from the X server's screen; if that yields nothing, the widget paints
        // itself into a pixmap instead.
        QPixmap shot = window->screen()->grabWindow(window->winId());
        if (shot.isNull())
            shot = window->grab();
        ASSERT_FALSE(shot.isNull());
        const QString path = xvfbrun::screenshotPath(name);
        ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
        std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
    }

    std::vector<std::string> devices_;
};

TEST_F(ConnectionsScreenshotOnX11, SerialAndRunningNetworkEditors)
{
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    // Window types and two amplifier models go into the store before the window opens, so the
    // editor has rows and models to list.
    for (const auto& [machine, human] :
         std::vector<std::pair<std::string, std::string>>{{"LCDButtons", "1. LCD panel and all buttons"},
                                                          {"LCDPanel", "2. LCD panel only"},
                                                          {"Buttons", "3. Frequently used buttons only"},
                                                          {"LEDPanel", "4. LED panel only"}})
        context().insert(DBModelWindowType::make(machine, human));
    context().insert(DBModelAmplifier::make("Expert 1.5K-FA", "", 500, 1000, 1500, 60, 60, "SPE Expert Default", false,
                                            true, false, false));
    context().insert(DBModelAmplifier::make("Expert 1K-FA", "", 500, 1000, 1500, 60, 60, "SPE Expert 1K-FA (Rev 2.0)",
                                            false, true, false, false));
    ASSERT_TRUE(context().save());

    ampsim::AmpSim sim(ampsim::Family::Type1);
    // The simulator listens on a TCP port the network connection is pointed at; 0 means it failed
    // to start.
    const std::uint16_t port = sim.startTcp();
    ASSERT_NE(port, 0);

    devices_ = {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1Z2X-if00-port0"};
    router_->open("Connections");
    QMainWindow* window = router_->windows("Connections").front();
    auto* view = qobject_cast<ConnectionsView*>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    // Two new connections; rows[0] stays serial and rows[1] is switched to interface kind 2,
    // network, with Modbus turned on so its rows are drawn.
    view->addConnection();
    view->addConnection();
    const auto rows = view->frame().rows();
    auto serial = std::static_pointer_cast<DBModelConnection>(rows[0]);
    auto network = std::static_pointer_cast<DBModelConnection>(rows[1]);
    serial->setName("Shack amplifier");
    network->setName("Remote amplifier");
    network->setCommsInterface(2);
    network->setNetEndpoint("127.0.0.1");
    network->setNetPort(port);
    network->setModBusEnabled(true);
    network->setModBusTcpEndpoint("gateway.local");
    ASSERT_TRUE(context().save());

    // Light pass, then dark; each pass starts the link and waits for it to close again, so the
    // dark pass starts from the same stopped state.
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : QPalette());
        const QString suffix = dark ? QStringLiteral("_dark.png") : QStringLiteral(".png");
        view->frame().select(serial);
        save(window, QStringLiteral("connections_serial") + suffix);

        view->frame().select(network);
        // The router is passed as the window actions, so starting may open the connection's
        // default windows.
        ASSERT_TRUE(connectionManager_->Start(network, *router_));
        ASSERT_TRUE(
            waitUntil([&] { return dataModel_->stateOf(network->ConnectionID()) == enumStateModelStates::Connected; },
                      std::chrono::seconds(10)));
        // Brings the connections window to the front again before the grab, since starting the
        // link can open other windows.
        window->raise();
        window->activateWindow();
        save(window, QStringLiteral("connections_network") + suffix);
        connectionManager_->Stop(network, *router_);
        ASSERT_TRUE(waitUntil(
            [&] { return dataModel_->stateOf(network->ConnectionID()) == enumStateModelStates::InterfaceClosed; }));
    }
    // Restores the application palette so later tests in the same process draw in the light
    // scheme.
    QApplication::setPalette(QPalette());
}

// Runs the X11 test above under a private Xvfb.
TEST(ConnectionsScreenshot, UnderXvfb)
{
    // The Xvfb child runs this same binary; inside it this test skips so the run does not start
    // itself again.
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    const QStringList names{QStringLiteral("connections_serial.png"), QStringLiteral("connections_network.png"),
                            QStringLiteral("connections_serial_dark.png"),
                            QStringLiteral("connections_network_dark.png")};
    // Old pictures are removed first so that files left by an earlier run cannot satisfy the
    // checks below.
    for (const QString& name : names)
        QFile::remove(xvfbrun::screenshotPath(name));
    // Runs only the X11 fixture's tests in the child.
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("ConnectionsScreenshotOnX11*"));
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    for (const QString& name : names) {
        const QImage image(xvfbrun::screenshotPath(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString() << run.output.toStdString();
        // Each picture must exist and exceed 600 by 400 pixels.
        EXPECT_GT(image.width(), 600);
        EXPECT_GT(image.height(), 400);
    }
}

} // namespace
