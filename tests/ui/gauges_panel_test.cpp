// The gauges panel against stored rows, registry connections and the
// amplifier simulator.

#include "panel_test_support.h"

#include "ui/panels/GaugeValues.h"
#include "ui/panels/GaugesPanel.h"
#include "ui/widgets/RingGauge.h"

#include <QLabel>

using namespace paneltest;
using Gauge = GaugesPanel::Gauge;

namespace {

// shownTitles walks the gauges in this order, so the expected title lists follow it.
constexpr Gauge kAll[] = {Gauge::RFPower,
                          Gauge::Volts,
                          Gauge::Amps,
                          Gauge::UpperTemperature,
                          Gauge::LowerTemperature,
                          Gauge::CombinerTemperature};

// Counts paint events on the widget it watches; returning false lets every paint go through.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A window sized by the panel, as its frame will give it.
struct Host : FramedHost {
    Host(DMRoot& dataModel, qvstore::StoreContext& context) : FramedHost(dataModel, context)
    {
        // The fixed-size constraint makes the window follow the panel's size hint, so the window
        // width shows how many gauges are on screen.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        panel = new GaugesPanel(*frame, context, &window);
        layout->addWidget(panel);
        window.show();
    }
    GaugesPanel* panel = nullptr;
};

class GaugesPanelTest : public PanelFixture {
protected:
    // Titles of the gauges that are shown, in kAll order.
    QStringList shownTitles(const GaugesPanel& panel)
    {
        QStringList out;
        for (Gauge g : kAll) {
            if (panel.gaugeShown(g))
                out << panel.title(g)->text();
        }
        return out;
    }
};

TEST_F(GaugesPanelTest, WithoutASelectionTheGaugesAreEmpty)
{
    Host host(*dataModel_, context());
    GaugesPanel& panel = *host.panel;
    EXPECT_EQ(panel.gauge(Gauge::RFPower)->centreText(), QStringLiteral("0 W"));
    EXPECT_EQ(panel.gauge(Gauge::RFPower)->maximum(), 2500);
    EXPECT_EQ(panel.gauge(Gauge::RFPower)->maximumText(), QStringLiteral("2500.0"));
    EXPECT_EQ(panel.gauge(Gauge::RFPower)->label(), QStringLiteral("RF Pwr"));
    EXPECT_EQ(panel.gauge(Gauge::Volts)->centreText(), QStringLiteral("0.0 V"));
    EXPECT_EQ(panel.gauge(Gauge::Amps)->centreText(), QStringLiteral("0.0 A"));
    EXPECT_EQ(panel.gauge(Gauge::Amps)->maximum(), 100);
    EXPECT_EQ(shownTitles(panel), (QStringList{"RF Power", "Volts", "Amps"}));
    EXPECT_TRUE(panel.temperatureCaption()->isHidden());
    EXPECT_EQ(panel.gauge(Gauge::RFPower)->accessibleName(), QStringLiteral("Forward RF power"));
    EXPECT_EQ(panel.gauge(Gauge::CombinerTemperature)->accessibleName(), QStringLiteral("Combiner temperature"));
    // Only the hue is compared, so the saturation and value of the tint may differ.
    EXPECT_DOUBLE_EQ(panel.gauge(Gauge::RFPower)->tint().hsvHueF(), QColor::fromHsvF(0.33f, 0.9f, 0.9f).hsvHueF());
}

TEST_F(GaugesPanelTest, TemperatureGaugesAndWindowSizeFollowTheStoredModel)
{
    ModelSpec spec;
    spec.volts = 60;
    spec.upper = true;
    // The row is stored, but no live connection is made for it.
    auto row = storedRow("Stored only", kType1, "/dev/null-quorvane-test", spec);
    Host host(*dataModel_, context());
    GaugesPanel& panel = *host.panel;
    // Events are processed so the layout has settled before the width is read.
    QApplication::processEvents();
    const int narrow = host.window.width();

    // A stored row without a live connection still gets its model's ranges.
    host.select(row->ConnectionID());
    QApplication::processEvents();
    EXPECT_EQ(panel.selectedConnectionRow(), row);
    EXPECT_EQ(panel.gauge(Gauge::RFPower)->maximum(), 2500); // no power-level text
    EXPECT_EQ(panel.gauge(Gauge::Volts)->maximum(), 60);
    EXPECT_EQ(shownTitles(panel), (QStringList{"RF Power", "Volts", "Amps", "Upper"}));
    EXPECT_EQ(panel.gauge(Gauge::UpperTemperature)->centreText(), QStringLiteral("0"));
    EXPECT_FALSE(panel.temperatureCaption()->isHidden());
    EXPECT_EQ(panel.temperatureCaption()->text(), QStringLiteral("Temperature"));
    const int one = host.window.width();
    // One temperature gauge makes the window wider than the three base gauges.
    EXPECT_GT(one, narrow);

    // Editing the model redraws at once, before any save.
    auto model = row->Amplifier();
    model->setUpperTemperature(false);
    model->setLowerTemperature(true);
    model->setCombinerTemperature(true);
    model->setPAVoltsMax(0);
    QApplication::processEvents();
    EXPECT_EQ(shownTitles(panel), (QStringList{"RF Power", "Volts", "Amps", "Lower", "Combiner"}));
    // A stored maximum of 0 gives the Volts ring a maximum of 1.
    EXPECT_EQ(panel.gauge(Gauge::Volts)->maximum(), 1);
    EXPECT_GT(host.window.width(), one);

    // No model at all: no temperature section, default ranges.
    row->setAmplifier(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(shownTitles(panel), (QStringList{"RF Power", "Volts", "Amps"}));
    EXPECT_TRUE(panel.temperatureCaption()->isHidden());
    EXPECT_EQ(panel.gauge(Gauge::Volts)->maximum(), 100);
    QApplication::processEvents();
    EXPECT_EQ(host.window.width(), narrow);
}

TEST_F(GaugesPanelTest, RFRingMovesOverAFifthOfASecondWhileVoltsJump)
{
    ModelSpec spec;
    spec.high = 1000;
    spec.volts = 100;
    // high = 1000 sets the RF maximum when the power level reads High, so 100 W is 0.1 of the ring
    // and 900 W is 0.9.
    auto row = storedRow("Amp", kType1, "/dev/null-quorvane-test", spec);
    dataModel_->AppendConnection(row->ConnectionID());
    Connection* live = dataModel_->connectionFor(row->ConnectionID()).get();
    ASSERT_NE(live, nullptr);
    Host host(*dataModel_, context());
    GaugesPanel& panel = *host.panel;
    host.select(row->ConnectionID());
    RingGauge& rf = *panel.gauge(Gauge::RFPower);
    RingGauge& volts = *panel.gauge(Gauge::Volts);
    RingGauge& amps = *panel.gauge(Gauge::Amps);
    // The movement's clock, moved by the test.
    qint64 now = 5000;
    for (RingGauge* gauge : {&rf, &amps, &volts})
        gauge->setClock([&now] { return now; });

    Type1_structStatusMessage status;
    status.PowerLevel = "High";
    status.OutputPower = "100";
    status.VPA = "10";
    live->UIP.setStatusMessageObj(std::make_shared<ObservableStatusMessage>(status));
    // A full animation period completes the first move from 0 to 0.1.
    now += RingGauge::kAnimationMs;
    rf.advanceMovement();
    ASSERT_DOUBLE_EQ(rf.shownFraction(), 0.1);

    // The record is changed in place through its setters, and the gauges follow those changes.
    auto record = live->UIP.StatusMessageObj();
    record->setOutputPower("900");
    record->setVPA("90");
    record->setIPA("50");
    // The centre text changes at once while the ring still stands at its old fraction.
    EXPECT_EQ(rf.centreText(), QStringLiteral("900 W"));
    EXPECT_DOUBLE_EQ(rf.shownFraction(), 0.1);
    EXPECT_TRUE(rf.moving());
    now += 100;
    rf.advanceMovement();
    // After 100 ms of the 200 ms move the ring is halfway: 0.1 plus half of 0.8 gives 0.5.
    EXPECT_NEAR(rf.shownFraction(), 0.5, 1e-9);
    now += 100;
    rf.advanceMovement();
    EXPECT_DOUBLE_EQ(rf.shownFraction(), 0.9);
    EXPECT_FALSE(rf.moving());
    // The current ring moves too; the voltage and temperature rings jump.
    EXPECT_TRUE(amps.moving());
    // 90 V of a 100 V maximum is shown at 0.9 at once, with no movement.
    EXPECT_DOUBLE_EQ(volts.shownFraction(), 0.9);
    EXPECT_EQ(volts.centreText(), QStringLiteral("90.0 V"));
    EXPECT_FALSE(panel.gauge(Gauge::UpperTemperature)->animated());
}

TEST_F(GaugesPanelTest, AnUnchangedStatusRepaintsNoGauge)
{
    // The simulator answers as a Type 2 amplifier, which keeps one status record and rewrites it
    // in place.
    Connection* live = startSimulated(ampsim::Family::Type2);
    ASSERT_NE(live, nullptr);
    Host host(*dataModel_, context());
    GaugesPanel& panel = *host.panel;
    host.select(live->ConnectionID);
    ASSERT_TRUE(waitUntil([&] { return live->UIP.StatusMessageObj()->MsgPresent(); }));
    const auto record = live->UIP.StatusMessageObj();
    EXPECT_EQ(panel.gauge(Gauge::Volts)->centreText().toStdString(),
              gauges::oneDecimalText(gauges::statusNumber(record->VPA())) + " V");
    EXPECT_EQ(panel.gauge(Gauge::UpperTemperature)->centreText().toStdString(),
              gauges::wholeNumberText(gauges::temperatureNumber(record->TempUpper())));
    // Let the first movements end.
    ASSERT_TRUE(
        waitUntil([&] { return !panel.gauge(Gauge::RFPower)->moving() && !panel.gauge(Gauge::Amps)->moving(); }));
    QApplication::processEvents();

    std::vector<std::unique_ptr<PaintCounter>> counters;
    for (Gauge g : kAll) {
        // The counters are installed only after the gauges have settled, so only later paints
        // count.
        counters.push_back(std::make_unique<PaintCounter>());
        panel.gauge(g)->installEventFilter(counters.back().get());
    }
    // Several more statuses with the same texts, rewritten in place.
    const auto replies = live->UIP.RxMessageCount();
    // Three more replies must arrive; the record pointer checked next is the same object, so they
    // were written into it.
    ASSERT_TRUE(waitUntil([&] { return live->UIP.RxMessageCount() >= replies + 3; }));
    QApplication::processEvents();
    EXPECT_EQ(live->UIP.StatusMessageObj(), record);
    for (std::size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ(counters[i]->paints, 0) << i;

    // A Type 1 style replacement with equal texts repaints nothing either.
    live->UIP.setStatusMessageObj(std::make_shared<ObservableStatusMessage>(record->record()));
    QApplication::processEvents();
    for (std::size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ(counters[i]->paints, 0) << i;
}

} // namespace
