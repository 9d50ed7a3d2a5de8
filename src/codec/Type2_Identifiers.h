#pragma once

// Request codes and reply kinds of the Type 2 protocol family. The raw value
// of each case is the code byte on the wire.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Scoped enumerators never hide anything, but GCC's -Wshadow reports one
// named like a global type: X11's Display, which Qt's GUI headers declare,
// whenever they come first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class Type2_enumRequestID : uint8_t {
    Invalid = 0x00,
    Input = 0x28,
    BandMinus = 0x29,
    BandPlus = 0x2A,
    Antenna = 0x2B,
    LMinus = 0x30,
    LPlus = 0x31,
    CMinus = 0x32,
    CPlus = 0x33,
    Tune = 0x34,
    Off = 0x18,
    RFPower = 0x1A,
    Display = 0x1B,
    Operate = 0x1C,
    CAT = 0x2C,
    LeftArrow = 0x2D,
    RightArrow = 0x2E,
    Set = 0x2F,
    RCUOn = 0x80,
    RCUOff = 0x81,
    CAT232 = 0x82,
};

enum class Type2_enumResponseID : uint8_t {
    Invalid = 0x00,
    ACK = 0x06,
    NAK = 0x15,
    UNK = 0xFF,
    Status = 0xA0,
};
#pragma GCC diagnostic pop

constexpr uint8_t rawValue(Type2_enumRequestID value)
{
    return static_cast<uint8_t>(value);
}
constexpr uint8_t rawValue(Type2_enumResponseID value)
{
    return static_cast<uint8_t>(value);
}

// Exactly the listed codes map back; any other byte gives no value.
std::optional<Type2_enumRequestID> type2RequestIDFromRaw(uint8_t code);
std::optional<Type2_enumResponseID> type2ResponseIDFromRaw(uint8_t code);

// All cases in declaration order.
std::span<const Type2_enumRequestID> allType2RequestIDs();
std::span<const Type2_enumResponseID> allType2ResponseIDs();

// Case names, as log lines show them.
std::string_view caseName(Type2_enumRequestID value);
std::string_view caseName(Type2_enumResponseID value);
