#pragma once

// A stepper: the value as a label beside an up and a down arrow.
//
// In range mode the arrows move the value by the step and stop at the range's
// ends (a step that would pass an end lands on it; at an end the arrow does
// nothing). In action mode the arrows run the caller's own increment and
// decrement actions and the caller sets the value shown. Either way the
// stepper never wraps.
//
// valueChanged is emitted only for a change the arrows made, never for
// setValue, so a bound field is written only by the user's step.
//
// Main thread only.

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QToolButton;

class Stepper : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(std::int64_t)>;

    explicit Stepper(QWidget* parent = nullptr);

    // Range mode (the default: 0 to 100, step 1).
    void setRange(std::int64_t minimum, std::int64_t maximum);
    void setStep(std::int64_t step);
    std::int64_t minimum() const { return minimum_; }
    std::int64_t maximum() const { return maximum_; }

    // Action mode: the arrows run these instead of stepping the value.
    void setActions(std::function<void()> increment, std::function<void()> decrement);

    std::int64_t value() const { return value_; }
    // Shows a value; emits nothing.
    void setValue(std::int64_t value);

    // The label's text for a value (default: the plain decimal number).
    void setFormat(Format format);
    void setLabelVisible(bool visible);
    QLabel* label() const { return label_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

    // The value as assistive technology reads it: the plain decimal number,
    // whatever the label shows.
    QString accessibleValue() const;

    // What the arrows do, also for keyboard and tests.
    void stepUp();
    void stepDown();

signals:
    void valueChanged(std::int64_t value);

private:
    void refresh();
    void moveBy(std::int64_t delta);

    QLabel* label_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    std::int64_t minimum_ = 0;
    std::int64_t maximum_ = 100;
    std::int64_t step_ = 1;
    std::int64_t value_ = 0;
    std::function<void()> increment_;
    std::function<void()> decrement_;
    Format format_;
};
