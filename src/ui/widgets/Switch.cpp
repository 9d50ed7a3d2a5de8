/*
 * Paints a checkable button as a rounded track with a round knob, both centred in the widget. Each
 * paint takes everything from isChecked, isEnabled and hasFocus; the switch keeps no state beyond
 * QAbstractButton's.
 */
#include "ui/widgets/Switch.h"

#include <QPainter>

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track, with room around it for the focus ring.
    const QSizeF trackSize(34, 18);
    // At the 42 by 26 size hint the track sits at (4, 4) to (38, 22), so the focus ring, 3 pixels
    // further out, still keeps a pixel inside the widget.
    const QRectF track((width() - trackSize.width()) / 2.0, (height() - trackSize.height()) / 2.0, trackSize.width(),
                       trackSize.height());
    const qreal radius = track.height() / 2.0;
    QColor on = palette().color(QPalette::Highlight);
    QColor off = palette().color(QPalette::Mid);
    if (!isEnabled()) {
        // Disabled, both track colours are drawn at the same reduced opacity, so on and off stay
        // distinguishable.
        on.setAlpha(110);
        off.setAlpha(110);
    }
    if (hasFocus()) {
        const QRectF ring = track.adjusted(-3, -3, 3, 3);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(ring, ring.height() / 2.0, ring.height() / 2.0);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? on : off);
    p.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 4;
    // The knob is 14 pixels across with a 2-pixel inset: for the track above it spans 6 to 20 when
    // off and 22 to 36 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(235, 235, 235));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
