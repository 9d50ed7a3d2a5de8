#pragma once

// The gauges panel's content: forward RF power, supply voltage, supply
// current and up to three temperatures of the selected connection as ring
// gauges, tinted from green towards red.
//
// Responsibilities: reads the status texts of the live connection its frame
// selects and the ranges of the amplifier model of the selected stored row
// (not the live connection's, so a stored row without a running link still
// gets its ranges), and follows every change of either: the selection, the
// status record (replaced per Type 1 status, rewritten in place by Type 2),
// the stored rows and the amplifier row. Gauges repaint only when what they
// show changes. It writes no log lines and keeps no state of its own.
//
// Threads: main thread only. Lifetime: a child of its window's content; the
// frame, the registry and the store context outlive it.

// Qt first: moc reads the store headers only after Qt's own.
#include <QWidget>

#include "store/Store.h"
#include "ui/SignalSet.h"

#include <array>
#include <memory>

class ObservableStatusMessage;
class PanelFrame;
class QLabel;
class RingGauge;

class GaugesPanel : public QWidget {
    Q_OBJECT

public:
    enum class Gauge { RFPower, Volts, Amps, UpperTemperature, LowerTemperature, CombinerTemperature };
    static constexpr std::size_t kGaugeCount = 6;

    GaugesPanel(PanelFrame& frame, qvstore::StoreContext& modelContext, QWidget* parent = nullptr);

    RingGauge* gauge(Gauge gauge) const;
    // The title under a gauge.
    QLabel* title(Gauge gauge) const;
    // Whether the gauge is part of the panel (the temperatures follow the
    // amplifier model's flags).
    bool gaugeShown(Gauge gauge) const;
    QLabel* temperatureCaption() const { return temperatureCaption_; }

    // The first stored row with the selected identifier, or null.
    std::shared_ptr<DBModelConnection> selectedConnectionRow() const;

    // Recomputes every gauge from the connection and the stored rows.
    void refresh();

private:
    void rewatchStatus(ObservableStatusMessage* record);
    void rewatchStore();

    PanelFrame& frame_;
    std::shared_ptr<qvstore::LiveQuery<DBModelConnection>> dbConnections_;
    qvstore::Subscription queryWatch_;
    qvstore::Subscription rowWatch_;
    qvstore::Subscription amplifierWatch_;
    SignalSet statusWatches_;

    std::array<RingGauge*, kGaugeCount> gauges_{};
    std::array<QWidget*, kGaugeCount> columns_{};
    std::array<QLabel*, kGaugeCount> titles_{};
    QWidget* temperatureColumn_ = nullptr;
    QLabel* temperatureCaption_ = nullptr;
};
