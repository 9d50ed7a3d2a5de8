// Every Type 2 screen, from a 30-byte status record through the real decoder
// to the expected display (tests/fixtures/type2_lcd/*.screen).
//
// Fixture notation: eight rows between '|' marks, 40 cells each. A printable
// ASCII character is its own glyph (code = ASCII - 0x20); ─ ┬ │ ° µ are the
// line, junction, vertical, degree and micro glyphs; {XX} is any code in hex
// and {XX*N} repeats it N times. "mask A-B=V" lines give the non-zero mask
// bytes of columns A to B; every other mask byte must be 0.

#include "codec/Type2_LCDProcessor.h"
#include "codec/Type2_SPEEStatus.h"
#include "type2_status_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using type2test::Bytes;
using type2test::record;
using Proto = enumInterfaceProtocols;

// Wraps the payload in a frame with type2test::statusFrame and decodes it under the given
// protocol, giving the record each screen test renders.
Type2_SPEEStatus decoded(const Bytes& payload, Proto protocol)
{
    const Type2_SPEERx frame = type2test::statusFrame(payload);
    Type2_SPEEStatus status(frame, protocol);
    status.Decode();
    return status;
}

// Result of reading one .screen file: matrix holds the 360 expected bytes only when ok is true;
// otherwise error says what was wrong.
struct Fixture {
    LCDMatrix matrix;
    bool ok = false;
    std::string error;
};

// Reads tests/fixtures/type2_lcd/<name>.screen below QUORVANE_SOURCE_DIR, or below the working
// directory when that is unset. It builds a 360-byte matrix: 8 rows of 40 glyph codes, then 40
// mask bytes. Blank lines and lines starting with '#' are skipped, and the first malformed line
// ends reading with an error.
Fixture loadFixture(const std::string& name)
{
    Fixture f;
    const char* root = std::getenv("QUORVANE_SOURCE_DIR");
    const std::string path = std::string(root ? root : ".") + "/tests/fixtures/type2_lcd/" + name + ".screen";
    std::ifstream in(path);
    if (!in) {
        f.error = "cannot open " + path;
        return f;
    }
    // Starting from zeros keeps every mask byte that no mask line names at 0, as the notation
    // requires.
    f.matrix.assign(360, 0);
    int row = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("mask ", 0) == 0) {
            int a = 0, b = 0, v = 0;
            // All three numbers must be read and the columns must form a range inside 1 to 40. For
            // example, "mask 5-8=4" sets the mask bytes of columns 5, 6, 7 and 8 to 4.
            if (std::sscanf(line.c_str(), "mask %d-%d=%d", &a, &b, &v) != 3 || a < 1 || b > 40 || a > b) {
                f.error = "bad mask line: " + line;
                return f;
            }
            // Columns are 1-based and the mask starts at byte 320, so column c lands at 319 + c:
            // column 1 is byte 320 and column 40 is byte 359.
            for (int c = a; c <= b; ++c)
                f.matrix[319 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(v);
            continue;
        }
        // A row must be wrapped in '|' marks, and a ninth row is an error here; too few rows are
        // caught after the loop.
        if (line.size() < 2 || line.front() != '|' || line.back() != '|' || row >= 8) {
            f.error = "bad row: " + line;
            return f;
        }
        const std::string cells = line.substr(1, line.size() - 2);
        std::vector<std::uint8_t> codes;
        // The walk goes byte by byte because the box glyphs are multi-byte UTF-8 and one brace
        // group can stand for many cells.
        for (std::size_t i = 0; i < cells.size();) {
            auto starts = [&](const char* s) { return cells.compare(i, std::strlen(s), s) == 0; };
            // A brace group holds a hex code and an optional decimal count: "{8D*3}" adds three
            // 0x8D cells, and "{A5}" adds one 0xA5 cell.
            if (cells[i] == '{') {
                const std::size_t close = cells.find('}', i);
                const std::string body = cells.substr(i + 1, close - i - 1);
                const std::size_t star = body.find('*');
                const auto code = static_cast<std::uint8_t>(std::stoi(body.substr(0, star), nullptr, 16));
                const int count = star == std::string::npos ? 1 : std::stoi(body.substr(star + 1));
                codes.insert(codes.end(), static_cast<std::size_t>(count), code);
                i = close + 1;
            } else if (starts("─")) {
                codes.push_back(0x8D), i += 3;
            } else if (starts("┬")) {
                codes.push_back(0x8E), i += 3;
            } else if (starts("│")) {
                codes.push_back(0x8F), i += 3;
            } else if (starts("°")) {
                codes.push_back(0xAA), i += 2;
            } else if (starts("µ")) {
                codes.push_back(0x80), i += 2;
            } else {
                // Any other character is one ASCII byte whose glyph code is its value minus 0x20:
                // a space is 0 and 'A' is 0x21.
                codes.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(cells[i]) - 0x20));
                ++i;
            }
        }
        // Each row must come to exactly 40 cells once braces and repeats are expanded.
        if (codes.size() != 40) {
            f.error = "row " + std::to_string(row + 1) + " has " + std::to_string(codes.size()) + " cells";
            return f;
        }
        std::copy(codes.begin(), codes.end(), f.matrix.begin() + row * 40);
        ++row;
    }
    if (row != 8) {
        f.error = "expected 8 rows, found " + std::to_string(row);
        return f;
    }
    f.ok = true;
    return f;
}

