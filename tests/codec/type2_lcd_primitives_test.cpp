// Drawing primitives of the Type 2 display renderer and the text conversion.

#include "codec/Type1_LCD.h"
#include "codec/Type2_LCDProcessor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using P = Type2_LCDProcessor;

LCDMatrix blank()
{
    return LCDMatrix(360, 0);
}

std::uint8_t& cell(LCDMatrix& m, int column, int row)
{
    return m[static_cast<std::size_t>((row - 1) * 40 + column - 1)];
}

std::uint8_t& mask(LCDMatrix& m, int column)
{
    return m[320 + static_cast<std::size_t>(column - 1)];
}

// Glyph codes of one row as text (code + 0x20), for readable comparisons.
std::string rowText(const LCDMatrix& m, int row)
{
    std::string s;
    for (int c = 0; c < 40; ++c)
        s.push_back(static_cast<char>(m[static_cast<std::size_t>((row - 1) * 40 + c)] + 0x20));
    return s;
}

TEST(Type2LcdText, LengthAndBlankMatrix)
{
    EXPECT_EQ(P::lcdText(LCDMatrix(359, 0)), "");
    EXPECT_EQ(P::lcdText(LCDMatrix(361, 0)), "");
    EXPECT_EQ(P::lcdText(LCDMatrix{}), "");
    std::string expected;
    for (int r = 0; r < 8; ++r) {
        expected += std::string(40, ' ');
        if (r < 7)
            expected += '\n';
    }
    EXPECT_EQ(P::lcdText(blank()), expected);
    EXPECT_EQ(expected.size(), 327u);
}

TEST(Type2LcdText, MaskIsAnEqualityTest)
{
    LCDMatrix m = blank();
    cell(m, 1, 3) = 0x21; // A
    cell(m, 2, 3) = 0x21;
    mask(m, 1) = 3; // no row's mark equals 3
    mask(m, 2) = 4; // row 3 exactly
    const std::string text = P::lcdText(m);
    const std::string line3 = text.substr(2 * 41, 40);
    EXPECT_EQ(line3.substr(0, 1), "A");
    EXPECT_EQ(line3.substr(1, 3), "\xEE\x85\x81"); // U+E141, inverse A
}

