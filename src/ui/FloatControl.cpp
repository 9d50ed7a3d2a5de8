#include "ui/FloatControl.h"

#include "store/Store.h"
#include "ui/X11Hints.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace {

// The pin: blue while the window floats, a gray pin struck through otherwise.
QIcon pinIcon(bool floating)
{
    const int size = 16;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = floating ? QColor(0, 122, 255) : QColor(142, 142, 147);
    p.setPen(QPen(tint, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(tint);
    // Head, collar and needle.
    p.drawEllipse(QRectF(5, 1.5, 6, 5));
    p.drawLine(QPointF(4, 8), QPointF(12, 8));
    p.drawLine(QPointF(8, 8), QPointF(8, 14.5));
    if (!floating)
        p.drawLine(QPointF(2.5, 2.5), QPointF(13.5, 13.5));
    p.end();
    return QIcon(pixmap);
}

} // namespace

FloatControl::FloatControl(QWidget* content, std::function<bool()> readSetting, const QString& accessibleName,
                           const QString& accessibleHint)
    : QObject(content),
      content_(content),
      readSetting_(std::move(readSetting))
{
    pin_ = new QToolButton(content);
    pin_->setAutoRaise(true);
    pin_->setCheckable(true);
    pin_->setObjectName(QStringLiteral("floatWindowToggle"));
    pin_->setAccessibleName(accessibleName);
    if (!accessibleHint.isEmpty()) {
        pin_->setAccessibleDescription(accessibleHint);
        pin_->setToolTip(accessibleHint);
    } else {
        pin_->setToolTip(accessibleName);
    }
    pin_->setContentsMargins(0, 0, 5, 0);
    refreshPin();
    connect(pin_, &QToolButton::clicked, this, [this] { setFloatWindow(!floatWindow_); });
    content_->installEventFilter(this);
}

std::function<bool()> FloatControl::storedSetting(qvstore::StoreContext& context)
{
    return [&context] {
        qvstore::FetchDescriptor first;
        first.limit = 1;
        auto rows = context.fetch<DBSchemaV1::DBModelApp>(first);
        if (!rows || rows.value().empty())
            return false;
        return rows.value().front()->FloatWindow();
    };
}

void FloatControl::setFloatWindow(bool on)
{
    if (on == floatWindow_) {
        refreshPin();
        return;
    }
    floatWindow_ = on;
    // From the first change on, floating or not, the window belongs to
    // every workspace.
    onAllWorkspaces_ = true;
    refreshPin();
    applyWindowFloat();
    emit floatWindowChanged(on);
}

void FloatControl::loadFloatSetting()
{
    setFloatWindow(readSetting_ ? readSetting_() : false);
}

void FloatControl::refreshPin()
{
    const QSignalBlocker block(pin_);
    pin_->setChecked(floatWindow_);
    pin_->setIcon(pinIcon(floatWindow_));
}

void FloatControl::applyWindowFloat()
{
    QWidget* window = content_->window();
    // Until the window exists on screen only the pin changes; showing the
    // window raises it when the flag is set by then.
    if (!window || !window->windowHandle())
        return;
    setStaysOnTop(floatWindow_);
    window->setWindowOpacity(1.0);
    requestAllWorkspaces();
}

void FloatControl::requestAllWorkspaces()
{
    QWidget* window = content_->window();
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        return;
    if (watchedHandle_ != handle) {
        if (watchedHandle_)
            watchedHandle_->removeEventFilter(this);
        watchedHandle_ = handle;
        handle->installEventFilter(this);
    }
    // Before the window is on screen the window system may still replace
    // its native window (Qt does when the stay-on-top flag changed), and
    // the window manager reads the request only once it manages the window:
    // ask again as soon as the window is shown.
    workspacesPending_ = !handle->isExposed();
    showOnAllWorkspaces(handle);
}

void FloatControl::adoptHostingWindow()
{
    QWidget* window = content_->window();
    if (!window || !window->windowHandle())
        return;
    if (aspect_) {
        QWindow* handle = window->windowHandle();
        const QSize ratio = *aspect_;
        // The window system reads the hint once the window is mapped.
        QTimer::singleShot(0, this, [handle, ratio] { applyAspectRatioHint(handle, ratio); });
    }
    // Only raise here; lowering happens through the pin alone.
    if (floatWindow_)
        setStaysOnTop(true);
}

void FloatControl::setStaysOnTop(bool on)
{
    QWidget* window = content_->window();
    QWindow* handle = window->windowHandle();
    // QWindow takes the hint without hiding the window (QWidget's own
    // setWindowFlags would hide it and run its show steps again).
    handle->setFlag(Qt::WindowStaysOnTopHint, on);
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    window->overrideWindowFlags(flags);
}

bool FloatControl::windowStaysOnTop() const
{
    QWidget* window = content_->window();
    if (!window || !window->windowHandle())
        return false;
    return window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

bool FloatControl::eventFilter(QObject* watched, QEvent* event)
{
    // Spontaneous shows come from the window system (restoring a minimised
    // window); only the program's own show places the window.
    if (watched == content_ && event->type() == QEvent::Show && !event->spontaneous()) {
        if (!adopted_) {
            adopted_ = true;
            adoptHostingWindow();
        }
        // The window manager forgets a window's states when it is hidden;
        // each showing asks again.
        if (onAllWorkspaces_)
            requestAllWorkspaces();
    }
    if (watched == watchedHandle_ && event->type() == QEvent::Expose && workspacesPending_
        && watchedHandle_->isExposed()) {
        workspacesPending_ = false;
        showOnAllWorkspaces(watchedHandle_);
    }
    return QObject::eventFilter(watched, event);
}
