/*
 * Sets and reads a device's line speeds through the kernel's termios2 ioctls, which carry speeds
 * as plain bit-per-second numbers.
 */
#include "link/SerialTermios2.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool serialSetCustomSpeed(int fd, unsigned rate)
{
    struct termios2 tio { };
    if (::ioctl(fd, TCGETS2, &tio) == -1)
        return false;
    // Clearing both speed fields and marking them BOTHER makes the kernel take c_ispeed and
    // c_ospeed as given.
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = rate;
    tio.c_ospeed = rate;
    return ::ioctl(fd, TCSETS2, &tio) != -1;
}

std::optional<SerialSpeeds> serialReadSpeeds(int fd)
{
    struct termios2 tio { };
    if (::ioctl(fd, TCGETS2, &tio) == -1)
        return std::nullopt;
    return SerialSpeeds{tio.c_ispeed, tio.c_ospeed};
}
