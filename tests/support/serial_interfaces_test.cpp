/*
 * Checks that SerialInterfaces finds serial ports in a made-up sysfs and /dev tree and writes the
 * list it found to the log. The fixture builds that tree in a fresh temporary directory and a
 * FileLogger whose clock is held at the epoch. Each test adds tty entries and by-id links, builds
 * SerialInterfaces from the logger and the two roots, and calls GetInterfaces. It then compares
 * the returned paths and the exact log file text. The last test uses the default roots on the real
 * machine.
 */
#include "support/FileLogger.h"
#include "support/SerialInterfaces.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A small sysfs and /dev tree, laid out the way the kernel does it:
// /sys/class/tty/<name> links into /sys/devices, real ports have a
// "device" link, serial-core ports a "type" file.
class SerialFixture : public ::testing::Test {
protected:
    SerialFixture()
    {
        std::string pattern = (fs::temp_directory_path() / "quorvane-serial-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in place, so it gets the mutable buffer of
        // pattern. Each test therefore works in its own directory.
        root = ::mkdtemp(pattern.data());
        sys = root / "sys";
        dev = root / "dev";
        fs::create_directories(sys / "class" / "tty");
        fs::create_directories(dev);
        // The log lives under root/state, and its clock is frozen at the epoch, so every line
        // starts with "01-Jan-1970 00:00:00.000". At debug level the GetInterfaces line is
        // written.
        logger = std::make_unique<FileLogger>(root / "state",
                                              std::make_shared<ManualClock>(std::chrono::system_clock::from_time_t(0)));
        EXPECT_TRUE(logger->Configure("Quorvane.log", true, enumLogLevel::debug, 1, 5));
    }
    ~SerialFixture() override
    {
        // The logger's file sits inside root, so the logger is destroyed before the tree is
        // removed.
        logger.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root, ec);
    }

    // A tty whose device node lives under devices/<parent>.
    void AddTty(const std::string& name, bool withDevice, const char* type = nullptr)
    {
        // For ttyS0 the node is sys/devices/parent-ttyS0/tty/ttyS0. Its device link "../../hw"
        // resolves from the node directory to sys/devices/parent-ttyS0/hw.
        const fs::path node = sys / "devices" / ("parent-" + name) / "tty" / name;
        fs::create_directories(node);
        if (withDevice) {
            fs::create_directories(sys / "devices" / ("parent-" + name) / "hw");
            fs::create_directory_symlink("../../hw", node / "device");
        }
        if (type)
            std::ofstream(node / "type") << type << "\n";
        // The class entry is a link to the absolute node path, as in real sysfs. The empty file
        // under dev stands for the device node.
        fs::create_directory_symlink(node, sys / "class" / "tty" / name);
        std::ofstream(dev / name) << "";
    }

    void AddById(const std::string& alias, const std::string& target)
    {
        fs::create_directories(dev / "serial" / "by-id");
        // The link sits two levels below dev, so "../../" + target resolves to dev/target. A
        // target that was never added leaves the link dangling.
        fs::create_symlink("../../" + target, dev / "serial" / "by-id" / alias);
    }

    std::string LogText()
    {
        // Flush first so that buffered lines are in the file before it is read.
        logger->Flush();
        std::ifstream in(logger->logURL());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root, sys, dev;
    std::unique_ptr<FileLogger> logger;
};

} // namespace

// Kept are ports with a device link, except ttyS1, whose type "0" marks an empty slot. The two USB
// ports are replaced by their by-id aliases, and the dangling alias is ignored. Output is sorted
// by full path, so the serial/by-id entries come before dev/ttyACM0. The ttyUSB1 alias comes first
// because aliases order by their own names.
TEST_F(SerialFixture, ListsRealPortsByIdWhereAvailableSortedAndLogsThem)
{
    AddTty("ttyUSB1", true);
    AddTty("ttyUSB0", true);
    AddTty("ttyS0", true, "4"); // a UART that is there
    AddTty("ttyS1", true, "0"); // an empty serial-core slot
    AddTty("ttyACM0", true);
    AddTty("tty1", false); // virtual console
    AddTty("ptmx", false);
    AddById("usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", "ttyUSB1");
    AddById("usb-Silicon_Labs_CP2102_0001-if00-port0", "ttyUSB0");
    AddById("dangling-link", "ttyUSB9");

    SerialInterfaces serial(*logger, sys, dev);
    const auto list = serial.GetInterfaces();
    const std::vector<std::string> expected = {
        (dev / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0").string(),
        (dev / "serial" / "by-id" / "usb-Silicon_Labs_CP2102_0001-if00-port0").string(),
        (dev / "ttyACM0").string(),
        (dev / "ttyS0").string(),
    };
    ASSERT_EQ(list, expected);

    // Entries are quoted and joined with ", " inside brackets, for example InterfaceNameList=["a",
    // "b"].
    std::string message = "InterfaceNameList=[";
    for (std::size_t i = 0; i < expected.size(); ++i)
        message += (i ? ", \"" : "\"") + expected[i] + "\"";
    message += "]";
    EXPECT_EQ(LogText(), "01-Jan-1970 00:00:00.000 DEBUG Main Serial GetInterfaces(): " + message + "\n");
}

TEST_F(SerialFixture, NoPortsGiveAnEmptyList)
{
    AddTty("tty0", false);
    EXPECT_TRUE(SerialInterfaces(*logger, sys, dev).GetInterfaces().empty());
    // A missing sysfs is no error either.
    EXPECT_TRUE(SerialInterfaces(*logger, root / "nothing", dev).GetInterfaces().empty());
    // Each call logs exactly one line, even when the list is empty and even when the sysfs root
    // does not exist.
    EXPECT_EQ(LogText(),
              "01-Jan-1970 00:00:00.000 DEBUG Main Serial GetInterfaces(): InterfaceNameList=[]\n"
              "01-Jan-1970 00:00:00.000 DEBUG Main Serial GetInterfaces(): InterfaceNameList=[]\n");
}

// rfind with position 0 only matches at the start, so this is a prefix test.
TEST(SerialInterfacesTest, RealSystemListingDoesNotFail)
{
    // Whatever this machine has: every entry is a path below /dev.
    for (const std::string& path : SerialInterfaces().GetInterfaces())
        EXPECT_EQ(path.rfind("/dev/", 0), 0u) << path;
}
