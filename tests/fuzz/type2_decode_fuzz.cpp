// Extracts Type 2 frames from arbitrary bytes and decodes every status
// among them, under both protocol variants, reading every decoded text.
#include "codec/Type2_CatProtocols.h"
#include "codec/Type2_RxMessageExtraction.h"
#include "codec/Type2_SPEEStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Extracts every frame from the input and decodes each status frame under both Rev20 protocol
// variants. It aborts if a configuration has more than ten alarms, or an antenna configuration
// that is neither empty nor exactly ten long. It then adds up the lengths of all decoded texts and
// looked-up names, which reads every string, and aborts on a total of zero, so each decode must
// yield some text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RxBuffer buffer;
    if (!buffer.bytes.append({data, size}))
        std::abort();
    const CatProtocols protocols;
    while (auto frame = Type2_RxMessageExtraction{}.Extract(buffer)) {
        // Frames other than status are still drained from the buffer but are not decoded.
        if (frame->Operation != Type2_enumResponseID::Status)
            continue;
        for (const auto protocol :
             {enumInterfaceProtocols::Expert1kfaRev20, enumInterfaceProtocols::Expert1kfaRev20v1}) {
            Type2_SPEEStatus status(*frame, protocol);
            status.Decode();
            const auto& c = status.smp.configuration;
            if (c.alarms.alarms.size() > 10 || (!c.antennaConfiguration.empty() && c.antennaConfiguration.size() != 10))
                std::abort();
            std::size_t total = c.version.releaseText().size() + c.swr.size() + c.gain.size() + c.FwdPower.size()
                + c.Amps.size() + protocols.modelName(c.cat1.modelID).size() + protocols.shortName(c.cat2.makeID).size()
                + caseName(status.smp.view.displayCategory).size();
            for (const auto& alarm : c.alarms.alarms)
                total += alarm.text.size();
            if (total == 0)
                std::abort();
        }
    }
    return 0;
}
