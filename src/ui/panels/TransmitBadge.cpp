/*
 * Draws the transmit/receive badge. setBadge stores the optional badge, shows or hides the widget
 * and asks for a new layout and paint. sizeHint sizes the widget to the bold text plus margin and
 * stroke on every side. paintEvent strokes a rounded border and draws centred text, both in
 * colour(): green when the badge's receive flag is set, red otherwise, including when there is no
 * badge.
 */
#include "ui/panels/TransmitBadge.h"

#include "ui/widgets/Colours.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

TransmitBadge::TransmitBadge(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("transmitBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
}

QColor TransmitBadge::colour() const
{
    return toQColor(badge_ && badge_->receive ? Colour::green() : Colour::red());
}

QFont TransmitBadge::boldFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

void TransmitBadge::setBadge(const std::optional<buttons::Badge>& badge)
{
    // Returning early on an equal badge means repeated updates with the same value cause no
    // relayout and no repaint.
    if (badge == badge_)
        return;
    badge_ = badge;
    // The text is the amplifier's: only ever drawn as plain text.
    setAccessibleName(badge_ ? QString::fromStdString(badge_->text) : QString());
    setVisible(badge_.has_value());
    updateGeometry();
    update();
}

QSize TransmitBadge::sizeHint() const
{
    if (!badge_)
        return {0, 0};
    const QFontMetrics metrics(boldFont());
    const int inset = kMargin + static_cast<int>(kStroke);
    // The inset is kMargin plus the stroke, 2 + 2 = 4 pixels, so text 40 wide and 16 high gives a
    // 48 by 24 hint.
    return {metrics.horizontalAdvance(QString::fromStdString(badge_->text)) + 2 * inset, metrics.height() + 2 * inset};
}

QSize TransmitBadge::minimumSizeHint() const
{
    // Equal to the hint, so a layout never squeezes the badge below its text.
    return sizeHint();
}

void TransmitBadge::paintEvent(QPaintEvent*)
{
    if (!badge_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = colour();
    // The rectangle is pulled in by half the stroke on each side, so the whole 2-pixel pen stays
    // inside the widget and is not clipped.
    const QRectF box = QRectF(rect()).adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
    p.setPen(QPen(c, kStroke));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, kRadius, kRadius);
    p.setFont(boldFont());
    p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(badge_->text));
}
