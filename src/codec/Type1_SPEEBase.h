#pragma once

// Fields common to every Type 1 frame, sent or received. Frames are plain
// movable values: a received frame is made on the transport's delivery
// thread and handed whole to the main thread. The fixed-size parts live in
// the frame itself; only the payload is on the heap.

#include <cstdint>
#include <vector>

#include "codec/InlineBytes.h"
#include "codec/Protocol.h"

class Type1_SPEEBase {
public:
    InlineBytes<3> Preamble{0x00, 0x00, 0x00};
    std::vector<uint8_t> Message;
    // The check bytes as they stand on the wire after the payload (one or
    // two).
    InlineBytes<2> Checksum;
    bool MessagePresent = false;
    enumRequestResponse RequestResponse = enumRequestResponse::Request;
    int preambleLength = 3;

    bool operator==(const Type1_SPEEBase&) const = default;
};
