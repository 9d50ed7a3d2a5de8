// Feeds arbitrary bytes to the Type 2 extractor in pieces whose sizes come
// from the input itself, and checks what every accepted frame must satisfy.
#include "codec/Type2_RxMessageExtraction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = 1 + data[0] % 40;
    RxBuffer buffer;
    for (std::size_t pos = 1; pos < size; pos += step) {
        const std::size_t n = pos + step <= size ? step : size - pos;
        if (!buffer.bytes.append({data + pos, n}))
            std::abort();
        while (auto frame = Type2_RxMessageExtraction{}.Extract(buffer)) {
            const std::size_t length = frame->Message.size();
            if (!frame->MessagePresent || length == 0 || length > 30 || frame->PayloadLength != length)
                std::abort();
            if (frame->Serialize().size() != length + 5)
                std::abort();
        }
        // Between calls at most an unfinished frame is kept.
        if (buffer.bytes.readerIndex() != 0 || buffer.bytes.readableBytes() > 34)
            std::abort();
    }
    return 0;
}
