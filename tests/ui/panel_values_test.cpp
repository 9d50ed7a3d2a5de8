// The buttons and gauges panels' values, computed from status texts and the
// amplifier model alone.

#include "common/CommaDecimalLocale.h"
#include "store/DBSchemaV1.h"
#include "ui/panels/ButtonValues.h"
#include "ui/panels/GaugeValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using gauges::Reading;

// Each case pairs an antenna text with an ATU status text. The antenna must be whole decimal
// digits above zero, optionally after a single plus sign, and is then shown exactly as written. It
// is followed by a, t or b only when the ATU text matches one of three exact phrases. Spaces,
// letters, decimals, zero, signed zero, doubled signs and non-ASCII digits all give "-", as do the
// value one above the accepted nineteen-digit case and its negative.
TEST(ButtonValues, AntennaValueAndBadge)
{
    struct Case {
        std::string antenna;
        std::string atu;
        std::string expected;
    };
    const std::vector<Case> antennas = {
        {"1", "ATU Enabled", "1a"},
        {"2", "Tunable antenna", "2t"},
        {"3", "ATU Bypassed", "3b"},
        {"1", "Not available", "1"},
        {"1", "ATU enabled", "1"}, // compared in full, case included
        {"0", "ATU Enabled", "-"},
        {"-1", "ATU Enabled", "-"},
        {"", "ATU Enabled", "-"},
        {"A1", "ATU Enabled", "-"},
        {"1 ", "ATU Enabled", "-"},
        {" 1", "ATU Enabled", "-"},
        {"+2", "ATU Enabled", "+2a"}, // shown exactly as held
        {"01", "ATU Bypassed", "01b"},
        {"9223372036854775807", "Tunable antenna", "9223372036854775807t"},
        {"9223372036854775808", "Tunable antenna", "-"},
        {"-9223372036854775808", "Tunable antenna", "-"},
        {"-0", "ATU Enabled", "-"},
        {"+", "ATU Enabled", "-"},
        {"+-2", "ATU Enabled", "-"},
        {"1.0", "ATU Enabled", "-"},
        {"\xD9\xA3", "ATU Enabled", "-"}, // an Arabic-Indic three is no digit here
    };
    for (const Case& c : antennas)
        EXPECT_EQ(buttons::antennaValue(c.antenna, c.atu), c.expected) << '"' << c.antenna << "\" " << c.atu;

    // The empty record: no letter, no badge.
    EXPECT_EQ(buttons::atuStatusLetter(""), "");
    // Both an empty text and a missing one give no badge. Any other text is echoed, with the flag
    // true only for exactly "Receive", so a change of case or a trailing space turns it false.
    EXPECT_EQ(buttons::transmitBadge(std::string()), std::nullopt);
    EXPECT_EQ(buttons::transmitBadge(std::nullopt), std::nullopt);
    EXPECT_EQ(buttons::transmitBadge(std::string("Receive")), (buttons::Badge{"Receive", true}));
    EXPECT_EQ(buttons::transmitBadge(std::string("Transmit")), (buttons::Badge{"Transmit", false}));
    EXPECT_EQ(buttons::transmitBadge(std::string("receive")), (buttons::Badge{"receive", false}));
    EXPECT_EQ(buttons::transmitBadge(std::string("Receive ")), (buttons::Badge{"Receive ", false}));
}

struct Ranges {
    std::uint64_t low, mid, high, volts, amps;
};

// Builds a model row carrying only these five limits; the name and the remaining arguments are the
// same for every case.
std::shared_ptr<DBModelAmplifier> amplifier(const Ranges& r)
{
    return DBModelAmplifier::make("Test", "", r.low, r.mid, r.high, r.volts, r.amps, "SPE Expert Default", false, true,
                                  true, false);
}

enum class Kind { RF, Volts, Amps, Temperature };

struct GaugeCase {
    Kind kind;
    std::string text;
    std::string powerLevel;
    std::optional<Ranges> model;
    Reading expected;
};

// A model with low 500, medium 1000, high 1500, 60 V and 60 A.
constexpr Ranges kModel{500, 1000, 1500, 60, 60};

