#pragma once

// The amplifier's most recent alarms as one status record reports them.
// Lives inside one decoded status; the alarm-history screen moves
// `itterator` while it draws. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct alarmInfo {
    int input = 1; // amplifier input the alarm belongs to, 1 or 2
    int code = 0;  // 0x00 to 0x7F
    std::string text;

    bool operator==(const alarmInfo&) const = default;
};

class CAlarmHistory {
public:
    static constexpr int maxElements = 10;
    int itterator = 1;
    int visualIndex = 0;           // the amplifier's scroll position, 0 to 15
    std::vector<alarmInfo> alarms; // oldest first

    // Appends the alarm of one alarm byte (bit 7: input 2, low 7 bits: code);
    // only the newest ten are kept.
    void addAlarm(uint8_t alarm);

    // "Unknown Alarm" for codes outside the amplifier's alarm list.
    static std::string_view alarmText(int code);
};
