#pragma once

// The four colour schemes of a connection's LCD panel, stored in the
// connection row as their raw text.

#include <array>
#include <optional>
#include <span>
#include <string_view>

enum class enumLCDColours { CoolBlue, WarmWhite, GreenBlack, WhiteBlack };

std::string_view rawValue(enumLCDColours value);
// Only the exact raw text of a scheme names it.
std::optional<enumLCDColours> lcdColoursFromRaw(std::string_view text);
// In declaration order, as pickers list them.
std::span<const enumLCDColours> allLCDColours();
