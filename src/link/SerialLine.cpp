#include "link/SerialLine.h"

#include "link/SerialTermios2.h"

#include <optional>
#include <termios.h>

namespace {

std::optional<speed_t> termiosSpeed(unsigned rate)
{
    switch (rate) {
    case 230400: return B230400;
    case 115200: return B115200;
    case 57600: return B57600;
    case 38400: return B38400;
    case 19200: return B19200;
    case 9600: return B9600;
    case 4800: return B4800;
    case 2400: return B2400;
    case 1200: return B1200;
    case 600: return B600;
    case 300: return B300;
    case 200: return B200;
    case 150: return B150;
    case 134: return B134;
    case 110: return B110;
    case 75: return B75;
    case 50: return B50;
    default: return std::nullopt;
    }
}

} // namespace

bool serialApplyLine(int fd, const SerialLineSettings& s)
{
    struct termios tio { };
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    const auto speed = termiosSpeed(s.rate);
    // Rates without a constant (14400, 28800) are set through termios2 once
    // the rest of the line is applied; B38400 only holds the place.
    ::cfsetospeed(&tio, speed.value_or(B38400));
    ::cfsetispeed(&tio, speed.value_or(B38400));
    // A separate input speed left over from an earlier arbitrary rate would
    // survive the constants above; none means "same as output".
    tio.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);

    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    switch (s.dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
    if (s.parity == 1)
        tio.c_cflag |= PARENB;
    else if (s.parity == 2)
        tio.c_cflag |= PARENB | PARODD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    if (s.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (s.rtsCts)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL;

    tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // A raw line: software flow control would swallow 0x11 and 0x13 inside
    // binary frames and stall output, and the rest of the input processing
    // would strip, mark or drop bytes.
    tio.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | ISTRIP | INPCK | PARMRK
                                          | BRKINT | IGNBRK | IUCLC);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;

    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    return speed || serialSetCustomSpeed(fd, s.rate);
}

void serialFlush(int fd)
{
    ::tcflush(fd, TCIOFLUSH);
}
