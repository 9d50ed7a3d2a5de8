/*
 * Pairs the generic request and response kinds with their Type 2 codes, in two hash maps filled
 * once by the constructor. RequestIDForType looks up only the request map. A kind with no entry
 * yields an empty optional, so the caller has nothing to send for it. ResponseMap is filled here,
 * but nothing in this file reads it.
 */
#include "codec/Type2_MessageTypeTranslator.h"

// Every request kind must appear at most once: a repeated key in the initializer list keeps only
// its first pairing.
Type2_MessageTypeTranslator::Type2_MessageTypeTranslator()
    : map{
          {enumRequestMessageType::Input, Type2_enumRequestID::Input},
          {enumRequestMessageType::BandMinus, Type2_enumRequestID::BandMinus},
          {enumRequestMessageType::BandPlus, Type2_enumRequestID::BandPlus},
          {enumRequestMessageType::Antenna, Type2_enumRequestID::Antenna},
          {enumRequestMessageType::LMinus, Type2_enumRequestID::LMinus},
          {enumRequestMessageType::LPlus, Type2_enumRequestID::LPlus},
          {enumRequestMessageType::CMinus, Type2_enumRequestID::CMinus},
          {enumRequestMessageType::CPlus, Type2_enumRequestID::CPlus},
          {enumRequestMessageType::Tune, Type2_enumRequestID::Tune},
          {enumRequestMessageType::Off, Type2_enumRequestID::Off},
          {enumRequestMessageType::RFPower, Type2_enumRequestID::RFPower},
          {enumRequestMessageType::Display, Type2_enumRequestID::Display},
          {enumRequestMessageType::Operate, Type2_enumRequestID::Operate},
          {enumRequestMessageType::CAT, Type2_enumRequestID::CAT},
          {enumRequestMessageType::LeftArrow, Type2_enumRequestID::LeftArrow},
          {enumRequestMessageType::RightArrow, Type2_enumRequestID::RightArrow},
          {enumRequestMessageType::Set, Type2_enumRequestID::Set},
          // The status poll is sent as "remote control off".
          {enumRequestMessageType::GetStatus, Type2_enumRequestID::RCUOff},
      },
      ResponseMap{
          {enumResponseMessageType::Status, Type2_enumResponseID::Status},
          {enumResponseMessageType::ACK, Type2_enumResponseID::ACK},
          {enumResponseMessageType::NAK, Type2_enumResponseID::NAK},
          {enumResponseMessageType::UNK, Type2_enumResponseID::UNK},
      }
{
}

// A single hash lookup. Any request kind not listed in the constructor returns std::nullopt rather
// than a default code.
std::optional<Type2_enumRequestID> Type2_MessageTypeTranslator::RequestIDForType(enumRequestMessageType type) const
{
    const auto it = map.find(type);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}
