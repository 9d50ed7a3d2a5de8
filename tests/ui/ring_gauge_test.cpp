#include "ui/widgets/RingGauge.h"

#include "common/QtTestSupport.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

QImage renderGauge(RingGauge& gauge)
{
    QImage image(RingGauge::kFrame, RingGauge::kFrame, QImage::Format_ARGB32);
    image.fill(Qt::white);
    gauge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixel in the middle of the ring's line, `degrees` clockwise from 12.
QColor ringPixel(const QImage& image, double degrees)
{
    const double radius = (RingGauge::kNaturalDiameter - RingGauge::kNaturalLineWidth) * RingGauge::kScale / 2;
    const double a = degrees * std::numbers::pi / 180;
    const double c = RingGauge::kFrame / 2.0;
    return image.pixelColor(static_cast<int>(std::floor(c + radius * std::sin(a))),
                            static_cast<int>(std::floor(c - radius * std::cos(a))));
}

// Counts a widget's paints and keeps the parts they repainted.
class PaintCounter : public QObject {
public:
    int paints = 0;
    std::vector<QRect> areas;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            areas.push_back(static_cast<QPaintEvent*>(event)->rect());
        }
        return false;
    }
};

// The movement's clock, moved by the test.
struct ManualClock {
    qint64 now = 5000;
    RingGauge::Clock clock()
    {
        return [this] { return now; };
    }
};

