/*
 * Paints the bevelled box into an image at the screen's pixel density, then copies that image onto
 * the widget on every paint. The image is redrawn only when the widget's size in pixels, its
 * device pixel ratio, or the palette's mid or window colour differ from the values it was drawn
 * with. drawBox strokes the two offset shadow outlines first and then the filled, outlined body
 * over them.
 */
#include "ui/widgets/BevelBox.h"

#include <QPainter>
#include <QPainterPath>

BevelBox::BevelBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bevelledBox"));
    // Leave room for the shadow lines outside the outline.
    setContentsMargins(1, 1, 1, 1);
}

void BevelBox::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The cache is sized in device pixels: a 100 × 40 widget at ratio 1.5 needs a 150 × 60 image.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const QColor mid = palette().color(QPalette::Mid);
    const QColor window = palette().color(QPalette::Window);
    if (cache_.size() != pixels || cache_.devicePixelRatio() != ratio || cacheMid_ != mid || cacheWindow_ != window) {
        cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(ratio);
        // Starts transparent so the corners outside the rounded shape stay clear when the image is
        // copied.
        cache_.fill(Qt::transparent);
        QPainter p(&cache_);
        drawBox(p);
        cacheMid_ = mid;
        cacheWindow_ = window;
    }
    QPainter(this).drawImage(QPointF(0, 0), cache_);
}

void BevelBox::drawBox(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    // The outline sits half a pixel inside so its 1-pixel line is sharp; the
    // shadows need one pixel on each side.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);

    auto shadow = [&](const QColor& colour, qreal dx, qreal dy) {
        QPainterPath path;
        path.addRoundedRect(box.translated(dx, dy), kRadius, kRadius);
        p.setPen(QPen(colour, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    QColor light(Qt::white);
    light.setAlphaF(0.6f);
    QColor dark(Qt::black);
    dark.setAlphaF(0.4f);
    // The light line is shifted up and left and the dark line down and right; both are drawn
    // before the body, so its fill hides their inner parts and only the outer edges show.
    shadow(light, -1, -1);
    shadow(dark, 1, 1);

    QPainterPath body;
    body.addRoundedRect(box, kRadius, kRadius);
    QPen outline(palette().color(QPalette::Mid), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    p.setPen(outline);
    p.setBrush(palette().color(QPalette::Window));
    p.drawPath(body);
}
