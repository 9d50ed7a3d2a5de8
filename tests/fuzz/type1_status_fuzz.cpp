// Type 1 status parsing over any payload: never reads outside it, and either
// fills nothing or fills the fields with their table values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "codec/Type1_SPEEStatus.h"

using fuzz::check;

namespace {

bool endsWithDegree(const std::string& text)
{
    return text.size() >= 3 && text.compare(text.size() - 2, 2, "\u00B0") == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Type1_SPEERx frame;
    frame.Operation = Type1_enumResponseID::Status;
    frame.Message.assign(data, data + size);
    frame.PayloadLength = static_cast<uint16_t>(size);
    frame.MessagePresent = true;

    Type1_SPEEStatus status;
    status.CopyFrom(frame);
    const Type1_structStatusMessage record = status.Parse();
    check(record.MsgPresent);
    if (!record.Model.empty()) {
        check(!record.Band.empty() && !record.Antenna.empty() && !record.RxAntenna.empty());
        check(endsWithDegree(record.TempUpper) && endsWithDegree(record.TempLower)
              && endsWithDegree(record.TempCombiner));
    } else {
        Type1_structStatusMessage empty;
        empty.MsgPresent = true;
        check(record == empty);
    }
    return 0;
}
