#pragma once

// Cuts Type 2 reply frames out of a connection's receive buffer. Stateless:
// the connection calls Extract with a new extractor until it returns
// nothing; only the buffer carries state between calls. Runs on the
// transport's delivery thread, one call at a time per connection.

#include "codec/RxBuffer.h"
#include "codec/Type2_Frames.h"

#include <optional>

class Type2_RxMessageExtraction {
public:
    // Removes at most one complete frame with a valid sum and returns it.
    // Bytes that cannot start a frame are skipped; an incomplete frame stays
    // in the buffer. Whatever was read is dropped from the buffer before the
    // call returns, so noise cannot make it grow.
    std::optional<Type2_SPEERx> Extract(RxBuffer& buffer) const;
};
