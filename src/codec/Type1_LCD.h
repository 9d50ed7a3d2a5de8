#pragma once

// Decodes the Type 1 display frame's 360-byte LCD matrix into 8 lines of 40
// characters (UTF-8, joined by line feeds) through the shared LCD maps.

#include <cstdint>
#include <span>
#include <string>

#include "codec/LCDMaps.h"

class Type1_LCD {
public:
    // Empty text for any matrix that is not exactly 360 bytes.
    static std::string Decode(std::span<const uint8_t> matrix) { return lcdMatrixToText(matrix); }
};
