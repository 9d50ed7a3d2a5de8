/*
 * Turns the LCD's two 256-entry character maps into UTF-8 at compile time, then renders a 360-byte
 * matrix as text. Both renderers walk the 8 rows of 40 codes in the same order. Each uses the
 * inverse map for a cell when lcdCellInverse says so, and puts a line feed between rows.
 * lcdMatrixToText appends the pre-encoded bytes, while lcdMatrixToU32 pushes the map character
 * itself.
 */
#include "codec/LCDMaps.h"

namespace {

struct Utf8Glyph {
    char bytes[4];
    uint8_t length;
};

// Standard UTF-8 in one to three bytes. For example, 0x00B5 gives 0xC2 0xB5, and 0x2500 gives 0xE2
// 0x94 0x80.
constexpr Utf8Glyph encode(char32_t ch)
{
    Utf8Glyph out{};
    if (ch < 0x80) {
        out.bytes[0] = static_cast<char>(ch);
        out.length = 1;
    } else if (ch < 0x800) {
        out.bytes[0] = static_cast<char>(0xC0 | (ch >> 6));
        out.bytes[1] = static_cast<char>(0x80 | (ch & 0x3F));
        out.length = 2;
    } else {
        // Every map entry lies in the Basic Multilingual Plane.
        out.bytes[0] = static_cast<char>(0xE0 | (ch >> 12));
        out.bytes[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out.bytes[2] = static_cast<char>(0x80 | (ch & 0x3F));
        out.length = 3;
    }
    return out;
}

using Utf8Map = std::array<Utf8Glyph, 256>;

constexpr Utf8Map encodeMap(const lcd::CharMap& map)
{
    Utf8Map out{};
    for (std::size_t i = 0; i < map.size(); ++i)
        out[i] = encode(map[i]);
    return out;
}

// Pre-encoded, so a frame decodes without per-cell encoding work.
constexpr Utf8Map kStdUtf8 = encodeMap(MapStd);
constexpr Utf8Map kInvUtf8 = encodeMap(MapInv);

} // namespace

std::string lcdMatrixToText(std::span<const uint8_t> matrix)
{
    std::string text;
    if (matrix.size() != lcd::kMatrixSize)
        return text;
    const std::span<const uint8_t, lcd::kMatrixSize> m(matrix.data(), lcd::kMatrixSize);
    // At most three bytes per cell plus one per line feed: 8*40*3 + 8 = 968, so the appends that
    // follow never reallocate.
    text.reserve(lcd::kRows * lcd::kColumns * 3 + lcd::kRows);
    for (std::size_t row = 0; row < lcd::kRows; ++row) {
        if (row != 0)
            text.push_back('\n');
        for (std::size_t column = 0; column < lcd::kColumns; ++column) {
            const uint8_t code = m[row * lcd::kColumns + column];
            // Cell (row 2, column 5) reads code byte 85. It is inverse only when mask byte 325 is
            // exactly 0x04.
            const Utf8Glyph& glyph = lcdCellInverse(m, row, column) ? kInvUtf8[code] : kStdUtf8[code];
            text.append(glyph.bytes, glyph.length);
        }
    }
    return text;
}

std::u32string lcdMatrixToU32(std::span<const uint8_t> matrix)
{
    std::u32string text;
    if (matrix.size() != lcd::kMatrixSize)
        return text;
    const std::span<const uint8_t, lcd::kMatrixSize> m(matrix.data(), lcd::kMatrixSize);
    text.reserve(lcd::kRows * lcd::kColumns + lcd::kRows);
    for (std::size_t row = 0; row < lcd::kRows; ++row) {
        if (row != 0)
            text.push_back(U'\n');
        for (std::size_t column = 0; column < lcd::kColumns; ++column) {
            const uint8_t code = m[row * lcd::kColumns + column];
            text.push_back(lcdCellInverse(m, row, column) ? MapInv[code] : MapStd[code]);
        }
    }
    return text;
}
