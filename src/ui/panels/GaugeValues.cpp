#include "ui/panels/GaugeValues.h"

#include "store/DBSchemaV1.h"
#include "support/TextUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace gauges {

namespace {

// The C locale, made once: strtod alone would follow the process locale and
// read "48,2" where the amplifier sends "48.2".
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The whole text as a number, or 0; never negative, infinite or NaN.
double readWholeText(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale());
    // A NUL inside the text stops the reading short: not consumed.
    if (end != text.c_str() + text.size())
        return 0;
    // Also turns -0 into 0, so no text ever shows "-0".
    return std::isfinite(value) && value > 0 ? value : 0;
}

std::string toText(double value, std::chars_format format, int precision = -1)
{
    // Large enough for any double in fixed form with one decimal.
    char buffer[400];
    const auto result = precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, format)
                                      : std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

double fraction(double value, double maximum)
{
    if (!(maximum > 0))
        return 0;
    return std::clamp(value / maximum, 0.0, 1.0);
}

} // namespace

double statusNumber(std::string_view text)
{
    return readWholeText(TrimWhitespace(text));
}

double temperatureNumber(std::string_view text)
{
    return readWholeText(DigitsOnly(text));
}

double rfGaugeMaximum(std::string_view powerLevel, const DBModelAmplifier* amplifier)
{
    if (!amplifier)
        return 2500;
    if (powerLevel == "FULL" || powerLevel == "High")
        return static_cast<double>(amplifier->RFRangeHigh());
    if (powerLevel == "Medium")
        return static_cast<double>(amplifier->RFRangeMid());
    if (powerLevel == "HALF" || powerLevel == "Low")
        return static_cast<double>(amplifier->RFRangeLow());
    return 2500;
}

double voltsMaximum(const DBModelAmplifier* amplifier)
{
    return amplifier ? static_cast<double>(amplifier->PAVoltsMax()) : 100;
}

double ampsMaximum(const DBModelAmplifier* amplifier)
{
    return amplifier ? static_cast<double>(amplifier->PAAmpsMax()) : 100;
}

double guardedMaximum(double maximum)
{
    return maximum > 0 ? maximum : 1;
}

double gaugeHue(double value, double maximum)
{
    return (1 - fraction(value, maximum)) * 0.33;
}

double temperatureHue(double value)
{
    if (value < 40)
        return 0.33;
    if (value < 70)
        return 0.12;
    return 0;
}

std::string wholeNumberText(double value)
{
    // Written from the double itself: a number beyond the 64-bit range
    // shows its digits instead of overflowing a conversion.
    const double whole = std::trunc(value);
    return toText(whole == 0 ? 0.0 : whole, std::chars_format::fixed);
}

std::string oneDecimalText(double value)
{
    // to_chars rounds the exact binary value like C printf; Qt's number
    // formatting would round 48.25 up.
    return toText(value == 0 ? 0.0 : value, std::chars_format::fixed, 1);
}

std::string shortestNumberText(double value)
{
    // Whole numbers that a double holds exactly are written out with ".0";
    // beyond that the exponent form is the shorter honest text.
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (!std::isfinite(value))
        return toText(value, std::chars_format::general);
    if (std::fabs(value) > kExact)
        return toText(value, std::chars_format::scientific);
    std::string text = toText(value, std::chars_format::fixed);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

namespace {

Reading clampedReading(double number, double maximum, std::string centreText)
{
    Reading r;
    r.maximum = guardedMaximum(maximum);
    r.value = std::clamp(number, 0.0, r.maximum);
    r.centreText = std::move(centreText);
    r.maximumText = shortestNumberText(r.maximum);
    r.hue = gaugeHue(number, r.maximum);
    return r;
}

} // namespace

Reading rfReading(std::string_view outputPower, std::string_view powerLevel, const DBModelAmplifier* amplifier)
{
    const double power = statusNumber(outputPower);
    return clampedReading(power, rfGaugeMaximum(powerLevel, amplifier), wholeNumberText(power) + " W");
}

Reading voltsReading(std::string_view vpa, const DBModelAmplifier* amplifier)
{
    const double volts = statusNumber(vpa);
    return clampedReading(volts, voltsMaximum(amplifier), oneDecimalText(volts) + " V");
}

Reading ampsReading(std::string_view ipa, const DBModelAmplifier* amplifier)
{
    const double amps = statusNumber(ipa);
    return clampedReading(amps, ampsMaximum(amplifier), oneDecimalText(amps) + " A");
}

Reading temperatureReading(std::string_view text)
{
    Reading r;
    const double temperature = temperatureNumber(text);
    r.value = temperature;
    r.maximum = kTemperatureMaximum;
    r.centreText = wholeNumberText(temperature);
    r.maximumText = shortestNumberText(kTemperatureMaximum);
    r.hue = temperatureHue(temperature);
    return r;
}

} // namespace gauges
