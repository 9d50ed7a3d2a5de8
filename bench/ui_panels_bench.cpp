// A new status record reaching the gauges and buttons panels: the panel
// refreshes from it and is painted into an image, offscreen. Each
// iteration alternates between two records so every gauge and value really
// changes.
//
// And the panel windows as the operator has them: the gauges, LCD-and-buttons
// and debug windows shown on one Type 1 amplifier whose readings and display
// change with every status, measured as the main thread's CPU time per
// status and display frame, event loop and animations included. Runs on the
// offscreen platform unless QT_QPA_PLATFORM names another (xcb under Xvfb
// adds the cost of putting each frame on the display).

#include "codec/Type1_RxMessageExtraction.h"
#include "codec/type1_frames.h"
#include "control/DMRoot.h"
#include "link/Connection.h"
#include "link/RxMessageEnvelope.h"
#include "peers/ampsim/AmpSim.h"
#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/panels/ButtonsPanel.h"
#include "ui/panels/DebugView.h"
#include "ui/panels/GaugeView.h"
#include "ui/panels/GaugesPanel.h"
#include "ui/panels/LCDButtonsView.h"
#include "ui/panels/LCDFont.h"
#include "ui/panels/PanelFrame.h"
#include "ui/panels/TransmitBadge.h"
#include "ui/widgets/RingGauge.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// One registry connection with a stored row and amplifier model.
struct World {
    World()
    {
        auto opened = qvstore::Store::open(std::filesystem::path(dir.path().toStdString()) / "default.store");
        store = opened.value();
        auto model =
            DBModelAmplifier::make("Bench", "", 500, 1000, 1500, 60, 60, "SPE Expert Default", false, true, true, true);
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

// The frame a panel follows its selection through, out of sight.
PanelFrame* hiddenFrame(World& world, QWidget& host)
{
    auto* frame = new PanelFrame(&host, *world.dataModel, world.store->mainContext(), App2View::unnamed(),
                                 {PanelFrame::IdleLamp::White, false});
    frame->hide();
    return frame;
}

template <class Panel>
void paintRecords(benchmark::State& state, World& world, PanelFrame& frame, Panel& panel)
{
    frame.setSelectedConnectionID(world.live->ConnectionID);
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
    QWidget host;
    PanelFrame* frame = hiddenFrame(world, host);
    GaugesPanel panel(*frame, world.store->mainContext());
    paintRecords(state, world, *frame, panel);
}
BENCHMARK(BM_GaugesPanelNewStatus)->Unit(benchmark::kMicrosecond);

void BM_ButtonsPanelNewStatus(benchmark::State& state)
{
    World world;
    QWidget host;
    PanelFrame* frame = hiddenFrame(world, host);
    auto* panel = new ButtonsPanel(*frame, &host);
    paintRecords(state, world, *frame, *panel);
}
BENCHMARK(BM_ButtonsPanelNewStatus)->Unit(benchmark::kMicrosecond);

// One gauge's share of the panel.
void BM_RingGaugePaint(benchmark::State& state)
{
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

// --- the panel windows, open on a live amplifier

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the event loop for a while, as the program does between replies.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class PaintCount : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

RxEnvelopePtr type1Envelope(const type1test::Bytes& wire)
{
    RxBuffer buffer;
    buffer.bytes.append(wire);
    auto frame = Type1_RxMessageExtraction().Extract(buffer);
    if (!frame)
        std::abort();
    return std::make_shared<const RxMessageEnvelope>(std::move(*frame));
}

// Statuses that differ from one to the next in every gauge's reading, none
// repeating, and displays that differ in one character, as an amplifier's
// do while the operator transmits.
struct Replies {
    static constexpr int kCount = 64;
    std::vector<RxEnvelopePtr> status;
    std::vector<RxEnvelopePtr> display;

    Replies()
    {
        using namespace type1test;
        const QByteArray captured = ampsim::AmpSim::fixture("type1/display_frame.bin");
        if (captured.size() != 371)
            std::abort();
        Bytes matrix(captured.begin() + 9, captured.begin() + 369);
        for (int i = 0; i < kCount; ++i) {
            char text[80];
            std::snprintf(text, sizeof text,
                          ",20K,O,T,A,1,05,2a,0r,H,%04d, 1.25,1.10,%4.1f,%4.1f, %2d,%2d,%2d,N,N, \r\n",
                          100 + (i * 397) % 1300, 45.0 + (i * 37) % 100 / 10.0, 5.0 + (i * 53) % 350 / 10.0,
                          35 + (i * 7) % 20, 34 + (i * 5) % 20, 33 + (i * 3) % 20);
            status.push_back(type1Envelope(statusFrame(text)));
            matrix[44] = static_cast<uint8_t>(0x11 + i % 8);
            const Bytes loose = {uint8_t(captured[5]), uint8_t(captured[6]), uint8_t(captured[7])};
            display.push_back(type1Envelope(displayFrame(matrix, static_cast<uint8_t>(captured[8]), loose)));
        }
    }
};

// One Type 1 connection with a stored row and amplifier model, linked, and
// the chosen panel windows shown on it.
struct OpenWindows {
    enum Which { None = 0, Gauges = 1, LCDButtons = 2, Debug = 4 };

    explicit OpenWindows(int which)
    {
        lcdfont::load();
        const std::filesystem::path base = dir.path().toStdString();
        logger = std::make_unique<FileLogger>(base, SystemClock::instance());
        store = qvstore::Store::open(base / "default.store").value();
        auto model =
            DBModelAmplifier::make("Bench", "", 500, 1000, 1500, 60, 60, "SPE Expert Default", false, true, true, true);
        row = DBModelConnection::make();
        row->setName("Bench");
        row->setAmplifier(model);
        store->mainContext().insert(row);
        (void)store->mainContext().save();
        dataModel = std::make_unique<DMRoot>(*logger);
        dataModel->AppendConnection(row->ConnectionID());
        live = dataModel->connectionFor(row->ConnectionID()).get();
        live->setDbConnection(row);
        live->state.setState(enumStateModelStates::Connected);

        const App2View value(true, row->ConnectionID());
        if (which & Gauges)
            windows.push_back(std::make_unique<GaugeView>(value, *dataModel, store->mainContext()));
        if (which & LCDButtons)
            windows.push_back(std::make_unique<LCDButtonsView>(value, *dataModel, store->mainContext()));
        if (which & Debug) {
            auto debug = std::make_unique<DebugView>(*dataModel, store->mainContext());
            debug->frame().setSelectedConnectionID(row->ConnectionID());
            windows.push_back(std::move(debug));
        }
        for (auto& window : windows) {
            window->show();
            for (QWidget* widget : window->findChildren<QWidget*>())
                widget->installEventFilter(&paints);
            window->installEventFilter(&paints);
        }
    }

    ~OpenWindows()
    {
        windows.clear();
        dataModel.reset();
        store.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<FileLogger> logger;
    std::shared_ptr<qvstore::Store> store;
    std::shared_ptr<DBModelConnection> row;
    std::unique_ptr<DMRoot> dataModel;
    Connection* live = nullptr;
    std::vector<std::unique_ptr<QWidget>> windows;
    PaintCount paints;
};

// Main-thread CPU per status and display pair, with the windows the argument
// names open (0 none, 1 gauges, 2 LCD and buttons, 4 debug, 7 all three).
// Each pair is followed by 300 ms of event loop, time for the rings to move;
// the time reported is the thread's CPU time, not the wall time.
void BM_PanelWindowsPerStatus(benchmark::State& state)
{
    static const Replies replies;
    OpenWindows open(static_cast<int>(state.range(0)));
    int i = 0;
    auto reply = [&] {
        open.live->RxMsgProcessorType1(replies.status[static_cast<std::size_t>(i % Replies::kCount)]);
        open.live->RxMsgProcessorType1(replies.display[static_cast<std::size_t>(i % Replies::kCount)]);
        ++i;
        runEventLoop(300);
    };
    for (int warm = 0; warm < 3; ++warm)
        reply();
    // Passes of the event loop that could block: a rough count of wake-ups.
    long loopPasses = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [&] { ++loopPasses; });
    const long paintsBefore = open.paints.paints;
    for (auto _ : state) {
        const double start = threadSeconds();
        reply();
        state.SetIterationTime(threadSeconds() - start);
    }
    const auto perStatus = [&](long count) {
        return benchmark::Counter(static_cast<double>(count) / static_cast<double>(state.iterations()));
    };
    state.counters["paints"] = perStatus(open.paints.paints - paintsBefore);
    state.counters["loop_passes"] = perStatus(loopPasses);
}
BENCHMARK(BM_PanelWindowsPerStatus)
    ->Arg(OpenWindows::None)
    ->Arg(OpenWindows::Gauges)
    ->Arg(OpenWindows::LCDButtons)
    ->Arg(OpenWindows::Debug)
    ->Arg(OpenWindows::Gauges | OpenWindows::LCDButtons | OpenWindows::Debug)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

// The least a ring's movement costs here, for comparison with the gauges:
// a shown window whose 80 x 80 patch is filled again on as many timer
// wake-ups, as far apart, as a movement has frames, after each status, with
// nothing else to draw.
void BM_MovementRepaintFloor(benchmark::State& state)
{
    class Patch : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(QRect(0, 0, 80, 80), (++paints_ % 2) ? Qt::darkGreen : Qt::darkRed);
        }

    private:
        int paints_ = 0;
    };
    Patch window;
    window.resize(400, 150);
    window.show();
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(RingGauge::kAnimationMs / RingGauge::kAnimationFrames);
    int left = 0;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        window.update(0, 0, 80, 80);
        if (--left == 0)
            frames.stop();
    });
    auto reply = [&] {
        left = RingGauge::kAnimationFrames;
        frames.start();
        runEventLoop(300);
    };
    for (int warm = 0; warm < 3; ++warm)
        reply();
    for (auto _ : state) {
        const double start = threadSeconds();
        reply();
        state.SetIterationTime(threadSeconds() - start);
    }
}
BENCHMARK(BM_MovementRepaintFloor)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace
