/*
 * Maps the status flags byte onto the state's alarm, transmit, operate and tune fields.
 */
#include "codec/Type2_State.h"

void Type2_State::update(uint8_t statusFlags)
{
    // Kept raw, so bits above 0x08, which no field decodes, stay readable.
    flags = statusFlags;
    alarm = (statusFlags & 0x08) != 0 ? Type2_enumAlarmState::Alarm : Type2_enumAlarmState::NoAlarm;
    TransmitMode = (statusFlags & 0x04) != 0 ? enumTransmitMode::Transmit : enumTransmitMode::Receive;
    OperateMode = (statusFlags & 0x02) != 0 ? enumOperateMode::Operate : enumOperateMode::Standby;
    TuneMode = (statusFlags & 0x01) != 0 ? enumTuneMode::Tune : enumTuneMode::NotTune;
}
