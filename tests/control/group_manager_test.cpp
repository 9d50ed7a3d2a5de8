// Group operations: every member of a group through the connection manager,
// in membership order, with the RF combiner window of a bound group, on a
// real store file and against the amplifier simulator.

#include "control/GroupManager.h"
#include "manager_fixture.h"
#include "peers/ampsim/AmpSim.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using controltest::ManagerFixture;
using controltest::WindowCall;
using qvstore::Uuid;

namespace {

// value() assumes the text parses, which holds for the fixed literals used here.
Uuid uuid(const char* text)
{
    return Uuid::fromString(text).value();
}

class Groups : public ManagerFixture {
protected:
    // GroupManager is built on the fixture's root, manager, context and logger, so its effects
    // show in the same active list and log.
    void SetUp() override
    {
        ManagerFixture::SetUp();
        groups_ = std::make_unique<GroupManager>(*root_, *manager_, context(), logger());
    }
    // The GroupManager is reset first because it refers to the root, manager and context the base
    // TearDown releases.
    void TearDown() override
    {
        groups_.reset();
        ManagerFixture::TearDown();
    }

    // Per these tests, a bound group opens and dismisses an RFCombiner window keyed by its
    // identifier.
    std::shared_ptr<DBModelGroup> group(bool bound)
    {
        auto g = DBModelGroup::make("Group", bound);
        context().insert(g);
        return g;
    }

    // A membership with a chosen identifier, so its place in the sort order
    // differs from its place in insertion order.
    std::shared_ptr<DBModelGroupConnection> member(const std::shared_ptr<DBModelGroup>& g,
                                                   const std::shared_ptr<DBModelConnection>& c, const char* id)
    {
        auto m = DBModelGroupConnection::make(g, c);
        m->setGroupConnectionID(uuid(id));
        context().insert(m);
        // Saving after each insert puts the membership in the store file before a group operation
        // fetches it.
        EXPECT_TRUE(context().save().ok());
        return m;
    }

    // Takes a table away behind the store's back, so fetches of it fail.
    void dropTable(const std::string& table)
    {
        // Opens the store file directly. After the rename the rows remain, but the store's queries
        // of the old table name fail.
        SQLite::Database db(storePath().string(), SQLite::OPEN_READWRITE);
        db.exec("ALTER TABLE \"" + table + "\" RENAME TO \"Gone" + table + "\"");
    }

    std::unique_ptr<GroupManager> groups_;
};

} // namespace

