// What a Connection logs of the bytes it moves: a large read is cut into
// lines of bounded length, so the log files keep to their size limit.

#include "link/CommunicationsDelegate.h"
#include "link/Connection.h"
#include "support/Clock.h"
#include "support/FileLogger.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks that a 64 KiB read is logged as 64 hex-dump lines, each at most 4096 characters and
// labelled "part i of 64", and that no log file, live or rotated, passes its 1 MiB limit. The live
// file is pre-filled close to the limit, so the dump cannot fit there alone. readFile loads a
// whole file so its lines can be scanned for the connection's dump lines.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ConnectionLog, ALargeReadIsLoggedInBoundedLinesAndNoFilePassesItsLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path base = dir.path().toStdString();
    const fs::path logs = base / "logs";
    constexpr std::size_t kLimit = 1 << 20;
    fs::create_directories(logs);
    // The live file is a few lines short of its limit when the read comes.
    std::ofstream(logs / "Quorvane.log", std::ios::binary) << std::string(kLimit - 10000, 'L') << '\n';
    FileLogger logger(base, SystemClock::instance());
    ASSERT_TRUE(logger.Configure("Quorvane.log", true, enumLogLevel::debug, 1, 3));

    QByteArray read(64 * 1024, '\0');
    for (qsizetype i = 0; i < read.size(); ++i)
        read[i] = static_cast<char>(i % 251);
    {
        // Scoped so the connection is gone before the log is flushed and read.
        Connection connection(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault, enumInterfaceType::Serial,
                              logger);
        connection.connectionReceivedData(read);
    }
    logger.Flush();

    std::vector<std::string> dump;
    // The files are read from .2 through .1 to the live file so the parts are collected in the
    // order they were written.
    for (const char* name : {"Quorvane.log.2", "Quorvane.log.1", "Quorvane.log"}) {
        const fs::path file = logs / name;
        if (!fs::exists(file))
            continue;
        EXPECT_LE(fs::file_size(file), kLimit) << name;
        std::istringstream lines(readFile(file));
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("Connection connectionReceivedData(): Received ");
            if (at == std::string::npos)
                continue;
            EXPECT_LE(line.size(), 4096u);
            // Keeps the text from "Received" onward, dropping the logger's prefix up to the
            // function's ": ".
            dump.push_back(line.substr(line.find(": ", at) + 2));
        }
    }
    // 65536 bytes in parts of kHexDumpBytesPerLine give 64 lines; part i+1 starts at byte i *
    // kHexDumpBytesPerLine.
    ASSERT_EQ(dump.size(), 64u);
    for (std::size_t i = 0; i < dump.size(); ++i) {
        const qsizetype from = static_cast<qsizetype>(i) * kHexDumpBytesPerLine;
        EXPECT_EQ(dump[i],
                  "Received 65536 Bytes, part " + std::to_string(i + 1)
                      + " of 64: " + hexDump(read, from, kHexDumpBytesPerLine))
            << i;
    }
}
