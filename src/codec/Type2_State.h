#pragma once

// The operate, transmit, tune, set and alarm flags of one Type 2 status.

#include "codec/Protocol.h"
#include "codec/Type2_StatusEnums.h"

#include <cstdint>

class Type2_State {
public:
    uint8_t flags = 0; // status byte 1 as received
    Type2_enumAlarmState alarm = Type2_enumAlarmState::NoAlarm;
    enumTransmitMode TransmitMode = enumTransmitMode::Receive;
    enumOperateMode OperateMode = enumOperateMode::Standby;
    enumTuneMode TuneMode = enumTuneMode::NotTune;
    enumSetMode set = enumSetMode::NotSet; // the decoder sets it from the screen code

    // Decodes the low four bits of the status flags byte (all active high:
    // 0x08 alarm, 0x04 transmit, 0x02 operate, 0x01 tune); leaves `set`.
    void update(uint8_t statusFlags);
};
