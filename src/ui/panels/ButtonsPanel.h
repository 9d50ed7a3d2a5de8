#pragma once

// The buttons panel's content: Input, Antenna, Tune, Operate and RF Power in
// the bevelled box, each under its value or lamp, and the transmit badge
// that the window puts at the head of its header row.
//
// Responsibilities: shows the selected connection's values, lamps and key
// enables and follows every change of them (the registry's list, the link
// state, the panel state, the status record and its texts); a key press
// sends the key through the shared panel key sender. It writes no log lines
// and keeps no state but the selection.
//
// Threads: main thread only. Lifetime: a child of its window's content; the
// registry outlives it.

#include "codec/Protocol.h"
#include "store/Uuid.h"

#include <QMetaObject>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class DMRoot;
class LED;
class QLabel;
class QPushButton;
class TransmitBadge;

class ButtonsPanel : public QWidget {
    Q_OBJECT

public:
    enum class Key { Input, Antenna, Tune, Operate, RFPower };
    static constexpr std::size_t kKeyCount = 5;
    static constexpr int kIndicatorHeight = 14;

    explicit ButtonsPanel(DMRoot& dataModel, QWidget* parent = nullptr);
    ~ButtonsPanel() override;

    void setSelectedConnection(std::optional<qvstore::Uuid> connectionID);
    const std::optional<qvstore::Uuid>& selectedConnection() const { return selection_; }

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

    void rewatch();
    void dropWatches();

    DMRoot& dataModel_;
    std::optional<qvstore::Uuid> selection_;
    TransmitBadge* badge_ = nullptr;
    std::array<Column, kKeyCount> columns_{};
    std::vector<QMetaObject::Connection> watches_;
};
