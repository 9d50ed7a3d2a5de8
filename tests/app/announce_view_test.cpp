// The announcements window: one button per stored connection in name order
// (disabled ones too) with its lamp following the link, the float setting,
// and presses that speak through the one queue, a second press cutting the
// first report off.

#include "common/NullServices.h"
#include "router_test_support.h"

#include "common/FakeSpeaker.h"
#include "peers/ampsim/AmpSim.h"
#include "ui/FloatControl.h"
#include "ui/activation/AnnounceView.h"
#include "ui/speech/SpeechQueue.h"
#include "ui/widgets/StateLamp.h"

#include <QLabel>

using namespace windowtest;
using testsupport::FakeSpeaker;

namespace {

// Windows speak through a queue over a fake speaker factory, so tests can read what was said, how
// often speech was stopped and how many speakers were made.
class AnnounceViewTest : public WindowFixture {
protected:
    WindowServices services() override
    {
        WindowServices s = WindowFixture::services();
        s.speech = &speech_;
        return s;
    }

    // Stores and saves a serial row with announce settings, by default on a device that no
    // simulator serves.
    std::shared_ptr<DBModelConnection> row(const std::string& name, bool enabled = true,
                                           const std::string& device = "/dev/null-quorvane-test")
    {
        auto r = DBModelConnection::make();
        r->setName(name);
        r->setEnabled(enabled);
        r->setCommsInterface(1);
        r->setInterface(device);
        r->setAnnounce(DBModelAnnounce::make());
        context().insert(r);
        EXPECT_TRUE(context().save().ok());
        return r;
    }

    AnnounceView* view()
    {
        const auto windows = router_->windows("Announcements");
        return windows.empty() ? nullptr : qobject_cast<AnnounceView*>(windows.front()->centralWidget());
    }

    static QStringList names(const AnnounceView& v)
    {
        QStringList out;
        for (const auto& e : v.entries())
            out << e.name->text();
        return out;
    }

    // Finds a button by its shown name; when none matches, it records a non-fatal failure and
    // returns one shared default Entry.
    const AnnounceView::Entry& entry(const QString& name)
    {
        for (const auto& e : view()->entries())
            if (e.name->text() == name)
                return e;
        static const AnnounceView::Entry none;
        ADD_FAILURE() << "no button " << name.toStdString();
        return none;
    }

    // Valid only once the queue has made its speaker, which happens on the first press.
    FakeSpeaker& engine() { return *made_.speaker; }