// One glyph row in fixture notation, for readable failure messages.
std::string notation(const LCDMatrix& m, int row)
{
    // Writes one matrix row back in fixture notation, with row counted from 0, so notation(m, 0)
    // is the top row. Comparing these strings shows a whole mismatched row in a failure message
    // instead of a byte index.
    std::string s;
    for (int c = 0; c < 40; ++c) {
        const std::uint8_t g = m[static_cast<std::size_t>(row * 40 + c)];
        char buffer[8];
        switch (g) {
        case 0x8D: s += "─"; break;
        case 0x8E: s += "┬"; break;
        case 0x8F: s += "│"; break;
        case 0xAA: s += "°"; break;
        case 0x80: s += "µ"; break;
        default:
            // Codes up to 0x5E print as their ASCII character (code + 0x20, up to '~'). The
            // exceptions are 0x5B and 0x5C, which would print as '{' and '|', the notation's own
            // escape and row marks, so they and every higher code are written in braces.
            if (g <= 0x5E && g != 0x5B && g != 0x5C) {
                s.push_back(static_cast<char>(g + 0x20));
            } else {
                std::snprintf(buffer, sizeof buffer, "{%02X}", g);
                s += buffer;
            }
        }
    }
    return s;
}

// Lists the non-zero mask bytes as "column=value " with 1-based columns, e.g. "5=4 6=4 " when
// columns 5 and 6 hold 4. An all-zero mask gives an empty string.
std::string maskList(const LCDMatrix& m)
{
    std::string s;
    for (int c = 0; c < 40; ++c)
        if (m[320 + static_cast<std::size_t>(c)] != 0)
            s += std::to_string(c + 1) + "=" + std::to_string(m[320 + static_cast<std::size_t>(c)]) + " ";
    return s;
}

// Splits lcdText output at newlines; a whole screen gives eight lines because its rows are joined
// by seven newlines with none at the end.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line, '\n'))
        out.push_back(line);
    return out;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a three-byte inverse
// glyph counts as one cell. A whole screen's text is 8 × 40 cells plus 7 newlines, 327.
std::size_t codePoints(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char ch : text)
        n += (ch & 0xC0) != 0x80;
    return n;
}

// One screen test: payload decoded under protocol and rendered with counter must match the named
// fixture.
struct ScreenCase {
    const char* fixture;
    Proto protocol;
    std::int64_t counter;
    Bytes payload;
    std::optional<int> cursor = std::nullopt; // alarm cursor after drawing
};

