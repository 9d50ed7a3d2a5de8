#pragma once

// The amplifier's status lamps in a panel: the link (interface) indicator,
// then Operate, Tune, Transmit, Alarm and Set, each a 20-pixel circle with
// a bold caption, spread evenly along the row.
//
// Follows the panel's selection through its frame: the link indicator shows
// the selected connection's link-state colour and its interface kind
// ("Network", "Serial"; "Unknown" without a connection), the other five the
// connection's panel-state colours whatever the link state. Without a live
// selection every circle is clear. Each circle's accessible description is
// its prefix and the name of the colour it is filled with.
//
// Main thread only. A child of its panel; reads only, sends nothing.

#include <QWidget>

#include "support/Colour.h"
#include "ui/SignalSet.h"

#include <array>

class Connection;
class PanelFrame;
class QLabel;

// One 20 x 20 circle, its colour filled under a 2-pixel black ring.
class IndicatorLamp : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDiameter = 20;

    explicit IndicatorLamp(QWidget* parent = nullptr);
    Colour colour() const { return colour_; }
    // Repaints only when the colour differs.
    void setColour(Colour colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Colour colour_;
};

class IndicatorRow : public QWidget {
    Q_OBJECT

public:
    enum Index { Interface, Operate, Tune, Transmit, Alarm, Set, Count };

    struct Indicator {
        IndicatorLamp* lamp = nullptr;
        QLabel* caption = nullptr;
    };

    explicit IndicatorRow(PanelFrame& frame, QWidget* parent = nullptr);

    const Indicator& indicator(Index index) const { return indicators_[index]; }

    // Reads everything again (the frame's and the connection's signals call
    // it; public for measuring).
    void refresh();

private:
    void rewatch(Connection* connection);

    PanelFrame& frame_;
    SignalSet watches_;
    std::array<Indicator, Count> indicators_{};
};
