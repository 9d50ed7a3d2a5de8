// The SET-mode screens of the Type 2 display: the set-up menu, the CAT and
// bit-rate set-up screens, the antenna screens, backlight and manual tune,
// and the alarm-history and warning pages. They only mirror the status:
// the highlighted entry is whatever the amplifier reports.

#include "codec/Type2_CatProtocols.h"
#include "codec/Type2_LCDProcessor.h"
#include "codec/Type2_LCDProcessorFormat.h"
#include "codec/Type2_SPEEStatus.h"

#include <algorithm>
#include <span>
#include <string>

namespace {

// Renders the SET-mode screens of the Type 2 display into the processor's character matrix, one
// decoded status at a time. Most set-up renderers start with beginSetupFrame and end with
// endSetupFrame. The first opens with freshMatrix and titles the screen with the active input; the
// second draws the help caption and the key hints. In between, each renderer draws its choices and
// inverts the one whose position matches a selection field of the status view. A value that names
// no choice inverts nothing. Every renderer returns lcdMatrix_ by value, and doRenderAlarmHistory
// is the only one that writes back into the status.
constexpr std::uint8_t kKeyOne[] = {Type2_LCDProcessor::KeyOneLeft, Type2_LCDProcessor::KeyOneRight};
// Both key arrays hold two glyph bytes each, sized to fill the two-character gaps inside the
// bracket hints.
constexpr std::uint8_t kKeyTwo[] = {Type2_LCDProcessor::KeyTwoLeft, Type2_LCDProcessor::KeyTwoRight};

// One entry of a set-up list: its row and column on the screen, the field width it is padded or
// clipped to, and its label.
struct Choice {
    int row;
    int column;
    int width;
    std::string_view text;
};

// Draws every choice of a set-up list, the selected one in inverse; a
// selection that names no choice highlights nothing.
void putChoices(LCDMatrix& matrix, std::span<const Choice> choices, std::size_t selected)
{
    // The position in the array is the selection value, so a list's order must follow the
    // numbering of the enumeration it is indexed with.
    for (std::size_t i = 0; i < choices.size(); ++i)
        Type2_LCDProcessor::putText(matrix, choices[i].column, choices[i].row, choices[i].width,
                                    Type2_LCDProcessor::alignLeft, choices[i].text, i == selected);
}

} // namespace

// Must be called before any drawing, since it starts from freshMatrix(). The title is the prefix
// plus the active input, for example "SET CAT vs. IN " and "2" give "SET CAT vs. IN 2".
void Type2_LCDProcessor::beginSetupFrame(std::string_view titlePrefix, const Type2_SPEEStatus& status)
{
    freshMatrix();
    drawRule(lcdMatrix_, 1, 1, 40, HLine);
    std::string title(titlePrefix);
    title += status.smp.configuration.input;
    drawCaption(lcdMatrix_, 1, title);
}

// The confirm hint starts at column 27 and is cut to confirmWidth; every caller passes 13, the
// length of "[SET]:CONFIRM".
void Type2_LCDProcessor::endSetupFrame(std::string_view help, std::string_view confirmHint, int confirmWidth)
{
    drawRule(lcdMatrix_, 2, 7, 38, HLine);
    drawCaption(lcdMatrix_, 7, help);
    putText(lcdMatrix_, 2, 8, 16, alignLeft, "[  ] [  ]:SELECT", false);
    // The key glyphs go into the blank pairs at columns 3–4 and 8–9 of the bracket text, so they
    // are drawn after that text, which writes spaces there.
    putBytes(lcdMatrix_, 3, 8, kKeyOne, false);
    putBytes(lcdMatrix_, 8, 8, kKeyTwo, false);
    putText(lcdMatrix_, 27, 8, confirmWidth, alignLeft, confirmHint, false);
}

