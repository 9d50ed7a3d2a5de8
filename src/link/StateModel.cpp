/*
 * Maps the four link states to display text, log names and colours, and holds one connection's
 * current state, announcing each change through StateChanged. The text lookups are plain switches;
 * the reverse lookup walks kStates, so it finds only text that rawValue produces exactly.
 */
#include "link/StateModel.h"

#include <array>

namespace {

// This order is the one allStateModelStates hands out and stateModelStateFromRaw tries.
constexpr std::array kStates{
    enumStateModelStates::InterfaceClosed,
    enumStateModelStates::InterfaceOpen,
    enumStateModelStates::Disconnected,
    enumStateModelStates::Connected,
};

} // namespace

std::string_view rawValue(enumStateModelStates value)
{
    switch (value) {
    case enumStateModelStates::InterfaceClosed: return "Interface closed";
    case enumStateModelStates::InterfaceOpen: return "Interface open";
    case enumStateModelStates::Disconnected: return "Disconnected from amplifier";
    case enumStateModelStates::Connected: return "Connected to amplifier";
    }
    // Reached only for a value outside the four cases, such as one cast from an integer.
    return {};
}

std::optional<enumStateModelStates> stateModelStateFromRaw(std::string_view text)
{
    for (auto state : kStates) {
        if (rawValue(state) == text)
            return state;
    }
    return std::nullopt;
}

std::string_view caseName(enumStateModelStates value)
{
    switch (value) {
    case enumStateModelStates::InterfaceClosed: return "InterfaceClosed";
    case enumStateModelStates::InterfaceOpen: return "InterfaceOpen";
    case enumStateModelStates::Disconnected: return "Disconnected";
    case enumStateModelStates::Connected: return "Connected";
    }
    return {};
}

std::span<const enumStateModelStates> allStateModelStates()
{
    return kStates;
}

StateModel::StateModel(enumStateModelStates initial, QObject* parent)
    : QObject(parent),
      state_(initial),
      colourMap_{
          {enumStateModelStates::InterfaceClosed, Colour::clear()},
          {enumStateModelStates::InterfaceOpen, Colour::gray()},
          {enumStateModelStates::Disconnected, Colour::orange()},
          {enumStateModelStates::Connected, Colour::green()},
      }
{
}

void StateModel::setState(enumStateModelStates value)
{
    // Setting the current state again returns here, so listeners hear each change once.
    if (state_ == value)
        return;
    state_ = value;
    emit StateChanged(value);
}

Colour StateModel::colour() const
{
    auto it = colourMap_.find(state_);
    // White only when the state has no entry, which the constructor's four entries leave to
    // out-of-range values.
    return it == colourMap_.end() ? Colour::white() : it->second;
}
