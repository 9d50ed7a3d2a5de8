#pragma once

// Cuts complete, checksum-valid Type 1 frames out of a connection's receive
// buffer, one per call, in byte order. A byte that cannot start a valid frame
// costs exactly one byte; an incomplete frame waits in the buffer for more
// bytes. Keeps no state between calls, so callers may make a new one per call.
// Runs on the transport's delivery thread, one call at a time per buffer.

#include <cstddef>
#include <optional>

#include "codec/RxBuffer.h"
#include "codec/Type1_SPEERx.h"

class Type1_RxMessageExtraction {
public:
    static constexpr std::size_t kShortReplyLength = 6;
    static constexpr std::size_t kStatusFrameLength = 76;
    static constexpr std::size_t kStatusPayloadLength = 67;
    static constexpr std::size_t kDisplayFrameLength = 371;
    static constexpr std::size_t kDisplayMatrixLength = 360;

    // The next frame, or none when the readable bytes hold no complete one.
    // Moves the reader past everything consumed or skipped and, whether a
    // frame was found or not, drops the bytes before the reader so noise
    // cannot make the buffer grow.
    std::optional<Type1_SPEERx> Extract(RxBuffer& buffer) const;
};
