#include "ui/widgets/RingGauge.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

RingGauge::RingGauge(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tint_ = QColor::fromHsvF(0.33f, 0.9f, 0.9f);
    animation_.setDuration(kAnimationMs);
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double next = v.toDouble();
        if (next != shown_) {
            shown_ = next;
            update();
        }
    });
}

QSize RingGauge::sizeHint() const
{
    return {kFrame, kFrame};
}

QSize RingGauge::minimumSizeHint() const
{
    return sizeHint();
}

void RingGauge::setAnimated(bool animated)
{
    animated_ = animated;
}

void RingGauge::setLabels(const QString& label, const QString& minimumText, const QString& maximumText)
{
    label_ = label;
    minimumText_ = minimumText;
    maximumText_ = maximumText;
    setAccessibleDescription(label);
}

void RingGauge::setReading(double value, double maximum, const QString& centreText, const QColor& tint)
{
    const double target = maximum > 0 && std::isfinite(value) ? std::clamp(value / maximum, 0.0, 1.0) : 0.0;
    value_ = value;
    maximum_ = maximum;
    const bool textOrTint = centreText != centreText_ || tint != tint_;
    centreText_ = centreText;
    tint_ = tint;

    if (target != target_) {
        target_ = target;
        if (animated_) {
            // Start from wherever the ring is drawn now, also mid-movement.
            animation_.stop();
            animation_.setStartValue(shown_);
            animation_.setEndValue(target_);
            animation_.start();
        } else {
            animation_.stop();
            shown_ = target_;
            update();
            return;
        }
    }
    if (textOrTint)
        update();
}

void RingGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QPointF centre = QRectF(rect()).center();
    const qreal diameter = kNaturalDiameter * kScale;
    const qreal line = kNaturalLineWidth * kScale;
    const qreal ringDiameter = diameter - line;
    const QRectF ring(centre.x() - ringDiameter / 2, centre.y() - ringDiameter / 2, ringDiameter, ringDiameter);

    // The empty track: the text colour faintly over the window colour,
    // mixed here so the pen is opaque (Qt strokes a wide translucent pen
    // through a much slower path).
    const QColor text = palette().color(QPalette::WindowText);
    const QColor window = palette().color(QPalette::Window);
    auto mix = [](float a, float b) { return a * 0.15f + b * 0.85f; };
    const QColor track = QColor::fromRgbF(mix(text.redF(), window.redF()), mix(text.greenF(), window.greenF()),
                                          mix(text.blueF(), window.blueF()));
    p.setPen(QPen(track, line));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);

    if (shown_ > 0) {
        QLinearGradient gradient(QPointF(centre.x(), centre.y() - diameter / 2),
                                 QPointF(centre.x(), centre.y() + diameter / 2));
        QColor bottom = tint_;
        bottom.setAlphaF(static_cast<float>(tint_.alphaF() * kBottomOpacity));
        gradient.setColorAt(0, tint_);
        gradient.setColorAt(1, bottom);
        if (shown_ >= 1) {
            p.setPen(QPen(QBrush(gradient), line));
            p.drawEllipse(ring);
        } else {
            p.setPen(QPen(QBrush(gradient), line, Qt::SolidLine, Qt::RoundCap));
            // From 12 o'clock, clockwise (negative spans run clockwise).
            const int span = -std::max(1, static_cast<int>(std::lround(shown_ * 360 * 16)));
            p.drawArc(ring, 90 * 16, span);
        }
    }

    if (!centreText_.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(text);
        const qreal inner = ringDiameter - line - 2;
        const QString text = QFontMetricsF(font).elidedText(centreText_, Qt::ElideRight, inner);
        p.drawText(ring, Qt::AlignCenter, text);
    }
}
