// The registry of live connections: its lists, their signals, the colour
// look-up, and look-ups made from inside its own change signals.

#include "control/DMRoot.h"
#include "control_test_util.h"

#include <gtest/gtest.h>

using controltest::ControlFixture;
using qvstore::Uuid;

namespace {

class Registry : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        root_ = std::make_unique<DMRoot>(logger());
        QObject::connect(root_.get(), &DMRoot::connectionsChanged, [this] { ++connectionSignals_; });
        QObject::connect(root_.get(), &DMRoot::activeConnectionsChanged, [this] { ++activeSignals_; });
    }
    void TearDown() override
    {
        root_.reset();
        ControlFixture::TearDown();
    }

    std::vector<Uuid> activeIDs() const
    {
        std::vector<Uuid> out;
        for (const auto& a : root_->activeConnections())
            out.push_back(a.ConnectionID);
        return out;
    }

    std::unique_ptr<DMRoot> root_;
    int connectionSignals_ = 0;
    int activeSignals_ = 0;
};

} // namespace

TEST_F(Registry, AppendCreatesOneConnectionPerIdentifierAndRecordsEveryStart)
{
    const Uuid a = Uuid::random();
    root_->AppendConnection(a);
    ASSERT_EQ(root_->connections().size(), 1u);
    const auto first = root_->connections()[0];
    EXPECT_EQ(first->ConnectionID, a);
    EXPECT_EQ(first->interfaceProtocol(), enumInterfaceProtocols::ExpertDefault);
    EXPECT_EQ(first->interfaceType(), enumInterfaceType::Serial);
    EXPECT_EQ(&first->fileLogger, &logger());

    root_->AppendConnection(a);
    ASSERT_EQ(root_->connections().size(), 1u);
    EXPECT_EQ(root_->connections()[0], first);
    EXPECT_EQ(activeIDs(), (std::vector<Uuid>{a, a}));
    EXPECT_EQ(connectionSignals_, 1);
    EXPECT_EQ(activeSignals_, 2);

    const auto lines = log().entries();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DMRoot AppendConnection: Appending new connection");
    EXPECT_EQ(lines[1], "DMRoot AppendConnection: Connection exists.  Append to only active connections necessary");
}

TEST_F(Registry, RemoveTakesOnlyTheFirstMatchAndLeavesUnlistedIdentifiersAlone)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    root_->AppendConnection(a);
    root_->AppendConnection(b);
    root_->AppendConnection(a);
    const int connectionsBefore = connectionSignals_;
    const int activeBefore = activeSignals_;

    root_->RemoveConnection(a, false, true);
    EXPECT_EQ(activeIDs(), (std::vector<Uuid>{b, a}));
    EXPECT_EQ(root_->connections().size(), 2u);
    EXPECT_EQ(activeSignals_, activeBefore + 1);
    EXPECT_EQ(connectionSignals_, connectionsBefore);

    // Nothing listed under this identifier: no change, nobody notified.
    root_->RemoveConnection(Uuid::random(), true, true);
    EXPECT_EQ(activeSignals_, activeBefore + 1);
    EXPECT_EQ(connectionSignals_, connectionsBefore);

    root_->RemoveConnection(b, true, false);
    ASSERT_EQ(root_->connections().size(), 1u);
    EXPECT_EQ(root_->connections()[0]->ConnectionID, a);
    EXPECT_EQ(activeIDs(), (std::vector<Uuid>{b, a}));
    EXPECT_EQ(connectionSignals_, connectionsBefore + 1);
}

TEST_F(Registry, AssigningTheWholeListSignalsOnlyWhenTheIdentifierSequenceChanges)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    auto make = [&](const Uuid& id) {
        return std::make_shared<Connection>(id, enumInterfaceProtocols::ExpertDefault, enumInterfaceType::Serial,
                                            logger());
    };
    root_->setConnections({make(a), make(b)});
    EXPECT_EQ(connectionSignals_, 1);

    // Other objects, same identifiers in the same order: stored silently.
    const auto replacement = make(a);
    root_->setConnections({replacement, make(b)});
    EXPECT_EQ(connectionSignals_, 1);
    EXPECT_EQ(root_->connections()[0], replacement);

    root_->setConnections({make(b), make(a)});
    EXPECT_EQ(connectionSignals_, 2);
    root_->setConnections({make(b)});
    EXPECT_EQ(connectionSignals_, 3);
}

TEST_F(Registry, StateColourFollowsTheLinkStateAndIsClearForUnknownIdentifiers)
{
    EXPECT_EQ(root_->StateColour(Uuid::random()), Colour::clear());
    EXPECT_EQ(root_->stateOf(Uuid::random()), enumStateModelStates::InterfaceClosed);
    EXPECT_FALSE(root_->indexOf(Uuid::random()).has_value());

    const Uuid a = Uuid::random();
    root_->AppendConnection(a);
    auto& state = root_->connections()[0]->state;
    const std::pair<enumStateModelStates, Colour> cases[] = {
        {enumStateModelStates::InterfaceClosed, Colour::clear()},
        {enumStateModelStates::InterfaceOpen, Colour::gray()},
        {enumStateModelStates::Disconnected, Colour::orange()},
        {enumStateModelStates::Connected, Colour::green()},
    };
    for (const auto& [s, colour] : cases) {
        state.setState(s);
        EXPECT_EQ(root_->StateColour(a), colour) << caseName(s);
        EXPECT_EQ(root_->stateOf(a), s);
        EXPECT_EQ(root_->anyLinkOpen(), s != enumStateModelStates::InterfaceClosed);
    }
    state.setState(enumStateModelStates::InterfaceClosed);
}

TEST_F(Registry, ASlotMayLookUpTheRegistryFromInsideAChangeSignal)
{
    const Uuid a = Uuid::random();
    std::vector<std::string> seen;
    auto lookUp = [&](const char* which) {
        // Every one of these takes the registry lock.
        const auto index = root_->indexOf(a);
        seen.push_back(std::string(which) + (index ? " at " + std::to_string(*index) : " missing") + " "
                       + std::string(ColourName(root_->StateColour(a))) + " "
                       + std::to_string(root_->activeConnectionsSnapshot().size()) + " "
                       + (root_->anyLinkOpen() ? "open" : "closed"));
    };
    QObject::connect(root_.get(), &DMRoot::connectionsChanged, [&] { lookUp("connections"); });
    QObject::connect(root_.get(), &DMRoot::activeConnectionsChanged, [&] { lookUp("active"); });

    root_->AppendConnection(a);
    root_->RemoveConnection(a, false, true);
    root_->setConnections({});

    // Each slot already sees the finished change.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"connections at 0 Clear 1 closed", "active at 0 Clear 1 closed",
                                        "active at 0 Clear 0 closed", "connections missing Clear 0 closed"}));
}

TEST_F(Registry, EveryAssignmentOfTheActivityTokenNotifies)
{
    int notified = 0;
    QObject::connect(root_.get(), &DMRoot::processActivityChanged, [&] { ++notified; });
    EXPECT_EQ(root_->processActivity(), nullptr);
    auto token = std::make_shared<ActivityToken>();
    root_->setProcessActivity(token);
    root_->setProcessActivity(token);
    EXPECT_EQ(root_->processActivity(), token);
    root_->setProcessActivity(nullptr);
    EXPECT_EQ(notified, 3);
}
