#pragma once

// Screens and menu selections of a Type 2 amplifier's front panel, as the
// status record reports them. The decoder picks several cases by their
// position in the amplifier's own lists, so declaration order is part of the
// wire format: never reorder these.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class Type2_LCDDisplayCategory {
    Standby,
    Operate1,
    Operate2,
    CAT,
    Set,
    SetAntenna,
    SetCAT,
    SetYaesu,
    SetIcom,
    SetTentec,
    SetBaudrate,
    SetBacklight,
    SetManualTune,
    AlarmHistory,
    DataStored,
    Shutdown,
    Warn1,
    Warn2,
    Warn3,
    Warn4,
    Warn5,
    Warn6,
    Warn7,
    Warn8,
    Warn9,
    Warn10,
};

// Items of the set-up menu; the raw value is the text the amplifier shows.
enum class topMenuItems { antenna, cat, manualTune, backlight, contest, beep, start, temp, quit };

// CAT makes of the CAT set-up menu.
enum class catMenuItems { spe, icom, kenwood, yaesu, tentec, flexradio, rs232, none };

enum class catIcomType { civ, voltageBand };

enum class catTentecType { omni, orion, jupiter, argonaut };

enum class catYaesuType {
    ft100,
    ft757,
    ft817,
    ft840,
    ft897,
    ft900,
    ft920,
    ft990,
    ft1000,
    ft1000mp1,
    ft1000mp2,
    ft1000mp3,
    ft2000,
    ft9000,
    banddata,
};

enum class Type2_enumAlarmState { Alarm, NoAlarm };

// Raw texts ("ANTENNA", "SPE", "CI-V", ...) and their exact, case-sensitive
// reverse; unknown text gives no value.
std::string_view rawValue(topMenuItems value);
std::string_view rawValue(catMenuItems value);
std::string_view rawValue(catIcomType value);
std::optional<topMenuItems> topMenuItemsFromRaw(std::string_view text);
std::optional<catMenuItems> catMenuItemsFromRaw(std::string_view text);
std::optional<catIcomType> catIcomTypeFromRaw(std::string_view text);

// Case names as a log line or a test shows them.
std::string_view caseName(Type2_LCDDisplayCategory value);
std::string_view caseName(topMenuItems value);
std::string_view caseName(catMenuItems value);
std::string_view caseName(catIcomType value);
std::string_view caseName(catTentecType value);
std::string_view caseName(catYaesuType value);
std::string_view caseName(Type2_enumAlarmState value);

// All cases in declaration order.
std::span<const Type2_LCDDisplayCategory> allLCDDisplayCategories();
std::span<const topMenuItems> allTopMenuItems();
std::span<const catMenuItems> allCatMenuItems();
std::span<const catIcomType> allCatIcomTypes();
std::span<const catTentecType> allCatTentecTypes();
std::span<const catYaesuType> allCatYaesuTypes();

// The case at a 0-based position of the declaration order, or no value.
std::optional<topMenuItems> topMenuItemAt(int position);
std::optional<catMenuItems> catMenuItemAt(int position);
std::optional<catTentecType> catTentecTypeAt(int position);
std::optional<catYaesuType> catYaesuTypeAt(int position);
