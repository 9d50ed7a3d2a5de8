#pragma once

// A check box without text of its own: the row beside it says what it
// switches. With no text the style has nothing to draw its focus mark
// around, so this box draws a frame around itself while it has the
// keyboard (and keeps the room for it).
//
// Main thread only.

#include <QCheckBox>

class BareCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit BareCheckBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
