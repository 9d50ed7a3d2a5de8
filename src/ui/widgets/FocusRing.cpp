#include "ui/widgets/FocusRing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

class FocusRing final : public QObject {
public:
    explicit FocusRing(QWidget* control) : QObject(control) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* control = static_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || painting_ || !control->hasFocus())
            return false;
        // Let the control paint first (the event comes back here and
        // passes), then draw over it within the same paint.
        painting_ = true;
        QCoreApplication::sendEvent(control, event);
        painting_ = false;
        QPainter p(control);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(control->palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(control->rect()).adjusted(1, 1, -1, -1), 3, 3);
        return true;
    }

private:
    bool painting_ = false;
};

} // namespace

void addFocusRing(QWidget* control)
{
    control->installEventFilter(new FocusRing(control));
}
