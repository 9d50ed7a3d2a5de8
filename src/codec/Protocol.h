#pragma once

// The generic request and response vocabulary that both amplifier protocol
// families translate to and from, and the small enumerations shared by the
// codecs, the stored records and the link.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Scoped enumerators never hide anything, but GCC's -Wshadow reports one
// named like a global type: X11's Display, which Qt's GUI headers declare,
// whenever they come first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class enumRequestMessageType {
    Input,
    BandMinus,
    BandPlus,
    Antenna,
    LMinus,
    LPlus,
    CMinus,
    CPlus,
    Tune,
    Off,
    RFPower,
    Display,
    Operate,
    CAT,
    LeftArrow,
    RightArrow,
    Set,
    ResetFull,
    ResetPartial,
    GetLCD,
    BacklightOn,
    BacklightOff,
    GetStatus,
};

enum class enumResponseMessageType {
    ACK,
    NAK,
    UNK,
    Input,
    BandMinus,
    BandPlus,
    Antenna,
    LMinus,
    LPlus,
    CMinus,
    CPlus,
    Tune,
    Off,
    RFPower,
    Display,
    Operate,
    CAT,
    LeftArrow,
    RightArrow,
    Set,
    ResetFull,
    ResetPartial,
    LCD,
    BacklightOn,
    BacklightOff,
    Status,
};
#pragma GCC diagnostic pop

enum class enumRequestResponse { Request, Response };

enum class enumInterfaceProtocols { ExpertDefault, Expert1kfaRev20, Expert1kfaRev20v1 };

enum class enumInterfaceType : int { Serial = 1, Network = 2 };

enum class enumOperateMode : int { Standby = 0, Operate = 1 };
enum class enumSetMode : int { NotSet = 0, Set = 1 };
enum class enumTransmitMode : int { Receive = 0, Transmit = 1 };
enum class enumTuneMode : int { NotTune = 0, Tune = 1 };

// Case names, as log lines show them.
std::string_view caseName(enumRequestMessageType value);
std::string_view caseName(enumResponseMessageType value);
std::string_view caseName(enumRequestResponse value);
std::string_view caseName(enumInterfaceProtocols value);
std::string_view caseName(enumInterfaceType value);
std::string_view caseName(enumOperateMode value);
std::string_view caseName(enumSetMode value);
std::string_view caseName(enumTransmitMode value);
std::string_view caseName(enumTuneMode value);

// All cases in declaration order.
std::span<const enumRequestMessageType> allRequestMessageTypes();
std::span<const enumResponseMessageType> allResponseMessageTypes();
std::span<const enumInterfaceProtocols> allInterfaceProtocols();

// The stored text of a protocol family ("SPE Expert Default", ...), and the
// exact, case-sensitive reverse.
std::string_view rawValue(enumInterfaceProtocols value);
std::optional<enumInterfaceProtocols> interfaceProtocolFromRaw(std::string_view text);

// Every protocol other than ExpertDefault speaks Type 2.
constexpr bool usesType2(enumInterfaceProtocols protocol)
{
    return protocol != enumInterfaceProtocols::ExpertDefault;
}

std::optional<enumInterfaceType> interfaceTypeFromRaw(int value);
std::optional<enumOperateMode> operateModeFromRaw(int value);
std::optional<enumSetMode> setModeFromRaw(int value);
std::optional<enumTransmitMode> transmitModeFromRaw(int value);
std::optional<enumTuneMode> tuneModeFromRaw(int value);
