#pragma once

// The raised box drawn around a panel's keys or indicators: a rounded
// rectangle (radius 5) in the window colour with a 1-pixel outline in the
// palette's mid colour, lit from the top left (a white line at 0.6 opacity)
// and shaded at the bottom right (a black line at 0.4 opacity).
//
// It is a plain container: put the content in its layout. The insets are
// the caller's (setContentsMargins on the box's layout).
//
// Main thread only.

#include <QWidget>

class BevelBox : public QWidget {
    Q_OBJECT

public:
    explicit BevelBox(QWidget* parent = nullptr);

    static constexpr qreal kRadius = 5.0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
