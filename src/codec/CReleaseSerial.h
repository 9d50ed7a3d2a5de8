#pragma once

// The amplifier's firmware release: three BCD bytes and a letter.

#include <cstdint>
#include <string>

class CReleaseSerial {
public:
    uint8_t digit12 = 0x30;
    uint8_t digit34 = 0x10;
    uint8_t digit56 = 0x18;
    uint8_t letter = 0x73;
    char separator = '_';

    // "30_10_18_s": each nibble as (nibble | 0x30), so nibbles above 9 show
    // as ":" to "?"; the letter is the character with its code point,
    // UTF-8 encoded.
    std::string releaseText() const;
};
