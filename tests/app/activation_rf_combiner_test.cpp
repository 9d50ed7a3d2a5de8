#include "activation_test_support.h"

#include "peers/ampsim/AmpSim.h"
#include "ui/FloatControl.h"
#include "ui/activation/RFCombinerView.h"
#include "ui/widgets/BevelBox.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

using namespace activationtest;
using namespace std::chrono_literals;

namespace {

constexpr uint8_t kTune = 0x09;
constexpr uint8_t kOperate = 0x0D;

class RFCombinerWindow : public windowtest::MenuWindowFixture {
protected:
    DMRoot::ConnectionList initialConnections() override
    {
        ticks_ = std::make_shared<ManualTickSource>();
        return {first_.make(*logger_, ticks_), second_.make(*logger_, ticks_)};
    }

    std::shared_ptr<DBModelGroup> group(const std::string& name)
    {
        auto g = DBModelGroup::make(name, true);
        context().insert(g);
        EXPECT_TRUE(context().save().ok());
        return g;
    }
    void join(const std::shared_ptr<DBModelGroup>& g, const std::shared_ptr<DBModelConnection>& c)
    {
        context().insert(DBModelGroupConnection::make(g, c));
        ASSERT_TRUE(context().save().ok());
    }

    RFCombinerView* open(const std::shared_ptr<DBModelGroup>& g)
    {
        router_->open("RFCombiner", WindowValue(g->GroupID()));
        QMainWindow* window = router_->findWindow("RFCombiner", WindowValue(g->GroupID()));
        return window ? qobject_cast<RFCombinerView*>(window->centralWidget()) : nullptr;
    }

    static bool keysEnabled(const RFCombinerView& view)
    {
        const bool tune = view.tuneKey()->isEnabled();
        for (QPushButton* key : {view.operateKey(), view.rfPowerKey(), view.displayKey()})
            EXPECT_EQ(key->isEnabled(), tune) << "the four keys move together";
        return tune;
    }

    static std::size_t countOf(const ampsim::AmpSim& amp, uint8_t code)
    {
        const auto codes = amp.requestCodes();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }

    std::shared_ptr<ManualTickSource> ticks_;
    DrivenLink first_;
    DrivenLink second_;
};

TEST_F(RFCombinerWindow, KeysReachEveryConnectedMemberAndFollowTheirLinks)
{
    ampsim::AmpSim ampA(ampsim::Family::Type1);
    ampsim::AmpSim ampB(ampsim::Family::Type1);
    const std::string deviceA = ampA.startPty();
    const std::string deviceB = ampB.startPty();
    ASSERT_FALSE(deviceA.empty());
    ASSERT_FALSE(deviceB.empty());
    auto a = serialRow(context(), "A", deviceA);
    a->setConnectionID(first_.id);
    auto b = serialRow(context(), "B", deviceB);
    b->setConnectionID(second_.id);
    auto never = serialRow(context(), "Never started", "/dev/null-quorvane-test");
    auto combiner = group("Combiner");
    auto other = group("Other");
    // B is in both groups: the other group's membership must not double its keys.
    join(combiner, b);
    join(other, b);
    join(combiner, a);
    join(combiner, never);

    RFCombinerView* view = open(combiner);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->nameLabel()->text(), QStringLiteral("Combiner"));
    EXPECT_TRUE(view->nameLabel()->font().bold());
    EXPECT_EQ(view->rfPowerKey()->text(), QStringLiteral("RF Power"));
    EXPECT_EQ(view->rfPowerKey()->accessibleName(), QStringLiteral("RF Power selection"));
    EXPECT_EQ(view->tuneKey()->accessibleDescription(),
              QStringLiteral("Select to commence automatic Tuning. Keyboard shortcut Ctrl+T."));
    EXPECT_NE(view->findChild<BevelBox*>(), nullptr);
    // Both registered links are closed: stopped members hold the keys back.
    EXPECT_FALSE(keysEnabled(*view));

    ASSERT_TRUE(connectionManager_->Start(a, *router_));
    ASSERT_TRUE(connectionManager_->Start(b, *router_));
    EXPECT_FALSE(keysEnabled(*view)) << "not Connected yet";
    ASSERT_TRUE(tickUntil(*ticks_, {first_.clock.get(), second_.clock.get()}, [&] {
        return first_.state() == enumStateModelStates::Connected && second_.state() == enumStateModelStates::Connected;
    }));
    // A member never started takes no part.
    EXPECT_TRUE(keysEnabled(*view));

