#pragma once

// The computer's serial ports, for the interface picker, and whether the
// user may open one.

#include <filesystem>
#include <string>
#include <vector>

class FileLogger;

class SerialInterfaces {
public:
    // sysRoot and devRoot stand in for /sys and /dev in tests.
    explicit SerialInterfaces(FileLogger& logger, std::filesystem::path sysRoot = "/sys",
                              std::filesystem::path devRoot = "/dev");
    SerialInterfaces();

    // Every tty with a backing device (serial-core ports of type 0, which
    // have no hardware, left out), each as its /dev/serial/by-id alias where
    // one exists, else /dev/<name>; sorted. Logs the list at DEBUG.
    std::vector<std::string> GetInterfaces() const;

    FileLogger& fileLogger;

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path devRoot_;
};

// Name of the group that owns the device (its number when the group has no
// name); empty when the device cannot be looked at. Follows symbolic links.
std::string SerialDeviceGroup(const std::filesystem::path& device);

// Why the user may not open an existing device for reading and writing,
// naming the group that owns it and what to do about it, in lower case and
// without a full stop ("your user may not read and write the device, which
// belongs to the dialout group: add your user to the dialout group, then
// log in again"). For an open that was refused.
std::string SerialNoAccessText(const std::filesystem::path& device);

// True when the device exists and this process may not both read and write
// it, so an open would be refused; a missing device is no access problem.
bool SerialDeviceRefused(const std::filesystem::path& device);
