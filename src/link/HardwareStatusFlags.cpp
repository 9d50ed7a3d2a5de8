/*
 * Implements the shared hardware flags object: each setter stores and emits its signal only on a
 * real change, and the two update paths copy decoded Type 1 display flags or Type 2 state into the
 * modes, then mirror each mode into its bit of the flags byte through setFlags. It also maps the
 * alarm mode to its name and from a raw integer.
 */
#include "link/HardwareStatusFlags.h"

#include "codec/Type1_HWFlags.h"
#include "codec/Type2_State.h"

std::string_view caseName(enumAlarmMode value)
{
    return value == enumAlarmMode::Alarm ? "Alarm" : "NoAlarm";
}

// Only raw 0 and 1 map to a case; any other value yields nullopt, so callers must handle an
// unknown number.
std::optional<enumAlarmMode> alarmModeFromRaw(int value)
{
    switch (value) {
    case 0: return enumAlarmMode::NoAlarm;
    case 1: return enumAlarmMode::Alarm;
    default: return std::nullopt;
    }
}

HWStatusFlags::HWStatusFlags(QObject* parent) : QObject(parent) { }

void HWStatusFlags::setFlags(uint8_t value)
{
    if (flags_ == value)
        return;
    flags_ = value;
    emit flagsChanged();
}

void HWStatusFlags::setOperate(enumOperateMode value)
{
    if (operate_ == value)
        return;
    operate_ = value;
    emit operateChanged();
}

void HWStatusFlags::setSet(enumSetMode value)
{
    if (set_ == value)
        return;
    set_ = value;
    emit setChanged();
}

void HWStatusFlags::setTransmit(enumTransmitMode value)
{
    if (transmit_ == value)
        return;
    transmit_ = value;
    emit transmitChanged();
}

void HWStatusFlags::setTune(enumTuneMode value)
{
    if (tune_ == value)
        return;
    tune_ = value;
    emit tuneChanged();
}

void HWStatusFlags::setAlarm(enumAlarmMode value)
{
    if (alarm_ == value)
        return;
    alarm_ = value;
    emit alarmChanged();
}

// Example: flags_ 0x18 with mask 0x10 and on false gives 0x08; setFlags then emits flagsChanged
// only because 0x08 differs from 0x18.
void HWStatusFlags::bitFromMode(uint8_t mask, bool on)
{
    const uint8_t current = flags_;
    setFlags(on ? static_cast<uint8_t>(current | mask) : static_cast<uint8_t>(current & ~mask));
}

void HWStatusFlags::UpdateFromType1(const Type1_HWFlags& decoded)
{
    setTransmit(decoded.TransmitMode);
    // The bit is read from the stored mode after its setter ran, so the byte always matches
    // transmit_.
    bitFromMode(kTransmitMask, transmit_ == enumTransmitMode::Transmit);
    setOperate(decoded.OperateMode);
    bitFromMode(kOperateMask, operate_ == enumOperateMode::Operate);
    setTune(decoded.TuneMode);
    bitFromMode(kTuneMask, tune_ == enumTuneMode::Tune);
    // Any SetMode other than Set collapses to NotSet before it is stored.
    setSet(decoded.SetMode == enumSetMode::Set ? enumSetMode::Set : enumSetMode::NotSet);
    bitFromMode(kSetMask, set_ == enumSetMode::Set);
}

void HWStatusFlags::SetAlarm(enumAlarmMode value)
{
    setAlarm(value);
    bitFromMode(kAlarmMask, alarm_ == enumAlarmMode::Alarm);
}

// Unlike the Type 1 path, this also rewrites alarm, so a decoded status without an alarm clears a
// previous one.
void HWStatusFlags::UpdateFromType2(const Type2_State& state)
{
    setTransmit(state.TransmitMode);
    bitFromMode(kTransmitMask, transmit_ == enumTransmitMode::Transmit);
    setOperate(state.OperateMode);
    bitFromMode(kOperateMask, operate_ == enumOperateMode::Operate);
    setTune(state.TuneMode);
    bitFromMode(kTuneMask, tune_ == enumTuneMode::Tune);
    // Type2_enumAlarmState lists Alarm first; map by case, never by number.
    setAlarm(state.alarm == Type2_enumAlarmState::Alarm ? enumAlarmMode::Alarm : enumAlarmMode::NoAlarm);
    bitFromMode(kAlarmMask, alarm_ == enumAlarmMode::Alarm);
    setSet(state.set);
    bitFromMode(kSetMask, set_ == enumSetMode::Set);
}
