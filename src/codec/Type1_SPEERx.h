#pragma once

// A received Type 1 frame: a short reply echoing a command identifier, a
// status frame (67-byte status text) or a display frame (360-byte LCD matrix
// plus flags). Made by Type1_RxMessageExtraction on the delivery thread and
// moved to the main thread; never shared.

#include <cstdint>
#include <vector>

#include "codec/Type1_Identifiers.h"
#include "codec/Type1_SPEEBase.h"

class Type1_SPEERx : public Type1_SPEEBase {
public:
    Type1_SPEERx() { Reset(); }

    Type1_enumResponseID Operation = Type1_enumResponseID::Invalid;
    // Number of payload bytes kept in Message.
    uint16_t PayloadLength = 0;
    // Three display-frame bytes (wire offsets 5 to 7) we show but do not
    // interpret; empty for other frames.
    InlineBytes<3> unknownBytes;
    // The display frame's raw, active-low hardware flags byte.
    uint8_t flags = 0;

    void Reset();

    bool operator==(const Type1_SPEERx&) const = default;
};
