#pragma once

// The computer's serial ports, for the interface picker.

#include <filesystem>
#include <string>
#include <vector>

class FileLogger;

class SerialInterfaces {
public:
    // sysRoot and devRoot stand in for /sys and /dev in tests.
    explicit SerialInterfaces(FileLogger& fileLogger, std::filesystem::path sysRoot = "/sys",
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
