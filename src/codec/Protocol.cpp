/*
 * Names the cases of the shared protocol enumerations and parses raw stored values back into them.
 * The request and response names sit in arrays indexed by enumerator value, so their order must
 * match the enum declarations exactly. The all-cases spans are built at compile time by casting
 * 0..N-1 to the enum. Protocol families round-trip through rawValue and interfaceProtocolFromRaw,
 * and the integer parsers accept only the values the enums declare.
 */
#include "codec/Protocol.h"

#include <array>

namespace {

// Entry i is the name of the request enumerator with value i. A new enum case needs its name added
// at the same position and the array count raised.
constexpr std::array<std::string_view, 23> kRequestNames = {
    "Input", "BandMinus", "BandPlus",     "Antenna", "LMinus",      "LPlus",        "CMinus",    "CPlus",
    "Tune",  "Off",       "RFPower",      "Display", "Operate",     "CAT",          "LeftArrow", "RightArrow",
    "Set",   "ResetFull", "ResetPartial", "GetLCD",  "BacklightOn", "BacklightOff", "GetStatus",
};

constexpr std::array<std::string_view, 26> kResponseNames = {
    "ACK",          "NAK",     "UNK",         "Input",        "BandMinus",  "BandPlus", "Antenna",
    "LMinus",       "LPlus",   "CMinus",      "CPlus",        "Tune",       "Off",      "RFPower",
    "Display",      "Operate", "CAT",         "LeftArrow",    "RightArrow", "Set",      "ResetFull",
    "ResetPartial", "LCD",     "BacklightOn", "BacklightOff", "Status",
};

// Every case of E, provided its enumerators run 0..N-1 with no gaps. For N = 3 that is {E(0),
// E(1), E(2)}.
template <typename E, std::size_t N>
constexpr std::array<E, N> enumerate()
{
    std::array<E, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<E>(i);
    return out;
}

constexpr auto kAllRequests = enumerate<enumRequestMessageType, kRequestNames.size()>();
constexpr auto kAllResponses = enumerate<enumResponseMessageType, kResponseNames.size()>();
constexpr auto kAllProtocols = enumerate<enumInterfaceProtocols, 3>();

} // namespace

std::string_view caseName(enumRequestMessageType value)
{
    // Valid only for declared cases, whose values are 0..22.
    return kRequestNames[static_cast<std::size_t>(value)];
}

std::string_view caseName(enumResponseMessageType value)
{
    return kResponseNames[static_cast<std::size_t>(value)];
}

std::string_view caseName(enumRequestResponse value)
{
    return value == enumRequestResponse::Request ? "Request" : "Response";
}

std::string_view caseName(enumInterfaceProtocols value)
{
    switch (value) {
    case enumInterfaceProtocols::ExpertDefault: return "ExpertDefault";
    case enumInterfaceProtocols::Expert1kfaRev20: return "Expert1kfaRev20";
    case enumInterfaceProtocols::Expert1kfaRev20v1: return "Expert1kfaRev20v1";
    }
    // Reached only for a value that is none of the three cases; it yields an empty view.
    return {};
}

std::string_view caseName(enumInterfaceType value)
{
    return value == enumInterfaceType::Serial ? "Serial" : "Network";
}

std::string_view caseName(enumOperateMode value)
{
    return value == enumOperateMode::Standby ? "Standby" : "Operate";
}

std::string_view caseName(enumSetMode value)
{
    return value == enumSetMode::NotSet ? "NotSet" : "Set";
}

std::string_view caseName(enumTransmitMode value)
{
    return value == enumTransmitMode::Receive ? "Receive" : "Transmit";
}

std::string_view caseName(enumTuneMode value)
{
    return value == enumTuneMode::NotTune ? "NotTune" : "Tune";
}

std::span<const enumRequestMessageType> allRequestMessageTypes()
{
    return kAllRequests;
}
std::span<const enumResponseMessageType> allResponseMessageTypes()
{
    return kAllResponses;
}
std::span<const enumInterfaceProtocols> allInterfaceProtocols()
{
    return kAllProtocols;
}

// These strings are what interfaceProtocolFromRaw compares against, so changing one changes which
// stored text parses.
std::string_view rawValue(enumInterfaceProtocols value)
{
    switch (value) {
    case enumInterfaceProtocols::ExpertDefault: return "SPE Expert Default";
    case enumInterfaceProtocols::Expert1kfaRev20: return "SPE Expert 1K-FA (Rev 2.0)";
    case enumInterfaceProtocols::Expert1kfaRev20v1: return "SPE Expert 1K-FA (Rev 2.0) Variant 1";
    }
    return {};
}

std::optional<enumInterfaceProtocols> interfaceProtocolFromRaw(std::string_view text)
{
    // Linear, exact, case-sensitive match over the three families. For example, "SPE Expert
    // Default" gives ExpertDefault, while a lower-case spelling gives none.
    for (auto protocol : kAllProtocols)
        if (rawValue(protocol) == text)
            return protocol;
    return std::nullopt;
}

namespace {
template <typename E>
std::optional<E> twoCase(int value)
{
    if (value == 0 || value == 1)
        return static_cast<E>(value);
    return std::nullopt;
}
} // namespace

std::optional<enumInterfaceType> interfaceTypeFromRaw(int value)
{
    // Serial is 1 and Network is 2, so 0 gives none here, even though 0 is valid for the mode
    // parsers.
    if (value == 1 || value == 2)
        return static_cast<enumInterfaceType>(value);
    return std::nullopt;
}

std::optional<enumOperateMode> operateModeFromRaw(int value)
{
    return twoCase<enumOperateMode>(value);
}
std::optional<enumSetMode> setModeFromRaw(int value)
{
    return twoCase<enumSetMode>(value);
}
std::optional<enumTransmitMode> transmitModeFromRaw(int value)
{
    return twoCase<enumTransmitMode>(value);
}
std::optional<enumTuneMode> tuneModeFromRaw(int value)
{
    return twoCase<enumTuneMode>(value);
}
