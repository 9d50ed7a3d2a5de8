#pragma once

// The termios work of the serial transport, kept in its own file because
// <termios.h> defines macros named like the bit-rate cases (B9600, ...).

struct SerialLineSettings {
    unsigned rate = 115200;
    int dataBits = 8;    // 5 to 8
    int parity = 0;      // 0 none, 1 even, 2 odd
    int stopBits = 1;    // 1 or 2
    bool rtsCts = false; // hardware flow control
};

// Reads the device's attributes, makes the line raw with the given settings
// and applies them at once; false when the attributes cannot be read or
// applied.
bool serialApplyLine(int fd, const SerialLineSettings& settings);

// Discards pending input and output.
void serialFlush(int fd);