const Bytes kAntennaBytes = {0x10, 0x21, 0x32, 0x43, 0x04, 0x15, 0x26, 0x37, 0x44, 0x00};

// Antenna screen record: byte 2 is 7, byte 3 the selection, and the ten band bytes at 4 to 13.
// firstBand replaces byte 4 only, as in the Rev20 case that passes 0x90.
Bytes antenna(std::uint8_t selection, std::uint8_t firstBand = 0x10)
{
    Bytes r = record({{2, 7}, {3, selection}});
    std::copy(kAntennaBytes.begin(), kAntennaBytes.end(), r.begin() + 4);
    r[4] = firstBand;
    return r;
}

// Setup screen record: byte 2 is 6, byte 4 the highlighted option and byte 14 the input nibble,
// where 1 selects the "_in2" fixtures.
Bytes setup(std::uint8_t option, std::uint8_t inputNibble = 0)
{
    return record({{1, 0xE0}, {2, 6}, {4, option}, {14, inputNibble}});
}

Bytes catScreen()
{
    return record({{1, 0x80},
                   {2, 3},
                   {3, 0x03},
                   {4, 0x0D},
                   {5, 0x02},
                   {6, 0x01},
                   {7, 0x01},
                   {8, 0x00},
                   {9, 0x12},
                   {10, 0x34},
                   {11, 0x56},
                   {12, 0x42},
                   {14, 0x31},
                   {18, 0x10},
                   {21, 25}});
}

// A complete 30-byte record given literally instead of through record; it is the base for the
// Operate 1 worked example and for operate2.
Bytes workedExample()
{
    return {0xA1, 0x92, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41,
            0x03, 0x34, 0x12, 0x12, 0x9B, 0x00, 0x2A, 0x88, 0x13, 0x64, 0x00, 0xE2, 0x01, 0xD7, 0x00};
}

// The worked example with byte 2 set to screen code 2 and bytes 24 and 25 rewritten; its other 27
// bytes stay unchanged.
Bytes operate2()
{
    Bytes r = workedExample();
    r[2] = 2;
    r[24] = 0xF4;
    r[25] = 0x01;
    return r;
}

// Alarm list record: byte 2 is 29, byte 3 the header byte, and up to ten alarm codes from byte 4
// on, the tenth landing at byte 13.
Bytes alarms(std::uint8_t header, std::initializer_list<std::uint8_t> codes)
{
    Bytes r = record({{2, 29}, {3, header}});
    std::copy(codes.begin(), codes.end(), r.begin() + 4);
    return r;
}

std::vector<ScreenCase> everydayCases()
{
    const Proto R = Proto::Expert1kfaRev20;
    // Counter 3 expects the same fixture as counter 0, so the CAT screen's third counter step
    // comes back to its first page.
    return {
        {"standby_defaults", R, 0, {0xA0}},
        {"standby_zero_record", R, 0, Bytes(30, 0)},
        {"transmit_exciter", R, 0,
         record({{1, 0x84}, {2, 4}, {14, 0x20}, {18, 0x30}, {19, 150}, {21, 35}, {22, 0xE8}, {23, 0x03}})},
        {"operate1_worked_example", R, 0, workedExample()},
        {"operate1_half", R, 0,
         record({{1, 0x82},
                 {2, 1},
                 {14, 0x90},
                 {18, 0x24},
                 {19, 99},
                 {21, 30},
                 {22, 0x70},
                 {23, 0x17},
                 {28, 0xF4},
                 {29, 0x01}})},
        {"operate1_full", R, 0,
         record({{1, 0x12}, {2, 1}, {14, 0x01}, {18, 0x73}, {19, 200}, {21, 100}, {22, 0x70}, {23, 0x17}, {28, 0x7B}})},
        {"operate2", R, 0, operate2()},
        {"cat_counter0", R, 0, catScreen()},
        {"cat_counter1", R, 1, catScreen()},
        {"cat_counter2", R, 2, catScreen()},
        {"cat_counter0", R, 3, catScreen()},
        {"cat_page_kenwood_tentec", R, 1,
         record({{2, 3}, {3, 0x02}, {4, 0x00}, {5, 0x03}, {6, 0x04}, {7, 0x01}, {8, 0x00}, {18, 0x20}})},
        {"standby_operating", R, 0, record({{1, 0x82}, {2, 4}, {21, 42}})},
        {"data_stored", R, 0, record({{2, 5}})},
        {"shutdown", R, 0, record({{2, 30}})},
    };
}

