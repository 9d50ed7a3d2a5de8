/*
 * Checks how HWStatusFlags packs the amplifier's mode and alarm fields into one status byte and
 * which change signals it raises. Two helpers build decoded frames: `type1` turns four booleans
 * into an active-low wire byte and runs it through Type1_HWFlags::Update, and `type2` fills a
 * Type2_State directly. Each test feeds these to UpdateFromType1, UpdateFromType2 or SetAlarm and
 * then compares flags() with an expected byte. FlagSignals hooks a SignalCount to each of the six
 * change signals, and take() reads and resets all of them, so every step only sees the signals
 * that step raised.
 */
#include "codec/Type1_HWFlags.h"
#include "codec/Type2_State.h"
#include "link/HardwareStatusFlags.h"

#include "link/state_signal_count.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace {

// Counts the signals of every field of one flags object.
class FlagSignals {
public:
    // Each SignalCount is tied to one signal of the same object `f`, so `f` must outlive the
    // spies.
    explicit FlagSignals(HWStatusFlags& f)
        : flags_(&f, &HWStatusFlags::flagsChanged),
          operate_(&f, &HWStatusFlags::operateChanged),
          set_(&f, &HWStatusFlags::setChanged),
          transmit_(&f, &HWStatusFlags::transmitChanged),
          tune_(&f, &HWStatusFlags::tuneChanged),
          alarm_(&f, &HWStatusFlags::alarmChanged)
    {
    }

    // Field name -> signals since the last call; fields without any omitted.
    std::map<std::string, int> take()
    {
        std::map<std::string, int> counts;
        // Pairing each name with its counter lets take() report and reset all six counters in a
        // single loop.
        const std::pair<const char*, SignalCount*> spies[] = {
            {"flags", &flags_},       {"operate", &operate_}, {"set", &set_},
            {"transmit", &transmit_}, {"tune", &tune_},       {"alarm", &alarm_},
        };
        for (auto [name, spy] : spies) {
            // Zero counts are left out of the map, so a step that raised no signal compares equal
            // to an empty Counts{}.
            if (spy->count() > 0)
                counts[name] = static_cast<int>(spy->count());
            // Clearing after reading is what limits the next take() to the signals raised since
            // this call.
            spy->clear();
        }
        return counts;
    }

private:
    SignalCount flags_, operate_, set_, transmit_, tune_, alarm_;
};

// A true argument clears its bit in `raw`, which starts at 0xFF. For example, operate alone clears
// only kOperateBit before the byte is decoded.
Type1_HWFlags type1(bool transmit, bool operate, bool set, bool tune)
{
    // The wire byte is active low.
    uint8_t raw = 0xFF;
    if (transmit)
        raw &= ~Type1_HWFlags::kTransmitBit;
    if (operate)
        raw &= ~Type1_HWFlags::kOperateBit;
    if (set)
        raw &= ~Type1_HWFlags::kSetBit;
    if (tune)
        raw &= ~Type1_HWFlags::kTuneBit;
    Type1_HWFlags decoded;
    decoded.Update(raw);
    return decoded;
}

Type2_State type2(bool alarm, bool transmit, bool operate, bool tune, bool set)
{
    Type2_State s;
    s.alarm = alarm ? Type2_enumAlarmState::Alarm : Type2_enumAlarmState::NoAlarm;
    s.TransmitMode = transmit ? enumTransmitMode::Transmit : enumTransmitMode::Receive;
    s.OperateMode = operate ? enumOperateMode::Operate : enumOperateMode::Standby;
    s.TuneMode = tune ? enumTuneMode::Tune : enumTuneMode::NotTune;
    s.set = set ? enumSetMode::Set : enumSetMode::NotSet;
    return s;
}

using Counts = std::map<std::string, int>;

// A fresh object has a zero byte and every mode at its inactive value.
TEST(HWStatusFlags, FreshObject)
{
    HWStatusFlags f;
    EXPECT_EQ(f.flags(), 0);
    EXPECT_EQ(f.operate(), enumOperateMode::Standby);
    EXPECT_EQ(f.set(), enumSetMode::NotSet);
    EXPECT_EQ(f.transmit(), enumTransmitMode::Receive);
    EXPECT_EQ(f.tune(), enumTuneMode::NotTune);
    EXPECT_EQ(f.alarm(), enumAlarmMode::NoAlarm);
}

