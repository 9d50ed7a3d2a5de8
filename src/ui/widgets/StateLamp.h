#pragma once

// The lamp beside a connection's name: an LED in the colour of the
// connection's live link state, following it by itself.
//
// It watches the registry for the connection's live object appearing (a row
// is started for the first time) and that object's state model for every
// change, and reads the colour through the registry's own look-up (which
// takes and releases the registry lock). A connection with no live object
// shows the registry's colour for it: clear.
//
// Main thread only. The registry must outlive the lamp.

#include "link/StateModel.h"
#include "store/Uuid.h"
#include "ui/SignalSet.h"
#include "ui/widgets/LED.h"

#include <functional>
#include <optional>

class DMRoot;

class StateLamp : public LED {
    Q_OBJECT

public:
    // How the lamp colours a connection; the default is the registry's
    // state colour. Panels that show another colour without a connection set
    // their own.
    using ColourRule = std::function<Colour(DMRoot&, const std::optional<qvstore::Uuid>&)>;

    explicit StateLamp(DMRoot& dataModel, std::optional<qvstore::Uuid> connectionID = std::nullopt,
                       QWidget* parent = nullptr);

    const std::optional<qvstore::Uuid>& connectionID() const { return connectionID_; }
    // Follows another connection (or none).
    void setConnectionID(std::optional<qvstore::Uuid> connectionID);
    void setColourRule(ColourRule rule);

    // The connection's live state as last seen (InterfaceClosed without a
    // live object).
    enumStateModelStates state() const { return state_; }

signals:
    // After every refresh whose state differs from the one before.
    void stateChanged(enumStateModelStates state);

private:
    void rewatch();
    void refresh();

    DMRoot& dataModel_;
    std::optional<qvstore::Uuid> connectionID_;
    ColourRule rule_;
    SignalSet stateWatch_;
    const void* watched_ = nullptr;
    enumStateModelStates state_ = enumStateModelStates::InterfaceClosed;
};
