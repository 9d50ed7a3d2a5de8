// The Variant 1 antenna screen's diagnostic line, through the real file
// logger into a temporary state folder.

#include "codec/Type2_LCDProcessor.h"
#include "codec/Type2_SPEEStatus.h"
#include "support/Clock.h"
#include "support/FileLogger.h"
#include "support/LogLevel.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Proto = enumInterfaceProtocols;

// Builds a decoded antenna-screen status. The 30-byte payload has byte 2 as the screen code (7
// unless another is given), byte 3 as the menu selection, and ten fixed band bytes at 4 to 13. It
// is wrapped in a status frame and decoded under the given protocol.
Type2_SPEEStatus antennaStatus(std::uint8_t selection, Proto protocol, std::uint8_t screen = 7)
{
    std::vector<std::uint8_t> r(30, 0);
    r[0] = 0xA0;
    r[2] = screen;
    r[3] = selection;
    const std::uint8_t bands[] = {0x10, 0x21, 0x32, 0x43, 0x04, 0x15, 0x26, 0x37, 0x44, 0x00};
    std::copy(std::begin(bands), std::end(bands), r.begin() + 4);
    Type2_SPEERx frame;
    frame.PayloadLength = 30;
    frame.Message = r;
    frame.MessagePresent = true;
    frame.Operation = Type2_enumResponseID::Status;
    Type2_SPEEStatus status(frame, protocol);
    // The renderer works from the decoded fields, so Decode runs here, once per record, before the
    // status is returned.
    status.Decode();
    return status;
}

// Each test gets its own state folder and a file logger writing into it, timed by a manual clock
// that no test advances.
class AntennaLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name make the folder unique, so concurrent runs and
        // consecutive tests never share a log file.
        folder_ = fs::temp_directory_path()
            / ("quorvane-antenna-log-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes anything an earlier run left under the same name.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        // 13 December 2026, 11:15:08.123 UTC.
        clock_ = std::make_shared<ManualClock>(std::chrono::sys_days{std::chrono::year{2026} / 12 / 13}
                                               + std::chrono::hours{11} + std::chrono::minutes{15}
                                               + std::chrono::seconds{8} + std::chrono::milliseconds{123});
        // The logger writes under folder_ and takes its time stamps from clock_, so every line in
        // a test carries the same time.
        logger_ = std::make_unique<FileLogger>(folder_, clock_);
    }

    void TearDown() override
    {
        // The logger is destroyed before its folder is deleted.
        logger_.reset();
        fs::remove_all(folder_);
    }

    // What the link hands the renderer: the codec names the level by its
    // raw text, the logger takes it from there.
    Type2_LCDLogSink sink()
    {
        // The renderer passes the level as raw text. Text that logLevelFromRaw cannot parse yields
        // no value, so that message is dropped instead of logged.
        return [this](std::string_view level, std::string_view className, std::string_view function,
                      std::string_view message) {
            if (auto parsed = logLevelFromRaw(level))
                logger_->Log(*parsed, className, function, message);
        };
    }

    std::string logContents()
    {
        // Flush first so every line logged so far is in the file before it is read.
        logger_->Flush();
        // Binary mode compares the bytes exactly as written, newline for newline. A file that
        // cannot be opened reads as an empty string.
        std::ifstream in(folder_ / "logs" / "Quorvane.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<FileLogger> logger_;
};

// One Variant 1 antenna render logs one debug line. Selection 3 gives idx=3 with row 1 and column
// 1, and selection 20 gives idx=20 with row 10 and column 0.
TEST_F(AntennaLogTest, Variant1WritesOneDebugLinePerScreen)
{
    ASSERT_TRUE(logger_->Configure("Quorvane.log", true, enumLogLevel::debug, 1, 5));
    Type2_LCDProcessor processor(Proto::Expert1kfaRev20v1, sink());
    Type2_SPEEStatus status = antennaStatus(3, Proto::Expert1kfaRev20v1);
    processor.renderScreen(status, 0);
    EXPECT_EQ(logContents(),
              "13-Dec-2026 11:15:08.123 DEBUG Main Connection doRenderAntenna(): "
              "idx=3 selectedRow=1 selectedColumn=1\n");

    // A second, separate processor logs into the same file, so the expected contents hold both
    // lines. The clock has not moved, so the two time stamps match.
    Type2_SPEEStatus save = antennaStatus(20, Proto::Expert1kfaRev20v1);
    Type2_LCDProcessor(Proto::Expert1kfaRev20v1, sink()).renderScreen(save, 0);
    EXPECT_EQ(logContents(),
              "13-Dec-2026 11:15:08.123 DEBUG Main Connection doRenderAntenna(): "
              "idx=3 selectedRow=1 selectedColumn=1\n"
              "13-Dec-2026 11:15:08.123 DEBUG Main Connection doRenderAntenna(): "
              "idx=20 selectedRow=10 selectedColumn=0\n");
}

// Neither plain Rev20 on the antenna screen nor Variant 1 on screen codes 1, 3, 6, 13 and 29 may
// write anything.
TEST_F(AntennaLogTest, NothingFromRev20OrOtherScreens)
{
    ASSERT_TRUE(logger_->Configure("Quorvane.log", true, enumLogLevel::debug, 1, 5));
    Type2_SPEEStatus rev20 = antennaStatus(3, Proto::Expert1kfaRev20);
    Type2_LCDProcessor(Proto::Expert1kfaRev20, sink()).renderScreen(rev20, 0);
    for (std::uint8_t screen : {1, 3, 6, 13, 29}) {
        Type2_SPEEStatus other = antennaStatus(3, Proto::Expert1kfaRev20v1, screen);
        Type2_LCDProcessor(Proto::Expert1kfaRev20v1, sink()).renderScreen(other, 1);
    }
    EXPECT_EQ(logContents(), "");
}

// With the logger configured at info, the debug line from a Variant 1 antenna render is filtered
// out.
TEST_F(AntennaLogTest, NothingAtLevelInfo)
{
    ASSERT_TRUE(logger_->Configure("Quorvane.log", true, enumLogLevel::info, 1, 5));
    Type2_SPEEStatus status = antennaStatus(3, Proto::Expert1kfaRev20v1);
    Type2_LCDProcessor(Proto::Expert1kfaRev20v1, sink()).renderScreen(status, 0);
    EXPECT_EQ(logContents(), "");
}

// The counting sink must be called exactly once, and the matrix must equal a render with no sink,
// so logging never changes the display.
TEST(AntennaLogSink, WithoutASinkTheScreenIsTheSame)
{
    Type2_SPEEStatus a = antennaStatus(3, Proto::Expert1kfaRev20v1);
    Type2_SPEEStatus b = antennaStatus(3, Proto::Expert1kfaRev20v1);
    int calls = 0;
    const LCDMatrix withSink =
        Type2_LCDProcessor(Proto::Expert1kfaRev20v1, [&](auto, auto, auto, auto) { ++calls; }).renderScreen(a, 0);
    const LCDMatrix without = Type2_LCDProcessor(Proto::Expert1kfaRev20v1).renderScreen(b, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(withSink, without);
}

} // namespace