// Built once as a function-local static and shared by both table tests. For RF, volts and amps the
// value is clamped to the maximum but the centre text is not, and the hue is (1 − value/maximum) ×
// 0.33. For example, 1200 W against High's 1500 gives 0.8 and a hue of 0.2 × 0.33 = 0.066; an
// empty text gives 0 and the full 0.33.
const std::vector<GaugeCase>& gaugeCases()
{
    // Power-level texts match exactly: "High" and "FULL" pick the high limit, "Low" and "HALF" the
    // low one, "Medium" the medium one, and any other text, or no model, falls back to 2500. A
    // zero limit becomes 1, so 5 W at medium 0 reads value 1, maximum 1, hue 0. Temperatures keep
    // only the digits ("45.5C" reads 455) and are never clamped to 212. Their hue is 0.33 below
    // 40, 0.12 from 40 to 69, and 0 from 70 up.
    static const std::vector<GaugeCase> cases = {
        // No selection: empty texts, no model.
        {Kind::RF, "", "", std::nullopt, {0, 2500, "0 W", "2500.0", 0.33}},
        {Kind::Volts, "", "", std::nullopt, {0, 100, "0.0 V", "100.0", 0.33}},
        {Kind::Amps, "", "", std::nullopt, {0, 100, "0.0 A", "100.0", 0.33}},
        // The range by the exact power-level text.
        {Kind::RF, "1200", "High", kModel, {1200, 1500, "1200 W", "1500.0", (1 - 0.8) * 0.33}},
        {Kind::RF, "1200", "FULL", kModel, {1200, 1500, "1200 W", "1500.0", (1 - 0.8) * 0.33}},
        {Kind::RF, "250", "HALF", kModel, {250, 500, "250 W", "500.0", 0.5 * 0.33}},
        {Kind::RF, "250", "Low", kModel, {250, 500, "250 W", "500.0", 0.5 * 0.33}},
        {Kind::RF, "250", "Medium", kModel, {250, 1000, "250 W", "1000.0", 0.75 * 0.33}},
        {Kind::RF, "1200", "high", kModel, {1200, 2500, "1200 W", "2500.0", (1 - 0.48) * 0.33}},
        {Kind::RF, "1200", "", kModel, {1200, 2500, "1200 W", "2500.0", (1 - 0.48) * 0.33}},
        {Kind::RF, "1200", "High", std::nullopt, {1200, 2500, "1200 W", "2500.0", (1 - 0.48) * 0.33}},
        {Kind::RF, "5", "Medium", Ranges{500, 0, 1500, 60, 60}, {1, 1, "5 W", "1.0", 0}},
        {Kind::RF, "2", "Medium", Ranges{500, 5, 1500, 60, 60}, {2, 5, "2 W", "5.0", 0.6 * 0.33}},
        // Reading the number.
        {Kind::RF, " 500 ", "", std::nullopt, {500, 2500, "500 W", "2500.0", 0.8 * 0.33}},
        {Kind::RF, "500\n", "", std::nullopt, {500, 2500, "500 W", "2500.0", 0.8 * 0.33}},
        {Kind::RF, "+500", "", std::nullopt, {500, 2500, "500 W", "2500.0", 0.8 * 0.33}},
        {Kind::RF, "500W", "", std::nullopt, {0, 2500, "0 W", "2500.0", 0.33}},
        {Kind::RF, "5,0", "", std::nullopt, {0, 2500, "0 W", "2500.0", 0.33}},
        {Kind::RF, "-5", "", std::nullopt, {0, 2500, "0 W", "2500.0", 0.33}},
        {Kind::RF, "inf", "", std::nullopt, {0, 2500, "0 W", "2500.0", 0.33}},
        {Kind::RF, "nan", "", std::nullopt, {0, 2500, "0 W", "2500.0", 0.33}},
        {Kind::RF,
         std::string("5\0"
                     "0",
                     3),
         "",
         std::nullopt,
         {0, 2500, "0 W", "2500.0", 0.33}},
        {Kind::RF, "1e3", "Low", kModel, {500, 500, "1000 W", "500.0", 0}},
        {Kind::RF, "3000", "", std::nullopt, {2500, 2500, "3000 W", "2500.0", 0}},
        {Kind::RF, "99.9", "", std::nullopt, {99.9, 2500, "99 W", "2500.0", (1 - 99.9 / 2500) * 0.33}},
        // Twenty digits: the number's own digits, no integer conversion.
        {Kind::RF, "12345678901234567890", "", std::nullopt, {2500, 2500, "12345678901234567168 W", "2500.0", 0}},
        // Volts and amps with C rounding, unclamped texts.
        {Kind::Volts, "48.27", "", kModel, {48.27, 60, "48.3 V", "60.0", (1 - 48.27 / 60) * 0.33}},
        {Kind::Volts, "48.25", "", kModel, {48.25, 60, "48.2 V", "60.0", (1 - 48.25 / 60) * 0.33}},
        {Kind::Volts, " 48.27\n", "", kModel, {48.27, 60, "48.3 V", "60.0", (1 - 48.27 / 60) * 0.33}},
        {Kind::Volts, "75", "", kModel, {60, 60, "75.0 V", "60.0", 0}},
        {Kind::Volts, "0.5", "", Ranges{500, 1000, 1500, 0, 60}, {0.5, 1, "0.5 V", "1.0", 0.5 * 0.33}},
        {Kind::Amps, "", "", kModel, {0, 60, "0.0 A", "60.0", 0.33}},
        {Kind::Amps, "-0", "", kModel, {0, 60, "0.0 A", "60.0", 0.33}},
        {Kind::Amps, "12.34", "", std::nullopt, {12.34, 100, "12.3 A", "100.0", (1 - 0.1234) * 0.33}},
        // Temperatures: digits only, 0 to 212, three hue bands.
        {Kind::Temperature, "39\u00B0", "", std::nullopt, {39, 212, "39", "212.0", 0.33}},
        {Kind::Temperature, "40\u00B0", "", std::nullopt, {40, 212, "40", "212.0", 0.12}},
        {Kind::Temperature, "69", "", std::nullopt, {69, 212, "69", "212.0", 0.12}},
        {Kind::Temperature, "70", "", std::nullopt, {70, 212, "70", "212.0", 0}},
        {Kind::Temperature, "2-5", "", std::nullopt, {25, 212, "25", "212.0", 0.33}},
        {Kind::Temperature, "45.5C", "", std::nullopt, {455, 212, "455", "212.0", 0}},
        {Kind::Temperature, "250", "", std::nullopt, {250, 212, "250", "212.0", 0}},
        {Kind::Temperature, "", "", std::nullopt, {0, 212, "0", "212.0", 0.33}},
        {Kind::Temperature, "hot", "", std::nullopt, {0, 212, "0", "212.0", 0.33}},
        {Kind::Temperature, "0", "", std::nullopt, {0, 212, "0", "212.0", 0.33}},
        {Kind::Temperature, "99999999999999999999", "", std::nullopt, {1e20, 212, "100000000000000000000", "212.0", 0}},
    };
    return cases;
}