std::vector<ScreenCase> setupCases()
{
    const Proto R = Proto::Expert1kfaRev20;
    const Proto V1 = Proto::Expert1kfaRev20v1;
    // Some fixtures are reached twice. Setup option 9 must draw the same as option 0, and Variant
    // 1 selection 0x23 the same as selection 3. Screen codes 19 and 20 share one warning fixture.
    return {
        {"setup_antenna", R, 0, setup(0)},
        {"setup_antenna", R, 0, setup(9)}, // out of range falls back to antenna
        {"setup_cat", R, 0, setup(1)},
        {"setup_manualTune", R, 0, setup(2)},
        {"setup_backlight", R, 0, setup(3)},
        {"setup_contest", R, 0, setup(4)},
        {"setup_beep", R, 0, setup(5)},
        {"setup_start", R, 0, setup(6)},
        {"setup_temp", R, 0, setup(7)},
        {"setup_quit", R, 0, setup(8)},
        {"setup_antenna_in2", R, 0, setup(0, 1)},
        {"setup_cat_in2", R, 0, setup(1, 1)},
        {"setup_manualTune_in2", R, 0, setup(2, 1)},
        {"setup_backlight_in2", R, 0, setup(3, 1)},
        {"setup_contest_in2", R, 0, setup(4, 1)},
        {"setup_beep_in2", R, 0, setup(5, 1)},
        {"setup_start_in2", R, 0, setup(6, 1)},
        {"setup_temp_in2", R, 0, setup(7, 1)},
        {"setup_quit_in2", R, 0, setup(8, 1)},
        {"setcat_none", R, 0, record({{2, 8}, {4, 7}})},
        {"setcat_flexradio_in2", R, 0, record({{2, 8}, {4, 5}, {14, 0x01}})},
        {"seticom_voltageband", R, 0, record({{2, 10}, {4, 0x01}})},
        {"setyaesu_banddata", R, 0, record({{2, 9}, {4, 14}})},
        {"setyaesu_ft100", R, 0, record({{2, 9}, {4, 0}})},
        {"settentec_argonaut_in2", R, 0, record({{2, 11}, {4, 3}, {14, 0x01}})},
        {"baud_flex_1200", R, 0, record({{2, 12}, {4, 0}, {18, 0x50}})},
        {"baud_in2_unknown_make_2400", R, 0, record({{2, 12}, {4, 1}, {14, 0x01}, {18, 0x90}})},
        {"antenna_rev20_first", R, 0, antenna(0)},
        {"antenna_rev20_second", R, 0, antenna(0, 0x90)},
        {"antenna_rev20_save", R, 0, antenna(10)},
        {"antenna_rev20_none", R, 0, antenna(12)},
        {"antenna_v1_first", V1, 0, antenna(2)},
        {"antenna_v1_second", V1, 0, antenna(3)},
        {"antenna_v1_second", V1, 0, antenna(0x23)}, // only five bits of the selection count
        {"antenna_v1_band5", V1, 0, antenna(10)},
        {"antenna_v1_save", V1, 0, antenna(20)},
        {"antenna_v1_none", V1, 0, antenna(21)},
        {"backlight_0", R, 0, record({{2, 14}, {4, 0}})},
        {"backlight_128", R, 0, record({{2, 14}, {4, 128}})},
        {"backlight_255", R, 0, record({{2, 14}, {4, 255}})},
        {"manual_tune_a", R, 0,
         record({{1, 0x90},
                 {2, 13},
                 {4, 64},
                 {5, 0x01},
                 {6, 0x02},
                 {14, 0x40},
                 {15, 7},
                 {16, 0x46},
                 {17, 0x37},
                 {18, 0x31},
                 {19, 0x0F},
                 {20, 0x27},
                 {21, 38}})},
        {"manual_tune_b", R, 0, record({{2, 13}, {14, 0x01}, {16, 0x26}, {17, 0x07}, {18, 0x40}, {19, 150}, {21, 25}})},
        {"manual_tune_c", V1, 0, record({{2, 13}, {4, 255}, {5, 0xFF}, {6, 0xFF}, {18, 0x10}})},
        {"alarms_empty", R, 0, alarms(0x20, {}), 1},
        {"alarms_scrolled", R, 0, alarms(0x35, {0x11, 0x92, 0x17, 0x19, 0x9C}), 1},
        {"alarms_full", R, 0, alarms(0xAF, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x97, 0x18, 0x1B, 0x17}), 6},
        {"alarms_position0", R, 0, alarms(0x02, {0x15, 0x16}), 1},
        {"alarms_beyond_list", R, 0, alarms(0x53, {0x11, 0x12, 0x13}), 1},
        {"warn1", R, 0, record({{2, 17}})},
        {"warn2", R, 0, record({{2, 18}})},
        {"warn3", R, 0, record({{2, 19}})},
        {"warn3", R, 0, record({{2, 20}})}, // Warn4 shows the same text
        {"warn5", R, 0, record({{2, 21}})},
        {"warn6", R, 0, record({{2, 22}})},
        {"warn7", R, 0, record({{2, 23}})},
        {"warn8", R, 0, record({{2, 24}})},
        {"warn9", V1, 0, record({{2, 27}})},
        {"warn10", Proto::ExpertDefault, 0, record({{2, 28}})},
    };
}

