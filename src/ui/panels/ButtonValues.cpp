#include "ui/panels/ButtonValues.h"

#include <charconv>
#include <cstdint>

namespace buttons {

std::string atuStatusLetter(std::string_view atuStatus)
{
    if (atuStatus == "Tunable antenna")
        return "t";
    if (atuStatus == "ATU Bypassed")
        return "b";
    if (atuStatus == "ATU Enabled")
        return "a";
    return {};
}

std::string antennaValue(std::string_view antenna, std::string_view atuStatus)
{
    std::string_view digits = antenna;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars would take a second sign; the number has exactly one at most.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9')
        return "-";
    std::int64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Out of range or anything after the digits: not a whole number. Any
    // negative number (the 64-bit minimum included) is not above 0 either,
    // so the magnitude need not hold it.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return "-";
    if (negative || magnitude <= 0)
        return "-";
    return std::string(antenna) + atuStatusLetter(atuStatus);
}

std::optional<Badge> transmitBadge(const std::optional<std::string>& txRx)
{
    if (!txRx || txRx->empty())
        return std::nullopt;
    return Badge{*txRx, *txRx == "Receive"};
}

} // namespace buttons
