// The debug panel's two rows against a registry connection's panel state.

#include "panel_test_support.h"

#include "ui/panels/DebugPanel.h"

#include <QLabel>

using namespace paneltest;

namespace {

class DebugPanelTest : public PanelFixture { };

TEST_F(DebugPanelTest, ShowsTheBytesAndFlagsOfTheSelectedConnection)
{
    const auto id = qvstore::Uuid::random();
    dataModel_->AppendConnection(id);
    Connection* live = dataModel_->connectionFor(id).get();
    ASSERT_NE(live, nullptr);

    FramedHost host(*dataModel_, context());
    DebugPanel panel(*host.frame);
    EXPECT_EQ(panel.bytesLabel()->text(), QStringLiteral("Unidentified bytes: "));
    EXPECT_EQ(panel.flagsLabel()->text(), QStringLiteral("Flags: "));
    EXPECT_EQ(panel.bytesText()->text(), QString());
    EXPECT_EQ(panel.flagsText()->text(), QString());

    host.select(id);
    // Nothing received yet: no bytes, a zero flags byte.
    EXPECT_EQ(panel.bytesText()->text(), QString());
    EXPECT_EQ(panel.flagsText()->text(), QStringLiteral("00000000"));

    live->UIP.setUnknownBytes(QByteArray::fromHex("0AFF"));
    EXPECT_EQ(panel.bytesText()->text(), QStringLiteral("0a ff "));
    for (const auto& [flags, digits] : {std::pair{0x10, "00010000"}, {0xFF, "11111111"}, {0x00, "00000000"}}) {
        live->UIP.flags()->setFlags(static_cast<uint8_t>(flags));
        EXPECT_EQ(panel.flagsText()->text(), QLatin1String(digits)) << flags;
    }

    // Another flags object: its byte from now on.
    auto replacement = std::make_shared<HWStatusFlags>();
    replacement->setFlags(0x80);
    auto old = live->UIP.flags();
    live->UIP.setFlags(replacement);
    EXPECT_EQ(panel.flagsText()->text(), QStringLiteral("10000000"));
    old->setFlags(0x01);
    EXPECT_EQ(panel.flagsText()->text(), QStringLiteral("10000000"));

    // No live connection behind the selection: the labels alone.
    host.select(qvstore::Uuid::random());
    EXPECT_EQ(panel.bytesText()->text(), QString());
    EXPECT_EQ(panel.flagsText()->text(), QString());
    host.select(std::nullopt);
    EXPECT_EQ(panel.flagsText()->text(), QString());
}

TEST_F(DebugPanelTest, AType1LinkFillsBothRows)
{
    Connection* live = startSimulated(ampsim::Family::Type1);
    ASSERT_NE(live, nullptr);
    FramedHost host(*dataModel_, context());
    DebugPanel panel(*host.frame);
    host.select(live->ConnectionID);
    // The simulator's display frame carries the bytes 12 34 56 and, in
    // standby, no active mode flag.
    ASSERT_TRUE(waitUntil([&] { return panel.bytesText()->text() == QStringLiteral("12 34 56 "); }));
    EXPECT_EQ(panel.flagsText()->text(), QStringLiteral("00000000"));

    auto model = sim().model();
    model.operate = true;
    sim().setModel(model);
    ASSERT_TRUE(waitUntil([&] { return panel.flagsText()->text() == QStringLiteral("00010000"); }));
}

} // namespace
