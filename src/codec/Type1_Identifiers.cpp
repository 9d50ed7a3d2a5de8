/*
 * Looks up Type 1 identifiers by raw byte through one table of 25 raw-value and name pairs. A
 * 256-entry index built at compile time maps each byte to its entry. Validating a byte or naming a
 * case is therefore a single array read. Both identifier enums use this table because their raw
 * values are the same.
 */
#include "codec/Type1_Identifiers.h"

#include <array>

namespace {

struct Entry {
    uint8_t raw;
    std::string_view name;
};

// Raw values are not contiguous (0x00 to 0x11, 0x20, 0x21, 0x80 to 0x83, 0x90), which is why a
// separate byte index is needed.
constexpr std::array<Entry, 25> kEntries = {{
    {0x00, "Invalid"},   {0x01, "Input"},      {0x02, "BandMinus"},   {0x03, "BandPlus"},     {0x04, "Antenna"},
    {0x05, "LMinus"},    {0x06, "LPlus"},      {0x07, "CMinus"},      {0x08, "CPlus"},        {0x09, "Tune"},
    {0x0A, "Off"},       {0x0B, "RFPower"},    {0x0C, "Display"},     {0x0D, "Operate"},      {0x0E, "CAT"},
    {0x0F, "LeftArrow"}, {0x10, "RightArrow"}, {0x11, "Set"},         {0x20, "ResetFull"},    {0x21, "ResetPartial"},
    {0x80, "LCD"},       {0x81, "Unknown1"},   {0x82, "BacklightOn"}, {0x83, "BacklightOff"}, {0x90, "Status"},
}};

// Index into kEntries by raw byte, -1 where the byte names no case.
constexpr std::array<int16_t, 256> makeIndex()
{
    // int16_t holds both -1 and the entry numbers 0..24. For example, index[0x90] becomes 24 and
    // index[0x12] stays -1.
    std::array<int16_t, 256> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        index[kEntries[i].raw] = static_cast<int16_t>(i);
    return index;
}

constexpr auto kIndex = makeIndex();

template <typename E>
constexpr std::array<E, 25> allCases()
{
    std::array<E, 25> out{};
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        out[i] = static_cast<E>(kEntries[i].raw);
    return out;
}

constexpr auto kAllRequests = allCases<Type1_enumRequestID>();
constexpr auto kAllResponses = allCases<Type1_enumResponseID>();

std::string_view nameOf(uint8_t raw)
{
    const int i = kIndex[raw];
    return i < 0 ? std::string_view{} : kEntries[static_cast<std::size_t>(i)].name;
}

} // namespace

std::optional<Type1_enumRequestID> type1RequestIDFromRaw(uint8_t raw)
{
    // 0x00 is in the table, so it parses as Invalid rather than giving none.
    if (kIndex[raw] < 0)
        return std::nullopt;
    return static_cast<Type1_enumRequestID>(raw);
}

std::optional<Type1_enumResponseID> type1ResponseIDFromRaw(uint8_t raw)
{
    if (kIndex[raw] < 0)
        return std::nullopt;
    return static_cast<Type1_enumResponseID>(raw);
}

std::string_view caseName(Type1_enumRequestID id)
{
    return nameOf(rawValue(id));
}
std::string_view caseName(Type1_enumResponseID id)
{
    return nameOf(rawValue(id));
}

std::span<const Type1_enumRequestID> allType1RequestIDs()
{
    return kAllRequests;
}
std::span<const Type1_enumResponseID> allType1ResponseIDs()
{
    return kAllResponses;
}
