#include "ui/FloatControl.h"

#include "store/Store.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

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
    : QObject(content), content_(content), readSetting_(std::move(readSetting))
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
    if (watched == content_ && event->type() == QEvent::Show && !event->spontaneous() && !adopted_) {
        adopted_ = true;
        adoptHostingWindow();
    }
    return QObject::eventFilter(watched, event);
}

// --- X11 aspect hint -------------------------------------------------------
//
// Qt has no aspect-ratio call, but X11 window managers honour the aspect
// fields of WM_NORMAL_HINTS. The xcb library is already loaded by Qt's X11
// platform plugin; it is looked up at run time so that the program links no
// X11 library of its own and the hint is simply skipped elsewhere.

namespace {

struct XcbCookie {
    unsigned int sequence;
};
struct XcbGetPropertyReply {
    std::uint8_t response_type;
    std::uint8_t format;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t type;
    std::uint32_t bytes_after;
    std::uint32_t value_len;
    std::uint8_t pad0[12];
};

using GetPropertyFn = XcbCookie (*)(void*, std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                    std::uint32_t);
using GetPropertyReplyFn = XcbGetPropertyReply* (*)(void*, XcbCookie, void**);
using GetPropertyValueFn = void* (*)(const XcbGetPropertyReply*);
using ChangePropertyFn = XcbCookie (*)(void*, std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                       std::uint8_t, std::uint32_t, const void*);
using FlushFn = int (*)(void*);

constexpr std::uint32_t kAtomWmNormalHints = 40;
constexpr std::uint32_t kAtomWmSizeHints = 41;
constexpr std::uint32_t kPAspect = 1u << 7;
constexpr std::size_t kSizeHintFields = 18;

} // namespace

bool applyAspectRatioHint(QWindow* window, QSize ratio)
{
    if (!window || ratio.width() <= 0 || ratio.height() <= 0)
        return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return false;
    auto getProperty = reinterpret_cast<GetPropertyFn>(dlsym(lib, "xcb_get_property"));
    auto getReply = reinterpret_cast<GetPropertyReplyFn>(dlsym(lib, "xcb_get_property_reply"));
    auto getValue = reinterpret_cast<GetPropertyValueFn>(dlsym(lib, "xcb_get_property_value"));
    auto changeProperty = reinterpret_cast<ChangePropertyFn>(dlsym(lib, "xcb_change_property"));
    auto flush = reinterpret_cast<FlushFn>(dlsym(lib, "xcb_flush"));
    if (!getProperty || !getReply || !getValue || !changeProperty || !flush) {
        dlclose(lib);
        return false;
    }
    void* connection = x11->connection();
    const auto windowId = static_cast<std::uint32_t>(window->winId());

    // Keep what Qt already set (sizes, gravity) and add the aspect fields.
    std::array<std::uint32_t, kSizeHintFields> hints{};
    XcbCookie cookie = getProperty(connection, 0, windowId, kAtomWmNormalHints, kAtomWmSizeHints, 0,
                                   kSizeHintFields);
    if (XcbGetPropertyReply* reply = getReply(connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto* values = static_cast<const std::uint32_t*>(getValue(reply));
            for (std::size_t i = 0; i < kSizeHintFields && i < reply->value_len; ++i)
                hints[i] = values[i];
        }
        std::free(reply);
    }
    hints[0] |= kPAspect;
    hints[11] = static_cast<std::uint32_t>(ratio.width());
    hints[12] = static_cast<std::uint32_t>(ratio.height());
    hints[13] = static_cast<std::uint32_t>(ratio.width());
    hints[14] = static_cast<std::uint32_t>(ratio.height());
    changeProperty(connection, 0 /* replace */, windowId, kAtomWmNormalHints, kAtomWmSizeHints, 32,
                   kSizeHintFields, hints.data());
    flush(connection);
    dlclose(lib);
    return true;
}
