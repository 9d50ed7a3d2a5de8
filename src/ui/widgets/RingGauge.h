#pragma once

// A compact circular gauge: a closed ring filled clockwise from 12 o'clock
// in proportion to value / maximum, painted with a top-to-bottom tint
// gradient, with a short text in its centre. The ring is drawn at 1.4 times
// its natural size in a fixed 80 × 80 frame.
//
// The gauge only draws what it is given; the caller computes the texts and
// the tint. Setting a reading equal to the one shown repaints nothing, so a
// status record rewritten with the same texts costs no painting. When
// animated, a new value moves the ring linearly over 0.2 s in three frames,
// 15 a second (each frame wakes the program and puts a patch on the
// display, which on a window system costs more than drawing it); the centre
// text changes at once, the ring takes the new tint with the movement's
// first frame.
//
// Painting cost: the background and the empty track are drawn once into a
// cached face, the centre text is shaped and drawn into a copy of it once
// per text, the ring is drawn from per-pixel tables (RingRaster) rather
// than stroked, and every change repaints only the part of the gauge it
// touches: the text, or the part of the ring that moved since the last
// frame, and a new tint only where the ring is filled. Rings that move at
// the same time, in any window, share one frame timer and paint their
// frames as it fires, in that one wake-up: the rings of one window in one
// repaint of the window, so one patch goes to the display per frame.
//
// Main thread only, like every widget.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <memory>

class RingFrameDriver;
class RingRaster;

class RingGauge : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFrame = 80;
    static constexpr qreal kScale = 1.4;
    static constexpr qreal kNaturalDiameter = 50;
    static constexpr qreal kNaturalLineWidth = 4.5;
    static constexpr int kAnimationMs = 200;
    // Frames drawn per movement, evenly spaced, the last at its end.
    static constexpr int kAnimationFrames = 3;
    static constexpr qreal kBottomOpacity = 0.8;

    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    explicit RingGauge(QWidget* parent = nullptr);
    ~RingGauge() override;

    // The ring fills value / maximum, held to 0..1 (empty when the maximum
    // is not above 0). tint: the colour at the top of the gradient.
    void setReading(double value, double maximum, const QString& centreText, const QColor& tint);
    // Whether a change of the filled part moves over 0.2 s.
    void setAnimated(bool animated);
    bool animated() const { return animated_; }

    // The gauge's label and range texts: part of the gauge but not drawn by
    // this compact style (screen readers get the label as description).
    void setLabels(const QString& label, const QString& minimumText, const QString& maximumText);

    double value() const { return value_; }
    double maximum() const { return maximum_; }
    // The filled part the gauge is heading for, and the one drawn now.
    double fraction() const { return target_; }
    double shownFraction() const { return shown_; }
    const QString& centreText() const { return centreText_; }
    const QColor& tint() const { return tint_; }
    const QString& label() const { return label_; }
    const QString& minimumText() const { return minimumText_; }
    const QString& maximumText() const { return maximumText_; }

    // --- the ring's movement
    bool moving() const { return moving_; }
    // The clock the movement reads (a steady clock unless a test gives its
    // own; frames are then due only when the test steps the movement).
    void setClock(Clock clock);
    // Moves the ring to where the movement is at the clock's time now and
    // has that part repainted: what the frame timer does when a frame is
    // due. Public so that tests can step the movement on their own clock.
    void advanceMovement();
    // Milliseconds from the last frame (or the start) to the next one, while
    // moving.
    int nextFrameDelay() const { return frameDelay_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class RingFrameDriver;

    // advanceMovement without the repaint: returns the part to repaint.
    QRect stepMovement();
    // The part a new tint changes, the ring filled from `before` to `after`.
    QRect filledArea(double before, double after) const;
    void scheduleFrame(qint64 elapsed);
    void stopMovement();
    // Milliseconds until the next frame is due (may be below zero).
    qint64 untilNextFrame() const;
    // The part of the widget that changes when the filled part goes from
    // one fraction to another.
    QRect ringArea(double from, double to) const;
    // Where the centre text is drawn.
    QPointF textPosition() const;
    QRect textArea() const;
    void prepareImages();
    void layOutText();
    // Draws the centre text into the face.
    void letterFace();

    double value_ = 0;
    double maximum_ = 1;
    double target_ = 0;
    double shown_ = 0;
    QString centreText_;
    QColor tint_;
    QString label_;
    QString minimumText_;
    QString maximumText_;
    bool animated_ = false;

    Clock clock_;
    bool moving_ = false;
    qint64 moveStart_ = 0;
    double moveFrom_ = 0;
    qint64 nextFrameAt_ = 0;
    int frameDelay_ = 0;
    // The tint changed as the movement began: its first frame repaints the
    // whole filled part.
    bool recolourWithFrame_ = false;

    // Background and track, in device pixels; null when they must be drawn
    // again. The canvas is the face with the filled part over it, composed
    // anew for each repainted part.
    QImage face_;
    QImage canvas_;
    // The face with the centre text drawn in; rebuilt when either changes.
    QImage lettered_;
    bool letteredValid_ = false;
    std::shared_ptr<const RingRaster> raster_;
    // The centre text, shaped once per text.
    QTextLayout text_;
    QSizeF textSize_;
    qreal textIndent_ = 0;
    QFont textFont_;
    bool textFontValid_ = false;
    bool textValid_ = false;
};
