/*
 * Implements the Type 1 text rules. decodeUtf8Lossy checks each sequence with sequenceAt, copying
 * well-formed ones and writing one U+FFFD for each ill-formed prefix. firstCharacters walks text
 * that is already valid with decodeAt and adds trailing marks via extendsCharacter. The trim is
 * handed to the shared support helper.
 */
#include "codec/Type1_TextRules.h"

#include "support/TextUtils.h"

namespace type1text {

namespace {

// U+FFFD encoded as UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `at`, or of the maximal
// ill-formed prefix (at least 1) with `valid` false.
std::size_t sequenceAt(std::span<const uint8_t> b, std::size_t at, bool& valid)
{
    const uint8_t lead = b[at];
    valid = false;
    if (lead < 0x80) {
        valid = true;
        return 1;
    }
    std::size_t need;
    uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 would be overlong two-byte forms, so they fall to the final else, as do F5 to FF
    // and lone continuation bytes 80 to BF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        // Narrowing the second byte rejects overlong forms (E0, F0), surrogates (ED) and values
        // above U+10FFFF (F4).
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        // Returns the bytes checked so far as the ill-formed prefix: E2 82 41 gives 2, so one
        // U+FFFD replaces E2 82 and 41 is read next. A sequence cut off at the end of the input
        // ends the same way.
        if (at + i >= b.size())
            return i;
        const uint8_t c = b[at + i];
        const uint8_t low = i == 1 ? lo : 0x80;
        const uint8_t high = i == 1 ? hi : 0xBF;
        if (c < low || c > high)
            return i;
    }
    valid = true;
    return need + 1;
}

// Expects valid UTF-8: it keeps the lead's payload bits and the low six bits of each continuation
// byte. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. A lead with too few bytes after it comes back as
// itself with length 1.
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    auto cont = [&](std::size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(text[at + i]) & 0x3F); };
    if (lead < 0x80 || at + 1 >= text.size()) {
        length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        length = 2;
        return (static_cast<char32_t>(lead & 0x1F) << 6) | cont(1);
    }
    if (lead < 0xF0 && at + 2 < text.size()) {
        length = 3;
        return (static_cast<char32_t>(lead & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    }
    if (at + 3 < text.size()) {
        length = 4;
        return (static_cast<char32_t>(lead & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
    }
    length = 1;
    return lead;
}

// Scalars that attach to the character before them.
bool extendsCharacter(char32_t s)
{
    // Only these ranges extend a character: combining marks, ZWNJ and ZWJ, variation selectors and
    // skin-tone modifiers. Every other scalar starts a new character.
    return (s >= 0x0300 && s <= 0x036F) || (s >= 0x0483 && s <= 0x0489) || (s >= 0x0591 && s <= 0x05BD)
        || (s >= 0x0610 && s <= 0x061A) || (s >= 0x064B && s <= 0x065F) || (s >= 0x1AB0 && s <= 0x1AFF)
        || (s >= 0x1DC0 && s <= 0x1DFF) || s == 0x200C || s == 0x200D || (s >= 0x20D0 && s <= 0x20FF)
        || (s >= 0xFE00 && s <= 0xFE0F) || (s >= 0xFE20 && s <= 0xFE2F) || (s >= 0x1F3FB && s <= 0x1F3FF)
        || (s >= 0xE0100 && s <= 0xE01EF);
}

} // namespace

std::string decodeUtf8Lossy(std::span<const uint8_t> bytes)
{
    std::string out;
    // The input size is a lower bound; each U+FFFD takes three bytes, where it may replace a
    // single one.
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        bool valid = false;
        const std::size_t length = sequenceAt(bytes, at, valid);
        if (valid)
            out.append(reinterpret_cast<const char*>(bytes.data() + at), length);
        else
            out.append(kReplacement);
        // sequenceAt always returns at least 1, so the loop always ends.
        at += length;
    }
    return out;
}

std::vector<std::string_view> firstCharacters(std::string_view text, std::size_t count)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size() && out.size() < count) {
        const std::size_t start = at;
        std::size_t length = 0;
        const char32_t base = decodeAt(text, at, length);
        at += length;
        // A CR LF pair is closed at once and takes no trailing marks.
        if (base == U'\r' && at < text.size() && text[at] == '\n') {
            ++at;
        } else {
            while (at < text.size()) {
                const char32_t next = decodeAt(text, at, length);
                if (!extendsCharacter(next))
                    break;
                at += length;
            }
        }
        // Each view points into text, so the caller's text must outlive the result: "e" plus
        // U+0301 followed by "x" gives two views, "é" and "x".
        out.emplace_back(text.data() + start, at - start);
    }
    return out;
}

std::string trimLeadingWhitespace(std::string_view text)
{
    return TrimLeadingWhitespace(text);
}

} // namespace type1text
