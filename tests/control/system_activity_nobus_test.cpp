// The logind keep-awake activity where there is no system bus at all: one
// log line, and a token that does nothing; the connection manager carries
// on with it.

#include "control/ConnectionManager.h"
#include "control/LogindSystemActivity.h"
#include "control_test_util.h"

#include <gtest/gtest.h>

using controltest::ControlFixture;

TEST_F(ControlFixture, WithoutASystemBusTheActivityIsALoggedNoOp)
{
    // Before the first use of the system bus in this process.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir_.filePath("no-bus")).toUtf8());

    auto activity = std::make_shared<LogindSystemActivity>(logger());
    DMRoot root(logger());
    ConnectionManager manager(root, context(), logger(), activity);

    auto row = DBModelConnection::make();
    row->setEnabled(true);
    row->setInterface(dir_.filePath("no-such-device").toStdString());
    controltest::RecordingWindowActions windows;
    EXPECT_FALSE(manager.Start(row, windows));

    EXPECT_EQ(log().count("SystemActivity beginActivity(): No system bus"), 1u);
    EXPECT_EQ(log().count("ConnectionManager Start(): ProcessInfo.beginActivity()"), 1u);
    EXPECT_EQ(log().count("ConnectionManager Start(): ProcessInfo.endActivity()"), 1u);
    EXPECT_FALSE(root.processActivity());
}