// Renders one case and compares it with its fixture in four ways: matrix size, each glyph row in
// notation, the mask bytes, and the lcdText lines, each of which must be 40 code points wide.
void checkCase(const ScreenCase& tc)
{
    // The checks run inside a helper called from a loop, so this trace names the fixture and
    // counter in every failure.
    SCOPED_TRACE(std::string("fixture ") + tc.fixture + ", counter " + std::to_string(tc.counter));
    const Fixture expected = loadFixture(tc.fixture);
    // ASSERT returns from checkCase only, so an unreadable fixture fails this case and the loop
    // goes on to the next.
    ASSERT_TRUE(expected.ok) << expected.error;

    Type2_SPEEStatus status = decoded(tc.payload, tc.protocol);
    Type2_LCDProcessor processor(tc.protocol);
    const LCDMatrix got = processor.renderScreen(status, tc.counter);
    // Size is asserted first because notation and maskList read up to byte 359.
    ASSERT_EQ(got.size(), 360u);
    // After a normal render, the returned matrix and the one the processor keeps must be
    // identical.
    EXPECT_EQ(got, processor.lcdMatrix());

    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(notation(got, r), notation(expected.matrix, r)) << "row " << r + 1;
    EXPECT_EQ(maskList(got), maskList(expected.matrix)) << "mask bytes";

    // Comparing the text as well checks lcdText's view of the mask, reporting differences as the
    // characters shown instead of raw numbers.
    const std::vector<std::string> gotLines = lines(Type2_LCDProcessor::lcdText(got));
    const std::vector<std::string> expectedLines = lines(Type2_LCDProcessor::lcdText(expected.matrix));
    ASSERT_EQ(gotLines.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(codePoints(gotLines[i]), 40u);
        EXPECT_EQ(gotLines[i], expectedLines[i]) << "line " << i + 1;
    }

    // Only the alarm cases set cursor; every other case skips this check.
    if (tc.cursor) {
        EXPECT_EQ(status.smp.configuration.alarms.itterator, *tc.cursor) << "alarm cursor";
    }
}

