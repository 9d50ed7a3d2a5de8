#include "ui/LCDColours.h"

namespace {

constexpr std::array<enumLCDColours, 4> kAll{enumLCDColours::CoolBlue, enumLCDColours::WarmWhite,
                                             enumLCDColours::GreenBlack, enumLCDColours::WhiteBlack};

} // namespace

std::string_view rawValue(enumLCDColours value)
{
    switch (value) {
    case enumLCDColours::CoolBlue: return "Cool blue";
    case enumLCDColours::WarmWhite: return "Warm white";
    case enumLCDColours::GreenBlack: return "Green black";
    case enumLCDColours::WhiteBlack: return "White black";
    }
    return {};
}

std::optional<enumLCDColours> lcdColoursFromRaw(std::string_view text)
{
    for (enumLCDColours c : kAll) {
        if (rawValue(c) == text)
            return c;
    }
    return std::nullopt;
}

std::span<const enumLCDColours> allLCDColours()
{
    return kAll;
}
