// Tab through a settings window from its list, as a keyboard user does: the
// selected row's editor comes next, all of it, then the window's own button
// below the editor, and only then does Tab wrap around to the toolbar above
// the list.

#include "operator_test_support.h"
#include "router_test_support.h"

#include "ui/settings/SettingsFrame.h"

#include <QListWidget>
#include <QToolBar>

using namespace windowtest;

namespace {

class SettingsTabOrder : public WindowFixture { };

std::string nameOf(const QWidget* w)
{
    return std::string(w->metaObject()->className()) + " '" + w->accessibleName().toStdString() + "'";
}

TEST_F(SettingsTabOrder, FromTheListTabGoesThroughTheWholeEditorBeforeTheWindowsOwnButton)
{
    auto amplifier = DBModelAmplifier::make("Expert 1.5K-FA", "", 500, 1000, 1500, 60, 60, "SPE Expert Default", false,
                                            true, false, false);
    context().insert(amplifier);
    auto connection = DBModelConnection::make();
    connection->setName("Shack");
    auto announcement = DBModelAnnounce::make();
    connection->setAnnounce(announcement);
    announcement->setConnection(connection);
    context().insert(announcement);
    auto group = DBModelGroup::make("Contest pair", false);
    context().insert(group);
    ASSERT_TRUE(context().save());

    const struct {
        const char* id;
        qvstore::RecordPtr row;
        // The window's button below the editor, if it has one.
        const char* bottomButton;
    } windows[] = {
        {"Amplifiers", amplifier, "restoreDefaultsButton"},
        {"Connections", connection, nullptr},
        {"Groups", group, nullptr},
    };
    for (const auto& w : windows) {
        router_->open(w.id);
        QMainWindow* window = router_->findWindow(w.id);
        ASSERT_NE(window, nullptr) << w.id;
        auto* frame = window->findChild<SettingsFrame*>();
        ASSERT_NE(frame, nullptr) << w.id;
        frame->select(w.row);
        QWidget* editor = frame->editor();
        ASSERT_NE(editor, nullptr) << w.id;
        settleLayouts();
        activate(window);

        const std::vector<QWidget*> order = tabWalk(frame->list(), window);
        ASSERT_GT(order.size(), 2u) << w.id;
        std::size_t at = 1;
        while (at < order.size() && editor->isAncestorOf(order[at]))
            ++at;
        EXPECT_GT(at, 1u) << w.id << ": the list is followed by " << nameOf(order[1]);
        if (w.bottomButton) {
            ASSERT_LT(at, order.size()) << w.id;
            EXPECT_EQ(order[at]->objectName().toStdString(), w.bottomButton) << w.id << ": " << nameOf(order[at]);
            ++at;
        }
        // What is left leads back to the list: the toolbar above it, where
        // the window's Tab order starts.
        for (; at < order.size(); ++at)
            EXPECT_TRUE(frame->toolbar()->isAncestorOf(order[at])) << w.id << ": " << nameOf(order[at]);
        EXPECT_EQ(QApplication::focusWidget(), frame->list()) << w.id;

        window->close();
        settle();
    }
}

} // namespace
