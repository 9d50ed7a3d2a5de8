/*
 * Turns alarm bytes from a status record into an oldest-first list of input, code and fixed text,
 * capped at maxElements.
 */
#include "codec/CAlarmHistory.h"

std::string_view CAlarmHistory::alarmText(int code)
{
    switch (code) {
    case 0x11: return "POWER MANAGEMENT: V PA < 20 V";
    case 0x12: return "POWER MANAGEMENT: V PA < 26 V";
    case 0x13:
    case 0x14: return "POWER MANAGEMENT: V PA > 50 V";
    case 0x15: return "POWER MANAGEMENT: I PA > 40 A";
    case 0x16: return "POWER MANAGEMENT: I PA > 50 A";
    case 0x17: return "OVER TEMPERATURE: TEMP > 90 C";
    case 0x18: return "P.A. MANAGEMENT: OVER DRIVING";
    case 0x1B: return "P.A. MANAGEMENT: PW REV > 300 W";
    case 0x1C: return "P.A. MANAGEMENT: PA PROTECTION";
    default: return "Unknown Alarm";
    }
}

void CAlarmHistory::addAlarm(uint8_t alarm)
{
    // Example: byte 0x95 gives code 0x15 on input 2, text "POWER MANAGEMENT: I PA > 40 A".
    const int code = alarm & 0x7F;
    const int input = (alarm & 0x80) != 0 ? 2 : 1;
    // Checked before appending, so a full list briefly holds eleven and dropping the front keeps
    // the newest ten.
    const bool full = alarms.size() >= static_cast<std::size_t>(maxElements);
    alarms.push_back(alarmInfo{input, code, std::string(alarmText(code))});
    if (full)
        alarms.erase(alarms.begin());
}
