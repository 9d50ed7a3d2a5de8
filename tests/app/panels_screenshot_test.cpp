// Pictures of the LCD panels on a real X server (Xvfb), kept in the build
// folder as artefacts: the LCD and buttons window with the Type 1 display
// fixture and with a rendered Type 2 screen, each in the light and the dark
// palette, and the LCD-only and LED-only windows. The X11 run also reads the
// LCD and buttons window's aspect hint back with xprop. Without Xvfb the
// test is skipped.

#include "router_test_support.h"
#include "xvfb_run.h"

#include "peers/ampsim/AmpSim.h"
#include "ui/panels/LCDButtonsView.h"
#include "ui/panels/LCDDisplay.h"
#include "ui/panels/LCDView.h"
#include "ui/panels/LEDView.h"
#include "ui/panels/PanelFrame.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>

using namespace windowtest;

namespace {

class PanelsOnX11 : public WindowFixture {
protected:
    // Unlike the overview test's helper, this one sets no auto-connect and stores an LCD colour
    // scheme on the row. The connections are started explicitly below. The save is checked with
    // EXPECT because gtest's ASSERT macros only work in functions that return void.
    std::shared_ptr<DBModelConnection> amplifier(const std::string& name, const std::string& protocol,
                                                 const std::string& device, const std::string& colours)
    {
        auto model = DBModelAmplifier::make(name, "", 500, 1000, 1500, 60, 60, protocol, false, true, false, false);
        auto row = DBModelConnection::make();
        row->setName(name);
        row->setEnabled(true);
        row->setCommsInterface(1);
        row->setInterface(device);
        row->setAmplifier(model);
        row->setLCDPanelColour(colours);
        context().insert(row);
        EXPECT_TRUE(context().save().ok());
        return row;
    }
};

TEST_F(PanelsOnX11, Pictures)
{
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    ampsim::AmpSim type1(ampsim::Family::Type1);
    ampsim::AmpSim type2(ampsim::Family::Type2);
    const std::string device1 = type1.startPty();
    const std::string device2 = type2.startPty();
    ASSERT_FALSE(device1.empty());
    ASSERT_FALSE(device2.empty());
    auto one = amplifier("Expert 1.5K-FA", "SPE Expert Default", device1, "Cool blue");
    auto two = amplifier("Expert 1K-FA", "SPE Expert 1K-FA (Rev 2.0)", device2, "Warm white");
    // The manager is given the router, and each start must succeed before any window is opened for
    // the connection.
    ASSERT_TRUE(connectionManager_->Start(one, *router_));
    ASSERT_TRUE(connectionManager_->Start(two, *router_));

    // Each amplifier gets its own LCD and buttons window, keyed by its connection ID. The stem
    // names the pair of pictures. Type 1 is stored with Cool blue and Type 2 with Warm white, so
    // the pictures cover both SPE schemes.
    for (const auto& [row, stem] : {std::pair{one, QStringLiteral("panels_lcdbuttons_type1")},
                                    std::pair{two, QStringLiteral("panels_lcdbuttons_type2")}}) {
        // findWindow is passed the same value as open, so it returns the window for this
        // connection and not the other LCDButtons window.
        const App2View value(true, row->ConnectionID());
        router_->open("LCDButtons", value);
        QMainWindow* window = router_->findWindow("LCDButtons", value);
        ASSERT_NE(window, nullptr);
        auto* view = qobject_cast<LCDButtonsView*>(window->centralWidget());
        ASSERT_NE(view, nullptr);
        // Up to 60 s for the amplifier's text to arrive. Until then the area shows the picture,
        // not the text meant to be photographed.
        ASSERT_TRUE(
            waitUntil([&] { return view->lcd().showing() == LCDDisplay::Showing::Text; }, std::chrono::seconds(60)));
        // Writes stem_light.png and stem_dark.png, the names the Xvfb test loads afterwards.
        saveLightAndDark(window, stem);
    }

    // The aspect hint as the window manager reads it.
    QMainWindow* buttons = router_->windows("LCDButtons").front();
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    // xprop is optional. Without it the hint check is left out and the pictures are still taken.
    if (!xprop.isEmpty()) {
        QProcess probe;
        probe.start(xprop,
                    {QStringLiteral("-id"), QString::number(buttons->winId()), QStringLiteral("WM_NORMAL_HINTS")});
        ASSERT_TRUE(probe.waitForFinished(10000));
        const QString hints = QString::fromLocal8Bit(probe.readAllStandardOutput());
        // The expected ratio is built from the window's current size, for example "482/375" for a
        // 482 x 375 window. Both the minimum and the maximum must equal it, which pins the ratio.
        const QString ratio = QStringLiteral("%1/%2").arg(buttons->width()).arg(buttons->height());
        EXPECT_TRUE(hints.contains(QStringLiteral("minimum aspect ratio: ") + ratio)) << hints.toStdString();
        EXPECT_TRUE(hints.contains(QStringLiteral("maximum aspect ratio: ") + ratio)) << hints.toStdString();
    }

    // The LCD-only window for the Type 1 connection, waited on for text the same way as the LCD
    // and buttons windows.
    router_->open("LCDPanel", App2View(true, one->ConnectionID()));
    QMainWindow* lcd = router_->windows("LCDPanel").front();
    auto* lcdView = qobject_cast<LCDView*>(lcd->centralWidget());
    ASSERT_NE(lcdView, nullptr);
    ASSERT_TRUE(waitUntil([&] { return lcdView->lcd().showing() == LCDDisplay::Showing::Text; }));
    saveLightAndDark(lcd, QStringLiteral("panels_lcdonly"));

    router_->open("LEDPanel", App2View(true, one->ConnectionID()));
    saveLightAndDark(router_->windows("LEDPanel").front(), QStringLiteral("panels_ledonly"));

    // Nothing selected: the power-off picture, the idle lamps.
    router_->open("LCDButtons");
    // Both LCDButtons windows opened above are still open, and back() is taken as the one just
    // opened without a connection.
    QMainWindow* idle = router_->windows("LCDButtons").back();
    auto* idleView = qobject_cast<LCDButtonsView*>(idle->centralWidget());
    ASSERT_NE(idleView, nullptr);
    // The selection is cleared explicitly, so the picture never depends on what an unnamed window
    // picks when it opens.
    idleView->frame().setSelectedConnectionID(std::nullopt);
    saveLightAndDark(idle, QStringLiteral("panels_lcdbuttons_none"));

    // Both links are stopped before the simulators go out of scope at the end of the test.
    ASSERT_TRUE(connectionManager_->Stop(one, *router_));
    ASSERT_TRUE(connectionManager_->Stop(two, *router_));
}

TEST(PanelsScreenshot, UnderXvfb)
{
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    // The filter matches only the PanelsOnX11 fixture, so the child takes just the pictures.
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("PanelsOnX11*"));
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    // Four of the written files are sampled: each window kind appears once, and both palettes
    // appear between them. A null QImage means the file is missing or could not be read.
    for (const char* name : {"panels_lcdbuttons_type1_light.png", "panels_lcdbuttons_type2_dark.png",
                             "panels_lcdonly_light.png", "panels_ledonly_dark.png"}) {
        const QImage image(xvfbrun::screenshotPath(QString::fromLatin1(name)));
        EXPECT_FALSE(image.isNull()) << name;
    }
}

} // namespace
