/*
 * Draws one radio option as a clickable button. setSelected stores the state and repaints only on
 * change, sizeHint reserves room for circle, gap and label, and paintEvent draws the outline, a
 * dot while selected, the label and a dotted frame while focused.
 */
#include "ui/widgets/RadioButtonField.h"

#include <QPainter>

namespace {
constexpr int kCircle = 18;
constexpr int kDot = 8;
constexpr int kGap = 6;
} // namespace

RadioButtonField::RadioButtonField(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
}

void RadioButtonField::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

QSize RadioButtonField::sizeHint() const
{
    const QFontMetrics fm(font());
    // The extra 2 covers the 1-pixel inset on each side; a 40-pixel label gives a width of 18 + 6
    // + 40 + 2 = 66.
    return {kCircle + kGap + fm.horizontalAdvance(text()) + 2, std::max(kCircle, fm.height()) + 2};
}

void RadioButtonField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the circle vertically; a 24-pixel height gives top 3.
    const qreal top = (height() - kCircle) / 2.0;
    const QRectF circle(1, top, kCircle, kCircle);
    // The stroke lies inside the circle's edge, so the circle keeps its size.
    QPen pen(isEnabled() ? QColor(Qt::gray) : QColor(Qt::lightGray), 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (selected_) {
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? QColor(Qt::blue) : QColor(Qt::gray));
        const QPointF c = circle.center();
        p.drawEllipse(QRectF(c.x() - kDot / 2.0, c.y() - kDot / 2.0, kDot, kDot));
    }
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The text begins at x = 1 + 18 + 6 = 25, just past the circle and gap.
    const QRect textRect(1 + kCircle + kGap, 0, width() - kCircle - kGap - 1, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        QPen focus(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        p.setPen(focus);
        p.setBrush(Qt::NoBrush);
        // Shrinking by one keeps the 1-wide frame's right and bottom edges inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
