#pragma once

// The CAT setting of one amplifier input: the radio make and model that
// drive it and the bit rate. Main thread only.

#include <cstdint>

class CCat {
public:
    int makeID = 1;           // a makeID of CatProtocols; 8 to 15 match no make
    int modelID = 1;          // a modelID of CatProtocols, 0 when none matched
    uint8_t type = 1;         // raw selection byte of a make's set-up screen
    unsigned dataRate = 9600; // bits per second

    // 0: 1200, 1: 2400, 2: 4800, anything else 9600. Stores and returns it.
    unsigned setDataRate(uint8_t code);
};
