/*
 * Draws Type 2 screens into a 360-byte display matrix: 40-cell glyph rows 1 to 8 in bytes 0 to
 * 319, then one inverse-mask byte per column. The static primitives write text, raw glyph runs,
 * boxes, rules, bar graphs and sliders into any matrix of exactly that size, and do nothing with a
 * matrix of another size. Rules and boxes turn a crossing of a horizontal and a vertical line into
 * a Junction, so the order in which lines are drawn decides which cells become junctions. The
 * member helpers work on the processor's own matrix, which the constructor and freshMatrix keep at
 * full size.
 */
#include "codec/Type2_LCDProcessor.h"

#include "support/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// 8 rows × 40 columns. The text buffer and writeRun are capped at this count, so glyph codes never
// spill into the mask row that starts at byte 320.
constexpr int kGlyphBytes = 320; // rows 1..8; the mask row follows

bool validMatrix(const LCDMatrix& matrix)
{
    return matrix.size() == Type2_LCDProcessor::matrixSize;
}

bool validCell(int column, int row)
{
    return column >= 1 && column <= 40 && row >= 1 && row <= 8;
}

// Row-major and 1-based: column 1, row 2 gives 40, and column 40, row 8 gives 319. Callers check
// validCell before using it.
std::size_t cellIndex(int column, int row)
{
    return static_cast<std::size_t>(row - 1) * 40 + static_cast<std::size_t>(column - 1);
}

// One bit per glyph row, row 1 in bit 0, so row 3 gives 0x04. Any other row gives 0.
std::uint8_t rowMask(int row)
{
    return (row >= 1 && row <= 8) ? static_cast<std::uint8_t>(1u << (row - 1)) : 0;
}

// Field padding and captions count user-perceived characters, as the
// centring everywhere else in the program does: a letter with a combining
// accent is one character, however many bytes it takes on the display.
std::size_t characterCount(std::string_view text)
{
    return CharacterCount(text);
}

// Writes `count` codes from (row, column) onward. A run longer than the rest
// of its row continues on the next row, but never leaves the glyph rows: the
// mask row must only ever hold inverse marks. The mask of the written
// columns of the starting row is replaced when inverse.
void writeRun(LCDMatrix& matrix, int column, int row, const std::uint8_t* codes, std::size_t count, bool inverse)
{
    const std::size_t start = cellIndex(column, row);
    // Example: column 35, row 8 and 10 codes gives start 314 and end capped at 320. Only 6 codes
    // are written and the other 4 are dropped.
    const std::size_t end = std::min<std::size_t>(start + count, kGlyphBytes);
    std::copy(codes, codes + (end - start), matrix.begin() + static_cast<std::ptrdiff_t>(start));
    if (!inverse)
        return;
    // Mask bytes are replaced, not combined, and only for the starting row's columns up to 40.
    // Each column's mask therefore marks at most one row, and codes that ran onto a later row get
    // no mask.
    const std::size_t lastColumn = std::min<std::size_t>(static_cast<std::size_t>(column - 1) + count, 40);
    for (std::size_t c = static_cast<std::size_t>(column - 1); c < lastColumn; ++c)
        matrix[Type2_LCDProcessor::maskOffset + c] = rowMask(row);
}

} // namespace

Type2_LCDProcessor::Type2_LCDProcessor(enumInterfaceProtocols interfaceProtocol, Type2_LCDLogSink logSink)
    : interfaceProtocol_(interfaceProtocol),
      logSink_(std::move(logSink)),
      lcdMatrix_(matrixSize, 0)
{
}

void Type2_LCDProcessor::freshMatrix()
{
    // Both resizes to 360 and zeroes every byte, mask row included. This matters because a screen
    // may have replaced the matrix with a template.
    lcdMatrix_.assign(matrixSize, 0);
}

void Type2_LCDProcessor::putText(LCDMatrix& matrix, int column, int row, int width, int alignment,
                                 std::string_view text, bool inverse)
{
    if (!validMatrix(matrix) || !validCell(column, row) || width <= 0 || column + width > 41)
        return;

    // The padding counts characters, but every byte of the text becomes a code below. A character
    // of several bytes therefore fills more cells than it was counted for.
    const std::size_t length = characterCount(text);
    const std::size_t cells = static_cast<std::size_t>(width);
    std::size_t before = 0;
    std::size_t after = 0;
    // A text that fills or overflows its field gets no padding. Any alignment code other than left
    // or right centres, with the odd blank going first. "IN" in a width of 3 gets one blank before
    // and none after, and "BAND" in 6 gets one blank on each side.
    if (length < cells) {
        const std::size_t pad = cells - length;
        if (alignment == alignLeft)
            after = pad;
        else if (alignment == alignRight)
            before = pad;
        else {
            before = (pad + 1) / 2;
            after = pad / 2;
        }
    }

    // Holds at most 320 codes, which is all the glyph rows can take. push silently drops anything
    // beyond that.
    std::uint8_t buffer[kGlyphBytes];
    std::size_t n = 0;
    auto push = [&](std::uint8_t code) {
        if (n < sizeof buffer)
            buffer[n++] = code;
    };
    for (std::size_t i = 0; i < before; ++i)
        push(0x00);
    for (char ch : text)
        push(static_cast<std::uint8_t>(static_cast<unsigned char>(ch) - 0x20));
    for (std::size_t i = 0; i < after; ++i)
        push(0x00);
    writeRun(matrix, column, row, buffer, n, inverse);
}

