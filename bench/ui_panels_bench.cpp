// A new status record reaching the gauges and buttons panels: the panel
// refreshes from it and is painted into an image, offscreen. Each
// iteration alternates between two records so every gauge and value really
// changes.

#include "control/DMRoot.h"
#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/panels/ButtonsPanel.h"
#include "ui/panels/GaugesPanel.h"
#include "ui/panels/TransmitBadge.h"
#include "ui/widgets/RingGauge.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

QApplication& guiApp()
{
    static int argc = 1;
    static char name[] = "quorvane_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

// One registry connection with a stored row and amplifier model.
struct World {
    World()
    {
        guiApp();
        auto opened = qvstore::Store::open(std::filesystem::path(dir.path().toStdString()) / "default.store");
        store = opened.value();
        auto model = DBModelAmplifier::make("Bench", "", 500, 1000, 1500, 60, 60, "SPE Expert Default", false, true,
                                            true, true);
        row = DBModelConnection::make();
        row->setName("Bench");
        row->setAmplifier(model);
        store->mainContext().insert(row);
        (void)store->mainContext().save();
        dataModel = std::make_unique<DMRoot>(logger);
        dataModel->AppendConnection(row->ConnectionID());
        live = dataModel->connectionFor(row->ConnectionID()).get();
    }

    std::shared_ptr<ObservableStatusMessage> record(int i) const
    {
        Type1_structStatusMessage s;
        s.TxRx = i % 2 ? "Transmit" : "Receive";
        s.SignalSource = i % 2 ? "2" : "1";
        s.Antenna = i % 2 ? "2" : "1";
        s.ATUStatus = "ATU Enabled";
        s.Operate = i % 2 ? "Operate" : "Standby";
        s.PowerLevel = "High";
        s.OutputPower = i % 2 ? "1200" : "100";
        s.VPA = i % 2 ? "48.2" : "53.4";
        s.IPA = i % 2 ? "32.1" : " 0.0";
        s.TempUpper = i % 2 ? "45" : "39";
        s.TempLower = i % 2 ? "44" : "38";
        s.TempCombiner = i % 2 ? "43" : "37";
        s.MsgPresent = true;
        return std::make_shared<ObservableStatusMessage>(s);
    }

    QTemporaryDir dir;
    FileLogger logger{std::filesystem::path(dir.path().toStdString()), SystemClock::instance()};
    std::shared_ptr<qvstore::Store> store;
    std::shared_ptr<DBModelConnection> row;
    std::unique_ptr<DMRoot> dataModel;
    Connection* live = nullptr;
};

template <class Panel>
void paintRecords(benchmark::State& state, World& world, Panel& panel)
{
    panel.setSelectedConnection(world.live->ConnectionID);
    panel.adjustSize();
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    const std::shared_ptr<ObservableStatusMessage> records[2] = {world.record(0), world.record(1)};
    int i = 0;
    for (auto _ : state) {
        world.live->UIP.setStatusMessageObj(records[i++ % 2]);
        QPainter painter(&image);
        panel.render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_GaugesPanelNewStatus(benchmark::State& state)
{
    World world;
    GaugesPanel panel(*world.dataModel, world.store->mainContext());
    paintRecords(state, world, panel);
}
BENCHMARK(BM_GaugesPanelNewStatus)->Unit(benchmark::kMicrosecond);

void BM_ButtonsPanelNewStatus(benchmark::State& state)
{
    World world;
    QWidget host;
    auto* panel = new ButtonsPanel(*world.dataModel, &host);
    paintRecords(state, world, *panel);
}
BENCHMARK(BM_ButtonsPanelNewStatus)->Unit(benchmark::kMicrosecond);

// One gauge's share of the panel.
void BM_RingGaugePaint(benchmark::State& state)
{
    guiApp();
    RingGauge gauge;
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        ++i;
        gauge.setReading(i % 2 ? 100 : 900, 1000, i % 2 ? QStringLiteral("100 W") : QStringLiteral("900 W"),
                         QColor::fromHsvF(i % 2 ? 0.3f : 0.1f, 0.9f, 0.9f));
        QPainter painter(&image);
        gauge.render(&painter);
    }
}
BENCHMARK(BM_RingGaugePaint)->Unit(benchmark::kMicrosecond);

} // namespace

