/*
 * Paints a fixed-size round lamp filled with its Colour and ringed in the colour lampRing picks
 * from the palette. A factory installed once gives every LED an accessible interface with no role,
 * marked invisible and without text, so assistive tools pass over it. setColour repaints only when
 * the colour differs.
 */
#include "ui/widgets/LED.h"

#include "ui/widgets/Colours.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPen>

#include <mutex>

namespace {

// Keeps the lamp out of the accessibility tree's readable content.
class HiddenLampAccessible final : public QAccessibleWidget {
public:
    explicit HiddenLampAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) { }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* lampAccessibleFactory(const QString& key, QObject* object)
{
    // Matched by class name; any other object gets nullptr, leaving it to other factories.
    if (key == QLatin1String("LED") && object && object->isWidgetType())
        return new HiddenLampAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

LED::LED(Colour colour, QWidget* parent) : QWidget(parent), colour_(colour)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(lampAccessibleFactory); });
    // The lamp keeps its size whatever room its row offers.
    setFixedSize(kDiameter, kDiameter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A translucent background keeps the area outside the circle clear over the parent.
    setAttribute(Qt::WA_TranslucentBackground);
}

void LED::setColour(Colour colour)
{
    // The same colour schedules no repaint.
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

QSize LED::sizeHint() const
{
    return {kDiameter, kDiameter};
}

QSize LED::minimumSizeHint() const
{
    return sizeHint();
}

void LED::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen ring(lampRing(palette()));
    ring.setWidthF(1.0);
    ring.setCapStyle(Qt::FlatCap);
    ring.setJoinStyle(Qt::MiterJoin);
    ring.setStyle(Qt::SolidLine);
    painter.setPen(ring);
    painter.setBrush(toQColor(colour_));
    // Half a pixel in, so the 1-pixel ring lies fully inside the 10 × 10 frame.
    const qreal inset = 0.5;
    // Inset by half the pen width on each side, so the stroke, which is centred on the ellipse's
    // edge, stays within the widget.
    painter.drawEllipse(QRectF(inset, inset, kDiameter - 2 * inset, kDiameter - 2 * inset));
}