void Type2_LCDProcessor::putBytes(LCDMatrix& matrix, int column, int row, std::span<const std::uint8_t> codes,
                                  bool inverse)
{
    // Unlike putText, the whole run must fit in its starting row. A 21-cell bar at column 8 ends
    // at column 28 and is written. The same bar at column 21 would end at 41 and is dropped whole.
    if (!validMatrix(matrix) || !validCell(column, row) || codes.empty()
        || static_cast<std::size_t>(column) + codes.size() > 41)
        return;
    writeRun(matrix, column, row, codes.data(), codes.size(), inverse);
}

void Type2_LCDProcessor::drawBox(LCDMatrix& matrix, int left, int top, int right, int bottom)
{
    if (!validMatrix(matrix))
        return;
    // An edge cell that already holds the crossing line becomes a Junction, and any other content
    // is overwritten by the edge glyph. Cells off the panel are skipped one at a time.
    auto edge = [&](int column, int row, std::uint8_t crossing, std::uint8_t glyph) {
        if (!validCell(column, row))
            return;
        std::uint8_t& cell = matrix[cellIndex(column, row)];
        cell = (cell == crossing) ? std::uint8_t{Junction} : glyph;
    };
    // Top and bottom edges are drawn only when the right edge is on the panel. Left and right
    // edges are drawn only when the bottom edge is. Corners are still placed wherever they are
    // valid.
    if (right <= 40) {
        for (int c = left; c <= right; ++c)
            edge(c, top, VLine, 0x9F);
        for (int c = left; c <= right; ++c)
            edge(c, bottom, VLine, 0xA0);
    }
    if (bottom <= 8) {
        for (int r = top; r <= bottom; ++r)
            edge(left, r, HLine, 0xA4);
        for (int r = top; r <= bottom; ++r)
            edge(right, r, HLine, 0xA1);
    }
    // Corners come last and overwrite whatever the edges left there, including a Junction.
    auto corner = [&](int column, int row, std::uint8_t glyph) {
        if (validCell(column, row))
            matrix[cellIndex(column, row)] = glyph;
    };
    corner(left, top, 0xA5);
    corner(right, top, 0xA2);
    corner(left, bottom, 0xA6);
    corner(right, bottom, 0xA3);
}

void Type2_LCDProcessor::drawRule(LCDMatrix& matrix, int column, int row, int length, std::uint8_t glyph)
{
    if (!validMatrix(matrix) || !validCell(column, row) || length <= 0 || column + length > 41)
        return;
    // A cell holding VLine becomes a Junction whatever glyph was asked for. The length check above
    // keeps the rule within one row.
    for (int c = column; c < column + length; ++c) {
        std::uint8_t& cell = matrix[cellIndex(c, row)];
        cell = (cell == VLine) ? std::uint8_t{Junction} : glyph;
    }
}

void Type2_LCDProcessor::drawVerticalRule(LCDMatrix& matrix, int column, int top, int bottom)
{
    if (!validMatrix(matrix))
        return;
    // Rows off the panel are skipped instead of ending the rule. Drawing this after a horizontal
    // rule is what leaves junctions at the crossings.
    for (int r = top; r <= bottom; ++r) {
        if (!validCell(column, r))
            continue;
        std::uint8_t& cell = matrix[cellIndex(column, r)];
        cell = (cell == HLine) ? std::uint8_t{Junction} : std::uint8_t{VLine};
    }
}

void Type2_LCDProcessor::drawCaption(LCDMatrix& matrix, int row, std::string_view caption)
{
    const int n = static_cast<int>(characterCount(caption));
    // A caption of 39 or 40 characters would start left of column 1.
    if (n > 38)
        return;
    // Example: a 10-character caption starts at column 15 and is written 12 cells wide. Columns 15
    // and 26 stay blank around it.
    const int column = (40 - n) / 2;
    if (column + n + 2 > 41)
        return;
    putText(matrix, column, row, n + 2, alignCentre, caption, false);
}

