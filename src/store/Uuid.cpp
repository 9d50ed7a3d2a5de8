/*
 * Makes, parses and prints 16-byte identifiers. random fills the bytes from a per-thread generator
 * and then fixes the version and variant bits. fromString and toString walk the 8-4-4-4-12 text
 * form and the bytes in the same order, two hex digits per byte. The hash folds every byte into a
 * size_t.
 */
#include "store/Uuid.h"

#include <random>

namespace qvstore {

namespace {
// Gives a hex digit's value in either case, or -1 for any other character, which fromString treats
// as a parse failure.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

Uuid Uuid::random()
{
    // One generator per thread, seeded from the system's entropy source.
    thread_local std::mt19937_64 gen([] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }());
    Uuid u;
    // Two 64-bit draws fill bytes 0-7 and 8-15, each draw's lowest byte first.
    for (std::size_t i = 0; i < 16; i += 8) {
        const std::uint64_t r = gen();
        for (std::size_t j = 0; j < 8; ++j)
            u.bytes[i + j] = static_cast<std::uint8_t>(r >> (8 * j));
    }
    // Keeps the low four bits of byte 6 and sets its top four to 0100 (version 4); byte 8 gets 10
    // as its top two bits (the variant).
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    // The braced form is 38 characters; only the inner 36 are checked below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    Uuid u;
    std::size_t b = 0;
    for (std::size_t i = 0; i < 36;) {
        // Positions 8, 13, 18 and 23 must be hyphens; each other pair of characters is one byte,
        // so 32 digits fill bytes 0-15.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        u.bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}

std::string Uuid::toString() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

bool Uuid::isNull() const
{
    for (auto b : bytes)
        if (b != 0)
            return false;
    return true;
}

} // namespace qvstore

std::size_t std::hash<qvstore::Uuid>::operator()(const qvstore::Uuid& u) const noexcept
{
    // Starts from a fixed offset and, for each byte in turn, xors it in and then multiplies by a
    // fixed constant, wrapping at size_t's width.
    std::size_t h = 1469598103934665603ULL;
    for (auto b : u.bytes)
        h = (h ^ b) * 1099511628211ULL;
    return h;
}
