// The "Buttons", "Gauges" and "DebugInfo" windows as the router opens them:
// the shared frame around the panels, the selection it makes, and what the
// panels do with it.

#include "panel_test_support.h"

#include "ui/panels/ButtonsPanel.h"
#include "ui/panels/ButtonsView.h"
#include "ui/panels/DebugPanel.h"
#include "ui/panels/DebugView.h"
#include "ui/panels/GaugeView.h"
#include "ui/panels/GaugesPanel.h"
#include "ui/panels/PanelFrame.h"
#include "ui/panels/TransmitBadge.h"
#include "ui/widgets/RingGauge.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

using namespace paneltest;

namespace {

// Opens the buttons, gauges and debug windows through the router against simulated amplifiers. It
// checks the frame's connection selection and how the panels follow it. content finds a window by
// id and value, falling back to the newest listed window with that id, and casts its central
// widget to the requested view. settings stores a row with the float flag given and first launch
// off, before a window opens. hex turns space-separated hex text into bytes for comparing with
// frames the simulator received.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class PanelWindowsTest : public PanelWindowFixture {
protected:
    template <class View>
    View* content(std::string_view id, const WindowValue& value = std::monostate{})
    {
        // Index 0 is std::monostate, meaning no value. In that case, or when the lookup finds
        // nothing, the last window listed for the id is used.
        QMainWindow* window = value.index() == 0 ? nullptr : router_->findWindow(id, value);
        if (!window) {
            const auto windows = router_->windows(id);
            window = windows.empty() ? nullptr : windows.back();
        }
        return window ? qobject_cast<View*>(window->centralWidget()) : nullptr;
    }

    void settings(bool floatWindow)
    {
        auto row = DBModelApp::make();
        row->setFloatWindow(floatWindow);
        row->setFirstLaunch(false);
        context().insert(row);
        ASSERT_TRUE(context().save().ok());
    }
};

TEST_F(PanelWindowsTest, ButtonsWindowForAConnectionSendsItsKeys)
{
    Connection* live = startSimulated(ampsim::Family::Type1);
    ASSERT_NE(live, nullptr);
    const App2View value(true, live->ConnectionID);
    router_->open("Buttons", value);
    auto* view = content<ButtonsView>("Buttons", value);
    ASSERT_NE(view, nullptr);
    // Opening with a connection value selects that connection in the frame.
    EXPECT_EQ(view->frame().selectedConnectionID(), live->ConnectionID);
    // The badge leads the header.
    EXPECT_EQ(view->panel().badge()->parentWidget(), &view->frame());
    ASSERT_TRUE(waitUntil([&] { return !view->panel().badge()->isHidden(); }));
    // The badge must lie left of the connection picker once it is shown.
    EXPECT_LT(view->panel().badge()->x(), view->frame().picker()->x());

    ButtonsPanel& panel = view->panel();
    ASSERT_TRUE(waitUntil([&] { return panel.key(ButtonsPanel::Key::RFPower)->isEnabled(); }));
    const QByteArray rfPower = hex("55 55 55 01 0B 0B");
    // Ctrl+R on the window must send exactly one frame that matches these bytes to the simulator.
    press(view->window(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return framesReceived(sim(), rfPower) == 1; }));

    // Stopping the connection clears the selection; the keys go idle.
    ASSERT_TRUE(connectionManager_->Stop(rows_.front(), *router_));
    // The stop may dismiss the window with the connection's default windows.
    if ((view = content<ButtonsView>("Buttons", value))) {
        // If the window survived, its selection clears and the panel goes idle: the key is
        // disabled, the value shows a dash, and the badge is hidden.
        ASSERT_TRUE(waitUntil([&] { return !view->frame().selectedConnectionID(); }));
        EXPECT_FALSE(view->panel().key(ButtonsPanel::Key::RFPower)->isEnabled());
        EXPECT_EQ(view->panel().valueLabel(ButtonsPanel::Key::Input)->text(), QStringLiteral("-"));
        EXPECT_TRUE(view->panel().badge()->isHidden());
    }
}

