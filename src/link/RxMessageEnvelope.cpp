/*
 * Builds envelopes that stamp a received frame, or no frame, with a fresh random QUuid and the
 * given receive time. containsMessage records whether a frame was passed in.
 */
#include "link/RxMessageEnvelope.h"

#include <utility>

RxMessageEnvelope::RxMessageEnvelope(TimePoint received)
    : id(QUuid::createUuid()),
      dateTime(received),
      containsMessage(false)
{
}

RxMessageEnvelope::RxMessageEnvelope(Type1_SPEERx frame, TimePoint received)
    : id(QUuid::createUuid()),
      dateTime(received),
      containsMessage(true),
      Type1(std::move(frame))
{
}

RxMessageEnvelope::RxMessageEnvelope(Type2_SPEERx frame, TimePoint received)
    : id(QUuid::createUuid()),
      dateTime(received),
      containsMessage(true),
      Type2(std::move(frame))
{
}