TEST(Type2LcdScreens, EverydayAndInformationScreens)
{
    for (const auto& tc : everydayCases())
        checkCase(tc);
}

TEST(Type2LcdScreens, SetupAntennaBacklightTuneAlarmAndWarningScreens)
{
    for (const auto& tc : setupCases())
        checkCase(tc);
}

// Without a Type 2 protocol the antenna screen renders to an empty matrix and empty text. The
// processor's own matrix is 360 zeros, so here the returned and stored matrices differ.
TEST(Type2LcdScreens, AntennaScreenWithoutAType2ProtocolIsEmpty)
{
    Type2_SPEEStatus status = decoded(antenna(0), Proto::ExpertDefault);
    Type2_LCDProcessor processor(Proto::ExpertDefault);
    const LCDMatrix got = processor.renderScreen(status, 0);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(Type2_LCDProcessor::lcdText(got), "");
    EXPECT_EQ(processor.lcdMatrix(), LCDMatrix(360, 0));
}

// A processor reused after the setup temperature screen must draw screen code 27 exactly as a
// fresh one does, so no cell or mask byte of the earlier screen remains.
TEST(Type2LcdScreens, NothingOfAnEarlierScreenShowsThrough)
{
    Type2_LCDProcessor reused(Proto::Expert1kfaRev20);
    Type2_SPEEStatus first = decoded(setup(7), Proto::Expert1kfaRev20);
    reused.renderScreen(first, 0);
    Type2_SPEEStatus second = decoded(record({{2, 27}}), Proto::Expert1kfaRev20);
    const LCDMatrix again = reused.renderScreen(second, 0);

    Type2_LCDProcessor fresh(Proto::Expert1kfaRev20);
    Type2_SPEEStatus same = decoded(record({{2, 27}}), Proto::Expert1kfaRev20);
    EXPECT_EQ(again, fresh.renderScreen(same, 0));
}

