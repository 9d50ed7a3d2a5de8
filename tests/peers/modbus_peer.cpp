#include "peers/modbus_peer.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

ModbusPeer::ModbusPeer(int coilCount, int registerCount)
{
    ctx_ = modbus_new_tcp("127.0.0.1", 0);
    if (!ctx_)
        throw std::runtime_error("modbus_new_tcp failed");
    // No discrete inputs or input registers are allocated.
    mapping_ = modbus_mapping_new(coilCount, 0, registerCount, 0);
    serverSocket_ = modbus_tcp_listen(ctx_, 4);
    // On failure, whatever was created is freed before the throw, since the destructor will not
    // run.
    if (!mapping_ || serverSocket_ < 0) {
        if (mapping_)
            modbus_mapping_free(mapping_);
        modbus_free(ctx_);
        throw std::runtime_error("modbus peer could not listen");
    }
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // Port 0 lets the kernel choose the port; getsockname reads back which one it chose.
    getsockname(serverSocket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Short receive waits let the thread notice a stop request.
    modbus_set_indication_timeout(ctx_, 0, 100000);
    thread_ = std::thread([this] { run(); });
}

ModbusPeer::~ModbusPeer()
{
    // Set before the join; run() sees it within the 100 ms receive timeout or the 50 ms accept
    // poll.
    stop_ = true;
    thread_.join();
    modbus_close(ctx_);
    if (serverSocket_ >= 0)
        ::close(serverSocket_);
    modbus_mapping_free(mapping_);
    modbus_free(ctx_);
}

void ModbusPeer::run()
{
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop_) {
        pollfd pending{serverSocket_, POLLIN, 0};
        // The 50 ms poll timeout lets a thread waiting for a client notice stop_.
        if (poll(&pending, 1, 50) <= 0)
            continue;
        // An accept failure ends the thread; the destructor still joins it.
        if (modbus_tcp_accept(ctx_, &serverSocket_) < 0)
            return;
        while (!stop_) {
            const int received = modbus_receive(ctx_, query);
            if (received > 0) {
                {
                    std::lock_guard lock(mutex_);
                    requests_.emplace_back(query, query + received);
                    modbus_reply(ctx_, query, received, mapping_);
                }
                changed_.notify_all();
                continue;
            }
            if (received == 0)
                continue;
            if (errno == ETIMEDOUT)
                continue;
            break; // the client went away or sent garbage
        }
        // Closes the client connection, then loops back to accept the next one.
        modbus_close(ctx_);
    }
}

std::vector<std::vector<std::uint8_t>> ModbusPeer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ModbusPeer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool ModbusPeer::coil(int address) const
{
    std::lock_guard lock(mutex_);
    return mapping_->tab_bits[address] != 0;
}

std::uint16_t ModbusPeer::holdingRegister(int address) const
{
    std::lock_guard lock(mutex_);
    return mapping_->tab_registers[address];
}

void ModbusPeer::setCoil(int address, bool on)
{
    std::lock_guard lock(mutex_);
    mapping_->tab_bits[address] = on ? 1 : 0;
}
