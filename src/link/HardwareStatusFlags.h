#pragma once

// The amplifier's five operating conditions in one form for both protocol
// families: each as a two-case mode and all together as one active-high
// flags byte (0x08 transmit, 0x10 operate, 0x20 set, 0x40 tune, 0x80 alarm;
// bits 0 to 2 are never set).
//
// Main thread only. A connection owns one and hands it to its panel state,
// so both point at the same object. Every setter stores and emits only when
// the value changes.

#include "codec/Protocol.h"

#include <QObject>
#include <cstdint>
#include <optional>
#include <string_view>

class Type1_HWFlags;
class Type2_State;

enum class enumAlarmMode : int { NoAlarm = 0, Alarm = 1 };
std::string_view caseName(enumAlarmMode value);
std::optional<enumAlarmMode> alarmModeFromRaw(int value);

class HWStatusFlags : public QObject {
    Q_OBJECT

public:
    static constexpr uint8_t kTransmitMask = 0x08;
    static constexpr uint8_t kOperateMask = 0x10;
    static constexpr uint8_t kSetMask = 0x20;
    static constexpr uint8_t kTuneMask = 0x40;
    static constexpr uint8_t kAlarmMask = 0x80;

    explicit HWStatusFlags(QObject* parent = nullptr);

    uint8_t flags() const { return flags_; }
    enumOperateMode operate() const { return operate_; }
    enumSetMode set() const { return set_; }
    enumTransmitMode transmit() const { return transmit_; }
    enumTuneMode tune() const { return tune_; }
    enumAlarmMode alarm() const { return alarm_; }

    void setFlags(uint8_t value);
    void setOperate(enumOperateMode value);
    void setSet(enumSetMode value);
    void setTransmit(enumTransmitMode value);
    void setTune(enumTuneMode value);
    void setAlarm(enumAlarmMode value);

    // Transmit, operate, tune and set from a decoded display-frame flags
    // byte. The alarm bit is left alone: on a Type 1 link it comes from the
    // status record (SetAlarm).
    void UpdateFromType1(const Type1_HWFlags& decoded);
    void SetAlarm(enumAlarmMode value);
    // Transmit, operate, tune, alarm and set from a decoded Type 2 status.
    void UpdateFromType2(const Type2_State& state);

signals:
    void flagsChanged();
    void operateChanged();
    void setChanged();
    void transmitChanged();
    void tuneChanged();
    void alarmChanged();

private:
    // Mirrors one mode into its bit, writing the byte through its setter so
    // that observers of `flags` hear only a real change.
    void bitFromMode(uint8_t mask, bool on);

    uint8_t flags_ = 0;
    enumOperateMode operate_ = enumOperateMode::Standby;
    enumSetMode set_ = enumSetMode::NotSet;
    enumTransmitMode transmit_ = enumTransmitMode::Receive;
    enumTuneMode tune_ = enumTuneMode::NotTune;
    enumAlarmMode alarm_ = enumAlarmMode::NoAlarm;
};
