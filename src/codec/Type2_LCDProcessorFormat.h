#pragma once

// Number texts of the Type 2 screens. Built with std::to_chars so they never
// depend on the process locale (a comma-decimal locale must not change what
// the display shows).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace type2lcd {

// Like printf "%<width>.<precision>f" in the C locale.
inline std::string fixed(double value, int precision, int width = 0)
{
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    std::string text = (ec == std::errc{}) ? std::string(buffer, end) : std::string("0");
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// Like printf "%<width>d".
inline std::string integer(long long value, int width = 0)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc{} ? end : buffer);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// The whole part of a reading, toward zero; values that are not a number or
// lie far outside any reading are pinned rather than converted undefined.
inline long long wholePart(double value)
{
    if (std::isnan(value))
        return 0;
    if (value > 1e15)
        return 1000000000000000LL;
    if (value < -1e15)
        return -1000000000000000LL;
    return static_cast<long long>(std::trunc(value));
}

} // namespace type2lcd