    // Declared before speech_, so the factory exists when the queue is built from it.
    testsupport::FakeSpeakerFactory made_;
    SpeechQueue speech_{made_.factory()};
    testsupport::NoWindows noWindows_;
};

TEST_F(AnnounceViewTest, ButtonsInNameOrderWithDisabledOnesAndLampsFollowingTheLink)
{
    router_->open("Announcements");
    ASSERT_NE(view(), nullptr);
    ASSERT_NE(view()->emptyLabel(), nullptr);
    EXPECT_EQ(view()->emptyLabel()->text(), QStringLiteral("No Connections available"));
    EXPECT_TRUE(view()->entries().empty());
    EXPECT_GE(view()->width(), 300);

    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    auto bravo = row("Bravo", true, device);
    row("Charlie", false);
    // The name has markup and an ampersand: it must show literally as plain text, and it sorts
    // first because '<' comes before 'B'.
    const std::string markup = "<b>Alpha</b> & co";
    row(markup);

    // Lets the view rebuild its buttons after the saves.
    settle();
    AnnounceView* v = view();
    EXPECT_EQ(v->emptyLabel(), nullptr);
    ASSERT_EQ(names(*v), (QStringList{QString::fromStdString(markup), "Bravo", "Charlie"}));
    const QFont body = v->font();
    for (const auto& e : v->entries()) {
        EXPECT_EQ(e.button->accessibleName(), e.name->text());
        EXPECT_EQ(e.button->accessibleDescription(), QStringLiteral("Select this button for an audible status report"));
        EXPECT_TRUE(e.button->isEnabled());
        EXPECT_EQ(e.name->textFormat(), Qt::PlainText);
        EXPECT_GT(e.name->font().pointSizeF(), body.pointSizeF());
        // Each button is at least 50 pixels high, written as 40 plus 5 on each side.
        EXPECT_GE(e.button->height(), 40 + 2 * 5);
        EXPECT_EQ(e.lamp->colour(), Colour::clear());
    }

    ASSERT_TRUE(connectionManager_->Start(bravo, noWindows_));
    ASSERT_TRUE(waitUntil([&] { return entry("Bravo").lamp->colour() == Colour::green(); }));
    EXPECT_EQ(entry("Charlie").lamp->colour(), Colour::clear());

    // A rename moves the button, lamp and all.
    bravo->setName("Delta");
    // Renaming, with no save, moves Bravo's button to the end as Delta, and its lamp stays green.
    ASSERT_TRUE(waitUntil([&] { return names(*view()).back() == QStringLiteral("Delta"); }));
    EXPECT_EQ(names(*view()), (QStringList{QString::fromStdString(markup), "Charlie", "Delta"}));
    EXPECT_EQ(entry("Delta").lamp->colour(), Colour::green());

    ASSERT_TRUE(connectionManager_->Stop(bravo, noWindows_));
    ASSERT_TRUE(waitUntil([&] { return entry("Delta").lamp->colour() == Colour::clear(); }));
}

TEST_F(AnnounceViewTest, APressSpeaksTheReportAndASecondPressCutsItOff)
{
    auto app = DBModelApp::make();
    app->setFloatWindow(true);
    context().insert(app);
    row("Alpha");
    auto bravo = row("Bravo");
    // Bravo's rate of 10 arrives at the speaker as 1.0, while Alpha's default arrives as 0.0 at
    // volume 0.5.
    bravo->Announce()->setRate(10.0f);
    ASSERT_TRUE(context().save().ok());

    router_->open("Announcements");
    AnnounceView* v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->floatControl().floatWindow());
    // No speaker exists before the first press.
    EXPECT_FALSE(speech_.hasSpeaker());

    entry("Alpha").button->click();
    ASSERT_EQ(engine().said(), std::vector<QString>{"Connection: Alpha"});
    EXPECT_DOUBLE_EQ(engine().calls[0].rate, 0.0);
    EXPECT_DOUBLE_EQ(engine().calls[0].volume, 0.5);
    // The fake now reports speaking, so the next press has speech to cut off.
    engine().report(Speaker::State::Speaking);

    entry("Bravo").button->click();
    EXPECT_EQ(engine().stops(), 1u);
    engine().report(Speaker::State::Ready);
    ASSERT_EQ(engine().said(), (std::vector<QString>{"Connection: Alpha", "Connection: Bravo"}));
    EXPECT_DOUBLE_EQ(engine().calls.back().rate, 1.0);

    // A button whose row has gone: the fixed sentence waits its turn.
    engine().report(Speaker::State::Speaking);
    // An ID with no row, pressed while speaking: its fixed sentence is queued, and nothing is
    // stopped.
    v->speakStatusReport(qvstore::Uuid::random());
    EXPECT_EQ(engine().stops(), 1u);

    // Closing the window neither stops nor clears the speech.
    router_->windows("Announcements").front()->close();
    settle();
    engine().report(Speaker::State::Ready);
    // After the speaker is ready and finishes, the two queued sentences follow in order; there is
    // still one stop, and only one speaker was ever made.
    ASSERT_TRUE(waitUntil([&] { return engine().said().size() == 3; }));
    engine().finish();
    ASSERT_TRUE(waitUntil([&] { return engine().said().size() == 4; }));
    EXPECT_EQ(engine().said()[2], QStringLiteral("Interface closed"));
    EXPECT_EQ(engine().said()[3], QStringLiteral("Connection selected does not exist.  Has it been deleted?"));
    EXPECT_EQ(engine().stops(), 1u);
    EXPECT_EQ(made_.made, 1);
}

} // namespace
