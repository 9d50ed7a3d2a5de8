/*
 * Backs the enum helpers with parallel constant tables, one entry per case in declaration order,
 * so a case's underlying integer is also its index into every table of its enum. Lookups by
 * position, by case and by raw text each go through one of three small templates, and none does
 * more than a bounds check or a linear scan. Adding or reordering a case means updating every
 * table of that enum in the same place and order.
 */
#include "codec/Type2_StatusEnums.h"

#include <array>
#include <cstddef>

namespace {

// Turns a 0-based position into the case stored there; negative positions and positions at or past
// the table size give no value, e.g. topMenuItemAt(8) gives quit and topMenuItemAt(9) gives
// nothing.
template <typename E, std::size_t N>
std::optional<E> atPosition(const std::array<E, N>& cases, int position)
{
    // The negative test runs first, so the cast to size_t never turns a negative position into a
    // huge index.
    if (position < 0 || static_cast<std::size_t>(position) >= N)
        return std::nullopt;
    return cases[static_cast<std::size_t>(position)];
}

// Looks a case up by its underlying integer, relying on the table matching declaration order; a
// value cast from an integer beyond the table gives an empty view instead of reading past the
// array.
template <typename E, std::size_t N>
std::string_view nameOf(const std::array<std::string_view, N>& names, E value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::string_view{};
}

// Linear, exact, case-sensitive search of the raw texts; the matching index picks the case from
// the parallel case table, so "MANUAL TUNE" gives manualTune but "Manual Tune" gives no value.
template <typename E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& cases, const std::array<std::string_view, N>& raws,
                         std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (raws[i] == text)
            return cases[i];
    return std::nullopt;
}

using DC = Type2_LCDDisplayCategory;
// Both category tables hold 26 entries, one per enumerator; a std::array with too few initialisers
// still compiles, value-initialising the trailing entries, so the counts must be kept in step by
// hand.
constexpr std::array<DC, 26> kCategories{
    DC::Standby,    DC::Operate1, DC::Operate2,  DC::CAT,         DC::Set,          DC::SetAntenna,    DC::SetCAT,
    DC::SetYaesu,   DC::SetIcom,  DC::SetTentec, DC::SetBaudrate, DC::SetBacklight, DC::SetManualTune, DC::AlarmHistory,
    DC::DataStored, DC::Shutdown, DC::Warn1,     DC::Warn2,       DC::Warn3,        DC::Warn4,         DC::Warn5,
    DC::Warn6,      DC::Warn7,    DC::Warn8,     DC::Warn9,       DC::Warn10,
};
constexpr std::array<std::string_view, 26> kCategoryNames{
    "Standby",    "Operate1", "Operate2",  "CAT",         "Set",          "SetAntenna",    "SetCAT",
    "SetYaesu",   "SetIcom",  "SetTentec", "SetBaudrate", "SetBacklight", "SetManualTune", "AlarmHistory",
    "DataStored", "Shutdown", "Warn1",     "Warn2",       "Warn3",        "Warn4",         "Warn5",
    "Warn6",      "Warn7",    "Warn8",     "Warn9",       "Warn10",
};

using TM = topMenuItems;
constexpr std::array<TM, 9> kTopMenu{TM::antenna, TM::cat,   TM::manualTune, TM::backlight, TM::contest,
                                     TM::beep,    TM::start, TM::temp,       TM::quit};
constexpr std::array<std::string_view, 9> kTopMenuNames{"antenna", "cat",   "manualTune", "backlight", "contest",
                                                        "beep",    "start", "temp",       "quit"};
// Raw texts are the panel's spellings, used only by rawValue and the FromRaw matchers; they differ
// from the case names in case, spacing and punctuation.
constexpr std::array<std::string_view, 9> kTopMenuRaw{"ANTENNA", "CAT",   "MANUAL TUNE", "BACKLIGHT", "CONTEST",
                                                      "BEEP",    "START", "TEMP",        "QUIT"};

using CM = catMenuItems;
constexpr std::array<CM, 8> kCatMenu{CM::spe,    CM::icom,      CM::kenwood, CM::yaesu,
                                     CM::tentec, CM::flexradio, CM::rs232,   CM::none};
constexpr std::array<std::string_view, 8> kCatMenuNames{"spe",    "icom",      "kenwood", "yaesu",
                                                        "tentec", "flexradio", "rs232",   "none"};
constexpr std::array<std::string_view, 8> kCatMenuRaw{"SPE",     "ICOM",       "KENWOOD", "YAESU",
                                                      "TEN-TEC", "FLEX-RADIO", "RS-232",  "NONE"};

