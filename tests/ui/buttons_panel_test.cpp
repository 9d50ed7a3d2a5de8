// The buttons panel's keys, values, lamps and badge against real
// connections to the amplifier simulator.

#include "panel_test_support.h"

#include "ui/panels/ButtonValues.h"
#include "ui/panels/ButtonsPanel.h"
#include "ui/panels/TransmitBadge.h"
#include "ui/widgets/Colours.h"
#include "ui/widgets/LED.h"

#include <QLabel>
#include <QPushButton>

using namespace paneltest;
using Key = ButtonsPanel::Key;

namespace {

// Spaces are removed so the frames can be written as spaced byte pairs before being converted to
// raw bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A window of its own around the panel, as its frame will give it.
struct Host : FramedHost {
    // The badge is laid out above the panel. The window is shown so that key presses sent to it
    // can reach the panel's shortcuts.
    Host(DMRoot& dataModel, qvstore::StoreContext& context) : FramedHost(dataModel, context)
    {
        panel = new ButtonsPanel(*frame, &window);
        layout->addWidget(panel->badge());
        layout->addWidget(panel);
        window.show();
    }
    ButtonsPanel* panel = nullptr;
};

class ButtonsPanelTest : public PanelFixture { };

TEST_F(ButtonsPanelTest, WithoutAConnectionEverythingIsIdle)
{
    Host host(*dataModel_, context());
    ButtonsPanel& panel = *host.panel;
    // Selected but never started: no live connection either.
    for (const auto& selection : {std::optional<qvstore::Uuid>(), std::optional(qvstore::Uuid::random())}) {
        host.select(selection);
        EXPECT_TRUE(panel.badge()->isHidden());
        EXPECT_EQ(panel.valueLabel(Key::Input)->text(), QStringLiteral("-"));
        EXPECT_EQ(panel.valueLabel(Key::Antenna)->text(), QStringLiteral("-"));
        EXPECT_EQ(panel.valueLabel(Key::RFPower)->text(), QStringLiteral("-"));
        EXPECT_EQ(panel.lamp(Key::Tune)->colour(), Colour::clear());
        EXPECT_EQ(panel.lamp(Key::Operate)->colour(), Colour::clear());
        for (Key k : {Key::Input, Key::Antenna, Key::Tune, Key::Operate, Key::RFPower})
            EXPECT_FALSE(panel.key(k)->isEnabled());
        EXPECT_TRUE(panel.controlsDisabled());
        // With no record, the current input is empty, which leaves nothing between "is" and the
        // full stop.
        EXPECT_EQ(panel.key(Key::Input)->accessibleDescription(),
                  QStringLiteral("Current Input is . Keyboard shortcut Ctrl+I."));
    }
    EXPECT_EQ(panel.key(Key::RFPower)->text(), QStringLiteral("RF Power"));
    EXPECT_EQ(panel.key(Key::RFPower)->accessibleName(), QStringLiteral("RF Power selection"));
    EXPECT_EQ(panel.key(Key::Tune)->accessibleDescription(),
              QStringLiteral("Select to commence automatic Tuning. Keyboard shortcut Ctrl+T."));
    EXPECT_EQ(panel.key(Key::Operate)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

TEST_F(ButtonsPanelTest, AnEmptyRecordShowsEmptyValuesAndNoBadge)
{
    const auto id = qvstore::Uuid::random();
    // AppendConnection registers a live connection whose record is still empty. Input and RF Power
    // then show empty text, while Antenna still shows "-".
    dataModel_->AppendConnection(id);
    Host host(*dataModel_, context());
    host.select(id);
    EXPECT_EQ(host.panel->valueLabel(Key::Input)->text(), QString());
    EXPECT_EQ(host.panel->valueLabel(Key::RFPower)->text(), QString());
    EXPECT_EQ(host.panel->valueLabel(Key::Antenna)->text(), QStringLiteral("-"));
    EXPECT_TRUE(host.panel->badge()->isHidden());

    // Type 2 style: the held record rewritten in place.
    Connection* live = dataModel_->connectionFor(id).get();
    // The record is changed in place through its setters. The panel follows each setter without
    // the record being replaced.
    auto record = live->UIP.StatusMessageObj();
    record->setTxRx("Transmit");
    record->setAntenna("2");
    record->setATUStatus("Not available");
    record->setOperate("Operate");
    EXPECT_FALSE(host.panel->badge()->isHidden());
    // While transmitting, the badge shows red. The antenna "2" gets no letter, because its ATU
    // status is "Not available".
    EXPECT_EQ(host.panel->badge()->colour(), toQColor(Colour::red()));
    EXPECT_EQ(host.panel->valueLabel(Key::Antenna)->text(), QStringLiteral("2"));
    EXPECT_EQ(host.panel->key(Key::Operate)->accessibleDescription(),
              QStringLiteral("Current mode is Operate. Keyboard shortcut Ctrl+O."));
    EXPECT_EQ(host.panel->key(Key::Antenna)->accessibleDescription(),
              QStringLiteral("Current antenna is 2. Keyboard shortcut Ctrl+A."));

    // Type 1 style: a new record object.
    Type1_structStatusMessage fresh;
    fresh.TxRx = "Receive";
    fresh.Antenna = "3";
    fresh.ATUStatus = "ATU Bypassed";
    // Swapping in a new record object moves the panel onto it. "Receive" turns the badge green,
    // and "ATU Bypassed" adds "b" to antenna 3.
    live->UIP.setStatusMessageObj(std::make_shared<ObservableStatusMessage>(fresh));
    EXPECT_EQ(host.panel->badge()->colour(), toQColor(Colour::green()));
    EXPECT_EQ(host.panel->badge()->badge()->text, "Receive");
    EXPECT_EQ(host.panel->valueLabel(Key::Antenna)->text(), QStringLiteral("3b"));
    // The replaced record no longer drives the panel.
    record->setAntenna("4");
    EXPECT_EQ(host.panel->valueLabel(Key::Antenna)->text(), QStringLiteral("3b"));
}

TEST_F(ButtonsPanelTest, Type1KeysPutTheirFramesOnTheWire)
{
    Connection* live = startSimulated(ampsim::Family::Type1);
    ASSERT_NE(live, nullptr);
    Host host(*dataModel_, context());
    ButtonsPanel& panel = *host.panel;
    host.select(live->ConnectionID);
    // The keys become enabled only once the simulator has answered. Waiting for RF Power and
    // Operate keeps the presses below from landing on disabled keys.
    ASSERT_TRUE(
        waitUntil([&] { return panel.key(Key::RFPower)->isEnabled() && panel.key(Key::Operate)->isEnabled(); }));

    // The values are the decoded record's, the antenna with its tuner letter.
    ASSERT_TRUE(waitUntil([&] { return live->UIP.StatusMessageObj()->MsgPresent(); }));
    const auto& record = *live->UIP.StatusMessageObj();
    EXPECT_EQ(panel.valueLabel(Key::Input)->text().toStdString(), record.SignalSource());
    EXPECT_EQ(panel.valueLabel(Key::RFPower)->text().toStdString(), record.PowerLevel());
    EXPECT_EQ(panel.valueLabel(Key::Antenna)->text().toStdString(),
              buttons::antennaValue(record.Antenna(), record.ATUStatus()));
    EXPECT_EQ(record.TxRx(), "Receive");
    EXPECT_FALSE(panel.badge()->isHidden());
    EXPECT_EQ(panel.badge()->colour(), toQColor(Colour::green()));

    const QByteArray rfPower = hex("55 55 55 01 0B 0B");
    const QByteArray operate = hex("55 55 55 01 0D 0D");
    // The Ctrl+R shortcut goes through the window and the Operate key is clicked directly. Each
    // route must put its frame on the wire exactly once.
    press(&host.window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return framesReceived(sim(), rfPower) == 1; }));
    panel.key(Key::Operate)->click();
    ASSERT_TRUE(waitUntil([&] { return framesReceived(sim(), operate) == 1; }));
    // Nothing more follows either press.
    testsupport::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(framesReceived(sim(), rfPower), 1u);
    EXPECT_EQ(framesReceived(sim(), operate), 1u);
}

TEST_F(ButtonsPanelTest, Type2KeyPutsItsFrameOnTheWire)
{
    Connection* live = startSimulated(ampsim::Family::Type2);
    ASSERT_NE(live, nullptr);
    Host host(*dataModel_, context());
    host.select(live->ConnectionID);
    ASSERT_TRUE(waitUntil([&] { return host.panel->key(Key::Input)->isEnabled(); }));

    const QByteArray input = hex("55 55 55 02 10 28 38");
    press(&host.window, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return framesReceived(sim(), input) == 1; }));
    testsupport::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(framesReceived(sim(), input), 1u);
    // Rev 2.0 has no tuner letters.
    EXPECT_EQ(live->UIP.StatusMessageObj()->ATUStatus(), "Not available");
    EXPECT_FALSE(host.panel->valueLabel(Key::Antenna)->text().endsWith(QLatin1Char('a')));
}

