// A connection row's default windows: which ones are opened or dismissed,
// with which identifier and value, and the line logged before each.

#include "control/DefaultWindows.h"
#include "manager_fixture.h"

#include <gtest/gtest.h>

using controltest::ManagerFixture;
using controltest::WindowCall;

namespace {

// Reuses ManagerFixture to call only the default-window methods on rows whose link is never
// opened.
class DefaultWindowsTest : public ManagerFixture {
protected:
    std::shared_ptr<DBModelConnection> rowWith(const std::vector<std::pair<std::string, bool>>& windows)
    {
        // The port path only fills the row. These tests never start it.
        return serialRow("/dev/null", windows);
    }
};

} // namespace

TEST_F(DefaultWindowsTest, NothingSelectedMeansNoActionAndNoLine)
{
    // An empty row and a row with only unselected choices both give false from both methods.
    for (const auto& row : {rowWith({}), rowWith({{"LCDButtons", false}, {"LEDPanel", false}})}) {
        EXPECT_FALSE(manager_->OpenDefaultWindows(row, windows_));
        EXPECT_FALSE(manager_->CloseDefaultWindows(row, windows_));
    }
    EXPECT_TRUE(windows_.calls.empty());
    EXPECT_TRUE(log().lines().empty());
}

TEST_F(DefaultWindowsTest, SelectedWindowsOpenInRowOrderEachAfterItsLine)
{
    // A repeated selected choice is not merged: LEDPanel is opened twice and dismissed twice.
    const auto row = rowWith({{"LCDButtons", true}, {"LCDPanel", false}, {"LEDPanel", true}, {"LEDPanel", true}});
    // A selected choice whose window type has gone is skipped silently.
    auto orphan = DBModelDefaultWindow::make(row, nullptr);
    orphan->setSelected(true);
    const auto id = row->ConnectionID();
    const std::string ID = id.toString();

    // This recorder also writes a line for each action, so the expected entries show each manager
    // line just before its action.
    controltest::RecordingWindowActions logged(&logger());
    EXPECT_TRUE(manager_->OpenDefaultWindows(row, logged));
    const App2View value(true, id);
    EXPECT_EQ(logged.calls,
              (std::vector<WindowCall>{
                  {"open", "LCDButtons", value}, {"open", "LEDPanel", value}, {"open", "LEDPanel", value}}));
    EXPECT_EQ(log().entries(),
              (std::vector<std::string>{
                  "ConnectionManager DefaultWindows(): Opening window LCDButtons for connection " + ID,
                  "Windows open: LCDButtons",
                  "ConnectionManager DefaultWindows(): Opening window LEDPanel for connection " + ID,
                  "Windows open: LEDPanel",
                  "ConnectionManager DefaultWindows(): Opening window LEDPanel for connection " + ID,
                  "Windows open: LEDPanel",
              }));

    logged.calls.clear();
    EXPECT_TRUE(manager_->CloseDefaultWindows(row, logged));
    EXPECT_EQ(logged.calls,
              (std::vector<WindowCall>{
                  {"dismiss", "LCDButtons", value}, {"dismiss", "LEDPanel", value}, {"dismiss", "LEDPanel", value}}));
    EXPECT_EQ(log().count("ConnectionManager DefaultWindows(): Closing window LCDButtons for connection " + ID), 1u);
    // One closing line per selected choice, so the duplicate gives two.
    EXPECT_EQ(log().count("ConnectionManager DefaultWindows(): Closing window LEDPanel for connection " + ID), 2u);
}
