#pragma once

// A scroll area that scrolls up and down only: its content always gets at
// least its minimum width, and the area asks its window for that width plus
// the scroll bar's, so no layout ever squeezes the content until it is cut
// at the side. Its preferred size is the whole content; its minimum height
// is a few lines, so a window on a small screen keeps it and scrolls.
//
// The area follows the content as it changes (rows shown or hidden) and
// passes the new sizes on to the window. It takes no Tab stop of its own:
// it scrolls to whichever control inside has the keyboard.
//
// Main thread only.

#include <QScrollArea>

class VerticalScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit VerticalScrollArea(QWidget* parent = nullptr);

    // Puts the content in (the area owns it).
    void setContent(QWidget* content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int sideRoom() const;
};
