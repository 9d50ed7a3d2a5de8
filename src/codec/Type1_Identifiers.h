#pragma once

// One-byte request and reply identifiers of the Type 1 ("SPE Expert
// Default") protocol family. Both enumerations share their cases and raw
// values; the raw byte is what travels on the wire.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Scoped enumerators never hide anything, but GCC's -Wshadow reports one
// named like a global type: X11's Display, which Qt's GUI headers declare,
// whenever they come first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class Type1_enumRequestID : uint8_t {
    Invalid = 0x00,
    Input = 0x01,
    BandMinus = 0x02,
    BandPlus = 0x03,
    Antenna = 0x04,
    LMinus = 0x05,
    LPlus = 0x06,
    CMinus = 0x07,
    CPlus = 0x08,
    Tune = 0x09,
    Off = 0x0A,
    RFPower = 0x0B,
    Display = 0x0C,
    Operate = 0x0D,
    CAT = 0x0E,
    LeftArrow = 0x0F,
    RightArrow = 0x10,
    Set = 0x11,
    ResetFull = 0x20,
    ResetPartial = 0x21,
    LCD = 0x80,
    Unknown1 = 0x81,
    BacklightOn = 0x82,
    BacklightOff = 0x83,
    Status = 0x90,
};

enum class Type1_enumResponseID : uint8_t {
    Invalid = 0x00,
    Input = 0x01,
    BandMinus = 0x02,
    BandPlus = 0x03,
    Antenna = 0x04,
    LMinus = 0x05,
    LPlus = 0x06,
    CMinus = 0x07,
    CPlus = 0x08,
    Tune = 0x09,
    Off = 0x0A,
    RFPower = 0x0B,
    Display = 0x0C,
    Operate = 0x0D,
    CAT = 0x0E,
    LeftArrow = 0x0F,
    RightArrow = 0x10,
    Set = 0x11,
    ResetFull = 0x20,
    ResetPartial = 0x21,
    LCD = 0x80,
    Unknown1 = 0x81,
    BacklightOn = 0x82,
    BacklightOff = 0x83,
    Status = 0x90,
};
#pragma GCC diagnostic pop

constexpr uint8_t rawValue(Type1_enumRequestID id)
{
    return static_cast<uint8_t>(id);
}
constexpr uint8_t rawValue(Type1_enumResponseID id)
{
    return static_cast<uint8_t>(id);
}

// The case whose raw value is `raw`; none for bytes that name no case.
std::optional<Type1_enumRequestID> type1RequestIDFromRaw(uint8_t raw);
std::optional<Type1_enumResponseID> type1ResponseIDFromRaw(uint8_t raw);

// Case names, as log lines show them ("Status", "Unknown1", ...).
std::string_view caseName(Type1_enumRequestID id);
std::string_view caseName(Type1_enumResponseID id);

// All 25 cases in declaration order.
std::span<const Type1_enumRequestID> allType1RequestIDs();
std::span<const Type1_enumResponseID> allType1ResponseIDs();
