#pragma once

// A received Type 2 status frame with its decoder. Made for one frame on the
// main thread, decoded once into a fresh status holder, read and dropped.

#include "codec/Protocol.h"
#include "codec/Type2_Frames.h"
#include "codec/Type2_StatusMessageProperties.h"

class Type2_SPEEStatus : public Type2_SPEERx {
public:
    // Copies the received frame; `smp` starts with every default.
    Type2_SPEEStatus(const Type2_SPEERx& frame, enumInterfaceProtocols protocol);

    enumInterfaceProtocols interfaceProtocol;
    Type2_StatusMessageProperties smp;

    // Fills `smp` from the 30-byte status record. Anything that is not a
    // complete 30-byte record leaves every default.
    void Decode();

    static constexpr std::size_t recordLength = 30;
};
