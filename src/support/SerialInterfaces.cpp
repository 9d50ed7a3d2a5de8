#include "support/SerialInterfaces.h"

#include "support/FileLogger.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Serial-core registers a port for every possible UART slot; those without
// hardware report type 0 (unknown) and cannot be opened usefully.
bool IsEmptySerialCorePort(const fs::path& ttyEntry)
{
    std::ifstream in(ttyEntry / "type");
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
    std::sort(links.begin(), links.end());
    for (const auto& link : links) {
        const fs::path target = fs::read_symlink(link, ec);
        if (ec || target.filename().empty())
            continue;
        aliases.emplace(target.filename().string(), link);
    }
    return aliases;
}

} // namespace

SerialInterfaces::SerialInterfaces(FileLogger& fileLogger, fs::path sysRoot, fs::path devRoot)
    : fileLogger(fileLogger), sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot))
{
}

SerialInterfaces::SerialInterfaces() : SerialInterfaces(FileLogger::shared()) {}

std::vector<std::string> SerialInterfaces::GetInterfaces() const
{
    std::vector<std::string> list;
    std::error_code ec;
    fs::directory_iterator it(sysRoot_ / "class" / "tty", ec);
    if (!ec) {
        const auto aliases = ByIdAliases(devRoot_);
        for (const auto& entry : it) {
            const fs::path ttyEntry = entry.path();
            // Virtual terminals, pseudo-terminals and the like have no
            // backing device.
            if (!fs::exists(ttyEntry / "device", ec))
                continue;
            if (IsEmptySerialCorePort(ttyEntry))
                continue;
            const std::string name = ttyEntry.filename().string();
            const auto alias = aliases.find(name);
            list.push_back(alias != aliases.end() ? alias->second.string()
                                                  : (devRoot_ / name).string());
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
