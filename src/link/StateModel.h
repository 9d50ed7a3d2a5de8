#pragma once

// The observable state of one connection's link, from a closed interface to
// a connected amplifier, with the colour every window shows it in.
//
// Main thread only: the connection's Start/Stop, the poll scheduler and the
// reply processors write it; the registry, the managers and the windows read
// it. Writing the current state again emits nothing.

#include "support/Colour.h"

#include <QObject>
#include <map>
#include <optional>
#include <span>
#include <string_view>

enum class enumStateModelStates { InterfaceClosed, InterfaceOpen, Disconnected, Connected };

// "Interface closed", "Interface open", "Disconnected from amplifier",
// "Connected to amplifier": what windows and spoken reports display.
std::string_view rawValue(enumStateModelStates value);
// Exact, case-sensitive; any other text gives no state.
std::optional<enumStateModelStates> stateModelStateFromRaw(std::string_view text);
// Log lines name a state by its case name ("InterfaceClosed", ...).
std::string_view caseName(enumStateModelStates value);
std::span<const enumStateModelStates> allStateModelStates();

class StateModel : public QObject {
    Q_OBJECT

public:
    explicit StateModel(enumStateModelStates initial = enumStateModelStates::InterfaceClosed,
                        QObject* parent = nullptr);

    enumStateModelStates State() const { return state_; }
    void setState(enumStateModelStates value);

    const std::map<enumStateModelStates, Colour>& StateColourMap() const { return colourMap_; }
    // The colour of the current state.
    Colour colour() const;

signals:
    void StateChanged(enumStateModelStates state);

private:
    enumStateModelStates state_;
    const std::map<enumStateModelStates, Colour> colourMap_;
};
