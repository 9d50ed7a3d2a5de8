#pragma once

// A small round lamp: a 10 × 10 disc in one colour with a 1-pixel ring,
// black on a light window and in the window's text colour on a dark one. It shows a connection's link-state colour
// wherever a connection is named; the caller chooses the colour, the lamp only draws it. Screen readers skip it: the
// text next to it carries the meaning.
//
// Main thread only, like every widget.

#include "support/Colour.h"

#include <QWidget>

class LED : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDiameter = 10;

    explicit LED(Colour colour = Colour::clear(), QWidget* parent = nullptr);

    Colour colour() const { return colour_; }
    // Repaints only when the colour differs.
    void setColour(Colour colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Colour colour_;
};
