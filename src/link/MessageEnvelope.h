#pragma once

// One queued request on its way to an amplifier. Plain value; copied into
// the connection's request stream from any thread.

#include "codec/Protocol.h"

#include "support/Clock.h"

#include <QUuid>
#include <optional>
#include <string_view>

enum class enumRequestPriority { Routine, Urgent };
std::string_view caseName(enumRequestPriority value);

struct MessageEnvelope {
    QUuid id = QUuid::createUuid();
    TimePoint dateTime = std::chrono::system_clock::now();
    enumRequestPriority priority = enumRequestPriority::Routine;
    enumRequestResponse type = enumRequestResponse::Request;
    // None stands for GetStatus.
    std::optional<enumRequestMessageType> requestMessage;
    std::optional<enumResponseMessageType> responseMessage;

    static MessageEnvelope request(enumRequestPriority priority, enumRequestMessageType request)
    {
        MessageEnvelope e;
        e.priority = priority;
        e.requestMessage = request;
        return e;
    }

    // The generic request this envelope stands for.
    enumRequestMessageType effectiveRequest() const
    {
        return requestMessage.value_or(enumRequestMessageType::GetStatus);
    }
};
