#pragma once

// A stepper: the value as a label beside one or more pairs of up and down
// arrows.
//
// Each pair has its own step: by default one pair that moves the value by
// the step within the range (a step that would pass an end lands on it; at
// an end the arrow does nothing); a caller may give several pairs, coarsest
// first, each with its own rule for the next value (a port's steps of 1000,
// 100 and 1). An arrow is enabled exactly while its step would change the
// value, so the arrows show at a glance which way the value can still go.
// Nothing ever wraps.
//
// The stepper is one focusable control: Tab or a click anywhere on it (an
// arrow included) gives it the keyboard, a frame shows that it has it, Up
// and Down take the finest step, Page Up and Page Down the coarsest, and
// Shift+Up and Shift+Down the middle one where there are three pairs (a
// port's 100). Where there are several pairs, each arrow's tooltip names
// its key and keyHint() names them all.
//
// valueChanged is emitted only for a change the arrows or keys made, never
// for setValue, so a bound field is written only by the user's step.
//
// Main thread only.

#include <QKeySequence>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QToolButton;

class Stepper : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(std::int64_t)>;
    // The value one step on from the given one (the same value where the
    // step cannot go on).
    using Move = std::function<std::int64_t(std::int64_t)>;

    // One pair of arrows.
    struct Arrows {
        Move up;
        Move down;
        // Added to "Increment" and "Decrement" for assistive technology
        // where there are several pairs ("by 100"); may be empty.
        QString what;
    };

    explicit Stepper(QWidget* parent = nullptr);

    // The range of the range-mode arrows (the default: 0 to 100).
    void setRange(std::int64_t minimum, std::int64_t maximum);
    std::int64_t minimum() const { return minimum_; }
    std::int64_t maximum() const { return maximum_; }
    // One pair of arrows that moves by `step` within the range (the default
    // is a step of 1).
    void setStep(std::int64_t step);
    // A pair that moves by `step` within the range, for setArrows.
    Arrows rangeArrows(std::int64_t step, QString what = {});
    // Replaces the arrows by these pairs, coarsest first, drawn left to right.
    void setArrows(std::vector<Arrows> pairs);

    std::int64_t value() const { return value_; }
    // Shows a value; emits nothing.
    void setValue(std::int64_t value);

    // The label's text for a value (default: the plain decimal number).
    void setFormat(Format format);
    void setLabelVisible(bool visible);
    QLabel* label() const { return label_; }
    int pairCount() const { return static_cast<int>(pairs_.size()); }
    QToolButton* upButton(int pair = 0) const;
    QToolButton* downButton(int pair = 0) const;

    // The value as assistive technology reads it: by default the plain
    // decimal number, whatever the label shows; setValueText gives another
    // form (a code in hexadecimal, as the label shows it after its name).
    QString accessibleValue() const;
    void setValueText(Format format);

    // Which keys take which steps ("Up and Down step by 1, ..."); empty
    // with one pair of arrows, where Up and Down are all there is.
    QString keyHint() const;

    // What the arrows and keys do: one step of a pair (the finest without
    // one: the Up and Down keys).
    void step(int pair, bool up);
    void stepUp() { step(pairCount() - 1, true); }
    void stepDown() { step(pairCount() - 1, false); }

signals:
    void valueChanged(std::int64_t value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Pair {
        Arrows arrows;
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
        QWidget* column = nullptr; // holds both arrows
    };

    void refresh();
    std::int64_t rangeMove(std::int64_t from, std::int64_t delta) const;
    // The pair a key steps (-1: none): Up/Down, Shift+Up/Shift+Down and
    // Page Up/Page Down each name one.
    int pairOfKey(int key, Qt::KeyboardModifiers modifiers) const;
    QKeySequence keyOfPair(int pair, bool up) const;

    QHBoxLayout* row_ = nullptr;
    QLabel* label_ = nullptr;
    std::vector<Pair> pairs_;
    std::int64_t minimum_ = 0;
    std::int64_t maximum_ = 100;
    std::int64_t value_ = 0;
    Format format_;
    Format valueText_;
};