TEST_F(ButtonsPanelTest, DisabledKeysSendNothing)
{
    Connection* live = startSimulated(ampsim::Family::Type1);
    ASSERT_NE(live, nullptr);
    Host host(*dataModel_, context());
    ButtonsPanel& panel = *host.panel;
    host.select(live->ConnectionID);
    ASSERT_TRUE(waitUntil([&] { return panel.key(Key::RFPower)->isEnabled(); }));

    // Transmitting: only Tune may be pressed (the flag clears RF Power).
    auto model = sim().model();
    model.transmit = true;
    sim().setModel(model);
    ASSERT_TRUE(waitUntil([&] { return !panel.key(Key::RFPower)->isEnabled(); }));
    EXPECT_TRUE(panel.key(Key::Tune)->isEnabled());
    EXPECT_FALSE(panel.key(Key::Operate)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !panel.badge()->isHidden() && panel.badge()->badge()->text == "Transmit"; }));
    EXPECT_EQ(panel.badge()->colour(), toQColor(Colour::red()));

    const QByteArray rfPower = hex("55 55 55 01 0B 0B");
    const QByteArray operate = hex("55 55 55 01 0D 0D");
    const QByteArray tune = hex("55 55 55 01 09 09");
    // RF Power is pressed by shortcut and by click, and Operate by shortcut, all while their keys
    // are disabled. None may send a frame.
    press(&host.window, Qt::Key_R, Qt::ControlModifier);
    panel.key(Key::RFPower)->click();
    press(&host.window, Qt::Key_O, Qt::ControlModifier);

    // A silent amplifier: the link leaves Connected and every key is off,
    // whatever its flag says. (The poll scheduler sees the silence after
    // 4 s, so no reply still in flight can bring the link back.)
    sim().setSilent(true);
    ASSERT_TRUE(
        waitUntil([&] { return live->state.State() == enumStateModelStates::Disconnected; }, std::chrono::seconds(30)));
    // The record's own flag still allows Tune, but the key stays disabled because the link is no
    // longer connected.
    EXPECT_TRUE(live->UIP.bTuneEnabled());
    EXPECT_FALSE(panel.key(Key::Tune)->isEnabled());
    press(&host.window, Qt::Key_T, Qt::ControlModifier);
    // Calling sendRequest directly is the path that bypasses the key. It must also send nothing
    // while the link is disconnected.
    panel.sendRequest(enumRequestMessageType::Tune);

    testsupport::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(framesReceived(sim(), rfPower), 0u);
    EXPECT_EQ(framesReceived(sim(), operate), 0u);
    // Zero frames of each kind confirms that no press, whether by click, shortcut or direct
    // request, reached the simulator.
    EXPECT_EQ(framesReceived(sim(), tune), 0u);
}

} // namespace
