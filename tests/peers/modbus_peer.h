#pragma once

// A Modbus TCP gateway stand-in for tests: a libmodbus server on 127.0.0.1
// at a free port, serving one client at a time from its own thread. It
// records every request exactly as it arrived and answers from a small
// mapping of coils and holding registers (addresses outside the mapping get
// libmodbus's exception reply).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

class ModbusPeer {
public:
    explicit ModbusPeer(int coilCount = 16, int registerCount = 16);
    ~ModbusPeer();

    ModbusPeer(const ModbusPeer&) = delete;
    ModbusPeer& operator=(const ModbusPeer&) = delete;

    std::uint16_t port() const { return port_; }

    // Every request received so far, whole application data units (header
    // included), in arrival order.
    std::vector<std::vector<std::uint8_t>> requests() const;

    // Waits until at least `count` requests have arrived; false on time-out.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    bool coil(int address) const;
    std::uint16_t holdingRegister(int address) const;
    void setCoil(int address, bool on);

private:
    void run();

    _modbus* ctx_ = nullptr;
    _modbus_mapping_t* mapping_ = nullptr;
    int serverSocket_ = -1;
    std::uint16_t port_ = 0;
    std::atomic_bool stop_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::vector<std::uint8_t>> requests_;
    std::thread thread_;
};
