/*
 * Each icon is looked up in the desktop theme first. Where the theme has none, the plus and copy
 * icons are painted with antialiasing on a transparent 32-pixel square, in colours read from the
 * widget's palette at call time. The bin falls back to the style's standard icon. A drawn icon
 * therefore keeps the colours of the palette it was made with.
 */
#include "ui/widgets/Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <functional>

namespace {

constexpr int kSide = 32;

// The theme's icon of that name, or a picture drawn on a clear square.
QIcon themedOrDrawn(const char* name, const std::function<void(QPainter&)>& draw)
{
    QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    // A theme icon takes precedence, so the drawn picture and the palette colours are used only
    // without one.
    if (!themed.isNull())
        return themed;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return QIcon(pixmap);
}

} // namespace

QIcon plusIcon(const QWidget& widget)
{
    const QColor ink = widget.palette().color(QPalette::ButtonText);
    return themedOrDrawn("list-add", [ink](QPainter& p) {
        p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
        // Strokes from 6 to 26 centre the cross on 16 in the 32-pixel square.
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
    });
}

QIcon trashIcon(const QWidget& widget)
{
    return QIcon::fromTheme(QStringLiteral("user-trash"), widget.style()->standardIcon(QStyle::SP_TrashIcon));
}

QIcon copyIcon(const QWidget& widget)
{
    const QPalette& palette = widget.palette();
    return themedOrDrawn("edit-copy", [palette](QPainter& p) {
        p.setPen(QPen(palette.color(QPalette::ButtonText), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(11, 3, 17, 20), 3, 3);
        // The front sheet is filled with the button colour so it hides the back sheet where they
        // overlap.
        p.setBrush(palette.color(QPalette::Button));
        p.drawRoundedRect(QRectF(4, 9, 17, 20), 3, 3);
    });
}
