// Decodes arbitrary bytes as a Type 2 status record and redraws the screen,
// then throws the rest of the input at the drawing primitives. Byte 0 picks
// the protocol (low two bits) and the CAT key count (next two bits); the
// next 30 bytes are the record (shorter inputs give shorter payloads, which
// the decoder leaves at their defaults).

#include "codec/Type2_LCDProcessor.h"
#include "codec/Type2_SPEEStatus.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::size_t codePoints(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char ch : text)
        n += (ch & 0xC0) != 0x80;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto protocol = static_cast<enumInterfaceProtocols>((data[0] & 0x03) % 3);
    const std::int64_t counter = (data[0] >> 2) & 0x03;

    const std::size_t recordLength = std::min<std::size_t>(size - 1, 30);
    Type2_SPEERx frame;
    frame.PayloadLength = static_cast<std::uint8_t>(recordLength);
    frame.Message.assign(data + 1, data + 1 + recordLength);
    frame.MessagePresent = true;
    frame.Operation = Type2_enumResponseID::Status;
    Type2_SPEEStatus status(frame, protocol);
    status.Decode();

    Type2_LCDProcessor processor(protocol,
                                 [](std::string_view, std::string_view, std::string_view, std::string_view) {});
    const LCDMatrix matrix = processor.renderScreen(status, counter);
    const std::string text = Type2_LCDProcessor::lcdText(matrix);
    const bool noScreen = matrix.empty() && protocol == enumInterfaceProtocols::ExpertDefault
        && status.smp.view.displayCategory == Type2_LCDDisplayCategory::SetAntenna;
    if (!noScreen && (matrix.size() != 360 || codePoints(text) != 327))
        std::abort();

    // The rest: field position, size and alignment, then the text itself.
    const std::uint8_t* rest = data + 1 + recordLength;
    std::size_t left = size - 1 - recordLength;
    if (left >= 4) {
        LCDMatrix scratch(360, 0);
        const int column = static_cast<int8_t>(rest[0]);
        const int row = static_cast<int8_t>(rest[1]);
        const int width = static_cast<int8_t>(rest[2]);
        const int alignment = rest[3] & 0x03;
        const std::string_view body(reinterpret_cast<const char*>(rest + 4), left - 4);
        Type2_LCDProcessor::putText(scratch, column, row, width, alignment, body, (rest[3] & 0x04) != 0);
        Type2_LCDProcessor::putBytes(scratch, column, row, std::span<const std::uint8_t>(rest + 4, left - 4),
                                     (rest[3] & 0x08) != 0);
        Type2_LCDProcessor::drawBox(scratch, column, row, width, alignment + row);
        Type2_LCDProcessor::drawRule(scratch, column, row, width, rest[3]);
        Type2_LCDProcessor::drawCaption(scratch, row, body);
        if (scratch.size() != 360 || codePoints(Type2_LCDProcessor::lcdText(scratch)) != 327)
            std::abort();
    }
    return 0;
}
