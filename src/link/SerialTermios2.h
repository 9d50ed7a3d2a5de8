#pragma once

// Line speeds that termios has no constant for (14400, 28800) go through the
// kernel's termios2 interface. Kept apart because its header clashes with
// <termios.h>.

#include <optional>

// Sets both speeds of the open device to `rate` as an arbitrary rate.
bool serialSetCustomSpeed(int fd, unsigned rate);

struct SerialSpeeds {
    unsigned input = 0;
    unsigned output = 0;
};
// The speeds the kernel holds for the device, in bits per second.
std::optional<SerialSpeeds> serialReadSpeeds(int fd);
