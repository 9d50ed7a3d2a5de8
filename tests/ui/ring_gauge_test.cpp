#include "ui/widgets/RingGauge.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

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
    RingGauge rf;
    rf.setAnimated(true);
    RingGauge volts;
    const QColor tint = Qt::green;

    rf.setReading(100, 1000, QStringLiteral("100 W"), tint);
    rf.animation().setCurrentTime(RingGauge::kAnimationMs);
    ASSERT_DOUBLE_EQ(rf.shownFraction(), 0.1);
    volts.setReading(10, 100, QStringLiteral("10.0 V"), tint);
    ASSERT_DOUBLE_EQ(volts.shownFraction(), 0.1);

    rf.setReading(900, 1000, QStringLiteral("900 W"), tint);
    volts.setReading(90, 100, QStringLiteral("90.0 V"), tint);
    // The text follows at once; the ring starts where it was.
    EXPECT_EQ(rf.centreText(), QStringLiteral("900 W"));
    EXPECT_DOUBLE_EQ(rf.fraction(), 0.9);
    EXPECT_DOUBLE_EQ(rf.shownFraction(), 0.1);
    EXPECT_EQ(rf.animation().duration(), 200);
    EXPECT_EQ(rf.animation().state(), QAbstractAnimation::Running);
    rf.animation().setCurrentTime(50);
    EXPECT_NEAR(rf.shownFraction(), 0.3, 1e-9);
    rf.animation().setCurrentTime(100);
    EXPECT_NEAR(rf.shownFraction(), 0.5, 1e-9);
    rf.animation().setCurrentTime(200);
    EXPECT_DOUBLE_EQ(rf.shownFraction(), 0.9);

    // The voltage jumps.
    EXPECT_DOUBLE_EQ(volts.shownFraction(), 0.9);
    EXPECT_EQ(volts.animation().state(), QAbstractAnimation::Stopped);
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

} // namespace
