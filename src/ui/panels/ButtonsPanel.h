#pragma once

// The buttons panel's content: Input, Antenna, Tune, Operate and RF Power in
// the bevelled box, each under its value or lamp, and the transmit badge
// that the window puts at the head of its header row.
//
// Responsibilities: shows the values, lamps and key enables of the
// connection its frame selects and follows every change of them (the live
// connection, the link state, the panel state, the status record and its
// texts); a key press sends the key through the shared panel key sender. It
// writes no log lines and keeps no state of its own.
//
// Threads: main thread only. Lifetime: a child of its window's content; the
// frame and the registry outlive it.

#include <QWidget>

#include "codec/Protocol.h"
#include "ui/SignalSet.h"

#include <array>

class Connection;
class LED;
class ObservableStatusMessage;
class PanelFrame;
class QLabel;
class QPushButton;
class TransmitBadge;

class ButtonsPanel : public QWidget {
    Q_OBJECT

public:
    enum class Key { Input, Antenna, Tune, Operate, RFPower };
    static constexpr std::size_t kKeyCount = 5;
    static constexpr int kIndicatorHeight = 14;

    explicit ButtonsPanel(PanelFrame& frame, QWidget* parent = nullptr);

    // The badge for the header row (a child of this panel until placed).
    TransmitBadge* badge() const { return badge_; }
    QPushButton* key(Key key) const;
    // The value text above Input, Antenna and RF Power (null for the lamps).
    QLabel* valueLabel(Key key) const;
    // The lamp above Tune and Operate (null for the texts).
    LED* lamp(Key key) const;

    // True unless the selected connection exists and is Connected.
    bool controlsDisabled() const;
    // Queues the request on the selected connection when it is Connected.
    void sendRequest(enumRequestMessageType request);

    // Recomputes every value, lamp, hint and enable from the connection.
    void refresh();

private:
    struct Column {
        QPushButton* key = nullptr;
        QLabel* value = nullptr;
        LED* lamp = nullptr;
    };

    void rewatch(Connection* connection);
    void rewatchStatus(ObservableStatusMessage* record);

    PanelFrame& frame_;
    TransmitBadge* badge_ = nullptr;
    std::array<Column, kKeyCount> columns_{};
    SignalSet watches_;
    SignalSet statusWatches_;
};