LCDMatrix Type2_LCDProcessor::doRenderSetup(const Type2_SPEEStatus& status)
{
    const Type2_Configuration& c = status.smp.configuration;
    // Only this value decides the inverted entry and the help line; nothing here changes it.
    const topMenuItems selected = status.smp.view.topLevelMenuSelection;
    beginSetupFrame("SETUP OPTIONS vs. IN ", status);

    // Inverts the field whose menu item equals the reported selection.
    auto field = [&](topMenuItems item, int row, int column, int width, const std::string& text) {
        putText(lcdMatrix_, column, row, width, alignLeft, text, item == selected);
    };
    field(topMenuItems::antenna, 2, 1, 11, "ANTENNA");
    field(topMenuItems::cat, 3, 1, 11, "CAT");
    field(topMenuItems::manualTune, 4, 1, 11, "MANUAL TUNE");
    field(topMenuItems::backlight, 5, 1, 11, "BACKLIGHT");
    // Each right-hand label is padded to eight characters, so from column 17 every value starts at
    // column 25.
    field(topMenuItems::contest, 2, 17, 15, "CONTEST " + c.contestMode);
    field(topMenuItems::beep, 3, 17, 15, "BEEP    " + c.keyboardBeep);
    field(topMenuItems::start, 4, 17, 15, "START   " + c.startInStandby);
    // The degree sign has no ASCII form: write a placeholder, then the glyph.
    field(topMenuItems::temp, 5, 17, 15, "TEMP.   *" + c.temperatureScale);
    // The degree glyph lands at column 25, on the '*' that the eight-character "TEMP.   " label
    // left there.
    const std::uint8_t degree[] = {Degree};
    putBytes(lcdMatrix_, 25, 5, degree, false);
    field(topMenuItems::quit, 2, 36, 4, "QUIT");

    // Stays empty for a selection the switch does not name, which leaves the help caption blank.
    std::string_view help;
    switch (selected) {
    case topMenuItems::antenna: help = "SET ANTENNAS vs. BANDS"; break;
    case topMenuItems::cat: help = "SET CAT INTERFACE FEATURES"; break;
    case topMenuItems::manualTune: help = "MANUAL TUNE OPERATIONS"; break;
    case topMenuItems::backlight: help = "DISPLAY BACKLIGHT SETTINGS"; break;
    case topMenuItems::contest: help = "CONTEST MODE On/Off"; break;
    case topMenuItems::beep: help = "ACCOUSTIC FEEDBACK On/Off"; break;
    case topMenuItems::start: help = "SET STARTUP DEFAULT MODE"; break;
    case topMenuItems::temp: help = "TEMPERATURE VALUE SHOWN IN C/F"; break;
    case topMenuItems::quit: help = "SAVE AND QUIT SET MODE"; break;
    }
    endSetupFrame(help, "[SET]:CONFIRM", 13);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderSetCat(const Type2_SPEEStatus& status)
{
    // Indexed by catMenuSelection, so, for example, a value of 3 inverts YAESU.
    static constexpr Choice kChoices[] = {
        {3, 2, 7, "SPE"},       {4, 2, 7, "ICOM"},         {5, 2, 7, "KENWOOD"}, {3, 15, 10, "YAESU"},
        {4, 15, 10, "TEN-TEC"}, {5, 15, 10, "FLEX-RADIO"}, {3, 28, 6, "RS-232"}, {4, 28, 6, "NONE"},
    };
    beginSetupFrame("SET CAT vs. IN ", status);
    // A selection of 8 or more is past the list, so nothing is inverted.
    putChoices(lcdMatrix_, kChoices, static_cast<std::size_t>(status.smp.view.catMenuSelection));
    endSetupFrame("SET CAT INTERFACE", "[SET]:CONFIRM", 13);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderSetIcom(const Type2_SPEEStatus& status)
{
    static constexpr Choice kChoices[] = {{3, 15, 12, "CI-V"}, {4, 15, 12, "VOLTAGE_BAND"}};
    beginSetupFrame("SET ICOM vs. IN ", status);
    putChoices(lcdMatrix_, kChoices, static_cast<std::size_t>(status.smp.view.catIcomType));
    endSetupFrame("SET PROPER ICOM INTERFACE", "[SET]:CONFIRM", 13);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderSetYaesu(const Type2_SPEEStatus& status)
{
    // Fifteen models, five rows in each of three columns; the position is the catYaesuType value.
    static constexpr Choice kChoices[] = {
        {2, 2, 10, "FT100"},   {3, 2, 10, "FT757 GX2"},   {4, 2, 10, "FT817/847"},   {5, 2, 10, "FT840/890"},
        {6, 2, 10, "FT897"},   {2, 15, 10, "FT900"},      {3, 15, 10, "FT920"},      {4, 15, 10, "FT990"},
        {5, 15, 10, "FT1000"}, {6, 15, 10, "FT1000 MP1"}, {2, 28, 10, "FT1000 MP2"}, {3, 28, 10, "FT1000 MP3"},
        {4, 28, 10, "FT2000"}, {5, 28, 10, "FT9000D"},    {6, 28, 10, "BAND_DATA"},
    };
    beginSetupFrame("SET YAESU vs. IN ", status);
    putChoices(lcdMatrix_, kChoices, static_cast<std::size_t>(status.smp.view.catYaesuType));
    endSetupFrame("SET PROPER YAESU MODEL", "[SET]:CONFIRM", 13);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderSetTentec(const Type2_SPEEStatus& status)
{
    // Indexed by catTentecType; two rows in each of two columns.
    static constexpr Choice kChoices[] = {
        {3, 9, 12, "OMNI VII"},
        {4, 9, 12, "ORION I/II"},
        {3, 22, 12, "JUPITER"},
        {4, 22, 12, "ARGONAUTII"},
    };
    beginSetupFrame("SET TEN-TEC vs. IN ", status);
    putChoices(lcdMatrix_, kChoices, static_cast<std::size_t>(status.smp.view.catTentecType));
    endSetupFrame("SET PROPER TEN-TEC MODEL", "[SET]:CONFIRM", 13);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderSetBaudrate(const Type2_SPEEStatus& status)
{
    const Type2_Configuration& c = status.smp.configuration;
    // Shows the CAT port of the active input: "1" selects cat1, any other input text selects cat2.
    const CCat& cat = c.input == "1" ? c.cat1 : c.cat2;
    beginSetupFrame("SET BAUD RATE vs. IN ", status);
    putText(lcdMatrix_, 4, 2, 5, alignLeft, "CAT :", false);
    putText(lcdMatrix_, 10, 2, 10, alignLeft, CatProtocols().longName(cat.makeID), false);
    drawVerticalRule(lcdMatrix_, 21, 2, 5);
    putText(lcdMatrix_, 23, 2, 10, alignLeft, "BAUD RATE:", false);
    static constexpr struct {
        int row;
        unsigned rate;
        std::string_view text;
    } kRates[] = {{2, 1200, "1200"}, {3, 2400, "2400"}, {4, 4800, "4800"}, {5, 9600, "9600"}};
    // Inverts the rate equal to cat.dataRate. A rate outside these four, such as the 0 that Decode
    // stores after a make screen, inverts none.
    for (const auto& rate : kRates)
        putText(lcdMatrix_, 34, rate.row, 4, alignLeft, rate.text, cat.dataRate == rate.rate);
    endSetupFrame("SET PROPER BAUD RATE", "[SET]:CONFIRM", 13);
    return lcdMatrix_;
}

// The older protocol revision: the selection counts bands, and SAVE is 10.
LCDMatrix Type2_LCDProcessor::doRenderAntennaRev20(const Type2_SPEEStatus& status)
{
    return renderAntennaScreen(status, false);
}

// The current revision: the selection counts antenna fields, two per band, and SAVE is 20.
LCDMatrix Type2_LCDProcessor::doRenderAntenna(const Type2_SPEEStatus& status)
{
    return renderAntennaScreen(status, true);
}

// Lays out up to ten bands, each with two antenna numbers taken from one configuration byte. Bits
// 0–2 give the first antenna and bits 4–6 the second. Only the meaning of the selection differs
// between the two variants.
LCDMatrix Type2_LCDProcessor::renderAntennaScreen(const Type2_SPEEStatus& status, bool variant1)
{
    const Type2_LCDInfo& view = status.smp.view;
    const std::vector<std::uint8_t>& bytes = status.smp.configuration.antennaConfiguration;
    const unsigned s = view.antennaMenuSelection;

    beginSetupFrame("SET ANTENNA vs. IN ", status);
    drawVerticalRule(lcdMatrix_, 14, 2, 5);
    drawVerticalRule(lcdMatrix_, 27, 2, 5);

    // Logs how the selection splits into row and column, only when a log sink is set.
    if (variant1 && logSink_) {
        const std::string message = "idx=" + std::to_string(s) + " selectedRow=" + std::to_string(s >> 1)
            + " selectedColumn=" + std::to_string(s & 1);
        logSink_("DEBUG", "Connection", "doRenderAntenna()", message);
    }

    // Stored codes are zero-based. Code 0 shows "1", code 3 shows "4", and code 4 shows "NO".
    auto valueText = [](unsigned code) -> std::string {
        const unsigned v = code + 1;
        return v == 5 ? std::string("NO") : std::to_string(v);
    };

    std::string help;
    // At most ten bands. The loop also stops at the first band whose configuration byte is
    // missing.
    const std::size_t bands = std::min<std::size_t>(view.antennas.size(), 10);
    for (std::size_t i = 0; i < bands; ++i) {
        // A band without its configuration byte is left blank: there is
        // nothing true to show for it.
        if (i >= bytes.size())
            break;
        const std::uint8_t config = bytes[i];
        const std::string& bandText = view.antennas[i].text;
        // Four rows per column. For example, band 9 goes to row 3, column 28, and band 4 to row 2,
        // column 15.
        const int row = 2 + static_cast<int>(i % 4);
        const int column = i < 4 ? 1 : (i < 8 ? 15 : 28);

        bool first = false;
        bool second = false;
        if (variant1) {
            // Selection 7 gives band 7 >> 1 = 3 and field 7 & 1 = 1, so the second antenna of band
            // 3 is inverted.
            first = (s >> 1) == i && (s & 1) == 0;
            second = (s >> 1) == i && (s & 1) == 1;
        } else {
            // Here the selection picks only the band, and bit 7 of its byte chooses which antenna
            // is inverted.
            first = s == i && (config & 0x80) == 0;
            second = s == i && (config & 0x80) != 0;
        }

        // The first column's labels get width 6 and the others 5, as those columns sit closer to
        // their neighbours.
        putText(lcdMatrix_, column, row, i < 4 ? 6 : 5, alignRight, bandText + ":", false);
        putText(lcdMatrix_, column + 7, row, 2, alignRight, valueText(config & 0x07), first);
        if (first)
            help = "SET 1st ANTENNA FOR " + bandText + " BAND";
        putText(lcdMatrix_, column + 10, row, 2, alignRight, valueText((config >> 4) & 0x07), second);
        if (second)
            help = "SET 2nd ANTENNA FOR " + bandText + " BAND";
    }

    // The selection one past the last field of ten bands selects SAVE.
    const bool save = s == (variant1 ? 20u : 10u);
    putText(lcdMatrix_, 35, 5, 4, alignLeft, "SAVE", save);
    if (save)
        help = "SAVE SETTINGS AND EXIT";

    // The help stays empty when the selection matches no field and is not SAVE.
    endSetupFrame(help, "[SET]:CHANGE", 13);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderBacklight(const Type2_SPEEStatus& status)
{
    // Draws its own frame, with no input in the title.
    freshMatrix();
    drawRule(lcdMatrix_, 1, 1, 40, HLine);
    // One column left of the caption rule, as the amplifier draws it.
    putText(lcdMatrix_, 10, 1, 19, alignCentre, "DISPLAY BACKLIGHT", false);
    // The slider spans 0–255, the full range of the byte Decode stores as the level.
    putBytes(lcdMatrix_, 12, 4, makeSlider(status.smp.configuration.backlightLevel, 0, 255), false);
    // The "-" and "+" marks sit at columns 11 and 29, on either side of the slider, which starts
    // at column 12.
    putText(lcdMatrix_, 11, 4, 1, alignLeft, "-", false);
    putText(lcdMatrix_, 29, 4, 1, alignLeft, "+", false);
    drawRule(lcdMatrix_, 2, 7, 38, HLine);
    drawCaption(lcdMatrix_, 7, "SETTINGS");
    putText(lcdMatrix_, 2, 8, 16, alignLeft, "[  ] [  ]:ADJUST", false);
    putBytes(lcdMatrix_, 3, 8, kKeyOne, false);
    putBytes(lcdMatrix_, 8, 8, kKeyTwo, false);
    putText(lcdMatrix_, 30, 8, 10, alignLeft, "[SET]:SAVE", false);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderManualTune(const Type2_SPEEStatus& status)
{
    const Type2_Configuration& c = status.smp.configuration;
    freshMatrix();
    drawRule(lcdMatrix_, 1, 1, 40, HLine);
    putText(lcdMatrix_, 13, 1, 13, alignCentre, "MANUAL TUNE", false);

    // Fields as wide as their text, left out when they would not fit.
    auto exact = [&](int column, int row, const std::string& text, std::size_t maxLength) {
        if (text.size() <= maxLength)
            putText(lcdMatrix_, column, row, static_cast<int>(text.size()), alignLeft, text, false);
    };
    // The frequency is divided by 1000 and shown with three decimals, so 14250 becomes "14.250".
    const float megahertz = static_cast<float>(c.Frequency) / 1000.0f;
    exact(2, 2, "FREQ:" + type2lcd::fixed(megahertz, 3) + " MHz", 39);
    // "SUB_BAND: " is 10 characters, so the limit of 13 leaves room for three digits.
    exact(28, 2, "SUB_BAND: " + type2lcd::integer(c.SubBand, 3), 13);

    const std::uint8_t markLeft[] = {KeyMarkLeft};
    const std::uint8_t markRight[] = {KeyMarkRight};
    putText(lcdMatrix_, 3, 3, 4, alignLeft, "[ L]", false);
    putBytes(lcdMatrix_, 4, 3, markLeft, false);
    putText(lcdMatrix_, 24, 3, 4, alignLeft, "[L ]", false);
    putBytes(lcdMatrix_, 26, 3, markRight, false);
    // The inductance slider spans 0–127.
    putBytes(lcdMatrix_, 7, 3, makeSlider(c.manualTuneInductance, 0, 127), false);
    exact(29, 3, type2lcd::fixed(c.manualTuneInductance, 1, 6), 12);
    const std::uint8_t microHenry[] = {Micro, 0x28};
    putBytes(lcdMatrix_, 36, 3, microHenry, false);

    putText(lcdMatrix_, 3, 4, 4, alignLeft, "[ C]", false);
    putBytes(lcdMatrix_, 4, 4, markLeft, false);
    putText(lcdMatrix_, 24, 4, 4, alignLeft, "[C ]", false);
    putBytes(lcdMatrix_, 26, 4, markRight, false);
    // 2534.4 is the sum of all ten capacitors in the decoder's table, so every bit set fills the
    // slider.
    putBytes(lcdMatrix_, 7, 4, makeSlider(c.manualTuneCapacitance, 0, 2534.4), false);
    exact(29, 4, type2lcd::fixed(c.manualTuneCapacitance, 1, 6), 12);
    putText(lcdMatrix_, 36, 4, 2, alignLeft, "pF", false);

    putText(lcdMatrix_, 3, 5, 11, alignLeft, "[TUNE]:SAVE", false);
    putText(lcdMatrix_, 24, 5, 10, alignLeft, "[SET]:QUIT", false);

    // The lower rows are cleared and replaced by the SWR table and its value row.
    clearBottomRows();
    drawBottomTableSWR(lcdMatrix_);
    drawSwrValueRow(status);
    return lcdMatrix_;
}

// Lists up to four alarms, counting down from the scroll position visualIndex. For example, with v
// = 3 and five alarms it shows alarms[2] as 3), alarms[1] as 2) and alarms[0] as 1). At the fourth
// line the cursor reaches 0, is reset to 1 and stops, and itterator becomes 1.
LCDMatrix Type2_LCDProcessor::doRenderAlarmHistory(Type2_SPEEStatus& status)
{
    CAlarmHistory& history = status.smp.configuration.alarms;
    freshMatrix();
    drawRule(lcdMatrix_, 1, 1, 40, HLine);
    drawCaption(lcdMatrix_, 1, "ALARM HISTORY");

    // The count is capped at 1000 before it is narrowed to int.
    const int n = static_cast<int>(std::min<std::size_t>(history.alarms.size(), 1000));
    const int v = history.visualIndex;
    // When the scroll position is beyond the number of stored alarms, neither the empty message
    // nor any line is drawn.
    if (n == 0) {
        putText(lcdMatrix_, 1, 3, 40, alignCentre, "BUFFER EMPTY", false);
    } else if (n >= v) {
        // Counted down from the amplifier's scroll position; the cursor is
        // left on the next older alarm for whoever reads the status next.
        int cursor = std::min(v >= 2 ? v : 1, n);
        for (int j = 1; j <= 4; ++j) {
            if (cursor < 1) {
                cursor = 1;
                break;
            }
            const alarmInfo& entry = history.alarms[static_cast<std::size_t>(cursor - 1)];
            --cursor;
            const std::string line =
                type2lcd::integer(v + 1 - j, 2) + ")IN " + type2lcd::integer(entry.input, 1) + " " + entry.text;
            putText(lcdMatrix_, 1, j + 1, 40, alignLeft, line, false);
        }
        // Writes the cursor back into the status, which is why this renderer takes the status by
        // non-const reference.
        history.itterator = cursor;
    }

    drawRule(lcdMatrix_, 1, 6, 40, HLine);
    drawVerticalRule(lcdMatrix_, 12, 6, 8);
    drawVerticalRule(lcdMatrix_, 29, 6, 8);
    putText(lcdMatrix_, 2, 7, 9, alignLeft, "[  ] [  ]", false);
    putBytes(lcdMatrix_, 3, 7, kKeyOne, false);
    putBytes(lcdMatrix_, 8, 7, kKeyTwo, false);
    putText(lcdMatrix_, 31, 7, 9, alignLeft, "[DISPLAY]", false);
    putText(lcdMatrix_, 4, 8, 6, alignLeft, "SCROLL", false);
    putText(lcdMatrix_, 33, 8, 4, alignLeft, "QUIT", false);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderWarning(std::string_view text)
{
    freshMatrix();
    drawRule(lcdMatrix_, 1, 1, 40, HLine);
    drawCaption(lcdMatrix_, 1, "WARNING!");
    // Empty text, or text longer than the 38 columns from 3 to 40, is not drawn at all.
    if (!text.empty() && text.size() <= 38)
        putText(lcdMatrix_, 3, 3, static_cast<int>(text.size()), alignLeft, text, false);
    drawRule(lcdMatrix_, 1, 6, 40, HLine);
    putText(lcdMatrix_, 10, 7, 21, alignCentre, "[DISPLAY]:RESET ALARM", false);
    return lcdMatrix_;
}
