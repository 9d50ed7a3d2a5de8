#pragma once

// One-shot Modbus TCP client used to switch an amplifier's power input
// through a Modbus TCP gateway.
//
// Responsibilities: build the 12-byte write request, and run one exchange
// per request on its own short-lived TCP connection.
// Threads: BuildModbusRequest runs on the caller's thread. Every exchange
// runs on one shared worker thread with its own event loop ("ModbusClient");
// the completion is called there, exactly once per exchange, and must only
// touch thread-safe state (the logger, immutable identifiers).
// Lifetime: an exchange lives until it has finished; the worker thread is
// stopped when the QCoreApplication is destroyed.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// What ended an exchange when it did not end with a usable response.
struct ModbusError {
    QString domain; // "TCP", "modbus" or "QAbstractSocket"
    int code = 0;
    QString description; // the text that log lines show

    // The two errors of the exchange itself.
    static ModbusError timedOut();    // domain "TCP", code 60
    static ModbusError shortHeader(); // domain "modbus", code -1
    // A gateway that answered with an exception reply (function | 0x80).
    static ModbusError exception(std::uint8_t exceptionCode);
};

struct ModbusResult {
    QByteArray response;              // the 7 header bytes and the rest
    std::optional<ModbusError> error; // set when the exchange failed

    bool ok() const { return !error.has_value(); }
};

using ModbusCompletion = std::function<void(const ModbusResult&)>;

// What the reply bytes received so far amount to.
struct ModbusResponseCheck {
    int missing = 0;                    // bytes still to read before there is a verdict
    std::optional<ModbusResult> result; // the exchange's outcome, once there is one
};

// Judges a gateway's reply the way the exchange reads it: the 7 header bytes,
// then as many as the header's length field (bytes 4 and 5, high byte first)
// minus one for the unit byte. A length of 0 or 1 ends the exchange with the
// short-header error; a function code with its high bit set is an exception
// reply, returned with the exception code (0 when the reply has none) as the
// error; anything else is the response. Bytes beyond the announced length are
// not looked at. Neither the transaction identifier nor the function code is
// compared with the request's.
ModbusResponseCheck CheckModbusResponse(const QByteArray& received);

// Where the transaction identifier comes from; only its low 16 bits are used.
using ModbusRandomSource = std::function<std::uint64_t()>;

// The system's random source.
std::uint64_t systemModbusRandom();

// How long an exchange may take before it ends with the "TCP" 60 error.
inline constexpr std::chrono::milliseconds kModbusTimeout{5000};

// Gateway port used when the stored port cannot name a TCP endpoint (0).
inline constexpr std::uint16_t kModbusDefaultPort = 502;

// Header (7 bytes: transaction, protocol, length, unit) plus function
// code, register address and value, all high byte first.
QByteArray BuildModbusRequest(std::uint8_t unitID, std::uint8_t function, std::uint16_t registerAddress,
                              std::uint16_t value, const ModbusRandomSource& random = systemModbusRandom);

// Starts one exchange and returns at once. The host is used as given (no
// validity check). `completion` is called exactly once, on the Modbus
// worker thread, with the response or the error. Nothing is retried.
void SendModbusRequest(const QString& host, std::uint16_t port, const QByteArray& request, ModbusCompletion completion);
