/*
 * Holds the built-in window types and amplifier models as static tables and turns each table into
 * new store rows in table order. It also builds the shell command that opens a store file with
 * sqlite3. The tables are function-local statics, so each is built once on first call and the
 * returned references stay valid for the whole run.
 */
#include "control/DefaultRows.h"

const std::array<DefaultWindowType, 4>& defaultWindowTypes()
{
    static const std::array<DefaultWindowType, 4> rows{{
        {"LCDButtons", "1. LCD panel and all buttons"},
        {"LCDPanel", "2. LCD panel only"},
        {"Buttons", "3. Frequently used buttons only"},
        {"LEDPanel", "4. LED panel only"},
    }};
    return rows;
}

// The field order is DefaultAmplifier's: name, status identifier, interface protocol, the three RF
// range values, the PA volt and amp maxima, then pwrHalfFull and the three temperature flags.
const std::array<DefaultAmplifier, 6>& defaultAmplifiers()
{
    // Only the two 1K models have Half/Full power levels and no middle level.
    static const std::array<DefaultAmplifier, 6> rows{{
        {"Expert 1K-FA", "", "SPE Expert 1K-FA (Rev 2.0) Variant 1", 600, 0, 1200, 60, 50, true, true, false, false},
        {"Expert 1K-Taurus", "10T", "SPE Expert Default", 600, 0, 1200, 60, 50, true, true, false, false},
        {"Expert 1.3K-FA", "13K", "SPE Expert Default", 250, 1000, 1500, 60, 50, false, true, false, false},
        {"Expert 1.5K-FA", "15K", "SPE Expert Default", 250, 1000, 2000, 60, 50, false, true, false, false},
        {"Expert 1.5K-Taurus", "15T", "SPE Expert Default", 250, 1000, 2000, 60, 50, false, true, false, false},
        {"Expert 2K-FA", "20K", "SPE Expert Default", 250, 1000, 2500, 100, 100, false, true, true, true},
    }};
    return rows;
}

std::vector<std::shared_ptr<DBModelWindowType>> makeDefaultWindowTypes()
{
    std::vector<std::shared_ptr<DBModelWindowType>> out;
    for (const auto& t : defaultWindowTypes())
        out.push_back(DBModelWindowType::make(t.machineName, t.humanName));
    return out;
}

std::vector<std::shared_ptr<DBModelAmplifier>> makeDefaultAmplifiers()
{
    std::vector<std::shared_ptr<DBModelAmplifier>> out;
    for (const auto& a : defaultAmplifiers())
        out.push_back(DBModelAmplifier::make(
            a.name, a.StatusMessageIDentifier, a.RFRangeLow, a.RFRangeMid, a.RFRangeHigh, a.PAVoltsMax, a.PAAmpsMax,
            a.interfaceProtocol, a.pwrHalfFull, a.upperTemperature, a.lowerTemperature, a.combinerTemperature));
    return out;
}

std::string sqliteShellCommand(const std::filesystem::path& storeFile)
{
    std::string out = "sqlite3 \"";
    // Each \, ", $ and ` gets a backslash before it, and every other character passes unchanged;
    // the path /tmp/a$b"c gives sqlite3 "/tmp/a\$b\"c".
    for (const char c : storeFile.string()) {
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}
