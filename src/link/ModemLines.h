#pragma once

// Access to a serial device's modem-control lines (RTS, DTR, ...), kept
// behind an interface so tests can record the order of line changes on
// devices that have no such lines (pseudo-terminals).
//
// Called on the main thread only (open, configure, power control).

#include <memory>

class ModemLines {
public:
    virtual ~ModemLines() = default;

    // Reads the line bits (TIOCM_*) of the descriptor into `bits`; false
    // when the device has no modem lines or the call fails.
    virtual bool get(int fd, int& bits) = 0;
    // Writes the line bits back; false on failure.
    virtual bool set(int fd, int bits) = 0;
};

// The real lines, through ioctl TIOCMGET / TIOCMSET.
std::shared_ptr<ModemLines> systemModemLines();
