/*
 * Maps each level to its raw text and back through two tables kept in the enum's order, so index i
 * of kLevels and of kRaw name the same level and rawValue can index kRaw by the enum's value.
 */
#include "support/LogLevel.h"

#include <array>

namespace {
constexpr std::array<enumLogLevel, 8> kLevels = {
    enumLogLevel::emergency, enumLogLevel::alert,  enumLogLevel::critical, enumLogLevel::error,
    enumLogLevel::warning,   enumLogLevel::notice, enumLogLevel::info,     enumLogLevel::debug,
};
constexpr std::array<std::string_view, 8> kRaw = {
    "EMERGENCY", "ALERT", "CRITICAL", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG",
};
} // namespace

std::string_view rawValue(enumLogLevel level)
{
    return kRaw[static_cast<std::size_t>(level)];
}

std::optional<enumLogLevel> logLevelFromRaw(std::string_view text)
{
    // A linear search over eight texts; a lower-case or padded text matches nothing.
    for (std::size_t i = 0; i < kRaw.size(); ++i)
        if (kRaw[i] == text)
            return kLevels[i];
    return std::nullopt;
}

std::span<const enumLogLevel> allLogLevels()
{
    return kLevels;
}
