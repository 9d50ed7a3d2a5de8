/*
 * Sizes the check box to its style's indicator plus a fixed margin on every side, and paints the
 * indicator inset by that margin. The style's own focus state is removed, and while the box has
 * focus a highlight-coloured rounded frame is drawn in the margin instead.
 */
#include "ui/widgets/BareCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Room around the box for the focus frame.
constexpr int kFrameMargin = 3;

} // namespace

BareCheckBox::BareCheckBox(QWidget* parent) : QCheckBox(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BareCheckBox::sizeHint() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    // For example, a 16 × 16 indicator asks for 22 × 22.
    return box.size() + QSize(2 * kFrameMargin, 2 * kFrameMargin);
}

void BareCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const bool focused = opt.state & QStyle::State_HasFocus;
    // The style's focus mark is cleared so that only the frame drawn below marks focus.
    opt.state &= ~QStyle::State_HasFocus;
    opt.rect = rect().adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
    p.drawControl(QStyle::CE_CheckBox, opt);
    if (focused) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
}
