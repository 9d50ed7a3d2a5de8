#pragma once

// The transmit/receive badge that leads the buttons panel's header: the
// amplifier's TxRx text in bold inside a rounded 2-pixel border, both green
// for "Receive" and red otherwise. Hidden while there is nothing to show.
//
// Main thread only.

#include "ui/panels/ButtonValues.h"

#include <QWidget>

#include <optional>

class TransmitBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kStroke = 2;
    static constexpr qreal kRadius = 4;
    static constexpr int kMargin = 2;

    explicit TransmitBadge(QWidget* parent = nullptr);

    // None hides the badge. Repaints only on a change.
    void setBadge(const std::optional<buttons::Badge>& badge);
    const std::optional<buttons::Badge>& badge() const { return badge_; }
    QColor colour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont boldFont() const;

    std::optional<buttons::Badge> badge_;
};
