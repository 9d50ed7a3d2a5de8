#include "ui/widgets/RingGauge.h"

#include "ui/widgets/RingRaster.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Geometry {
    QPointF centre;
    qreal diameter;
    qreal line;
    QRectF ring; // the line's middle runs along this circle
};

Geometry geometryOf(const QRect& widget)
{
    Geometry g;
    g.centre = QRectF(widget).center();
    g.diameter = RingGauge::kNaturalDiameter * RingGauge::kScale;
    g.line = RingGauge::kNaturalLineWidth * RingGauge::kScale;
    const qreal ringDiameter = g.diameter - g.line;
    g.ring = QRectF(g.centre.x() - ringDiameter / 2, g.centre.y() - ringDiameter / 2, ringDiameter, ringDiameter);
    return g;
}

// The point `degrees` clockwise from 12 o'clock on the ring's middle line.
QPointF pointOnRing(const Geometry& g, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return {g.centre.x() + radius * std::sin(a), g.centre.y() - radius * std::cos(a)};
}

} // namespace

// One timer for every moving ring: rings that move together (the power and
// current rings after a status) are advanced and painted in the same
// wake-up, instead of each waking the program on its own.
class RingFrameDriver : public QObject {
public:
    static RingFrameDriver& instance()
    {
        static QPointer<RingFrameDriver> driver;
        if (!driver)
            driver = new RingFrameDriver(QCoreApplication::instance());
        return *driver;
    }

    void add(RingGauge* gauge)
    {
        if (std::find(moving_.begin(), moving_.end(), gauge) == moving_.end())
            moving_.push_back(gauge);
        schedule();
    }

    void remove(RingGauge* gauge)
    {
        moving_.erase(std::remove(moving_.begin(), moving_.end(), gauge), moving_.end());
        if (moving_.empty())
            timer_.stop();
    }

private:
    // A frame due this soon is drawn with the others now.
    static constexpr qint64 kEarlyMs = 3;

    explicit RingFrameDriver(QObject* parent) : QObject(parent)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &RingFrameDriver::tick);
    }

    void schedule()
    {
        qint64 soonest = RingGauge::kAnimationMs;
        for (const RingGauge* gauge : moving_)
            soonest = std::min(soonest, gauge->untilNextFrame());
        timer_.start(static_cast<int>(std::max<qint64>(1, soonest)));
    }

    void tick()
    {
        // What moved, per window, in the window's coordinates.
        std::vector<std::pair<QWidget*, QRegion>> windows;
        const std::vector<RingGauge*> due = moving_; // advancing may end a movement
        for (RingGauge* gauge : due) {
            if (gauge->untilNextFrame() > kEarlyMs)
                continue;
            const QRect moved = gauge->stepMovement();
            if (moved.isEmpty())
                continue;
            QWidget* window = gauge->window();
            auto it =
                std::find_if(windows.begin(), windows.end(), [window](const auto& w) { return w.first == window; });
            if (it == windows.end())
                it = windows.insert(windows.end(), {window, QRegion()});
            it->second += moved.translated(gauge->mapTo(window, QPoint(0, 0)));
        }
        // Each window paints the frame now, in one pass for all its rings,
        // rather than by a posted repaint request, which would wake the
        // event loop once more for every frame.
        for (auto& [window, region] : windows)
            window->repaint(region);
        if (!moving_.empty())
            schedule();
    }

    QTimer timer_;
    std::vector<RingGauge*> moving_;
};

RingGauge::RingGauge(QWidget* parent) : QWidget(parent), clock_(steadyMilliseconds)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Every pixel comes from the cached face, background included. The
    // gauge is still not marked opaque: a window's repaint never reaches an
    // opaque child, and the frames of all rings moving in a window are
    // painted by one repaint of the window.
    tint_ = QColor::fromHsvF(0.33f, 0.9f, 0.9f);
}

RingGauge::~RingGauge()
{
    stopMovement();
}

QSize RingGauge::sizeHint() const
{
    return {kFrame, kFrame};
}

QSize RingGauge::minimumSizeHint() const
{
    return sizeHint();
}

void RingGauge::setAnimated(bool animated)
{
    animated_ = animated;
}

void RingGauge::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void RingGauge::setLabels(const QString& label, const QString& minimumText, const QString& maximumText)
{
    label_ = label;
    minimumText_ = minimumText;
    maximumText_ = maximumText;
    setAccessibleDescription(label);
}

