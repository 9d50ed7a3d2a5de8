/*
 * Implements the modem-line interface with ioctl TIOCMGET and TIOCMSET, and hands out one shared
 * instance.
 */
#include "link/ModemLines.h"

#include <sys/ioctl.h>

namespace {

class IoctlModemLines final : public ModemLines {
public:
    bool get(int fd, int& bits) override
    {
        int value = 0;
        if (::ioctl(fd, TIOCMGET, &value) == -1)
            return false;
        bits = value;
        return true;
    }
    bool set(int fd, int bits) override { return ::ioctl(fd, TIOCMSET, &bits) != -1; }
};

} // namespace

std::shared_ptr<ModemLines> systemModemLines()
{
    // Created once, on the first call, and shared by every caller.
    static const auto instance = std::make_shared<IoctlModemLines>();
    return instance;
}