void expectGaugeTable()
{
    for (const GaugeCase& c : gaugeCases()) {
        // The shared_ptr lives for the whole iteration, so the raw pointer passed below stays
        // valid; with no model it is null.
        const auto model = c.model ? amplifier(*c.model) : nullptr;
        Reading r;
        switch (c.kind) {
        case Kind::RF: r = gauges::rfReading(c.text, c.powerLevel, model.get()); break;
        case Kind::Volts: r = gauges::voltsReading(c.text, model.get()); break;
        case Kind::Amps: r = gauges::ampsReading(c.text, model.get()); break;
        case Kind::Temperature: r = gauges::temperatureReading(c.text); break;
        }
        const std::string where = "\"" + c.text + "\" at \"" + c.powerLevel + "\"";
        // The hue gets a fixed 1e-12 tolerance because expected products such as (1 − 0.8) × 0.33
        // need not match the code's own arithmetic bit for bit.
        EXPECT_DOUBLE_EQ(r.value, c.expected.value) << where;
        EXPECT_DOUBLE_EQ(r.maximum, c.expected.maximum) << where;
        EXPECT_EQ(r.centreText, c.expected.centreText) << where;
        EXPECT_EQ(r.maximumText, c.expected.maximumText) << where;
        EXPECT_NEAR(r.hue, c.expected.hue, 1e-12) << where;
    }
}

TEST(GaugeValues, Table)
{
    expectGaugeTable();
}

// Pins each text and parse helper at its limits. The largest finite double has 309 integer digits,
// so with the point and one decimal its text is 311 characters.
TEST(GaugeValues, NumberTextsAtTheEdges)
{
    EXPECT_EQ(gauges::shortestNumberText(9007199254740992.0), "9007199254740992.0");
    EXPECT_EQ(gauges::shortestNumberText(18446744073709551615.0), "1.8446744073709552e+19");
    EXPECT_EQ(gauges::shortestNumberText(0.5), "0.5");
    // The largest finite number still fits the one-decimal text.
    EXPECT_EQ(gauges::oneDecimalText(1.7976931348623157e308).size(), 311u);
    EXPECT_EQ(gauges::wholeNumberText(-0.0), "0");
    EXPECT_DOUBLE_EQ(gauges::statusNumber("0x10"), 16); // strtod reads hexadecimal too
    // A no-break space before the digits and a line separator after them are trimmed as well, not
    // only ASCII white space.
    EXPECT_DOUBLE_EQ(gauges::statusNumber("\u00A0"
                                          "7\u2028"),
                     7);
    // The infinity from overflow is then handled like the "inf" text in the table and reads as 0.
    EXPECT_DOUBLE_EQ(gauges::statusNumber("1e400"), 0); // overflow is infinity
}

// The same texts whatever the process locale: a comma-decimal locale must
// neither read "48.27" differently nor write "48,3".
TEST(GaugeValues, TableUnderCommaDecimalLocale)
{
    // Where no comma-decimal locale can be built, the test is skipped rather than passing without
    // checking anything.
    testsupport::CommaDecimalLocale locale;
    if (!locale.available())
        GTEST_SKIP() << "no comma-decimal locale can be built here";
    // The same table again: every parse and every one-decimal text such as "48.3 V" must match the
    // default-locale results.
    expectGaugeTable();
    // restore() is called before the checks, so an ASSERT that returns early cannot leave the
    // process in the comma locale.
    locale.restore();
    ASSERT_TRUE(locale.switched());
    EXPECT_EQ(locale.probe(), "1,5"); // the locale really was in force
}

} // namespace
