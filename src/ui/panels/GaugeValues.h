#pragma once

// What the gauges show, computed from the status texts and the amplifier
// model alone, so the rules can be checked without a window.
//
// Every reading is safe for any text: what is not a number reads 0, and no
// value is ever converted to an integer type (a twenty-digit power would not
// fit one), so nothing here can fail or overflow. Numbers are read and
// written the same way whatever the process locale.

#include <string>
#include <string_view>

namespace DBSchemaV1 {
class DBModelAmplifier;
}

namespace gauges {

// A status number: the text trimmed of Unicode white space and line breaks
// at both ends and read as strtod reads it in the C locale (sign, exponent,
// hexadecimal, inf and nan included). It reads 0 unless the whole rest is
// consumed; negative, infinite and NaN numbers read 0.
double statusNumber(std::string_view text);

// A temperature: only the text's digits 0..9, read as a number (no digits: 0).
double temperatureNumber(std::string_view text);

// The RF gauge's upper end for a power-level text (compared exactly) and
// the stored amplifier model: "FULL"/"High" the high range, "Medium" the
// middle one, "HALF"/"Low" the low one; 2500 for any other text or without a
// model. Not yet guarded.
double rfGaugeMaximum(std::string_view powerLevel, const DBSchemaV1::DBModelAmplifier* amplifier);
// The voltage and current maxima; 100 without a model. Not yet guarded.
double voltsMaximum(const DBSchemaV1::DBModelAmplifier* amplifier);
double ampsMaximum(const DBSchemaV1::DBModelAmplifier* amplifier);

// A maximum that is not above 0 becomes 1.
double guardedMaximum(double maximum);

// Hue (0..1 scale) of the RF, voltage and current tint: (1 - value/maximum)
// x 0.33 with the fraction held to 0..1; green when the maximum is not above 0.
double gaugeHue(double value, double maximum);
// Hue of a temperature tint: 0.33 below 40, 0.12 below 70, 0 from 70.
double temperatureHue(double value);

// Saturation and brightness of every tint; the gradient runs from the
// colour at the top to the colour at this opacity at the bottom.
inline constexpr double kTintSaturation = 0.9;
inline constexpr double kTintBrightness = 0.9;
inline constexpr double kTintBottomOpacity = 0.8;

// Temperature gauges run from 0 to this.
inline constexpr double kTemperatureMaximum = 212;

// The whole-number part of a number as decimal digits ("99.9" gives "99").
std::string wholeNumberText(double value);
// One decimal with C printf rounding (48.25 gives "48.2", 48.27 "48.3").
std::string oneDecimalText(double value);
// The shortest text that reads back to the same number, a whole number
// written with ".0" ("2500.0", "1.0"); large numbers in exponent form.
std::string shortestNumberText(double value);

// One gauge as drawn: the ring's value (already clamped to 0..maximum), the
// guarded maximum, the texts and the hue of the tint. The centre text and
// the hue follow the unclamped number.
struct Reading {
    double value = 0;
    double maximum = 1;
    std::string centreText;
    std::string maximumText;
    double hue = 0;

    bool operator==(const Reading&) const = default;
};

Reading rfReading(std::string_view outputPower, std::string_view powerLevel,
                  const DBSchemaV1::DBModelAmplifier* amplifier);
Reading voltsReading(std::string_view vpa, const DBSchemaV1::DBModelAmplifier* amplifier);
Reading ampsReading(std::string_view ipa, const DBSchemaV1::DBModelAmplifier* amplifier);
// A temperature gauge (range 0 to 212, the ring value not clamped: the
// ring itself stops at full).
Reading temperatureReading(std::string_view text);

} // namespace gauges