// What the window shows of the gauge: its backing store, as the partial
// repaints left it.
QImage onScreen(RingGauge& gauge)
{
    return gauge.screen()->grabWindow(gauge.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(RingGauge, FillsClockwiseFromTwelveInTheTint)
{
    RingGauge gauge;
    EXPECT_EQ(gauge.sizeHint(), QSize(80, 80));
    const double hue = (1 - 0.8) * 0.33;
    gauge.setReading(1200, 1500, QStringLiteral("1200 W"), QColor::fromHsvF(float(hue), 0.9f, 0.9f));
    EXPECT_DOUBLE_EQ(gauge.fraction(), 0.8);

    const QImage image = renderGauge(gauge);
    // Just after 12 o'clock and at 8 o'clock (240°, still within 80 %): the
    // tint; at 11 o'clock (300°, beyond 80 %): the pale track.
    for (double at : {15.0, 240.0}) {
        const QColor pixel = ringPixel(image, at);
        EXPECT_NEAR(pixel.hsvHueF(), hue, 0.01) << at;
        EXPECT_GT(pixel.hsvSaturationF(), 0.7) << at;
    }
    EXPECT_LT(ringPixel(image, 300).hsvSaturationF(), 0.2);
    // Counter-clockwise just before 12 stays unfilled too.
    EXPECT_LT(ringPixel(image, 345).hsvSaturationF(), 0.2);
}

TEST(RingGauge, HoldsTheFractionToTheRing)
{
    RingGauge gauge;
    gauge.setReading(3000, 2500, QStringLiteral("3000 W"), Qt::red);
    EXPECT_DOUBLE_EQ(gauge.fraction(), 1);
    const QImage full = renderGauge(gauge);
    EXPECT_GT(ringPixel(full, 359).hsvSaturationF(), 0.7);

    gauge.setReading(5, 0, QStringLiteral("5 W"), Qt::red);
    EXPECT_DOUBLE_EQ(gauge.fraction(), 0);
    gauge.setReading(-1, 10, QString(), Qt::red);
    EXPECT_DOUBLE_EQ(gauge.fraction(), 0);
}

TEST(RingGauge, AnimatedRingMovesLinearlyOverAFifthOfASecond)
{
    ManualClock time;
    RingGauge rf;
    rf.setAnimated(true);
    rf.setClock(time.clock());
    RingGauge volts;
    const QColor tint = Qt::green;

    rf.setReading(100, 1000, QStringLiteral("100 W"), tint);
    time.now += RingGauge::kAnimationMs;
    rf.advanceMovement();
    ASSERT_DOUBLE_EQ(rf.shownFraction(), 0.1);
    volts.setReading(10, 100, QStringLiteral("10.0 V"), tint);
    ASSERT_DOUBLE_EQ(volts.shownFraction(), 0.1);

    rf.setReading(900, 1000, QStringLiteral("900 W"), tint);
    volts.setReading(90, 100, QStringLiteral("90.0 V"), tint);
    // The text follows at once; the ring starts where it was.
    EXPECT_EQ(rf.centreText(), QStringLiteral("900 W"));
    EXPECT_DOUBLE_EQ(rf.fraction(), 0.9);
    EXPECT_DOUBLE_EQ(rf.shownFraction(), 0.1);
    EXPECT_TRUE(rf.moving());
    time.now += 50;
    rf.advanceMovement();
    EXPECT_NEAR(rf.shownFraction(), 0.3, 1e-9);
    time.now += 50;
    rf.advanceMovement();
    EXPECT_NEAR(rf.shownFraction(), 0.5, 1e-9);
    time.now += 100;
    rf.advanceMovement();
    EXPECT_DOUBLE_EQ(rf.shownFraction(), 0.9);
    EXPECT_FALSE(rf.moving());

    // The voltage jumps.
    EXPECT_DOUBLE_EQ(volts.shownFraction(), 0.9);
    EXPECT_FALSE(volts.moving());
}

TEST(RingGauge, AnEqualReadingRepaintsNothing)
{
    RingGauge gauge;
    gauge.setAnimated(true);
    gauge.setReading(0, 2500, QStringLiteral("0 W"), Qt::green);
    gauge.show();
    QApplication::processEvents();
    PaintCounter counter;
    gauge.installEventFilter(&counter);

    gauge.setReading(0, 2500, QStringLiteral("0 W"), Qt::green);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    gauge.setReading(0, 2500, QStringLiteral("0 W"), Qt::red);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

// An equal reading paints nothing. A new one shows its text at once, then
// moves the ring in evenly spaced frames, each repainting only the
// part of the ring that moved, and ends on the new value 0.2 s after it
// came; the window then shows exactly what a whole repaint shows.
TEST(RingGauge, PaintsOnlyChangesAndMovesInFrames)
{
    ManualClock time;
    RingGauge gauge;
    gauge.setAnimated(true);
    gauge.setClock(time.clock());
    gauge.setReading(100, 1000, QStringLiteral("100 W"), Qt::green);
    time.now += RingGauge::kAnimationMs;
    gauge.advanceMovement();
    gauge.show();
    QApplication::processEvents();
    PaintCounter counter;
    gauge.installEventFilter(&counter);

    gauge.setReading(100, 1000, QStringLiteral("100 W"), Qt::green);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_FALSE(gauge.moving());

    gauge.setReading(900, 1000, QStringLiteral("900 W"), Qt::red);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    const qint64 start = time.now;
    int frames = 0;
    while (gauge.moving()) {
        // Evenly spaced, give or take the rounding to whole milliseconds.
        ASSERT_GE(gauge.nextFrameDelay(), RingGauge::kAnimationMs / RingGauge::kAnimationFrames - 1);
        time.now += gauge.nextFrameDelay();
        gauge.advanceMovement();
        QApplication::processEvents();
        ASSERT_LE(++frames, RingGauge::kAnimationFrames);
        // The window holds just what a whole gauge at this point shows.
        RingGauge whole;
        whole.setReading(gauge.shownFraction() * 1000, 1000, QStringLiteral("900 W"), Qt::red);
        ASSERT_EQ(onScreen(gauge), renderGauge(whole).convertToFormat(QImage::Format_RGB32)) << frames;
    }
    EXPECT_EQ(time.now - start, RingGauge::kAnimationMs);
    EXPECT_DOUBLE_EQ(gauge.shownFraction(), 0.9);
    EXPECT_EQ(counter.paints, 1 + frames);
    // The text alone at first; the last frame only where the ring moved.
    const int whole = gauge.width() * gauge.height();
    EXPECT_LT(counter.areas.front().width() * counter.areas.front().height(), whole / 4);
    EXPECT_LT(counter.areas.back().width() * counter.areas.back().height(), whole / 4);
}

// Rings moving in one window are painted by their shared frame timer, each
// frame in one pass for the window, where they sit in it; a ring that jumps
// takes its new tint only where it is filled. The window then shows each
// gauge as a whole repaint does.
TEST(RingGauge, FramesAndNewTintsLeaveEachGaugeAsAWholeRepaintShowsIt)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(13, 7, 13, 7);
    std::vector<RingGauge*> gauges;
    for (bool animated : {true, false, true}) {
        auto* gauge = new RingGauge(&window);
        gauge->setAnimated(animated);
        gauge->setReading(100, 1000, QStringLiteral("100"), Qt::green);
        row->addWidget(gauge);
        gauges.push_back(gauge);
    }
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isVisible() && !gauges[0]->moving(); }));
    QApplication::processEvents();
    std::vector<PaintCounter> counters(gauges.size());
    for (std::size_t i = 0; i < gauges.size(); ++i)
        gauges[i]->installEventFilter(&counters[i]);

    const QColor tints[] = {Qt::red, Qt::blue, Qt::darkYellow};
    const double values[] = {900, 400, 50};
    for (std::size_t i = 0; i < gauges.size(); ++i)
        gauges[i]->setReading(values[i], 1000, QStringLiteral("new"), tints[i]);
    EXPECT_TRUE(gauges[0]->moving() && gauges[2]->moving());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !gauges[0]->moving() && !gauges[2]->moving(); }));
    QApplication::processEvents();

    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(gauges[i]->shownFraction(), values[i] / 1000);
        // The moving ones in frames, the jumping one at once.
        EXPECT_GE(counters[i].paints, gauges[i]->animated() ? 2 : 1);
        RingGauge whole;
        whole.setReading(values[i], 1000, QStringLiteral("new"), tints[i]);
        EXPECT_EQ(shown.copy(gauges[i]->geometry()), renderGauge(whole).convertToFormat(QImage::Format_RGB32));
    }
}