std::array<std::uint8_t, 21> Type2_LCDProcessor::makeBarGraph(float value, float floor, float fullScale)
{
    // 21 cells: a left end, a right end, and ticks at cells 5, 10 and 15. The filled forms below
    // replace these from the left.
    std::array<std::uint8_t, 21> bar;
    bar.fill(0x82);
    bar[0] = 0x81;
    bar[5] = bar[10] = bar[15] = 0x83;
    bar[20] = 0x84;
    // A zero or negative scale or an unreadable value draws nothing rather
    // than converting an infinite or undefined cell count.
    if (!(fullScale > 0.0f) || std::isnan(value) || std::isnan(floor))
        return bar;

    // The value is clamped to floor..fullScale, counted in cells of fullScale/21 and rounded.
    // Value 50 on a 200 scale gives about 5.25, so cells 0 to 4 fill. A value at or over full
    // scale fills all 21.
    float v = value < floor ? floor : value;
    if (v > fullScale)
        v = fullScale;
    const float cell = fullScale / 21.0f;
    const float n = std::round(v / cell);
    const int filled = std::isnan(n) ? 0 : static_cast<int>(std::clamp(n, 0.0f, 21.0f));
    for (int i = 0; i < filled; ++i) {
        if (i == 0)
            bar[i] = 0x85;
        else if (i == 20)
            bar[i] = 0x8C;
        else if (i == 5 || i == 10 || i == 15)
            bar[i] = 0x8B;
        else
            bar[i] = 0x88;
    }
    return bar;
}

std::array<std::uint8_t, 17> Type2_LCDProcessor::makeSlider(double value, double minimum, double maximum)
{
    std::array<std::uint8_t, 17> slider;
    slider.fill(0x93);
    slider[0] = 0x92;
    slider[16] = 0x94;
    if (!(maximum > 0.0) || std::isnan(minimum))
        return slider;

    // The value is clamped to minimum..maximum, with NaN counting as minimum. It is snapped to the
    // nearest of 31 steps, then mapped to one of 17 positions, each maximum/16 wide. Example:
    // maximum 31 and value 15 give step 1 and k 15. 15 / 1.9375 ≈ 7.74, so the thumb goes to cell
    // 8.
    const double step = maximum / 31.0;
    double v = (std::isnan(value) || value <= minimum) ? minimum : value;
    v = std::min(maximum, v);
    const double s = v / step;
    const double k = std::round(s);
    const double position = std::round((k * step) / (maximum * 0.0625));
    const int pos = std::isnan(position) ? 0 : static_cast<int>(std::clamp(position, 0.0, 16.0));
    // Positions 0 and 16 replace an end cap with its thumb form. Any other position replaces one
    // track cell.
    if (pos == 0)
        slider[0] = 0x97;
    else if (pos == 16)
        slider[16] = 0x98;
    else
        // The thumb form compares the step with the whole part of the
        // position, as the amplifier's own display does.
        slider[static_cast<std::size_t>(pos)] = (step - std::floor(s) < 0.5) ? 0x95 : 0x96;
    return slider;
}

void Type2_LCDProcessor::drawBottomTableSWR(LCDMatrix& matrix)
{
    if (!validMatrix(matrix))
        return;
    // The horizontal rule goes first, so the vertical rules turn their row-6 cells into junctions.
    // Each heading fills exactly the cells between two rules; for example BAND takes columns 6 to
    // 11, between the rules at 5 and 12.
    drawRule(matrix, 1, 6, 40, HLine);
    for (int column : {5, 12, 16, 22, 28, 34})
        drawVerticalRule(matrix, column, 6, 8);
    putText(matrix, 1, 7, 4, alignCentre, "IN", false);
    putText(matrix, 6, 7, 6, alignCentre, "BAND", false);
    putText(matrix, 13, 7, 3, alignCentre, "ANT", false);
    putText(matrix, 17, 7, 5, alignCentre, "CAT", false);
    putText(matrix, 23, 7, 5, alignCentre, "OUT", false);
    putText(matrix, 29, 7, 5, alignCentre, "SWR", false);
    putText(matrix, 35, 7, 6, alignCentre, "TEMP", false);
}

