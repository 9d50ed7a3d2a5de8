#pragma once

// The texts of the buttons panel computed from the status record alone, so
// the rules can be checked without a window.

#include <optional>
#include <string>
#include <string_view>

namespace buttons {

// The one-letter mark of the antenna tuner state: "Tunable antenna" "t",
// "ATU Bypassed" "b", "ATU Enabled" "a"; any other text (compared in full)
// gives "".
std::string atuStatusLetter(std::string_view atuStatus);

// The value above the Antenna key: the antenna text exactly as held plus the
// tuner letter when the text is a whole decimal number (an optional sign and
// digits 0..9, within the signed 64-bit range) above 0; "-" otherwise.
std::string antennaValue(std::string_view antenna, std::string_view atuStatus);

// The transmit badge: absent without a selected connection or with an empty
// text; green only for exactly "Receive", red for any other text.
struct Badge {
    std::string text;
    bool receive = false;

    bool operator==(const Badge&) const = default;
};
// txRx: the selected connection's text, none without one.
std::optional<Badge> transmitBadge(const std::optional<std::string>& txRx);

} // namespace buttons
