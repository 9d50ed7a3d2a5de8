#pragma once

// A compact circular gauge: a closed ring filled clockwise from 12 o'clock
// in proportion to value / maximum, painted with a top-to-bottom tint
// gradient, with a short text in its centre. The ring is drawn at 1.4 times
// its natural size in a fixed 80 × 80 frame.
//
// The gauge only draws what it is given; the caller computes the texts and
// the tint. Setting a reading equal to the one shown repaints nothing, so a
// status record rewritten with the same texts costs no painting. When
// animated, a new value moves the ring linearly over 0.2 s; the centre text
// and the tint change at once.
//
// Main thread only, like every widget.

#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class RingGauge : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFrame = 80;
    static constexpr qreal kScale = 1.4;
    static constexpr qreal kNaturalDiameter = 50;
    static constexpr qreal kNaturalLineWidth = 4.5;
    static constexpr int kAnimationMs = 200;
    static constexpr qreal kBottomOpacity = 0.8;

    explicit RingGauge(QWidget* parent = nullptr);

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

    // The ring's movement, for tests that step it.
    QVariantAnimation& animation() { return animation_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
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
    QVariantAnimation animation_;
};
