/*
 * Checks the LCD character maps, matrix-to-text conversion and the decoding of the active-low
 * hardware flag byte. A matrix holds 320 character codes for eight rows of 40, then one mask byte
 * per column. In a mask byte, the bit for a row marks that cell inverse. Text comes out in UTF-8
 * or UTF-32 as eight 40-character lines joined by newlines, 327 characters in all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "codec/LCDMaps.h"
#include "codec/Type1_HWFlags.h"

namespace {

std::vector<uint8_t> blankMatrix()
{
    return std::vector<uint8_t>(lcd::kMatrixSize, 0);
}

std::u32string line(const std::u32string& text, std::size_t index)
{
    // Each line takes 40 characters plus a newline, so line n starts at 41*n.
    return text.substr(index * 41, 40);
}

} // namespace

TEST(LCDMaps, MapEntries)
{
    struct Case {
        uint8_t code;
        char32_t normal;
        char32_t inverse;
    };
    // For codes up to 0x7F the inverse entry is 0xE100 plus the normal one, e.g. 0x21 gives 'A'
    // and U+E141. Above that, some codes have no inverse form and repeat the normal value. Code
    // 0xC2 is blank only in the normal map, and the sampled codes from 0xE0 up are blank in both
    // maps.
    const Case cases[] = {
        {0x00, U' ', 0xE120},   {0x21, U'A', 0xE141},   {0x5F, 0x7F, 0xE17F},   {0x60, 0x80, 0xE180},
        {0x7F, 0x9F, 0xE19F},   {0x80, 0x00B5, 0x00B5}, {0x81, 0xE081, 0xE081}, {0x8C, 0xE08C, 0xE08C},
        {0x8D, 0x2500, 0x2500}, {0x8E, 0x252C, 0x252C}, {0x8F, 0x2502, 0x2502}, {0x90, 0xE090, 0xE090},
        {0xA6, 0xE0A6, 0xE0A6}, {0xA7, 0xE0A7, 0xE1A7}, {0xA9, 0xE0A9, 0xE1A9}, {0xAA, 0x00B0, 0xE1B0},
        {0xAB, 0xE0AB, 0xE0AB}, {0xAE, 0xE0AE, 0xE1AE}, {0xC1, 0xE0C1, 0xE0C1}, {0xC2, U' ', 0xE0C2},
        {0xC3, 0xE0C3, 0xE0C3}, {0xDF, 0xE0DF, 0xE0DF}, {0xE0, U' ', U' '},     {0xE5, U' ', U' '},
        {0xFF, U' ', U' '},
    };
    for (const auto& c : cases) {
        // Streaming the code makes a failure name the entry that differed.
        EXPECT_EQ(MapStd[c.code], c.normal) << int(c.code);
        EXPECT_EQ(MapInv[c.code], c.inverse) << int(c.code);
    }
}

TEST(LCDMaps, BlankMatrixAndWrongLengths)
{
    const std::string text = lcdMatrixToText(blankMatrix());
    // 8 rows of 40 plus 7 newlines give 327.
    ASSERT_EQ(text.size(), 327u);
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(text[i], (i % 41 == 40) ? '\n' : ' ') << i;
    // Any length other than the exact matrix size yields empty output, not partial text.
    for (std::size_t size : {0u, 359u, 361u}) {
        std::vector<uint8_t> matrix(size, 0x21);
        EXPECT_EQ(lcdMatrixToText(matrix), "") << size;
        EXPECT_EQ(lcdMatrixToU32(matrix), U"") << size;
    }
}

TEST(LCDMaps, InverseOnlyWhereMaskEqualsRowBit)
{
    auto matrix = blankMatrix();
    matrix[0] = 0x21;
    matrix[1] = 0x22;
    matrix[2] = 0x23;
    std::u32string text = lcdMatrixToU32(matrix);
    EXPECT_EQ(line(text, 0), U"ABC" + std::u32string(37, U' '));

    // Mask byte 320 covers column 0 and its bit 0 selects row 0, so the 'A' there turns inverse.
    matrix[320] = 0x01;
    text = lcdMatrixToU32(matrix);
    EXPECT_EQ(line(text, 0), U"\uE141BC" + std::u32string(37, U' '));

    // Column 5: 0x80 inverts row 8 only; two bits or all bits invert nothing.
    matrix[320] = 0;
    // A cell turns inverse only when the mask equals its row's bit exactly, so 0x81 and 0xFF
    // invert no row.
    for (uint8_t mask : {uint8_t(0x80), uint8_t(0x81), uint8_t(0xFF)}) {
        matrix[325] = mask;
        text = lcdMatrixToU32(matrix);
        for (std::size_t row = 0; row < 8; ++row) {
            // An inverted blank cell shows as U+E120, the inverse space.
            const char32_t expected = (mask == 0x80 && row == 7) ? 0xE120 : U' ';
            EXPECT_EQ(line(text, row)[5], expected) << int(mask) << " row " << row;
        }
    }
}

TEST(LCDMaps, Utf8AndUtf32FormsAgree)
{
    auto matrix = blankMatrix();
    // Because 7 is odd, i*7 runs through all 256 byte values, so every map entry is used.
    for (std::size_t i = 0; i < 320; ++i)
        matrix[i] = static_cast<uint8_t>(i * 7);
    for (std::size_t c = 0; c < 40; ++c)
        matrix[320 + c] = static_cast<uint8_t>(1u << (c % 9)); // 1<<8 wraps to 0
    const std::u32string wide = lcdMatrixToU32(matrix);
    ASSERT_EQ(wide.size(), 327u);
    std::string narrow;
    for (char32_t ch : wide) {
        // A hand-written one- to three-byte UTF-8 encoder serves as an independent reference for
        // lcdMatrixToText.
        if (ch < 0x80) {
            narrow.push_back(static_cast<char>(ch));
        } else if (ch < 0x800) {
            narrow.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            narrow.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        } else {
            narrow.push_back(static_cast<char>(0xE0 | (ch >> 12)));
            narrow.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    EXPECT_EQ(lcdMatrixToText(matrix), narrow);
}

TEST(Type1HWFlags, ActiveLowBits)
{
    using O = enumOperateMode;
    using S = enumSetMode;
    using T = enumTransmitMode;
    using U = enumTuneMode;
    struct Case {
        uint8_t raw;
        uint8_t flags;
        O operate;
        S set;
        T transmit;
        U tune;
    };
    const Case cases[] = {
        {0xFF, 0x00, O::Standby, S::NotSet, T::Receive, U::NotTune},
        {0xF7, 0x08, O::Standby, S::NotSet, T::Transmit, U::NotTune},
        {0xEF, 0x10, O::Operate, S::NotSet, T::Receive, U::NotTune},
        {0xDF, 0x20, O::Standby, S::Set, T::Receive, U::NotTune},
        {0xBF, 0x40, O::Standby, S::NotSet, T::Receive, U::Tune},
        {0x87, 0x78, O::Operate, S::Set, T::Transmit, U::Tune},
        {0x78, 0x87, O::Standby, S::NotSet, T::Receive, U::NotTune}, // bits 0-2 and 7 select no mode
        {0x00, 0xFF, O::Operate, S::Set, T::Transmit, U::Tune},
    };
    // Update inverts the raw byte into flags. Bit 3 selects transmit, bit 4 operate, bit 5 set and
    // bit 6 tune. The other bits stay in flags but select no mode.
    Type1_HWFlags hw; // one object updated in turn, as the connection keeps it
    // A fresh object equals the default one and starts in Standby before any update.
    EXPECT_EQ(hw, Type1_HWFlags{});
    EXPECT_EQ(hw.OperateMode, O::Standby);
    // The cases run in order on the same object, so each also shows that nothing from the previous
    // update survives; 0x78 after 0x87 clears every mode.
    for (const auto& c : cases) {
        hw.Update(c.raw);
        EXPECT_EQ(hw.flags, c.flags) << int(c.raw);
        EXPECT_EQ(hw.OperateMode, c.operate) << int(c.raw);
        EXPECT_EQ(hw.SetMode, c.set) << int(c.raw);
        EXPECT_EQ(hw.TransmitMode, c.transmit) << int(c.raw);
        EXPECT_EQ(hw.TuneMode, c.tune) << int(c.raw);
    }
}