TEST_F(Groups, StartAndStopHandleMembersInMembershipOrderThenTheCombinerWindow)
{
    ampsim::AmpSim ampA(ampsim::Family::Type1);
    ampsim::AmpSim ampB(ampsim::Family::Type1);
    const auto a = serialRow(ampA.startPty(), {{"LCDPanel", true}});
    const auto b = serialRow(ampB.startPty(), {{"LEDPanel", true}});
    // A row in a different group, which must never be started.
    const auto other = serialRow(dir_.filePath("no-such-device").toStdString());
    const auto g = group(true);
    const auto otherGroup = group(false);
    // Added A first, but B's membership sorts first.
    member(g, a, "B0000000-0000-4000-8000-000000000000");
    member(g, b, "A0000000-0000-4000-8000-000000000000");
    member(otherGroup, other, "10000000-0000-4000-8000-000000000000");
    // A membership with no connection and one with no group; no start is expected for either.
    member(g, nullptr, "20000000-0000-4000-8000-000000000000");
    member(nullptr, other, "30000000-0000-4000-8000-000000000000");
    const auto gid = g->GroupID();
    const std::string A = a->ConnectionID().toString();
    const std::string B = b->ConnectionID().toString();

    groups_->Start(gid, windows_);
    // Members start in membership-identifier order, so B comes before A.
    EXPECT_EQ(activeIDs(), (std::vector<Uuid>{b->ConnectionID(), a->ConnectionID()}));
    EXPECT_EQ(windows_.calls,
              (std::vector<WindowCall>{{"open", "LEDPanel", App2View(true, b->ConnectionID())},
                                       {"open", "LCDPanel", App2View(true, a->ConnectionID())},
                                       {"open", "RFCombiner", gid}}));
    const auto first = log().indexOf("GroupManager Start(): Starting Group: " + gid.toString());
    const auto startB = log().indexOf("ConnectionManager Start(): Starting connection " + B);
    const auto startA = log().indexOf("ConnectionManager Start(): Starting connection " + A);
    // The group's start line is the first line in the log.
    EXPECT_EQ(first, 0);
    EXPECT_LT(first, startB);
    EXPECT_LT(startB, startA);
    EXPECT_FALSE(log().contains("Starting connection " + other->ConnectionID().toString()));
    // Only the two members were added to the root; the other row never was.
    EXPECT_EQ(root_->connections().size(), 2u);

    windows_.calls.clear();
    groups_->Stop(gid, windows_);
    EXPECT_TRUE(activeIDs().empty());
    EXPECT_EQ(windows_.calls,
              (std::vector<WindowCall>{{"dismiss", "LEDPanel", App2View(true, b->ConnectionID())},
                                       {"dismiss", "LCDPanel", App2View(true, a->ConnectionID())},
                                       {"dismiss", "RFCombiner", gid}}));
    EXPECT_TRUE(log().contains("GroupManager Stop(): Stopping Group: " + gid.toString()));
    EXPECT_EQ(activity_->held, 0);

    // Members already stopped: each is refused, the window still goes.
    windows_.calls.clear();
    // A second stop refuses both members but still dismisses the combiner window.
    groups_->Stop(gid, windows_);
    EXPECT_EQ(windows_.calls, (std::vector<WindowCall>{{"dismiss", "RFCombiner", gid}}));
    EXPECT_EQ(log().count("Cannot stop a connection that is already stopped."), 2u);
}

TEST_F(Groups, WakeAndSleepReachEveryMemberButNeverAWindow)
{
    ampsim::AmpSim amp(ampsim::Family::Type1);
    amp.setSilent(true);
    const auto a = serialRow(amp.startPty());
    a->setRaiseRTS(true);
    const auto g = group(true);
    member(g, a, "50000000-0000-4000-8000-000000000000");
    const std::string A = a->ConnectionID().toString();
    // The silent simulator leaves the member Disconnected, so the group wake is accepted.
    ASSERT_TRUE(manager_->Start(a, windows_));

    groups_->Wake(g->GroupID());
    EXPECT_TRUE(log().contains("GroupManager Wake(): Waking Group: " + g->GroupID().toString()));
    EXPECT_TRUE(log().contains("ConnectionManager Wake(): Waking connection " + A + " state is Disconnected"));
    // Two raises: one at Start and one from the group wake.
    EXPECT_EQ(log().count("Raising RTS. Connection: " + A), 2u);

    groups_->Sleep(g->GroupID());
    EXPECT_TRUE(log().contains("GroupManager Sleep(): Sleeping Group: " + g->GroupID().toString()));
    EXPECT_TRUE(log().contains("ConnectionManager Sleep(): Sleeping connection " + A));
    // Neither wake nor sleep touches windows, although the group is bound.
    EXPECT_TRUE(windows_.calls.empty());
}

