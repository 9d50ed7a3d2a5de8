#include "codec/CReleaseSerial.h"

std::string CReleaseSerial::releaseText() const
{
    std::string text;
    text.reserve(12);
    for (const uint8_t byte : {digit12, digit34, digit56}) {
        text.push_back(static_cast<char>((byte >> 4) | 0x30));
        text.push_back(static_cast<char>((byte & 0x0F) | 0x30));
        text.push_back(separator);
    }
    // The letter is a code point of its own; above 0x7F it needs two UTF-8
    // bytes to stay valid text.
    if (letter < 0x80) {
        text.push_back(static_cast<char>(letter));
    } else {
        text.push_back(static_cast<char>(0xC0 | (letter >> 6)));
        text.push_back(static_cast<char>(0x80 | (letter & 0x3F)));
    }
    return text;
}
