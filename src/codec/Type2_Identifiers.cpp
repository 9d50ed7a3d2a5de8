/*
 * Maps Type 2 request and reply codes to and from their enumeration cases, and gives each case its
 * name. Parallel constant tables hold each case and, at the same index, its name. Every lookup
 * scans these tables in order. A code or case missing from a table therefore gives no value or an
 * empty name.
 */
#include "codec/Type2_Identifiers.h"

#include <array>

namespace {

using R = Type2_enumRequestID;
// Index i of kRequests and kRequestNames must name the same case, because caseName pairs them by
// position. A case added to one table must go at the same place in the other, and the array sizes
// must grow together.
constexpr std::array<R, 21> kRequests{
    R::Invalid, R::Input,     R::BandMinus,  R::BandPlus, R::Antenna, R::LMinus,  R::LPlus,
    R::CMinus,  R::CPlus,     R::Tune,       R::Off,      R::RFPower, R::Display, R::Operate,
    R::CAT,     R::LeftArrow, R::RightArrow, R::Set,      R::RCUOn,   R::RCUOff,  R::CAT232,
};
constexpr std::array<std::string_view, 21> kRequestNames{
    "Invalid", "Input",     "BandMinus",  "BandPlus", "Antenna", "LMinus",  "LPlus",
    "CMinus",  "CPlus",     "Tune",       "Off",      "RFPower", "Display", "Operate",
    "CAT",     "LeftArrow", "RightArrow", "Set",      "RCUOn",   "RCUOff",  "CAT232",
};

using S = Type2_enumResponseID;
constexpr std::array<S, 5> kResponses{S::Invalid, S::ACK, S::NAK, S::UNK, S::Status};
constexpr std::array<std::string_view, 5> kResponseNames{"Invalid", "ACK", "NAK", "UNK", "Status"};

} // namespace

// Linear scan over kRequests. 0x28 returns Input, and 0x00 returns Invalid, because Invalid is
// itself listed. 0x01 returns nullopt.
std::optional<Type2_enumRequestID> type2RequestIDFromRaw(uint8_t code)
{
    for (const auto id : kRequests)
        if (rawValue(id) == code)
            return id;
    return std::nullopt;
}

std::optional<Type2_enumResponseID> type2ResponseIDFromRaw(uint8_t code)
{
    for (const auto id : kResponses)
        if (rawValue(id) == code)
            return id;
    return std::nullopt;
}

std::span<const Type2_enumRequestID> allType2RequestIDs()
{
    return kRequests;
}
std::span<const Type2_enumResponseID> allType2ResponseIDs()
{
    return kResponses;
}

std::string_view caseName(Type2_enumRequestID value)
{
    for (std::size_t i = 0; i < kRequests.size(); ++i)
        if (kRequests[i] == value)
            return kRequestNames[i];
    return {};
}

std::string_view caseName(Type2_enumResponseID value)
{
    for (std::size_t i = 0; i < kResponses.size(); ++i)
        if (kResponses[i] == value)
            return kResponseNames[i];
    return {};
}
