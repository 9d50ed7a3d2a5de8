/*
 * Maps a bit-rate selection code to the CAT bit rate it stands for.
 */
#include "codec/CCat.h"

unsigned CCat::setDataRate(uint8_t code)
{
    switch (code) {
    case 0: dataRate = 1200; break;
    case 1: dataRate = 2400; break;
    case 2: dataRate = 4800; break;
    default: dataRate = 9600; break;
    }
    return dataRate;
}
