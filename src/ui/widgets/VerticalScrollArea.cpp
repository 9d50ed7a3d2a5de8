#include "ui/widgets/VerticalScrollArea.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// The least height the area keeps, in lines of text.
constexpr int kMinimumLines = 6;

} // namespace

VerticalScrollArea::VerticalScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
}

void VerticalScrollArea::setContent(QWidget* content)
{
    setWidget(content);
    content->installEventFilter(this);
    updateGeometry();
}

int VerticalScrollArea::sideRoom() const
{
    // The bar's width is kept whether or not it shows, so showing it never
    // takes width from the content.
    return verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

QSize VerticalScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const QSize whole = content->sizeHint().expandedTo(content->minimumSizeHint());
    return {whole.width() + sideRoom(), whole.height() + 2 * frameWidth()};
}

QSize VerticalScrollArea::minimumSizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::minimumSizeHint();
    const QSize least = content->minimumSizeHint();
    const int lines = kMinimumLines * fontMetrics().height();
    return {least.width() + sideRoom(), std::min(std::max(least.height(), 0), lines) + 2 * frameWidth()};
}

bool VerticalScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's layout changed: its sizes, and so ours, may have too.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
