#pragma once

// The fine and medium steps of a TCP port field: they saturate at the
// given bound and never wrap, whatever the stored value. A step down from a
// value below the lower bound lands on the bound.

#include <algorithm>
#include <cstdint>

inline std::uint16_t portStepUp(std::uint16_t port, std::uint16_t upper, int step)
{
    return static_cast<std::uint16_t>(std::min<int>(upper, int{port} + step));
}

inline std::uint16_t portStepDown(std::uint16_t port, std::uint16_t lower, int step)
{
    return static_cast<std::uint16_t>(std::max<int>(lower, int{port} - step));
}

inline std::uint16_t portStepUp100(std::uint16_t port, std::uint16_t upper)
{
    return portStepUp(port, upper, 100);
}
inline std::uint16_t portStepDown100(std::uint16_t port, std::uint16_t lower)
{
    return portStepDown(port, lower, 100);
}
inline std::uint16_t portStepUp1(std::uint16_t port, std::uint16_t upper)
{
    return portStepUp(port, upper, 1);
}
inline std::uint16_t portStepDown1(std::uint16_t port, std::uint16_t lower)
{
    return portStepDown(port, lower, 1);
}