void RingGauge::setReading(double value, double maximum, const QString& centreText, const QColor& tint)
{
    const double target = maximum > 0 && std::isfinite(value) ? std::clamp(value / maximum, 0.0, 1.0) : 0.0;
    value_ = value;
    maximum_ = maximum;
    QRect dirty;
    if (centreText != centreText_) {
        dirty = textValid_ ? textArea() : rect();
        centreText_ = centreText;
        layOutText();
        dirty |= textArea();
    }
    bool recolour = false;
    if (tint != tint_) {
        tint_ = tint;
        recolour = true;
    }

    const double shownBefore = shown_;
    if (target != target_) {
        target_ = target;
        if (animated_) {
            // Start from wherever the ring is drawn now, also mid-movement.
            moveFrom_ = shown_;
            moveStart_ = clock_();
            moving_ = true;
            scheduleFrame(0);
            RingFrameDriver::instance().add(this);
            // The first frame repaints the whole arc anyway.
            recolourWithFrame_ = recolourWithFrame_ || recolour;
            recolour = false;
        } else {
            stopMovement();
            const double before = shown_;
            shown_ = target_;
            dirty |= ringArea(before, shown_);
            recolour = recolour || recolourWithFrame_;
            recolourWithFrame_ = false;
        }
    }
    if (recolour)
        dirty |= filledArea(shownBefore, shown_);
    if (!dirty.isEmpty())
        update(dirty);
}

void RingGauge::scheduleFrame(qint64 elapsed)
{
    // Frames fall on even steps of the movement's time, the last exactly at
    // its end, whenever the one before was drawn.
    const double step = static_cast<double>(kAnimationMs) / kAnimationFrames;
    const double next = std::floor(static_cast<double>(elapsed) / step) + 1;
    const auto due = std::min<qint64>(kAnimationMs, static_cast<qint64>(std::ceil(next * step - 1e-9)));
    frameDelay_ = static_cast<int>(std::max<qint64>(1, due - elapsed));
    nextFrameAt_ = moveStart_ + elapsed + frameDelay_;
}

qint64 RingGauge::untilNextFrame() const
{
    return nextFrameAt_ - clock_();
}

void RingGauge::stopMovement()
{
    if (!moving_)
        return;
    moving_ = false;
    if (QCoreApplication::instance())
        RingFrameDriver::instance().remove(this);
}

void RingGauge::advanceMovement()
{
    const QRect moved = stepMovement();
    if (!moved.isEmpty())
        update(moved);
}

QRect RingGauge::stepMovement()
{
    if (!moving_)
        return {};
    const qint64 elapsed = std::max<qint64>(0, clock_() - moveStart_);
    const double before = shown_;
    if (elapsed >= kAnimationMs) {
        shown_ = target_;
        stopMovement();
    } else {
        shown_ = moveFrom_ + (target_ - moveFrom_) * static_cast<double>(elapsed) / kAnimationMs;
        scheduleFrame(elapsed);
    }
    if (recolourWithFrame_) {
        recolourWithFrame_ = false;
        return filledArea(before, shown_);
    }
    return shown_ != before ? ringArea(before, shown_) : QRect();
}

QRect RingGauge::filledArea(double before, double after) const
{
    // A new tint changes every filled pixel: those filled before and after.
    return ringArea(0, std::max(before, after));
}

QRect RingGauge::ringArea(double from, double to) const
{
    const Geometry g = geometryOf(rect());
    const double radius = g.ring.width() / 2;
    const double low = std::clamp(std::min(from, to), 0.0, 1.0) * 360;
    const double high = std::clamp(std::max(from, to), 0.0, 1.0) * 360;
    // The arc's extreme points: its ends and the quarters it passes.
    QPointF least = pointOnRing(g, radius, low);
    QPointF most = least;
    auto include = [&](double degrees) {
        const QPointF at = pointOnRing(g, radius, degrees);
        least = QPointF(std::min(least.x(), at.x()), std::min(least.y(), at.y()));
        most = QPointF(std::max(most.x(), at.x()), std::max(most.y(), at.y()));
    };
    include(high);
    for (double quarter = std::ceil(low / 90) * 90; quarter < high; quarter += 90)
        include(quarter);
    // The line's half width, the round cap and a pixel of edge smoothing.
    const qreal margin = g.line / 2 + 2;
    return QRectF(least, most).adjusted(-margin, -margin, margin, margin).toAlignedRect() & rect();
}

QPointF RingGauge::textPosition() const
{
    // Centred in the ring, as a single line is centred in a rectangle.
    const QRectF ring = geometryOf(rect()).ring;
    return {ring.x() + (ring.width() - textSize_.width()) / 2, ring.y() + (ring.height() - textSize_.height()) / 2};
}

QRect RingGauge::textArea() const
{
    // A pixel more at either side for glyphs that reach past their advance.
    return QRectF(textPosition(), textSize_).adjusted(-2, -1, 2, 1).toAlignedRect() & rect();
}

