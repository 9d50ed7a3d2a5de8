#pragma once

// A switch-style on/off toggle without text of its own: the row beside it
// says what it switches. A checkable button, so keyboard, accessibility
// and the toggled() signal work as for a check box. A ring around the track
// shows when it has the keyboard.
//
// Main thread only.

#include <QAbstractButton>

class Switch : public QAbstractButton {
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {42, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
