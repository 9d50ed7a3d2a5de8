#pragma once

// The Type 1 display frame's hardware flags. The amplifier sends them active
// low; `flags` keeps them inverted so that a set bit means an active state.
// Main thread only; the connection keeps one for its whole life.

#include <cstdint>

#include "codec/Protocol.h"

class Type1_HWFlags {
public:
    static constexpr uint8_t kTransmitBit = 0x08;
    static constexpr uint8_t kOperateBit = 0x10;
    static constexpr uint8_t kSetBit = 0x20;
    static constexpr uint8_t kTuneBit = 0x40;

    uint8_t flags = 0;
    enumOperateMode OperateMode = enumOperateMode::Standby;
    enumSetMode SetMode = enumSetMode::NotSet;
    enumTransmitMode TransmitMode = enumTransmitMode::Receive;
    enumTuneMode TuneMode = enumTuneMode::NotTune;

    // Takes the raw byte as it came off the wire.
    void Update(uint8_t raw)
    {
        flags = static_cast<uint8_t>(raw ^ 0xFF);
        TransmitMode = (raw & kTransmitBit) ? enumTransmitMode::Receive : enumTransmitMode::Transmit;
        OperateMode = (raw & kOperateBit) ? enumOperateMode::Standby : enumOperateMode::Operate;
        SetMode = (raw & kSetBit) ? enumSetMode::NotSet : enumSetMode::Set;
        TuneMode = (raw & kTuneBit) ? enumTuneMode::NotTune : enumTuneMode::Tune;
    }

    bool operator==(const Type1_HWFlags&) const = default;
};