TEST_F(PanelWindowsTest, GaugesFromTheMenuShowTheOnlyRunningConnection)
{
    ModelSpec spec;
    spec.upper = true;
    // Only the upper temperature sensor is on, so the combiner gauge can appear later.
    Connection* live = startSimulated(ampsim::Family::Type1, "Amp", spec);
    ASSERT_NE(live, nullptr);
    router_->open("Gauges");
    auto* view = content<GaugeView>("Gauges");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame().selectedConnectionID(), live->ConnectionID);
    GaugesPanel& panel = view->panel();
    // The simulator reports 48.5 V and an upper heatsink at 41.
    ASSERT_TRUE(waitUntil([&] {
        return panel.gauge(GaugesPanel::Gauge::Volts)->centreText() == QStringLiteral("48.5 V")
            && panel.gauge(GaugesPanel::Gauge::UpperTemperature)->centreText() == QStringLiteral("41");
    }));
    EXPECT_EQ(panel.gauge(GaugesPanel::Gauge::RFPower)->maximum(), 1500); // "High"

    // The window follows its content as temperature gauges come.
    QWidget* window = view->window();
    // Pending layout runs first, so the starting width is measured after the window's first fit.
    QApplication::processEvents();
    const int width = window->width();
    rows_.front()->Amplifier()->setCombinerTemperature(true);
    ASSERT_TRUE(waitUntil([&] { return window->width() > width; }));
    EXPECT_TRUE(panel.gaugeShown(GaugesPanel::Gauge::CombinerTemperature));
}

TEST_F(PanelWindowsTest, DebugWindowOpensAtNoneWithoutAPin)
{
    // Floating is set on in the settings, yet the debug window gets no float control and is not
    // kept on top.
    settings(true);
    Connection* live = startSimulated(ampsim::Family::Type1);
    ASSERT_NE(live, nullptr);
    router_->open("DebugInfo");
    auto* view = content<DebugView>("DebugInfo");
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    // One running connection, and still "None"; no pin, no float.
    EXPECT_EQ(view->frame().selectedConnectionID(), std::nullopt);
    EXPECT_EQ(view->frame().picker()->currentText(), QStringLiteral("None"));
    EXPECT_EQ(view->frame().floatControl(), nullptr);
    EXPECT_FALSE(view->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    DebugPanel& panel = view->panel();
    EXPECT_EQ(panel.bytesLabel()->text(), QStringLiteral("Unidentified bytes: "));
    EXPECT_EQ(panel.bytesText()->text(), QString());
    EXPECT_EQ(panel.flagsText()->text(), QString());

    // Chosen by the operator: the rows fill.
    view->frame().setSelectedConnectionID(live->ConnectionID);
    // Selecting the connection fills the bytes and flags rows from the simulator.
    ASSERT_TRUE(waitUntil([&] { return panel.bytesText()->text() == QStringLiteral("12 34 56 "); }));
    EXPECT_EQ(panel.flagsText()->text(), QStringLiteral("00000000"));

    // Stopped: back to "None" and the labels alone.
    ASSERT_TRUE(connectionManager_->Stop(rows_.front(), *router_));
    ASSERT_TRUE(waitUntil([&] { return !view->frame().selectedConnectionID(); }));
    EXPECT_EQ(panel.bytesText()->text(), QString());
    EXPECT_EQ(panel.flagsText()->text(), QString());

    // Every opening starts at "None" again.
    ASSERT_TRUE(connectionManager_->Start(rows_.front(), *router_));
    router_->dismiss("DebugInfo", std::monostate{});
    settle();
    router_->open("DebugInfo");
    view = content<DebugView>("DebugInfo");
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(view->frame().selectedConnectionID(), std::nullopt);
}

} // namespace
