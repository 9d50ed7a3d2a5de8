#pragma once

// One received frame on its way from the transport's delivery thread to the
// response processors on the main thread. Made on the delivery thread right
// after the frame was cut out of the receive buffer, then only read. Shared
// by reference (RxEnvelopePtr); it owns nothing bound to a thread, so it may
// be released on any thread.

#include "codec/Protocol.h"
#include "codec/Type1_SPEERx.h"
#include "codec/Type2_Frames.h"
#include "support/Clock.h"

#include <QUuid>
#include <memory>

class RxMessageEnvelope {
public:
    // No frame: both frames reset.
    explicit RxMessageEnvelope(TimePoint received = std::chrono::system_clock::now());
    RxMessageEnvelope(Type1_SPEERx frame, TimePoint received = std::chrono::system_clock::now());
    RxMessageEnvelope(Type2_SPEERx frame, TimePoint received = std::chrono::system_clock::now());

    const QUuid id;
    // When the frame was cut out of the receive buffer.
    const TimePoint dateTime;
    const bool containsMessage;
    // Always ExpertDefault as built; the processor dispatches on the
    // connection's protocol, not on this field.
    const enumInterfaceProtocols protocolType = enumInterfaceProtocols::ExpertDefault;
    const Type1_SPEERx Type1;
    const Type2_SPEERx Type2;
};

using RxEnvelopePtr = std::shared_ptr<const RxMessageEnvelope>;