constexpr std::array<catIcomType, 2> kIcom{catIcomType::civ, catIcomType::voltageBand};
constexpr std::array<std::string_view, 2> kIcomNames{"civ", "voltageBand"};
constexpr std::array<std::string_view, 2> kIcomRaw{"CI-V", "VOLTAGE_BAND"};

// Tentec and Yaesu have case names, lists and position lookups but no raw texts, so they have no
// rawValue or FromRaw functions.
constexpr std::array<catTentecType, 4> kTentec{catTentecType::omni, catTentecType::orion, catTentecType::jupiter,
                                               catTentecType::argonaut};
constexpr std::array<std::string_view, 4> kTentecNames{"omni", "orion", "jupiter", "argonaut"};

using YT = catYaesuType;
constexpr std::array<YT, 15> kYaesu{YT::ft100,     YT::ft757,     YT::ft817,  YT::ft840,  YT::ft897,
                                    YT::ft900,     YT::ft920,     YT::ft990,  YT::ft1000, YT::ft1000mp1,
                                    YT::ft1000mp2, YT::ft1000mp3, YT::ft2000, YT::ft9000, YT::banddata};
constexpr std::array<std::string_view, 15> kYaesuNames{"ft100",     "ft757",     "ft817",  "ft840",  "ft897",
                                                       "ft900",     "ft920",     "ft990",  "ft1000", "ft1000mp1",
                                                       "ft1000mp2", "ft1000mp3", "ft2000", "ft9000", "banddata"};

// The alarm state has names only; there is no list or position lookup for it.
constexpr std::array<std::string_view, 2> kAlarmNames{"Alarm", "NoAlarm"};

} // namespace

// Each public function from here on is a one-line wrapper that picks the table pair for its enum.
std::string_view rawValue(topMenuItems value)
{
    return nameOf(kTopMenuRaw, value);
}
std::string_view rawValue(catMenuItems value)
{
    return nameOf(kCatMenuRaw, value);
}
std::string_view rawValue(catIcomType value)
{
    return nameOf(kIcomRaw, value);
}

std::optional<topMenuItems> topMenuItemsFromRaw(std::string_view text)
{
    return fromRaw(kTopMenu, kTopMenuRaw, text);
}
std::optional<catMenuItems> catMenuItemsFromRaw(std::string_view text)
{
    return fromRaw(kCatMenu, kCatMenuRaw, text);
}
std::optional<catIcomType> catIcomTypeFromRaw(std::string_view text)
{
    return fromRaw(kIcom, kIcomRaw, text);
}

std::string_view caseName(Type2_LCDDisplayCategory value)
{
    return nameOf(kCategoryNames, value);
}
std::string_view caseName(topMenuItems value)
{
    return nameOf(kTopMenuNames, value);
}
std::string_view caseName(catMenuItems value)
{
    return nameOf(kCatMenuNames, value);
}
std::string_view caseName(catIcomType value)
{
    return nameOf(kIcomNames, value);
}
std::string_view caseName(catTentecType value)
{
    return nameOf(kTentecNames, value);
}
std::string_view caseName(catYaesuType value)
{
    return nameOf(kYaesuNames, value);
}
std::string_view caseName(Type2_enumAlarmState value)
{
    return nameOf(kAlarmNames, value);
}

// The spans view the static tables directly, so they stay valid for the whole run.
std::span<const Type2_LCDDisplayCategory> allLCDDisplayCategories()
{
    return kCategories;
}
std::span<const topMenuItems> allTopMenuItems()
{
    return kTopMenu;
}
std::span<const catMenuItems> allCatMenuItems()
{
    return kCatMenu;
}
std::span<const catIcomType> allCatIcomTypes()
{
    return kIcom;
}
std::span<const catTentecType> allCatTentecTypes()
{
    return kTentec;
}
std::span<const catYaesuType> allCatYaesuTypes()
{
    return kYaesu;
}

// The int parameter lets a caller pass a decoded position unchecked; range checking happens in
// atPosition.
std::optional<topMenuItems> topMenuItemAt(int position)
{
    return atPosition(kTopMenu, position);
}
std::optional<catMenuItems> catMenuItemAt(int position)
{
    return atPosition(kCatMenu, position);
}
std::optional<catTentecType> catTentecTypeAt(int position)
{
    return atPosition(kTentec, position);
}
std::optional<catYaesuType> catYaesuTypeAt(int position)
{
    return atPosition(kYaesu, position);
}