// Values the decoder never produces still give a whole, deterministic screen.
TEST(Type2LcdScreens, OddStatusValues)
{
    // The record is decoded from a one-byte payload, and its fields are then overwritten directly.
    // doRenderCat and doRenderWarning are called on their own as well as through renderScreen.
    Type2_SPEEStatus status = decoded({0xA0}, Proto::Expert1kfaRev20);
    auto& c = status.smp.configuration;
    Type2_LCDProcessor processor(Proto::Expert1kfaRev20);

    // Unknown makes: blank names, no model or rate lines.
    c.cat1.makeID = 9;
    // Make IDs 9 and -1 both name no known make, so each CAT column shows only its label.
    c.cat2.makeID = -1;
    LCDMatrix m = processor.doRenderCat(status);
    EXPECT_EQ(notation(m, 1), " CAT :             │ CAT :              ");
    EXPECT_EQ(notation(m, 2), "                   │                    ");

    // Empty texts are blank fields; NaN and out-of-range readings give an
    // empty or a full bar.
    c.input.clear();
    c.band.clear();
    c.RFPowerMode.clear();
    c.temperatureScale.clear();
    c.fFwdPower = std::numeric_limits<float>::quiet_NaN();
    c.fAmps = 1e30f;
    c.fTemperature = std::numeric_limits<float>::quiet_NaN();
    status.smp.view.displayCategory = Type2_LCDDisplayCategory::Operate1;
    m = processor.renderScreen(status, 0);
    ASSERT_EQ(m.size(), 360u);
    // The 21-cell bars run from column 8 to 28 (indices 7 to 27). Row 2 keeps the empty end caps
    // 0x81 and 0x84, and row 4 the filled caps 0x85 and 0x8C, the codes makeBarGraph uses.
    EXPECT_EQ(m[1 * 40 + 7], 0x81);
    EXPECT_EQ(m[1 * 40 + 27], 0x84);
    EXPECT_EQ(m[3 * 40 + 7], 0x85);
    EXPECT_EQ(m[3 * 40 + 27], 0x8C);
    // An empty RF power mode draws the FULL scale; an empty scale letter
    // leaves column 40 blank behind the degree sign.
    EXPECT_EQ(notation(m, 0).substr(25, 4), "1200");
    EXPECT_EQ(notation(m, 7), "   │      │ 1 │     │     │       │  0° ");

    // A selection naming no antenna entry, and a band without its byte.
    status.smp.view.displayCategory = Type2_LCDDisplayCategory::SetAntenna;
    // Selection 200 names no entry, so no mask byte may be set; row 2 still draws its band from
    // the first of the two configuration bytes.
    status.smp.view.antennaMenuSelection = 200;
    c.antennaConfiguration = {0x10, 0x21};
    m = processor.renderScreen(status, 0);
    for (std::size_t i = 320; i < 360; ++i) {
        EXPECT_EQ(m[i], 0) << i;
    }
    EXPECT_EQ(notation(m, 1).substr(0, 12), "160 m:  1  2");
    EXPECT_EQ(notation(m, 3).substr(0, 12), "            "); // band 2 has no byte

    // A rate other than the four highlights nothing.
    status.smp.view.displayCategory = Type2_LCDDisplayCategory::SetBaudrate;
    // With input 1 set to 19200, every mask byte must stay 0.
    c.input = "1";
    c.cat1.dataRate = 19200;
    m = processor.renderScreen(status, 0);
    for (std::size_t i = 320; i < 360; ++i) {
        EXPECT_EQ(m[i], 0) << i;
    }

    // A warning text too long for its row is left out.
    m = processor.doRenderWarning(std::string(39, 'W'));
    EXPECT_EQ(notation(m, 2), std::string(40, ' '));
}

// Random records for every screen code, every protocol and the CAT counter
// values: always a whole matrix and a whole text. Run under the sanitizers,
// this is the check that nothing writes outside the matrix.
TEST(Type2LcdScreens, RandomRecordsAlwaysGiveAWholeScreen)
{
    // The fixed seed makes every run draw the same 3 × 33 × 4 × 8 = 3168 records, with byte 2
    // forced to each screen code from 0 to 32.
    std::mt19937 rng(7013);
    std::uniform_int_distribution<int> byte(0, 255);
    for (Proto protocol : {Proto::ExpertDefault, Proto::Expert1kfaRev20, Proto::Expert1kfaRev20v1}) {
        for (int code = 0; code <= 32; ++code) {
            for (std::int64_t counter = 0; counter <= 3; ++counter) {
                for (int round = 0; round < 8; ++round) {
                    Bytes r(30);
                    for (auto& b : r)
                        b = static_cast<std::uint8_t>(byte(rng));
                    r[2] = static_cast<std::uint8_t>(code);
                    Type2_SPEEStatus status = decoded(r, protocol);
                    // A do-nothing sink is passed so the logging path of Variant 1 antenna renders
                    // runs as well.
                    Type2_LCDProcessor processor(protocol, [](auto, auto, auto, auto) {});
                    const LCDMatrix m = processor.renderScreen(status, counter);
                    const std::string text = Type2_LCDProcessor::lcdText(m);
                    // Antenna code 7 under the default protocol is the one combination that
                    // renders nothing, as the empty-antenna test above expects.
                    if (protocol == Proto::ExpertDefault && code == 7) {
                        EXPECT_TRUE(m.empty());
                        EXPECT_TRUE(text.empty());
                        continue;
                    }
                    // ASSERT stops the test at the first bad record, which the message names by
                    // screen code.
                    ASSERT_EQ(m.size(), 360u) << "code " << code;
                    ASSERT_EQ(codePoints(text), 327u) << "code " << code;
                }
            }
        }
    }
}

} // namespace
