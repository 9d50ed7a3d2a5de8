#pragma once

// Indicator colours and front-panel key enables derived from the hardware
// flags byte (0x08 transmit, 0x10 operate, 0x20 set, 0x40 tune, 0x80 alarm).
// The connection's SetUIControls logs the byte and calls this. Main thread
// only; keeps no state: each call writes from the two bytes alone, and every
// write of an unchanged value notifies nobody.

#include <cstdint>
#include <string>

class UIProperties;

// The alarm colour is always written. Nothing else is written when any of
// bits 0 to 2 is set, or for the combinations of operate with set (cases 6,
// 7, 10 and 14 of bits 3 to 6), so the panel keeps what it showed. Only bit
// 7 of `extra` is read: it enables Minus and Plus when no mode bit is set
// (the Type 2 alarm-history screen).
void applyPanelDerivation(UIProperties& uip, std::uint8_t flags, std::uint8_t extra);

// Eight binary digits, most significant first ("00010000" for 0x10).
std::string binaryDigits(std::uint8_t value);
