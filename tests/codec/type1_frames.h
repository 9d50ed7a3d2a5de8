/*
 * Builds raw Type 1 reply frames and loads binary fixtures, so tests can push wire bytes through
 * extraction. Every frame begins with three 0xAA bytes. The short reply uses its id byte as the
 * one-byte sum. The status and display builders append a 16-bit little-endian sum over their
 * summed bytes.
 */
#pragma once

// Builders for Type 1 wire frames and fixture loading, shared by the Type 1
// codec tests.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace type1test {

using Bytes = std::vector<uint8_t>;

inline Bytes shortReply(uint8_t id)
{
    // Length 1, the id as the payload, then the id again as its own one-byte sum.
    return {0xAA, 0xAA, 0xAA, 0x01, id, id};
}

inline void appendLE16(Bytes& out, uint32_t sum)
{
    // Only the low 16 bits of the sum are written, low byte first; a sum of 0x1234 becomes 0x34
    // then 0x12.
    out.push_back(static_cast<uint8_t>(sum & 0xFF));
    out.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
}

// A status frame around a 67-byte payload; the text is padded with NULs.
inline Bytes statusFrame(std::string_view text, Bytes tail = {0, 0, 0})
{
    Bytes payload(text.begin(), text.end());
    // Pads short text with NULs, and truncates longer text, since resize also shrinks; the 0x43 in
    // the header is 67.
    payload.resize(67, 0);
    Bytes out{0xAA, 0xAA, 0xAA, 0x43};
    out.insert(out.end(), payload.begin(), payload.end());
    appendLE16(out, std::accumulate(payload.begin(), payload.end(), 0u));
    // The tail follows the checksum and is not part of the sum.
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

inline Bytes displayFrame(const Bytes& matrix, uint8_t flags = 0xFF, Bytes unknown = {1, 2, 3})
{
    // unknown must hold at least three bytes; the first two sit before the summed region, while
    // the third, the flags and the matrix are summed.
    Bytes out{0xAA, 0xAA, 0xAA, 0x6A, 0x01, unknown[0], unknown[1]};
    Bytes summed{unknown[2], flags};
    summed.insert(summed.end(), matrix.begin(), matrix.end());
    out.insert(out.end(), summed.begin(), summed.end());
    appendLE16(out, std::accumulate(summed.begin(), summed.end(), 0u));
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes readFixture(const std::string& name)
{
    const char* root = std::getenv("QUORVANE_SOURCE_DIR");
    // Without the environment variable the path is relative to the working directory.
    const std::string path = std::string(root ? root : ".") + "/tests/fixtures/type1/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + path);
    // Reads the whole file as raw bytes; the extra parentheses stop the line parsing as a function
    // declaration.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace type1test
