#pragma once

// Settings rows for tests that reach their peers over loopback only.

#include "store/DBSchemaV1.h"

#include <cstdint>

namespace testsupport {

// Points a row's network-to-serial adapter and its Modbus gateway at
// loopback ports, so the real defaults are never reached.
inline void pointAtLoopback(DBSchemaV1::DBModelConnection& row, std::uint16_t adapterPort, std::uint16_t gatewayPort)
{
    row.setNetEndpoint("127.0.0.1");
    row.setNetPort(adapterPort);
    row.setModBusTcpEndpoint("127.0.0.1");
    row.setModBusTcpPort(gatewayPort);
}

} // namespace testsupport
