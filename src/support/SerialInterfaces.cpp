/*
 * Lists serial ports by scanning sysRoot/class/tty and dropping entries with no device link and
 * serial-core slots of type 0. Each port is named by the devRoot/serial/by-id link that points at
 * it when there is one, else by devRoot/<name>, and the sorted list is logged at debug level
 * through the logger given at construction. The free functions stat the device to find the group
 * that owns it, turn that into advice for the user, and test read and write access with the
 * effective ids.
 */
#include "support/SerialInterfaces.h"

#include "support/FileLogger.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Serial-core registers a port for every possible UART slot; those without
// hardware report type 0 (unknown) and cannot be opened usefully.
bool IsEmptySerialCorePort(const fs::path& ttyEntry)
{
    std::ifstream in(ttyEntry / "type");
    // A missing or unreadable type file keeps the port; only a readable "0" drops it.
    if (!in)
        return false;
    std::string value;
    in >> value;
    return value == "0";
}

// Device name -> the by-id alias that points at it (first by name).
std::map<std::string, fs::path> ByIdAliases(const fs::path& devRoot)
{
    std::map<std::string, fs::path> aliases;
    std::error_code ec;
    const fs::path byId = devRoot / "serial" / "by-id";
    fs::directory_iterator it(byId, ec);
    if (ec)
        return aliases;
    std::vector<fs::path> links;
    for (const auto& entry : it)
        if (entry.is_symlink(ec))
            links.push_back(entry.path());
    // Sorting first makes the alphabetically first link win when several point at one device,
    // because emplace leaves an existing key as it is.
    std::sort(links.begin(), links.end());
    for (const auto& link : links) {
        const fs::path target = fs::read_symlink(link, ec);
        // Only the target's last part is kept, so a relative target such as ../../ttyUSB0 is keyed
        // as ttyUSB0; links that cannot be read are skipped.
        if (ec || target.filename().empty())
            continue;
        aliases.emplace(target.filename().string(), link);
    }
    return aliases;
}

} // namespace

SerialInterfaces::SerialInterfaces(FileLogger& logger, fs::path sysRoot, fs::path devRoot)
    : fileLogger(logger),
      sysRoot_(std::move(sysRoot)),
      devRoot_(std::move(devRoot))
{
}

SerialInterfaces::SerialInterfaces() : SerialInterfaces(FileLogger::shared()) { }

std::vector<std::string> SerialInterfaces::GetInterfaces() const
{
    std::vector<std::string> list;
    std::error_code ec;
    fs::directory_iterator it(sysRoot_ / "class" / "tty", ec);
    // When the tty class folder cannot be opened, an empty list is still sorted, logged and
    // returned.
    if (!ec) {
        const auto aliases = ByIdAliases(devRoot_);
        for (const auto& entry : it) {
            const fs::path& ttyEntry = entry.path();
            // Virtual terminals, pseudo-terminals and the like have no
            // backing device.
            if (!fs::exists(ttyEntry / "device", ec))
                continue;
            if (IsEmptySerialCorePort(ttyEntry))
                continue;
            const std::string name = ttyEntry.filename().string();
            const auto alias = aliases.find(name);
            // The alias is the full path of the link in by-id, not its target.
            list.push_back(alias != aliases.end() ? alias->second.string() : (devRoot_ / name).string());
        }
    }
    std::sort(list.begin(), list.end());

    std::string message = "InterfaceNameList=[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            message += ", ";
        message += '"';
        message += list[i];
        message += '"';
    }
    message += ']';
    fileLogger.Log(enumLogLevel::debug, "Serial", "GetInterfaces()", message);
    return list;
}

std::string SerialDeviceGroup(const fs::path& device)
{
    struct stat info { };
    if (::stat(device.c_str(), &info) != 0)
        return {};
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    // getgrgid_r gives ERANGE while the buffer is too small; the buffer doubles from 4096 bytes
    // until it would reach 1 MiB, and if the lookup still fails, found stays unset and the group
    // number is returned.
    while (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found != nullptr && found->gr_name != nullptr && *found->gr_name != '\0')
        return found->gr_name;
    return std::to_string(info.st_gid);
}

std::string SerialNoAccessText(const fs::path& device)
{
    const std::string text = "your user may not read and write the device";
    struct stat info { };
    const std::string group = SerialDeviceGroup(device);
    // An empty group means the device could not be stat-ed; the second stat reads the mode bits
    // and group id needed below.
    if (group.empty() || ::stat(device.c_str(), &info) != 0)
        return text + ": ask the administrator for access to it";
    if (info.st_gid == 0)
        // Joining the root group is no advice to give.
        return text
            + ", which only the root group may use: ask the administrator to give a group of yours "
              "access to it";
    // If the group itself lacks read or write rights, joining it would not help, so the advice is
    // to ask for access.
    if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return text + ", which its group " + group
            + " may not read and write either: ask the administrator "
              "for access to it";
    return text + ", which belongs to the " + group + " group: add your user to the " + group
        + " group, then log in again";
}

bool SerialDeviceRefused(const fs::path& device)
{
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
        return false;
    // AT_EACCESS checks with the effective ids, as an open would; any other failure, such as
    // ENOENT for a missing device, does not count as a refusal.
    return errno == EACCES || errno == EPERM;
}
