// What the panel parts leave listening on a live connection: every part of
// every panel window follows the frame's selection, so when the selection
// moves on, or the parts and their frame go while the connection lives on,
// nothing of theirs may stay connected to the former connection, its status
// record or its flags object (a forgotten watch would run a refresh for a
// connection the panel no longer shows, or reach freed memory).

#include "panel_test_support.h"

#include "link/Connection.h"
#include "ui/panels/ButtonsPanel.h"
#include "ui/panels/DebugPanel.h"
#include "ui/panels/GaugesPanel.h"
#include "ui/panels/IndicatorRow.h"
#include "ui/panels/KeyRows.h"
#include "ui/panels/LCDDisplay.h"

#include <QLabel>
#include <QMetaMethod>

#include <map>

using namespace paneltest;

namespace {

// QObject::receivers, which is for an object's own use, reached through a
// member pointer of QObject's own type.
struct ReceiverCount : QObject {
    using QObject::receivers;
};

using Listeners = std::map<std::string, int>;

// How many connections each signal of an object has, by the signal's name.
Listeners listened(const QObject& object, const std::string& prefix)
{
    Listeners counts;
    int (QObject::*receivers)(const char*) const = &ReceiverCount::receivers;
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        // The form SIGNAL() gives a signature.
        const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + method.methodSignature();
        if (const int n = (object.*receivers)(signal.constData()))
            counts[prefix + method.methodSignature().toStdString()] = n;
    }
    return counts;
}

// Everything listening on a connection and on its current record and flags
// object.
Listeners listened(const Connection& c)
{
    Listeners counts = listened(c, "connection.");
    counts.merge(listened(c.state, "state."));
    counts.merge(listened(c.UIP, "panel."));
    if (c.UIP.StatusMessageObj())
        counts.merge(listened(*c.UIP.StatusMessageObj(), "record."));
    if (c.UIP.flags())
        counts.merge(listened(*c.UIP.flags(), "flags."));
    return counts;
}

// Every part of the panel windows on one frame.
struct AllParts : FramedHost {
    AllParts(DMRoot& dataModel, qvstore::StoreContext& context) : FramedHost(dataModel, context)
    {
        lcd = new LCDDisplay(*frame, context, LCDScreen::lcdAndButtonsSizes(), &window);
        indicators = new IndicatorRow(*frame, &window);
        keys = new KeyRows(*frame, &window);
        buttons = new ButtonsPanel(*frame, &window);
        gauges = new GaugesPanel(*frame, context, &window);
        debug = new DebugPanel(*frame, &window);
        for (QWidget* part : std::initializer_list<QWidget*>{lcd, indicators, keys, buttons, gauges, debug})
            layout->addWidget(part);
        window.show();
    }
    LCDDisplay* lcd;
    IndicatorRow* indicators;
    KeyRows* keys;
    ButtonsPanel* buttons;
    GaugesPanel* gauges;
    DebugPanel* debug;
};

// Moves every value a part shows, from the link state to a replaced status
// record and flags object.
void stir(Connection& c, int round)
{
    c.state.setState(round % 2 ? enumStateModelStates::Connected : enumStateModelStates::InterfaceOpen);
    c.UIP.setLCDContent(QStringLiteral("Round %1").arg(round));
    c.UIP.setUnknownBytes(QByteArray(1, static_cast<char>(round)));
    c.UIP.setOperateColour(round % 2 ? Colour::green() : Colour::red());
    c.UIP.setTxRxColour(round % 2 ? Colour::red() : Colour::clear());
    c.UIP.setOperateEnabled(round % 2 == 0);
    c.UIP.flags()->setFlags(static_cast<std::uint8_t>(round));
    const auto record = c.UIP.StatusMessageObj();
    record->setOutputPower(std::to_string(100 * round));
    record->setVPA(std::to_string(40 + round));
    record->setAntenna(std::to_string(1 + round % 2));
    c.UIP.setStatusMessageObj(std::make_shared<ObservableStatusMessage>(record->record()));
    c.UIP.setFlags(std::make_shared<HWStatusFlags>());
}

class PanelWatchesTest : public PanelFixture {
protected:
    Connection* registered(const std::string& name)
    {
        auto row = storedRow(name, kType1, "/dev/null-quorvane-test");
        dataModel_->AppendConnection(row->ConnectionID());
        Connection* live = dataModel_->connectionFor(row->ConnectionID()).get();
        EXPECT_NE(live, nullptr);
        EXPECT_NE(live->UIP.StatusMessageObj(), nullptr);
        EXPECT_NE(live->UIP.flags(), nullptr);
        return live;
    }
};

TEST_F(PanelWatchesTest, MovingOnLeavesNothingListeningToTheFormerConnection)
{
    Connection* a = registered("A");
    Connection* b = registered("B");
    ASSERT_TRUE(a && b);
    AllParts parts(*dataModel_, context());
    // The frame's picker watches every live connection's stored row.
    const Listeners before = listened(*a);

    parts.select(a->ConnectionID);
    stir(*a, 1);
    ASSERT_NE(listened(*a), before);
    EXPECT_EQ(parts.lcd->lines(), QStringList{QStringLiteral("Round 1")});
    EXPECT_EQ(parts.debug->bytesText()->text(), QStringLiteral("01 "));

    parts.select(b->ConnectionID);
    EXPECT_EQ(listened(*a), before);
    stir(*a, 2);
    EXPECT_EQ(listened(*a), before);
    // What shows is the new selection's.
    EXPECT_EQ(parts.lcd->showing(), LCDScreen::Showing::Picture);
    EXPECT_EQ(parts.debug->bytesText()->text(), QString());

    parts.select(a->ConnectionID);
    parts.select(std::nullopt);
    EXPECT_EQ(listened(*a), before);
}

TEST_F(PanelWatchesTest, PartsAndFrameGoWhileTheConnectionSignals)
{
    Connection* a = registered("A");
    ASSERT_NE(a, nullptr);
    const Listeners before = listened(*a);

    auto parts = std::make_unique<AllParts>(*dataModel_, context());
    parts->select(a->ConnectionID);
    stir(*a, 1);
    // Each part on its own, the others still following.
    std::initializer_list<QWidget*> each{parts->lcd,     parts->indicators, parts->keys,
                                         parts->buttons, parts->gauges,     parts->debug};
    int round = 2;
    for (QWidget* part : each) {
        delete part;
        stir(*a, round++);
    }
    EXPECT_NE(listened(*a), before); // the frame's own watches
    parts.reset();
    stir(*a, round);
    EXPECT_EQ(listened(*a), before);

    // A whole window of parts at once, its frame first, as a window closes.
    parts = std::make_unique<AllParts>(*dataModel_, context());
    parts->select(a->ConnectionID);
    stir(*a, ++round);
    parts.reset();
    stir(*a, ++round);
    EXPECT_EQ(listened(*a), before);
}

} // namespace
