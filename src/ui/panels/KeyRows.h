#pragma once

// The amplifier's front-panel keys in three rows: 16 text keys and the two
// backlight keys, which are left out for the 1K-FA (Rev 2.0) protocols.
//
// Every key is disabled unless the panel's selected connection is
// Connected; then each follows its own enable flag of the connection's
// panel state. A press (click, or the key's Ctrl shortcut while it is
// enabled) goes through the one panel-key sender: found under the registry
// lock, Connected or nothing, queued at Urgent, CAT steps the CAT counter.
// The hints of Input, Antenna, Operate and RF Power carry the connection's
// latest status texts.
//
// Main thread only. A child of its panel; the frame outlives it.

#include <QKeySequence>
#include <QWidget>

#include "codec/Protocol.h"
#include "ui/SignalSet.h"

#include <array>
#include <vector>

class Connection;
class ObservableStatusMessage;
class PanelFrame;
class QAbstractButton;
class QShortcut;

class KeyRows : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kKeyCount = 18;

    explicit KeyRows(PanelFrame& frame, QWidget* parent = nullptr);

    // The key that sends a request (null for requests no key sends).
    QAbstractButton* key(enumRequestMessageType request) const;
    // Every key in table order.
    const std::array<QAbstractButton*, kKeyCount>& keys() const { return buttons_; }
    // The key sequences that press the key at `index` (table order), the one
    // its hint names first; none for a key without a shortcut.
    std::vector<QKeySequence> shortcuts(std::size_t index) const;
    // True unless a live selection is Connected.
    bool controlsDisabled() const;
    // Whether the backlight keys are offered for the selection.
    bool backlightOffered() const;

    // Reads everything again (the frame's and the connection's signals call
    // it; public for measuring).
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintBulbs();
    void rewatch(Connection* connection);
    void rewatchStatus(ObservableStatusMessage* record);
    void press(std::size_t index);

    PanelFrame& frame_;
    SignalSet watches_;
    SignalSet statusWatches_;
    std::array<QAbstractButton*, kKeyCount> buttons_{};
    std::vector<std::pair<QShortcut*, std::size_t>> shortcuts_;
    std::array<QString, kKeyCount> hintTails_;
};