TEST_F(Groups, UnboundUnknownAndEmptyGroups)
{
    const auto unbound = group(false);
    const auto empty = group(true);
    ASSERT_TRUE(context().save().ok());

    groups_->Start(unbound->GroupID(), windows_);
    groups_->Stop(unbound->GroupID(), windows_);
    // An unbound group opens or dismisses no combiner window.
    EXPECT_TRUE(windows_.calls.empty());

    // A deleted group: no member, no group, only the first line.
    const Uuid gone = Uuid::random();
    // An unknown identifier is logged and nothing else happens.
    groups_->Start(gone, windows_);
    EXPECT_TRUE(windows_.calls.empty());
    EXPECT_EQ(log().entries().back(), "GroupManager Start(): Starting Group: " + gone.toString());

    // A bound group with no members still opens its combiner window.
    groups_->Start(empty->GroupID(), windows_);
    EXPECT_EQ(windows_.calls, (std::vector<WindowCall>{{"open", "RFCombiner", empty->GroupID()}}));
    EXPECT_EQ(log().entries().back(), "GroupManager Start(): Starting Group: " + empty->GroupID().toString());
}

TEST_F(Groups, AFailedMembershipFetchIsLoggedAndTheCombinerWindowStillFollows)
{
    const auto a = serialRow(dir_.filePath("no-such-device").toStdString());
    const auto g = group(true);
    member(g, a, "60000000-0000-4000-8000-000000000000");
    const auto gid = g->GroupID();
    // With the membership table renamed, every operation's membership fetch fails.
    dropTable("DBModelGroupConnection");

    groups_->Start(gid, windows_);
    groups_->Stop(gid, windows_);
    groups_->Wake(gid);
    groups_->Sleep(gid);
    // Start and Stop still open and dismiss the combiner window, but no member is reached.
    EXPECT_EQ(windows_.calls, (std::vector<WindowCall>{{"open", "RFCombiner", gid}, {"dismiss", "RFCombiner", gid}}));
    EXPECT_FALSE(log().contains("ConnectionManager"));

    const auto lines = log().lines();
    std::vector<std::string> errors;
    // rfind at position 0 is a starts-with test, keeping only error lines.
    for (const auto& line : lines)
        if (line.rfind("ERROR ", 0) == 0)
            errors.push_back(line);
    // One error line per operation.
    ASSERT_EQ(errors.size(), 4u);
    const char* expected[] = {
        "ERROR Main GroupManager Start(): Error fetching GroupConnections: ",
        "ERROR Main GroupManager Stop(): Error fetching GroupCconnections: ",
        "ERROR Main GroupManager Wake(): Error fetching GroupCconnections: ",
        "ERROR Main GroupManager Sleep(): Error fetching GroupCconnections: ",
    };
    for (std::size_t i = 0; i < 4; ++i) {
        // Each error line begins with its operation's text, in call order.
        EXPECT_EQ(errors[i].rfind(expected[i], 0), 0u) << errors[i];
        // The store's own text follows.
        EXPECT_NE(errors[i].find("DBModelGroupConnection"), std::string::npos) << errors[i];
    }
}

TEST_F(Groups, AFailedGroupFetchEndsTheOperationAfterTheMembers)
{
    ampsim::AmpSim amp(ampsim::Family::Type1);
    const auto a = serialRow(amp.startPty(), {{"LCDPanel", true}});
    const auto g = group(true);
    member(g, a, "70000000-0000-4000-8000-000000000000");
    const auto gid = g->GroupID();
    // Only the group table is renamed, so members are still fetched and started before the group
    // fetch fails.
    dropTable("DBModelGroup");

    groups_->Start(gid, windows_);
    EXPECT_EQ(windows_.calls, (std::vector<WindowCall>{{"open", "LCDPanel", App2View(true, a->ConnectionID())}}));
    const auto error = log().indexOf("ERROR Main GroupManager Start(): Error fetching Group: ");
    // The error comes after the member's window has opened, and no combiner window follows.
    EXPECT_GT(error, log().indexOf("Opening window LCDPanel"));

    groups_->Stop(gid, windows_);
    // Stop dismisses the member window, bringing the total to two calls, again with no combiner
    // window.
    EXPECT_EQ(windows_.calls.size(), 2u);
    // A non-negative position means the Stop error line was found.
    EXPECT_GE(log().indexOf("ERROR Main GroupManager Stop(): Error fetching Group: "), 0);
}
