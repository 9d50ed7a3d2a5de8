// The LCD and buttons panel's two hot paths, offscreen: a new LCD text
// reaching the LCD area and being painted into an image, and a flags change
// (the panel state it derives) reaching the keys and the indicators.

#include "control/DMRoot.h"
#include "link/Connection.h"
#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/panels/IndicatorRow.h"
#include "ui/panels/KeyRows.h"
#include "ui/panels/LCDDisplay.h"
#include "ui/panels/LCDFont.h"
#include "ui/panels/PanelFrame.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One selected, connected amplifier with its stored row and an LCD and
// buttons panel's parts on it.
struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<FileLogger> logger;
    std::shared_ptr<qvstore::Store> store;
    std::unique_ptr<DMRoot> model;
    Connection* live = nullptr;
    std::unique_ptr<QWidget> panel;
    PanelFrame* frame = nullptr;
    LCDDisplay* lcd = nullptr;
    KeyRows* keys = nullptr;
    IndicatorRow* indicators = nullptr;

    Bench()
    {
        lcdfont::load();
        const std::string base = dir.path().toStdString();
        logger = std::make_unique<FileLogger>(std::filesystem::path(base), SystemClock::instance());
        store = qvstore::Store::open(std::filesystem::path(base) / "default.store").value();
        auto row = DBModelConnection::make();
        row->setName("Linear");
        store->mainContext().insert(row);
        (void)store->mainContext().save();
        model = std::make_unique<DMRoot>(*logger);
        model->AppendConnection(row->ConnectionID());
        live = model->connectionFor(row->ConnectionID()).get();
        live->setDbConnection(row);
        live->state.setState(enumStateModelStates::Connected);

        panel = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(panel.get());
        frame = new PanelFrame(panel.get(), *model, store->mainContext(), App2View(true, row->ConnectionID()), {});
        column->addWidget(frame);
        indicators = new IndicatorRow(*frame, panel.get());
        column->addWidget(indicators);
        lcd = new LCDDisplay(*frame, store->mainContext(), LCDDisplay::lcdAndButtonsSizes(), panel.get());
        column->addWidget(lcd, 1);
        keys = new KeyRows(*frame, panel.get());
        column->addWidget(keys);
        panel->resize(482, 375);
        frame->setSelectedConnectionID(row->ConnectionID());
        panel->show();
        QCoreApplication::processEvents();
    }

    ~Bench()
    {
        panel.reset();
        model.reset();
        store.reset();
    }
};

// 8 rows of 40, as both codecs deliver them, differing in one place.
QString screen(int variant)
{
    QString text;
    for (int row = 0; row < 8; ++row) {
        QString line = QStringLiteral(" OUT %1W  SWR 1.%2  TEMP 41\u00B0C  PA 48.5V").arg(1200 + variant).arg(row);
        line = line.leftJustified(40, QChar(u' '), true);
        text += line + QChar(u'\n');
    }
    return text;
}

void BM_LcdTextToPaintedImage(benchmark::State& state)
{
    Bench b;
    QImage image(b.lcd->size(), QImage::Format_ARGB32_Premultiplied);
    const QString texts[2] = {screen(0), screen(1)};
    int i = 0;
    for (auto _ : state) {
        b.live->UIP.setLCDContent(texts[i ^= 1]);
        QPainter painter(&image);
        b.lcd->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LcdTextToPaintedImage)->Unit(benchmark::kMicrosecond);

void BM_FlagsChangeRefreshesKeysAndIndicators(benchmark::State& state)
{
    Bench b;
    // Set while transmitting, then operate: most enables and several colours
    // change each time.
    const std::uint8_t flags[2] = {0x28, 0x10};
    int i = 0;
    for (auto _ : state) {
        b.live->SetUIControls(flags[i ^= 1], 0x00);
        benchmark::DoNotOptimize(b.keys->controlsDisabled());
    }
}
BENCHMARK(BM_FlagsChangeRefreshesKeysAndIndicators)->Unit(benchmark::kMicrosecond);

} // namespace