    // One press, one Tune frame on each connected member, in the order of
    // the memberships (B joined first).
    const std::size_t tunesBefore = logCount("Sending message: Tune");
    view->tuneKey()->click();
    ASSERT_TRUE(waitUntil([&] { return countOf(ampA, kTune) == 1 && countOf(ampB, kTune) == 1; }));
    EXPECT_EQ(logCount("Sending message: Tune"), tunesBefore + 2);
    const auto lines = logLines();
    std::vector<std::string> order;
    for (const auto& line : lines) {
        if (line.find("Sending message: Tune, Connection: ") != std::string::npos)
            order.push_back(line.substr(line.rfind(' ') + 1));
    }
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{second_.id.toString(), first_.id.toString()}));

    // The shortcuts act in this window.
    press(view->window(), Qt::CTRL | Qt::Key_O);
    ASSERT_TRUE(waitUntil([&] { return countOf(ampA, kOperate) == 1 && countOf(ampB, kOperate) == 1; }));

    // A falls silent and its clock passes 4 s: the keys go out at once, and
    // a shortcut sends nothing anywhere.
    ampA.setSilent(true);
    ASSERT_TRUE(tickUntil(*ticks_, {first_.clock.get(), second_.clock.get()},
                          [&] { return first_.state() == enumStateModelStates::Disconnected; }));
    EXPECT_FALSE(keysEnabled(*view));
    press(view->window(), Qt::CTRL | Qt::Key_T);
    settleClicks();
    EXPECT_EQ(countOf(ampB, kTune), 1u) << "a disabled key sends nothing";

    // Directly asked, the fan-out still skips the member that is not Connected.
    view->sendGroupCommand(enumRequestMessageType::Tune);
    ASSERT_TRUE(waitUntil([&] { return countOf(ampB, kTune) == 2; }));
    EXPECT_EQ(countOf(ampA, kTune), 1u);

    // Recovery brings the keys back.
    ampA.setSilent(false);
    ASSERT_TRUE(tickUntil(*ticks_, {first_.clock.get(), second_.clock.get()},
                          [&] { return first_.state() == enumStateModelStates::Connected; }));
    EXPECT_TRUE(keysEnabled(*view));

    // A stopped member stays registered, closed: the keys stay disabled.
    ASSERT_TRUE(connectionManager_->Stop(b, *router_));
    ASSERT_TRUE(waitUntil([&] { return second_.state() == enumStateModelStates::InterfaceClosed; }));
    EXPECT_FALSE(keysEnabled(*view));

    // Its connection row deleted, B is no member any more.
    context().remove(b);
    ASSERT_TRUE(context().save().ok());
    EXPECT_TRUE(keysEnabled(*view));

    // The group deleted: its name goes, and a press reaches nobody.
    context().remove(combiner);
    ASSERT_TRUE(context().save().ok());
    EXPECT_EQ(view->nameLabel()->text(), QStringLiteral("Unknown Group"));
    EXPECT_TRUE(keysEnabled(*view));
    const std::size_t tunes = countOf(ampA, kTune);
    view->tuneKey()->click();
    settleClicks();
    EXPECT_EQ(countOf(ampA, kTune), tunes);
}

TEST_F(RFCombinerWindow, AGroupWithoutLiveMembersLeavesTheKeysEnabledAndShowingLoadsOnlyTheFloatSetting)
{
    auto settings = DBModelApp::make();
    settings->setFloatWindow(true);
    context().insert(settings);
    auto empty = group("Empty");
    auto idle = group("Idle");
    join(idle, serialRow(context(), "Idle amp", "/dev/null-quorvane-test"));

    const std::size_t linesBefore = logLines().size();
    RFCombinerView* view = open(empty);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->floatControl().floatWindow());
    EXPECT_EQ(view->floatControl().pinButton()->accessibleName(), QStringLiteral("Float window"));
    EXPECT_TRUE(keysEnabled(*view));
    view->tuneKey()->click();
    settleClicks();

    RFCombinerView* idleView = open(idle);
    ASSERT_NE(idleView, nullptr);
    EXPECT_TRUE(keysEnabled(*idleView));
    idleView->sendGroupCommand(enumRequestMessageType::Display);
    EXPECT_EQ(logLines().size(), linesBefore) << "the panel logs nothing and sends nothing";

    // One window per group; the content is fixed to its size.
    EXPECT_EQ(router_->windows("RFCombiner").size(), 2u);
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
    // The window fits its content: it can be neither widened past the keys
    // nor narrowed so that they are cut off.
    QMainWindow* frame = router_->findWindow("RFCombiner", WindowValue(empty->GroupID()));
    ASSERT_NE(frame, nullptr);
    settle();
    const QSize fitted = frame->size();
    for (const QSize& asked : {fitted + QSize(200, 150), QSize(120, 60)}) {
        frame->resize(asked);
        settle();
        EXPECT_EQ(frame->size(), fitted) << asked.width() << "x" << asked.height();
    }
    EXPECT_EQ(view->size(), view->sizeHint());
    // Renaming shows at once.
    empty->setName("Renamed");
    EXPECT_EQ(view->nameLabel()->text(), QStringLiteral("Renamed"));
}

} // namespace