// The ring drawn from its pixel tables matches the same shape filled by
// Qt: the track, then the part from 12 o'clock clockwise with round ends,
// fading to the bottom.
TEST(RingGauge, RingMatchesTheShapeFilledByQt)
{
    const qreal line = RingGauge::kNaturalLineWidth * RingGauge::kScale;
    const qreal diameter = RingGauge::kNaturalDiameter * RingGauge::kScale;
    const qreal radius = (diameter - line) / 2;
    const QPointF centre(RingGauge::kFrame / 2.0, RingGauge::kFrame / 2.0);
    auto circle = [&](qreal r) {
        QPainterPath path;
        path.addEllipse(centre, r, r);
        return path;
    };
    const QPainterPath band = circle(radius + line / 2).subtracted(circle(radius - line / 2));
    for (const double fraction : {0.004, 0.1, 0.37, 0.5, 0.83, 0.999, 1.0}) {
        SCOPED_TRACE(fraction);
        RingGauge gauge;
        gauge.setPalette(QPalette(Qt::black, Qt::white));
        const QColor tint = QColor::fromHsvF(0.2f, 0.9f, 0.9f);
        gauge.setReading(fraction, 1, QString(), tint);
        const QImage drawn = renderGauge(gauge).convertToFormat(QImage::Format_RGB32);

        QPainterPath filled = band;
        if (fraction < 1) {
            // The sector of the band, and a disc at either end.
            QPainterPath sector;
            sector.moveTo(centre);
            sector.arcTo(QRectF(centre - QPointF(50, 50), QSizeF(100, 100)), 90, -fraction * 360);
            sector.closeSubpath();
            const double end = fraction * 2 * std::numbers::pi;
            QPainterPath ends;
            ends.setFillRule(Qt::WindingFill);
            ends.addEllipse(QPointF(centre.x(), centre.y() - radius), line / 2, line / 2);
            ends.addEllipse(QPointF(centre.x() + radius * std::sin(end), centre.y() - radius * std::cos(end)), line / 2,
                            line / 2);
            filled = band.intersected(sector).united(ends);
        }
        QImage expected(RingGauge::kFrame, RingGauge::kFrame, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.fillPath(band, QColor::fromRgbF(0.85f, 0.85f, 0.85f));
            QLinearGradient fade(QPointF(centre.x(), centre.y() - diameter / 2),
                                 QPointF(centre.x(), centre.y() + diameter / 2));
            QColor bottom = tint;
            bottom.setAlphaF(static_cast<float>(RingGauge::kBottomOpacity));
            fade.setColorAt(0, tint);
            fade.setColorAt(1, bottom);
            p.fillPath(filled, fade);
        }
        // Edge smoothing may differ by a few levels, more at the round ends
        // (Qt's path union flattens the circles into polygons); a wrong
        // angle, end or fade would differ by far more, and widely.
        int worst = 0;
        int differing = 0;
        for (int y = 0; y < RingGauge::kFrame; ++y) {
            for (int x = 0; x < RingGauge::kFrame; ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                const int difference = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, difference);
                differing += difference > 16;
            }
        }
        EXPECT_LE(worst, 64);
        EXPECT_LE(differing, 32);
    }
}

} // namespace
