#pragma once

// The rows a new settings store starts with: four window types and six
// amplifier models (restoring the default models uses the same six), and the
// shell command that opens the store, as shown on the support page.

#include "store/DBSchemaV1.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct DefaultWindowType {
    const char* machineName;
    const char* humanName;
};

struct DefaultAmplifier {
    const char* name;
    const char* StatusMessageIDentifier;
    const char* interfaceProtocol;
    std::uint64_t RFRangeLow, RFRangeMid, RFRangeHigh;
    std::uint64_t PAVoltsMax, PAAmpsMax;
    bool pwrHalfFull, upperTemperature, lowerTemperature, combinerTemperature;
};

// In the order they are inserted.
const std::array<DefaultWindowType, 4>& defaultWindowTypes();
const std::array<DefaultAmplifier, 6>& defaultAmplifiers();

// New rows (fresh identifiers, not in any context), in table order.
std::vector<std::shared_ptr<DBModelWindowType>> makeDefaultWindowTypes();
std::vector<std::shared_ptr<DBModelAmplifier>> makeDefaultAmplifiers();

// sqlite3 "<path>" for a POSIX shell. Inside the double quotes \, ", $ and
// the backquote are escaped, so a pasted command opens exactly that file and
// runs nothing else, whatever the path holds.
std::string sqliteShellCommand(const std::filesystem::path& storeFile);
