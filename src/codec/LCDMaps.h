#pragma once

// The amplifier LCD's two character maps and the one rule that turns a
// 360-byte LCD matrix into text. The Type 1 display decoder and the Type 2
// screen renderer both go through here, so the two families always show
// identical glyphs for identical codes.
//
// Matrix layout: bytes 0..319 are glyph codes, 8 rows of 40 (row r, 0-based,
// occupies bytes 40*r .. 40*r+39); bytes 320..359 are one inverse-video mask
// byte per column, bit r standing for row r.
//
// Stateless and thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lcd {

inline constexpr std::size_t kRows = 8;
inline constexpr std::size_t kColumns = 40;
inline constexpr std::size_t kMaskOffset = kRows * kColumns;       // 320
inline constexpr std::size_t kMatrixSize = kMaskOffset + kColumns; // 360

using CharMap = std::array<char32_t, 256>;

constexpr CharMap makeMapStd()
{
    CharMap map{};
    for (unsigned code = 0; code < 256; ++code) {
        char32_t ch;
        if (code <= 0x7F)
            ch = 0x20 + code;
        else if (code == 0x80)
            ch = 0x00B5;
        else if (code == 0x8D)
            ch = 0x2500;
        else if (code == 0x8E)
            ch = 0x252C;
        else if (code == 0x8F)
            ch = 0x2502;
        else if (code == 0xAA)
            ch = 0x00B0;
        else if (code == 0xC2 || code >= 0xE0)
            ch = 0x0020;
        else
            ch = 0xE000 + code; // the LCD font's private-use glyphs
        map[code] = ch;
    }
    return map;
}

constexpr CharMap makeMapInv()
{
    CharMap map = makeMapStd();
    for (unsigned code = 0; code <= 0x7F; ++code)
        map[code] = 0xE120 + code;
    for (unsigned code = 0xA7; code <= 0xA9; ++code)
        map[code] = 0xE100 + code;
    map[0xAA] = 0xE1B0;
    map[0xAE] = 0xE1AE;
    map[0xC2] = 0xE0C2;
    return map;
}

} // namespace lcd

// Character of each glyph code in normal and in inverse video.
inline constexpr lcd::CharMap MapStd = lcd::makeMapStd();
inline constexpr lcd::CharMap MapInv = lcd::makeMapInv();

// Whether the cell at (row 0..7, column 0..39) shows in inverse video: only
// when the column's mask byte is exactly the row's bit. A mask with several
// bits set inverts nothing in its column.
inline bool lcdCellInverse(std::span<const uint8_t, lcd::kMatrixSize> matrix, std::size_t row, std::size_t column)
{
    return matrix[lcd::kMaskOffset + column] == (1u << row);
}

// The matrix as 8 lines of 40 characters (UTF-8), joined by single line
// feeds with none after the last line. Any length other than 360 gives an
// empty text.
std::string lcdMatrixToText(std::span<const uint8_t> matrix);

// The same as UTF-32, one element per cell (and per line feed).
std::u32string lcdMatrixToU32(std::span<const uint8_t> matrix);