void RingGauge::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        face_ = QImage();
        textFontValid_ = false;
        textValid_ = false;
        update();
        break;
    default: break;
    }
}

void RingGauge::prepareImages()
{
    const qreal ratio = devicePixelRatioF();
    const Geometry g = geometryOf(rect());
    RingRaster::Shape shape;
    shape.image = (QSizeF(size()) * ratio).toSize();
    shape.centre = g.centre * ratio;
    shape.radius = g.ring.width() / 2 * ratio;
    shape.lineWidth = g.line * ratio;
    shape.fadeTop = (g.centre.y() - g.diameter / 2) * ratio;
    shape.fadeHeight = g.diameter * ratio;
    raster_ = RingRaster::forShape(shape);

    face_ = QImage(shape.image, QImage::Format_RGB32);
    face_.setDevicePixelRatio(ratio);
    {
        QPainter p(&face_);
        p.fillRect(rect(), palette().brush(backgroundRole()));
    }
    // The empty track: the text colour faintly over the window colour.
    const QColor text = palette().color(QPalette::WindowText);
    const QColor window = palette().color(QPalette::Window);
    auto mix = [](float a, float b) { return a * 0.15f + b * 0.85f; };
    const QColor track = QColor::fromRgbF(mix(text.redF(), window.redF()), mix(text.greenF(), window.greenF()),
                                          mix(text.blueF(), window.blueF()));
    raster_->draw(face_, face_.rect(), 1, track);
    canvas_ = face_.copy();
    letteredValid_ = false;
}

void RingGauge::layOutText()
{
    if (!textFontValid_) {
        // Kept from text to text: a font made afresh is looked up in the
        // font database again, which costs more than shaping the text.
        textFont_ = font();
        textFont_.setPixelSize(12);
        textFontValid_ = true;
    }
    const Geometry g = geometryOf(rect());
    const qreal inner = g.ring.width() - g.line - 2;
    // One line, laid out as a text drawn centred in a rectangle is, so it
    // lands on the same pixels.
    auto layOut = [this](const QString& text) {
        text_.setFont(textFont_);
        text_.setText(text);
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        text_.setTextOption(option);
        text_.setCacheEnabled(true);
        text_.beginLayout();
        QTextLine line = text_.createLine();
        line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
        const qreal top = std::ceil(QFontMetricsF(textFont_).leading());
        line.setPosition(QPointF(0, top));
        text_.endLayout();
        textSize_ = QSizeF(line.naturalTextWidth(), top + line.height());
        textIndent_ = (line.naturalTextWidth() - line.horizontalAdvance()) / 2;
    };
    layOut(centreText_);
    if (textSize_.width() > inner)
        layOut(QFontMetricsF(textFont_).elidedText(centreText_, Qt::ElideRight, inner));
    textValid_ = true;
    letteredValid_ = false;
}

void RingGauge::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    if (face_.isNull() || face_.devicePixelRatio() != ratio || face_.size() != (QSizeF(size()) * ratio).toSize())
        prepareImages();
    if (!textValid_)
        layOutText();

    // The face under the repainted part, the filled part over it.
    const QRect area = event->rect() & rect();
    const QRect pixels =
        QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio).toAlignedRect()
        & canvas_.rect();
    if (!letteredValid_)
        letterFace();
    const auto offset = [&pixels](const QImage& image) {
        return static_cast<qsizetype>(pixels.top()) * image.bytesPerLine() + static_cast<qsizetype>(pixels.left()) * 4;
    };
    const uchar* from = lettered_.constBits() + offset(lettered_);
    uchar* to = canvas_.bits() + offset(canvas_);
    for (int y = pixels.top(); y <= pixels.bottom();
         ++y, from += lettered_.bytesPerLine(), to += canvas_.bytesPerLine())
        std::memcpy(to, from, static_cast<std::size_t>(pixels.width()) * 4);
    raster_->draw(canvas_, pixels, shown_, tint_, kBottomOpacity);

    QPainter p(this);
    p.drawImage(QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio, pixels.height() / ratio),
                canvas_, QRectF(pixels));
}

void RingGauge::letterFace()
{
    // The text lies inside the ring, clear of the filled part, so it can be
    // drawn under it once per text rather than over it in every frame.
    lettered_ = face_.copy();
    if (!centreText_.isEmpty()) {
        QPainter p(&lettered_);
        p.setPen(palette().color(QPalette::WindowText));
        text_.draw(&p, textPosition() + QPointF(textIndent_, 0));
    }
    letteredValid_ = true;
}
