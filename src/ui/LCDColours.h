#pragma once

// The four colour schemes of a connection's LCD panel, stored in the
// connection row as their raw text. The coded form is that text alone.

#include "ui/Decoded.h"

#include <QJsonValue>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

enum class enumLCDColours { CoolBlue, WarmWhite, GreenBlack, WhiteBlack };

std::string_view rawValue(enumLCDColours value);
// Only the exact raw text of a scheme names it.
std::optional<enumLCDColours> lcdColoursFromRaw(std::string_view text);
// In declaration order, as pickers list them.
std::span<const enumLCDColours> allLCDColours();

// A single text value holding the raw text.
QJsonValue encodeLCDColours(enumLCDColours value);
// A text that names no scheme, or anything but a text, fails.
Decoded<enumLCDColours> decodeLCDColours(const QJsonValue& coded);

// Hashes as its raw text does, so a scheme and its stored text land alike.
template <>
struct std::hash<enumLCDColours> {
    std::size_t operator()(enumLCDColours value) const noexcept
    {
        return std::hash<std::string_view>{}(rawValue(value));
    }
};
