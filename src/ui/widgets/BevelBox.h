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

#include <QColor>
#include <QImage>
#include <QWidget>

class BevelBox : public QWidget {
    Q_OBJECT

public:
    explicit BevelBox(QWidget* parent = nullptr);

    static constexpr qreal kRadius = 5.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawBox(QPainter& p) const;

    // The box as last drawn: Qt strokes translucent lines (the two shadows)
    // through a slow path, and a panel repaints its box with every status
    // while the box itself changes only with its size and palette.
    QImage cache_;
    QColor cacheMid_;
    QColor cacheWindow_;
};
