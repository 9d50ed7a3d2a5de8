#pragma once

// The eight log levels, most severe first. The raw text is what a log line
// shows and what the settings store keeps; the rank is what the level filter
// compares (1 is the most severe).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class enumLogLevel { emergency, alert, critical, error, warning, notice, info, debug };

// "EMERGENCY", "ALERT", "CRITICAL", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG".
std::string_view rawValue(enumLogLevel level);

// Exact, case-sensitive match of a raw text; anything else gives no level.
std::optional<enumLogLevel> logLevelFromRaw(std::string_view text);

// 1 (emergency) .. 8 (debug).
constexpr std::int64_t logLevelRank(enumLogLevel level)
{
    return static_cast<std::int64_t>(level) + 1;
}

// All eight, most severe first.
std::span<const enumLogLevel> allLogLevels();