// One object driven through a sequence of updates; each step checks the byte
// and exactly which fields notified.
TEST(HWStatusFlags, UpdateSequenceBytesAndNotifications)
{
    HWStatusFlags f;
    FlagSignals spies(f);

    // Operate alone gives 0x10 and raises the byte's signal once along with operate's.
    f.UpdateFromType1(type1(false, true, false, false));
    EXPECT_EQ(f.flags(), 0x10);
    EXPECT_EQ(spies.take(), (Counts{{"flags", 1}, {"operate", 1}}));

    // Repeating an identical frame changes nothing, so no signal fires.
    f.UpdateFromType1(type1(false, true, false, false));
    EXPECT_EQ(f.flags(), 0x10);
    EXPECT_EQ(spies.take(), Counts{});

    f.SetAlarm(enumAlarmMode::Alarm);
    EXPECT_EQ(f.flags(), 0x90);
    // From 0x10 to 0x90, the alarm adds 0x80.
    EXPECT_EQ(spies.take(), (Counts{{"flags", 1}, {"alarm", 1}}));

    // A display frame never touches the alarm bit.
    f.UpdateFromType1(type1(true, true, false, true));
    EXPECT_EQ(f.flags(), 0xD8);
    EXPECT_EQ(f.alarm(), enumAlarmMode::Alarm);
    // Transmit and tune both change in this step, and the byte's signal fires once for each,
    // giving a count of 2. Together they add 0x48, so 0x90 becomes 0xD8.
    EXPECT_EQ(spies.take(), (Counts{{"flags", 2}, {"transmit", 1}, {"tune", 1}}));

    f.SetAlarm(enumAlarmMode::NoAlarm);
    EXPECT_EQ(f.flags(), 0x58);
    EXPECT_EQ(spies.take(), (Counts{{"flags", 1}, {"alarm", 1}}));

    // The sequence ends on the same frame as the first step, with the alarm already clear. Neither
    // call changes the byte.
    f.UpdateFromType1(type1(false, true, false, false));
    EXPECT_EQ(f.flags(), 0x10);
    f.SetAlarm(enumAlarmMode::NoAlarm);
    EXPECT_EQ(f.flags(), 0x10);
}

struct Type2Case {
    Type2_State state;
    uint8_t expected;
};

TEST(HWStatusFlags, Type2StateToByte)
{
    // Read from these cases: alarm is 0x80, tune 0x40, set 0x20, operate 0x10 and transmit 0x08.
    // For example, operate plus set gives 0x30.
    const Type2Case cases[] = {
        {type2(true, true, false, false, false), 0x88},   {type2(false, true, false, false, false), 0x08},
        {type2(false, true, true, true, false), 0x58},    {type2(true, true, true, true, true), 0xF8},
        {type2(true, false, true, true, false), 0xD0},    {type2(false, false, true, false, true), 0x30},
        {type2(false, false, false, false, false), 0x00},
    };
    for (const auto& c : cases) {
        // A new object for each case keeps earlier cases from affecting the result.
        HWStatusFlags f;
        f.UpdateFromType2(c.state);
        EXPECT_EQ(f.flags(), c.expected);
        // No input ever sets the three low bits.
        EXPECT_EQ(f.flags() & 0x07, 0);
        EXPECT_EQ(f.alarm() == enumAlarmMode::Alarm, c.state.alarm == Type2_enumAlarmState::Alarm);
    }
}

TEST(HWStatusFlags, Type2AlarmClearsAndRepeatIsSilent)
{
    HWStatusFlags f;
    FlagSignals spies(f);
    f.UpdateFromType2(type2(true, true, false, false, false));
    EXPECT_EQ(f.flags(), 0x88);
    // A single Type 2 update that changes both transmit and alarm raises the byte's signal twice,
    // once per changed field.
    EXPECT_EQ(spies.take(), (Counts{{"flags", 2}, {"transmit", 1}, {"alarm", 1}}));
    f.UpdateFromType2(type2(true, true, false, false, false));
    EXPECT_EQ(spies.take(), Counts{});
    // Clearing only the alarm removes 0x80 from 0x88, which leaves 0x08.
    f.UpdateFromType2(type2(false, true, false, false, false));
    EXPECT_EQ(f.flags(), 0x08);
    EXPECT_EQ(spies.take(), (Counts{{"flags", 1}, {"alarm", 1}}));
}

TEST(HWStatusFlags, ModesFromIntegers)
{
    // Only 0 and 1 map to a mode. Any other value, negative ones included, gives std::nullopt.
    EXPECT_EQ(alarmModeFromRaw(0), enumAlarmMode::NoAlarm);
    EXPECT_EQ(alarmModeFromRaw(1), enumAlarmMode::Alarm);
    EXPECT_EQ(alarmModeFromRaw(2), std::nullopt);
    EXPECT_EQ(alarmModeFromRaw(-1), std::nullopt);
    EXPECT_EQ(operateModeFromRaw(2), std::nullopt);
    EXPECT_EQ(tuneModeFromRaw(-1), std::nullopt);
}

} // namespace