void Type2_LCDProcessor::drawBottomTableGain(LCDMatrix& matrix)
{
    if (!validMatrix(matrix))
        return;
    // The same steps as the SWR table, with rules at 4, 11, 15, 21, 27 and 35. This leaves columns
    // 28 to 34 for PA GAIN.
    drawRule(matrix, 1, 6, 40, HLine);
    for (int column : {4, 11, 15, 21, 27, 35})
        drawVerticalRule(matrix, column, 6, 8);
    putText(matrix, 1, 7, 3, alignCentre, "IN", false);
    putText(matrix, 5, 7, 6, alignCentre, "BAND", false);
    putText(matrix, 12, 7, 3, alignCentre, "ANT", false);
    putText(matrix, 16, 7, 5, alignCentre, "CAT", false);
    putText(matrix, 22, 7, 5, alignCentre, "OUT", false);
    putText(matrix, 28, 7, 7, alignCentre, "PA GAIN", false);
    putText(matrix, 36, 7, 5, alignCentre, "TEMP", false);
}

void Type2_LCDProcessor::clearBottomRows()
{
    // Zeroes rows 6 to 8 (bytes 200 to 319) and leaves the mask row as it is.
    std::fill(lcdMatrix_.begin() + 200, lcdMatrix_.begin() + 320, std::uint8_t{0});
}

const std::array<std::uint8_t, 360>& Type2_LCDProcessor::templateStandbyRx()
{
    // Only the 320 glyph bytes are listed; aggregate initialisation zero-fills the 40 mask bytes.
    // The array is built once and shared by every call.
    static const std::array<std::uint8_t, 360> kTemplate = {
        // row 1
        0xB0, 0xB1, 0xB2, 0xB3, 0xB3, 0xB3, 0xB3, 0xB4, 0xB5, 0xB3, 0xB6, 0xB7, 0xB3, 0xB8, 0xB9, 0xBA, 0xB3, 0xB3,
        0xB3, 0xB8, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F,
        0x9F, 0x9F, 0x9F, 0xA2,
        // row 2
        0xBB, 0xBC, 0xBD, 0xBE, 0xBE, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC1, 0xC2, 0xC4, 0xC5, 0xC2, 0xC2, 0xC2,
        0xC2, 0xC6, 0x00, 0x00, 0x00, 0x25, 0x38, 0x30, 0x25, 0x32, 0x34, 0x00, 0x11, 0x2B, 0x0D, 0x26, 0x21, 0x00,
        0x00, 0x00, 0x00, 0xA1,
        // row 3
        0xC7, 0xC8, 0xC9, 0xC9, 0xC9, 0xC9, 0xCA, 0xC6, 0xC2, 0xCB, 0xCC, 0xC2, 0xCD, 0xCE, 0xCF, 0xCF, 0xCF, 0xCF,
        0xD0, 0xC2, 0x00, 0x00, 0x00, 0x33, 0x4F, 0x4C, 0x49, 0x44, 0x00, 0x33, 0x54, 0x41, 0x54, 0x45, 0x00, 0x00,
        0x00, 0x00, 0x00, 0xA1,
        // row 4
        0xD1, 0xD2, 0xD2, 0xD2, 0xD2, 0xD3, 0xD4, 0xC2, 0xD5, 0xD6, 0xD2, 0xD7, 0xD8, 0xD9, 0xD2, 0xD2, 0xD2, 0xDA,
        0xDB, 0xC2, 0x00, 0x00, 0x00, 0x26, 0x55, 0x4C, 0x4C, 0x59, 0x00, 0x21, 0x55, 0x54, 0x4F, 0x4D, 0x41, 0x54,
        0x49, 0x43, 0x00, 0xA1,
        // row 5
        0xDC, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE, 0xDD, 0xDE, 0xDF, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE,
        0xBE, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
        0xA0, 0xA0, 0xA0, 0xA3,
        // row 6
        0x8D, 0x8D, 0x8D, 0x8D, 0x8E, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8E, 0x8D, 0x8D, 0x8D, 0x8E, 0x8D, 0x8D,
        0x8D, 0x8D, 0x8D, 0x8E, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8E, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8E, 0x8D, 0x8D,
        0x8D, 0x8D, 0x8D, 0x8D,
        // row 7
        0x00, 0x29, 0x2E, 0x00, 0x8F, 0x00, 0x22, 0x21, 0x2E, 0x24, 0x00, 0x8F, 0x21, 0x2E, 0x34, 0x8F, 0x00, 0x23,
        0x21, 0x34, 0x00, 0x8F, 0x00, 0x2F, 0x35, 0x34, 0x00, 0x8F, 0x00, 0x33, 0x37, 0x32, 0x00, 0x8F, 0x00, 0x34,
        0x25, 0x2D, 0x30, 0x00,
        // row 8
        0x00, 0x00, 0x00, 0x00, 0x8F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8F, 0x00, 0x00, 0x00, 0x8F, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x8F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8F, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,
        // mask row: all zero
    };
    return kTemplate;
}
