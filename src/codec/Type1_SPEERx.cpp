/*
 * Puts a received Type 1 frame back to its empty response state with the receive preamble.
 */
#include "codec/Type1_SPEERx.h"

void Type1_SPEERx::Reset()
{
    Preamble = {0xAA, 0xAA, 0xAA};
    unknownBytes.clear();
    flags = 0;
    PayloadLength = 0;
    Message.clear();
    Checksum.clear();
    Operation = Type1_enumResponseID::Invalid;
    MessagePresent = false;
    RequestResponse = enumRequestResponse::Response;
}
