#pragma once

// Numbered Type 2 status frames for the flood tests: a peer writes them in
// sequence and the test checks that every one is handled, in order.

#include "link/RxMessageEnvelope.h"
#include "peers/ampsim/AmpSim.h"

#include <QByteArray>

#include <cstdint>
#include <fstream>
#include <string>

namespace floodtest {

// A valid 30-byte status frame (35 bytes on the line) whose payload bytes
// 26 to 29 hold `sequence`, big-endian.
inline QByteArray numberedType2Frame(uint32_t sequence)
{
    QByteArray payload(30, '\0');
    payload[0] = char(0xA0);
    for (int i = 0; i < 4; ++i)
        payload[26 + i] = char(sequence >> (24 - 8 * i));
    return ampsim::AmpSim::type2Frame(payload);
}

inline constexpr int kFrameBytes = 35;

inline uint32_t sequenceOf(const Type2_SPEERx& frame)
{
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n = n << 8 | frame.Message.at(26 + i);
    return n;
}

inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

} // namespace floodtest
