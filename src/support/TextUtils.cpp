/*
 * Decodes UTF-8 by hand into scalars and groups them into user-perceived characters, using a short
 * table of extending scalars and zero-width-joiner chaining; the trims, the count and the padding
 * are built on this walk. An undecodable byte becomes kInvalid and consumes one byte, so it never
 * joins a neighbour and never matches a set. Trim works on single scalars, while TrimLeading and
 * CharacterCount work on whole characters.
 */
#include "support/TextUtils.h"

#include <algorithm>

namespace {

// Marks an undecodable byte; no set contains it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one scalar at pos and returns the number of bytes it takes.
std::size_t Decode(std::string_view s, std::size_t pos, char32_t& out)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // Lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx start sequences of one to four bytes; a
    // stray continuation byte or 0xF8 and above falls to the invalid branch.
    if (b0 < 0x80) {
        out = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        out = kInvalid;
        return 1;
    }
    // A sequence cut off by the end of the text counts as one invalid byte, so the next call
    // starts again at the byte after the lead.
    if (pos + len > s.size()) {
        out = kInvalid;
        return 1;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            out = kInvalid;
            return 1;
        }
        // Each continuation byte adds six bits: for E2 82 AC, 0x2 then 0x82 then (0x82 << 6) |
        // 0x2C, which is 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, which is below min 0x80), values past 0x10FFFF
    // and surrogates; a rejected sequence consumes only its lead byte.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out = kInvalid;
        return 1;
    }
    out = cp;
    return len;
}

// Scalars that attach to the character before them.
bool Extends(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F)
        || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x200D;
}

// Walks user-perceived characters; calls f(begin, end, scalars) for each and
// stops when f returns false.
template <typename F>
void ForEachCharacter(std::string_view s, F&& f)
{
    std::size_t pos = 0;
    std::u32string scalars;
    while (pos < s.size()) {
        const std::size_t begin = pos;
        scalars.clear();
        char32_t c = 0;
        pos += Decode(s, pos, c);
        scalars.push_back(c);
        // CR followed by LF is one character; a lone CR or LF stands alone and takes no marks.
        if (c == U'\r' && pos < s.size() && s[pos] == '\n') {
            scalars.push_back(U'\n');
            ++pos;
        } else if (c != kInvalid && c != U'\r' && c != U'\n') {
            bool joined = false;
            while (pos < s.size()) {
                char32_t next = 0;
                const std::size_t n = Decode(s, pos, next);
                if (next == kInvalid || next == U'\r' || next == U'\n')
                    break;
                // Right after a zero-width joiner the next scalar joins whatever it is; otherwise
                // only extending scalars join, so letter, 0x200D, letter is one character.
                if (!joined && !Extends(next))
                    break;
                joined = next == 0x200D;
                scalars.push_back(next);
                pos += n;
            }
        }
        if (!f(begin, pos, std::u32string_view(scalars)))
            return;
    }
}

} // namespace

bool IsWhitespace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

bool IsWhitespaceOrNewline(char32_t c)
{
    return IsWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string TrimLeading(std::string_view text, const ScalarSet& set)
{
    std::size_t cut = std::string_view::npos;
    ForEachCharacter(text, [&](std::size_t begin, std::size_t, std::u32string_view scalars) {
        // A character is a member only if every scalar in it is, so a blank that carries a
        // combining mark stops the trim.
        const bool member =
            std::all_of(scalars.begin(), scalars.end(), [&](char32_t c) { return c != kInvalid && set(c); });
        if (member)
            return true;
        cut = begin;
        return false;
    });
    if (cut == std::string_view::npos)
        return std::string(text); // empty, or nothing but members
    return std::string(text.substr(cut));
}

std::string TrimLeading(std::string_view text, std::u32string_view members)
{
    return TrimLeading(text, [members](char32_t c) { return members.find(c) != std::u32string_view::npos; });
}

std::string TrimLeadingWhitespace(std::string_view text)
{
    return TrimLeading(text, IsWhitespaceOrNewline);
}

std::string Trim(std::string_view text, const ScalarSet& set)
{
    // Scan forward once, remembering where the last non-member ended.
    std::size_t begin = std::string_view::npos;
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        const std::size_t n = Decode(text, pos, c);
        // Invalid bytes are never members, so they are kept and mark the edges of the result.
        if (c == kInvalid || !set(c)) {
            if (begin == std::string_view::npos)
                begin = pos;
            // end is one past the last non-member: for " 42\r\n", begin is 1 and end is 3, giving
            // "42".
            end = pos + n;
        }
        pos += n;
    }
    if (begin == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, end - begin));
}

std::string TrimWhitespace(std::string_view text)
{
    return Trim(text, IsWhitespaceOrNewline);
}

std::size_t CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    ForEachCharacter(text, [&](std::size_t, std::size_t, std::u32string_view) {
        ++count;
        return true;
    });
    return count;
}

std::string CentrePad(std::string_view text, std::string_view pad, std::size_t width)
{
    const std::size_t length = CharacterCount(text);
    if (length >= width)
        return std::string(text);
    const std::size_t d = width - length;
    std::string out;
    out.reserve(text.size() + pad.size() * d);
    // The left side gets (d + 1) / 2 pads and the right side d / 2: for "ab" with width 5, d is 3,
    // so two pads go left and one goes right.
    for (std::size_t i = 0; i < (d + 1) / 2; ++i)
        out += pad;
    out += text;
    for (std::size_t i = 0; i < d / 2; ++i)
        out += pad;
    return out;
}

std::string DigitsOnly(std::string_view text)
{
    std::string out;
    // The test works byte by byte; every byte of a multi-byte UTF-8 sequence is 0x80 or above, so
    // none of them passes.
    for (char c : text)
        if (c >= '0' && c <= '9')
            out.push_back(c);
    return out;
}
