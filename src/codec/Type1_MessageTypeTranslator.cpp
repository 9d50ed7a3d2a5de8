/*
 * Builds the maps between the generic message vocabulary and Type 1 identifiers from two constant
 * tables of 23 pairs. The constructor fills RequestMap and RequestResponseIDMap from the request
 * table, and ResponseMap from the response table. shared() hands out one instance created on first
 * use. Lookups from a generic request are hash finds, while going from a reply identifier back to
 * its request scans RequestResponseIDMap.
 */
#include "codec/Type1_MessageTypeTranslator.h"

#include <array>
#include <utility>

namespace {

using Req = enumRequestMessageType;
using Rsp = enumResponseMessageType;
using Id = Type1_enumResponseID;

// Each generic request with the Type 1 identifier that carries it and that
// its reply echoes (the two share raw values).
constexpr std::array<std::pair<Req, Id>, 23> kRequestTable = {{
    {Req::Input, Id::Input},
    {Req::BandMinus, Id::BandMinus},
    {Req::BandPlus, Id::BandPlus},
    {Req::Antenna, Id::Antenna},
    {Req::LMinus, Id::LMinus},
    {Req::LPlus, Id::LPlus},
    {Req::CMinus, Id::CMinus},
    {Req::CPlus, Id::CPlus},
    {Req::Tune, Id::Tune},
    {Req::Off, Id::Off},
    {Req::RFPower, Id::RFPower},
    {Req::Display, Id::Display},
    {Req::Operate, Id::Operate},
    {Req::CAT, Id::CAT},
    {Req::LeftArrow, Id::LeftArrow},
    {Req::RightArrow, Id::RightArrow},
    {Req::Set, Id::Set},
    {Req::ResetFull, Id::ResetFull},
    {Req::ResetPartial, Id::ResetPartial},
    {Req::GetLCD, Id::LCD},
    {Req::BacklightOn, Id::BacklightOn},
    {Req::BacklightOff, Id::BacklightOff},
    {Req::GetStatus, Id::Status},
}};

constexpr std::array<std::pair<Rsp, Id>, 23> kResponseTable = {{
    {Rsp::Input, Id::Input},
    {Rsp::BandMinus, Id::BandMinus},
    {Rsp::BandPlus, Id::BandPlus},
    {Rsp::Antenna, Id::Antenna},
    {Rsp::LMinus, Id::LMinus},
    {Rsp::LPlus, Id::LPlus},
    {Rsp::CMinus, Id::CMinus},
    {Rsp::CPlus, Id::CPlus},
    {Rsp::Tune, Id::Tune},
    {Rsp::Off, Id::Off},
    {Rsp::RFPower, Id::RFPower},
    {Rsp::Display, Id::Display},
    {Rsp::Operate, Id::Operate},
    {Rsp::CAT, Id::CAT},
    {Rsp::LeftArrow, Id::LeftArrow},
    {Rsp::RightArrow, Id::RightArrow},
    {Rsp::Set, Id::Set},
    {Rsp::ResetFull, Id::ResetFull},
    {Rsp::ResetPartial, Id::ResetPartial},
    {Rsp::LCD, Id::LCD},
    {Rsp::BacklightOn, Id::BacklightOn},
    {Rsp::BacklightOff, Id::BacklightOff},
    {Rsp::Status, Id::Status},
}};

} // namespace

Type1_MessageTypeTranslator::Type1_MessageTypeTranslator()
{
    for (const auto& [request, id] : kRequestTable) {
        // The request and response enums share raw values, so the reply identifier converts to the
        // request identifier by raw byte. For example, Id::Status (0x90) becomes the request
        // identifier Status.
        RequestMap.emplace(request, static_cast<Type1_enumRequestID>(rawValue(id)));
        RequestResponseIDMap.emplace(request, id);
    }
    for (const auto& [response, id] : kResponseTable)
        ResponseMap.emplace(response, id);
}

const Type1_MessageTypeTranslator& Type1_MessageTypeTranslator::shared()
{
    // A function-local static is built once, its initialisation synchronised by the language, and
    // never changed afterwards.
    static const Type1_MessageTypeTranslator translator;
    return translator;
}

std::optional<Type1_enumRequestID> Type1_MessageTypeTranslator::RequestIDForType(enumRequestMessageType request) const
{
    const auto it = RequestMap.find(request);
    if (it == RequestMap.end())
        return std::nullopt;
    return it->second;
}

std::optional<enumRequestMessageType>
Type1_MessageTypeTranslator::RequestTypeForResponseID(Type1_enumResponseID id) const
{
    // Each reply identifier appears once in the table, so at most one entry matches and the map's
    // unspecified iteration order cannot change the result. Invalid and Unknown1 have no entry and
    // give none.
    for (const auto& [request, reply] : RequestResponseIDMap)
        if (reply == id)
            return request;
    return std::nullopt;
}
