// The Modbus reply check over any bytes a gateway may send: read the way the
// exchange reads them (no more than the check asks for, in pieces of any
// size), the verdict is the one the whole bytes give at once, and a verdict
// is either the short-header error or a response cut at the announced length.
#include "FuzzCheck.h"
#include "link/ModbusClient.h"

#include <cstddef>
#include <cstdint>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Byte 0: the most the socket hands over per read.
    const int step = 1 + data[0] % 16;
    const QByteArray sent(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const ModbusResponseCheck whole = CheckModbusResponse(sent);
    QByteArray received;
    ModbusResponseCheck last = CheckModbusResponse(received);
    while (!last.result && received.size() < sent.size()) {
        check(last.missing > 0);
        const qsizetype n =
            std::min<qsizetype>({qsizetype{last.missing}, qsizetype{step}, sent.size() - received.size()});
        received += sent.mid(received.size(), n);
        last = CheckModbusResponse(received);
    }
    check(last.result.has_value() == whole.result.has_value());
    if (!whole.result) {
        check(whole.missing > 0 && whole.missing == last.missing);
        return 0;
    }
    check(whole.missing == 0 && last.missing == 0);
    const ModbusResult& result = *whole.result;
    check(result.response == last.result->response);
    check(result.error.has_value() == last.result->error.has_value());
    if (result.response.isEmpty()) {
        // Only a header that announces nothing ends without a response.
        check(result.error && result.error->domain == QLatin1String("modbus") && result.error->code == -1);
        check(sent.size() >= 7);
        return 0;
    }
    const int length = (std::uint8_t(sent[4]) << 8) | std::uint8_t(sent[5]);
    check(result.response == sent.left(7 + length - 1));
    const bool exception = (std::uint8_t(result.response[7]) & 0x80) != 0;
    check(result.error.has_value() == exception);
    if (exception)
        check(result.error->domain == QLatin1String("modbus") && result.error->code >= 0 && result.error->code < 256);
    return 0;
}