TEST(Type2LcdText, AgreesWithTheType1DecoderOnRandomMatrices)
{
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> row(0, 8);
    for (int i = 0; i < 200; ++i) {
        LCDMatrix m(360);
        for (auto& b : m)
            b = static_cast<std::uint8_t>(byte(rng));
        // Mostly single-row marks, so inverse cells really occur.
        for (int c = 0; c < 40; ++c)
            if (rng() % 3)
                m[320 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(1u << row(rng) & 0xFF);
        ASSERT_EQ(P::lcdText(m), Type1_LCD::Decode(m)) << "matrix " << i;
    }
}

struct PutTextCase {
    const char* name;
    int column, row, width, alignment;
    const char* text;
    const char* expectedRow; // 40 cells of the row as text; "" = unchanged
};

TEST(Type2LcdPrimitives, PutTextFields)
{
    const PutTextCase cases[] = {
        {"centre odd pad goes left", 1, 1, 3, 2, "IN", " IN"},
        {"centre even pad", 1, 1, 4, 2, "IN", " IN "},
        {"right", 1, 1, 5, 1, "IN", "   IN"},
        {"left", 1, 1, 5, 0, "IN", "IN   "},
        {"unknown code centres", 1, 1, 6, 7, "ab", "  ab  "},
        {"exact width", 37, 1, 4, 1, "ABCD", "                                    ABCD"},
        {"passes column 40", 30, 1, 12, 0, "X", ""},
        {"ends at column 40", 29, 1, 12, 0, "X", "                            X           "},
        {"width 0", 5, 1, 0, 0, "X", ""},
        {"negative width", 5, 1, -3, 0, "X", ""},
        {"column 0", 0, 1, 3, 0, "X", ""},
        {"row 9", 1, 9, 3, 0, "X", ""},
        {"longer text is not cut", 1, 1, 3, 0, "ABCDE", "ABCDE"},
    };
    for (const auto& tc : cases) {
        LCDMatrix m = blank();
        P::putText(m, tc.column, tc.row, tc.width, tc.alignment, tc.text, false);
        std::string expected = tc.expectedRow;
        expected.resize(40, ' ');
        EXPECT_EQ(rowText(m, tc.row >= 1 && tc.row <= 8 ? tc.row : 1), expected) << tc.name;
        for (int c = 1; c <= 40; ++c)
            EXPECT_EQ(mask(m, c), 0) << tc.name;
    }
}

TEST(Type2LcdPrimitives, PutTextOverlongRunsOnButNeverIntoTheMask)
{
    LCDMatrix m = blank();
    P::putText(m, 38, 2, 3, 0, "ABCDE", false);
    EXPECT_EQ(rowText(m, 2).substr(37), "ABC");
    EXPECT_EQ(rowText(m, 3).substr(0, 2), "DE");

    // The SWR value that the decoder leaves while operating, on row 8.
    m = blank();
    P::putText(m, 29, 8, 5, 1, "Not available", false);
    EXPECT_EQ(rowText(m, 8).substr(28), "Not availabl");
    for (int c = 1; c <= 40; ++c)
        EXPECT_EQ(mask(m, c), 0);
}

TEST(Type2LcdPrimitives, InverseReplacesTheMaskOfWrittenColumns)
{
    LCDMatrix m = blank();
    P::putText(m, 5, 3, 4, 0, "AB", true);
    for (int c = 1; c <= 40; ++c)
        EXPECT_EQ(mask(m, c), (c >= 5 && c <= 8) ? 4 : 0) << c;
    P::putText(m, 6, 5, 1, 0, "Z", true);
    EXPECT_EQ(mask(m, 6), 16);
    EXPECT_EQ(mask(m, 5), 4);
    // The row-3 cell of column 6 now shows normally, the row-5 one inverted.
    const std::string text = P::lcdText(m);
    EXPECT_EQ(text.substr(2 * 41 + 4, 3), "\xEE\x85\x81"); // inverse A
    EXPECT_EQ(text.substr(2 * 41 + 7, 1), "B");
    // Not inverse leaves an existing mark alone.
    P::putText(m, 5, 3, 1, 0, "Q", false);
    EXPECT_EQ(mask(m, 5), 4);
}

TEST(Type2LcdPrimitives, PutTextCountsCharactersAndWritesBytes)
{
    LCDMatrix m = blank();
    // "é" is one character of two UTF-8 bytes: padding counts one, writing two.
    P::putText(m, 1, 1, 4, 1, "\xC3\xA9", false);
    EXPECT_EQ(cell(m, 3, 1), 0);
    EXPECT_EQ(cell(m, 4, 1), 0xA3);
    EXPECT_EQ(cell(m, 5, 1), 0x89);

    // A letter with a combining accent is still one character: right-aligned
    // in four cells it gets three blanks, then its three bytes.
    m = blank();
    P::putText(m, 1, 1, 4, 1, "e\xCC\x81", false);
    EXPECT_EQ(cell(m, 3, 1), 0);
    EXPECT_EQ(cell(m, 4, 1), 0x45);
    EXPECT_EQ(cell(m, 5, 1), 0xAC);
    EXPECT_EQ(cell(m, 6, 1), 0x61);

    // The caption rule counts characters the same way: "a" and an accented
    // "e" are two characters, so the field starts at column (40 - 2) / 2 = 19
    // with its blank, and the caption at column 20.
    m = blank();
    P::drawRule(m, 1, 1, 40, 0x8D);
    P::drawCaption(m, 1, "ae\xCC\x81");
    EXPECT_EQ(cell(m, 18, 1), 0x8D);
    EXPECT_EQ(cell(m, 19, 1), 0);
    EXPECT_EQ(cell(m, 20, 1), 0x41);
}

TEST(Type2LcdPrimitives, PutBytes)
{
    const std::uint8_t codes[] = {0x99, 0x9A};
    LCDMatrix m = blank();
    P::putBytes(m, 39, 2, codes, true);
    EXPECT_EQ(cell(m, 39, 2), 0x99);
    EXPECT_EQ(cell(m, 40, 2), 0x9A);
    EXPECT_EQ(mask(m, 39), 2);
    EXPECT_EQ(mask(m, 40), 2);

    LCDMatrix untouched = blank();
    P::putBytes(untouched, 40, 2, codes, false); // would pass column 40
    P::putBytes(untouched, 1, 0, codes, false);
    P::putBytes(untouched, 1, 2, std::span<const std::uint8_t>{}, true);
    EXPECT_EQ(untouched, blank());

    LCDMatrix shortMatrix(100, 0);
    P::putBytes(shortMatrix, 1, 1, codes, true);
    P::putText(shortMatrix, 1, 1, 2, 0, "AB", true);
    EXPECT_EQ(shortMatrix, LCDMatrix(100, 0));
}

TEST(Type2LcdPrimitives, DrawBoxWithJunctionsAndCorners)
{
    LCDMatrix m = blank();
    cell(m, 10, 1) = 0x8F; // a vertical line under the top edge
    cell(m, 1, 3) = 0x8D;  // a horizontal line under the left edge
    cell(m, 40, 3) = 0x8F; // a vertical line on the right edge stays an edge
    P::drawBox(m, 1, 1, 40, 5);
    EXPECT_EQ(cell(m, 1, 1), 0xA5);
    EXPECT_EQ(cell(m, 40, 1), 0xA2);
    EXPECT_EQ(cell(m, 1, 5), 0xA6);
    EXPECT_EQ(cell(m, 40, 5), 0xA3);
    for (int c = 2; c <= 39; ++c) {
        EXPECT_EQ(cell(m, c, 1), c == 10 ? 0x8E : 0x9F) << c;
        EXPECT_EQ(cell(m, c, 5), 0xA0) << c;
    }
    for (int r = 2; r <= 4; ++r) {
        EXPECT_EQ(cell(m, 1, r), r == 3 ? 0x8E : 0xA4) << r;
        EXPECT_EQ(cell(m, 40, r), 0xA1) << r;
    }
    for (int c = 2; c <= 39; ++c)
        for (int r = 2; r <= 4; ++r)
            ASSERT_EQ(cell(m, c, r), 0);
}

TEST(Type2LcdPrimitives, DrawBoxNeverLeavesTheGlyphRows)
{
    LCDMatrix m = blank();
    P::drawBox(m, 35, 6, 41, 9); // right column and bottom row off the display
    for (std::size_t i = 320; i < 360; ++i)
        ASSERT_EQ(m[i], 0) << i;
    EXPECT_EQ(cell(m, 35, 6), 0xA5); // the one corner that lies on the display
    EXPECT_EQ(cell(m, 36, 6), 0);    // edges skipped as the right column passes 40

    LCDMatrix shortMatrix(10, 0);
    P::drawBox(shortMatrix, 1, 1, 2, 2);
    EXPECT_EQ(shortMatrix, LCDMatrix(10, 0));
}

TEST(Type2LcdPrimitives, DrawRule)
{
    LCDMatrix m = blank();
    cell(m, 5, 6) = 0x8F;
    P::drawRule(m, 1, 6, 40, 0x8D);
    for (int c = 1; c <= 40; ++c)
        EXPECT_EQ(cell(m, c, 6), c == 5 ? 0x8E : 0x8D) << c;

    LCDMatrix untouched = blank();
    P::drawRule(untouched, 2, 1, 40, 0x8D); // would pass column 40
    P::drawRule(untouched, 2, 1, 0, 0x8D);
    P::drawRule(untouched, 1, 9, 5, 0x8D);
    EXPECT_EQ(untouched, blank());
}

TEST(Type2LcdPrimitives, CaptionRule)
{
    LCDMatrix m = blank();
    P::drawRule(m, 1, 1, 40, 0x8D);
    P::drawCaption(m, 1, "WARNING!"); // 8 characters: columns 16 to 25
    for (int c = 1; c <= 40; ++c) {
        if (c < 16 || c > 25) {
            EXPECT_EQ(cell(m, c, 1), 0x8D) << c;
        }
    }
    EXPECT_EQ(rowText(m, 1).substr(15, 10), " WARNING! ");

    // 38 characters still fit (columns 1 to 40); 39 would start before
    // column 1 and is left out.
    const std::string fits(38, 'A');
    LCDMatrix m38 = blank();
    P::drawCaption(m38, 2, fits);
    EXPECT_EQ(rowText(m38, 2), " " + fits + " ");
    LCDMatrix m39 = blank();
    P::drawCaption(m39, 2, std::string(39, 'A'));
    EXPECT_EQ(m39, blank());
}

struct BarCase {
    float value, fullScale;
    int filled;
};

TEST(Type2LcdPrimitives, BarGraphFillAndRounding)
{
    const BarCase cases[] = {
        {100, 200, 11}, // 10.5 cells round up
        {0, 200, 0},
        {200, 200, 21},
        {250, 200, 21},
        {-5, 200, 0},
        {4.9f, 210, 0},
        {5, 210, 1},
        {15, 210, 2},
        {600, 600, 21},
        {600, 1200, 11},
        {1199, 1200, 21},
        // A scale of 0 or less and NaN draw the empty bar.
        {100, 0, 0},
        {100, -10, 0},
        {std::numeric_limits<float>::quiet_NaN(), 200, 0},
        {std::numeric_limits<float>::infinity(), 200, 21},
    };
    for (const auto& tc : cases) {
        const auto bar = P::makeBarGraph(tc.value, 0, tc.fullScale);
        for (int i = 0; i < 21; ++i) {
            const bool on = i < tc.filled;
            std::uint8_t expected;
            if (i == 0)
                expected = on ? 0x85 : 0x81;
            else if (i == 20)
                expected = on ? 0x8C : 0x84;
            else if (i == 5 || i == 10 || i == 15)
                expected = on ? 0x8B : 0x83;
            else
                expected = on ? 0x88 : 0x82;
            EXPECT_EQ(bar[static_cast<std::size_t>(i)], expected)
                << "value " << tc.value << " scale " << tc.fullScale << " cell " << i;
        }
    }
}

struct SliderCase {
    double value, maximum;
    int cell;
    std::uint8_t thumb;
};

TEST(Type2LcdPrimitives, SliderThumb)
{
    const SliderCase cases[] = {
        {0, 255, 0, 0x97},         {4, 255, 0, 0x97},
        {5, 255, 1, 0x96},         {40, 255, 3, 0x96},
        {66, 255, 4, 0x95},        {128, 255, 8, 0x95},
        {255, 255, 16, 0x98},      {300, 255, 16, 0x98},
        {16, 127, 2, 0x96},        {64, 127, 8, 0x95},
        {1250.0, 2534.4, 8, 0x96}, {2534.4, 2534.4, 16, 0x98},
        {-7, 255, 0, 0x97},        {std::numeric_limits<double>::quiet_NaN(), 255, 0, 0x97},
    };
    for (const auto& tc : cases) {
        const auto slider = P::makeSlider(tc.value, 0, tc.maximum);
        for (int i = 0; i < 17; ++i) {
            std::uint8_t expected = (i == 0) ? 0x92 : (i == 16 ? 0x94 : 0x93);
            if (i == tc.cell)
                expected = tc.thumb;
            EXPECT_EQ(slider[static_cast<std::size_t>(i)], expected)
                << "value " << tc.value << " max " << tc.maximum << " cell " << i;
        }
    }
    // No usable maximum: the bare track.
    const auto bare = P::makeSlider(10, 0, 0);
    EXPECT_EQ(bare[0], 0x92);
    EXPECT_EQ(bare[16], 0x94);
}

} // namespace
