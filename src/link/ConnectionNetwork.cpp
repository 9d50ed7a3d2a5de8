// Power control of a connection on a TCP link: one Modbus TCP write request
// to the gateway that switches the amplifier's power input.

#include "link/Connection.h"
#include "link/ModbusClient.h"
#include "support/FileLogger.h"

void Connection::PowerCtrlNetwork(bool on, bool force)
{
    const auto& row = *dbConnection_;
    if (!row.modBusEnabled())
        return;

    QByteArray request;
    if (on && (force || row.modBusForOn())) {
        log(enumLogLevel::debug, "PowerCtrl()", "Waking amplifier with Modbus. Connection: " + idText());
        request = BuildModbusRequest(row.modBusTcpOnUnitID(), row.modBusTcpOnFunction(), row.modBusTcpOnRegister(),
                                     row.modBusTcpOnCommand());
    } else if (!on && (force || row.modBusForOff())) {
        log(enumLogLevel::debug, "PowerCtrl()", "Sleeping amplifier with Modbus. Connection: " + idText());
        request = BuildModbusRequest(row.modBusTcpOffUnitID(), row.modBusTcpOffFunction(), row.modBusTcpOffRegister(),
                                     row.modBusTcpOffCommand());
    } else {
        return;
    }

    // The completion runs on the Modbus worker: it takes only copies and the
    // logger, never the connection itself.
    FileLogger* logger = &fileLogger;
    const std::string id = idText();
    SendModbusRequest(QString::fromStdString(row.modBusTcpEndpoint()), row.modBusTcpPort(), request,
                      [logger, id](const ModbusResult& result) {
                          if (result.ok())
                              logger->Log(enumLogLevel::debug, "Connection", "PowerCtrl()",
                                          "Send of Modbus message succeeded. Connection: " + id
                                              + ", Response: " + hexDump(result.response));
                          else
                              // A gateway's exception reply is evidence worth
                              // keeping: its bytes go with the failure.
                              logger->Log(enumLogLevel::error, "Connection", "PowerCtrl()",
                                          "Send of Modbus message failed. Connection: " + id
                                              + ", Error: " + result.error->description.toStdString()
                                              + (result.response.isEmpty()
                                                     ? std::string()
                                                     : ", Response: " + hexDump(result.response)));
                      });
}
