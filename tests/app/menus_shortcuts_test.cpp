/*
 * Checks the application menus and keyboard shortcuts over a window router. Each test gets a
 * fixture that builds AppMenus with three help addresses, an updater without a feed, and an opener
 * and a quit handler that only record what they are asked to do. Key presses are sent to the
 * active window, so the shortcut map decides what runs. The tests cover window items, the menu bar
 * at each window's smallest size, the text of every menu, which help addresses open, and the
 * update item. AppMenus is destroyed before the base fixture tears down, and tests that need
 * another updater drop menus_ before building their own.
 */
#include "router_test_support.h"

#include "app/Menus.h"
#include "app/Scenes.h"
#include "ui/activation/GroupManagerView.h"
#include "ui/panels/KeyRows.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

using namespace windowtest;

namespace {

class MenusTest : public WindowFixture {
protected:
    // An updater with an empty address has checks off, which the update test below relies on. Only
    // the first help address is a web address; the other two must be refused, so only it can reach
    // opened_.
    void SetUp() override
    {
        WindowFixture::SetUp();
        updater_ = std::make_unique<UpdaterController>(QUrl(), QStringLiteral("1.0.0"));
        menus_ = std::make_unique<AppMenus>(*router_,
                                            AppMenus::HelpPages{QStringLiteral("https://example.org/quorvane/guide"),
                                                                QStringLiteral("not a web address"),
                                                                QStringLiteral("javascript:alert(1)")},
                                            updater_.get(), [this](const QUrl& url) { opened_.push_back(url); });
        // Counts quit requests instead of ending the process.
        menus_->setQuitHandler([this] { ++quits_; });
    }
    void TearDown() override
    {
        // The menus are destroyed while the router they were built on still exists.
        menus_.reset();
        WindowFixture::TearDown();
    }

    void trigger(const char* name)
    {
        // Looks the action up by name and fails the current test when it is missing.
        QAction* a = menus_->action(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }

    // Presses a key combination in the active window the way the window
    // system delivers it, so the shortcut map decides what runs.
    void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers)
    {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // Waits until this window is the active one, so the key is handled by its shortcuts and
        // not another window's.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(window, &up);
    }

    // All open windows of every kind, used to see that a key or an item opened nothing extra.
    std::size_t total() { return router_->allWindows().size(); }

    std::unique_ptr<UpdaterController> updater_;
    std::unique_ptr<AppMenus> menus_;
    std::vector<QUrl> opened_;
    int quits_ = 0;
};

// Starts in About and then presses each shortcut in the window it has just opened. This shows the
// shortcuts are not tied to the window that was first active.
TEST_F(MenusTest, ShortcutsOpenTheirWindowsFromAnyWindow)
{
    router_->open("About");
    QMainWindow* about = router_->windows("About").front();

    press(about, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(router_->windows("Announcements").size(), 1u);
    EXPECT_EQ(router_->windows("Announcements").front()->windowTitle(), QStringLiteral("Announcements"));

    // The same shortcuts work in the window just opened.
    QMainWindow* announcements = router_->windows("Announcements").front();
    press(announcements, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(router_->windows("GroupManager").size(), 1u);
    EXPECT_EQ(router_->windows("GroupManager").front()->windowTitle(), QStringLiteral("Group manager"));

    press(router_->windows("GroupManager").front(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(router_->windows("ConnectionManager").size(), 1u);
    EXPECT_EQ(router_->windows("ConnectionManager").front()->windowTitle(), QStringLiteral("Connection manager"));

    // Ctrl+comma is not the settings shortcut here.
    const std::size_t before = total();
    press(about, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(total(), before);

    // Ctrl+Q reaches the quit handler exactly once.
    press(about, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits_, 1);
}

// The key sequences that press each key of a window: a button's own
// shortcut, and those of the front-panel key rows.
std::vector<std::pair<QAbstractButton*, std::vector<QKeySequence>>> keysOf(QWidget* window)
{
    // First every button is listed with its own shortcut, or with none. Then each key of a KeyRows
    // replaces its list with all of the row's sequences, where the first is the one its hint must
    // name. A button with no shortcut keeps an empty list.
    std::vector<std::pair<QAbstractButton*, std::vector<QKeySequence>>> out;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        std::vector<QKeySequence> sequences;
        if (!button->shortcut().isEmpty())
            sequences.push_back(button->shortcut());
        out.emplace_back(button, sequences);
    }
    for (const KeyRows* rows : window->findChildren<KeyRows*>()) {
        for (std::size_t i = 0; i < rows->keys().size(); ++i) {
            for (auto& [button, sequences] : out)
                if (button == rows->keys()[i])
                    sequences = rows->shortcuts(i);
        }
    }
    return out;
}

// Opens one window of each kind that has keys, including an RF combiner, which needs a group
// identifier.
TEST_F(MenusTest, EveryKeyHintNamesTheShortcutThatPressesItAndNoKeyTakesAMenuShortcut)
{
    auto group = DBModelGroup::make("Stack", true);
    context().insert(group);
    ASSERT_TRUE(context().save().ok());
    router_->open("LCDButtons");
    router_->open("Buttons");
    router_->open("ConnectionManager");
    router_->open("GroupManager");
    router_->open("RFCombiner", WindowValue(group->GroupID()));

    std::vector<QKeySequence> menuKeys;
    for (QAction* action : menus_->actions())
        if (!action->shortcut().isEmpty())
            menuKeys.push_back(action->shortcut());

    const QString lead = QStringLiteral("Keyboard shortcut ");
    std::size_t named = 0;
    // taken starts empty for each window, so a sequence may repeat across windows but not within
    // one.
    for (QMainWindow* window : router_->allWindows()) {
        const std::string where = window->objectName().toStdString();
        std::vector<QKeySequence> taken;
        for (const auto& [button, sequences] : keysOf(window)) {
            const QString hint = button->accessibleDescription();
            const std::string key = where + " " + button->accessibleName().toStdString();
            // The last occurrence is used, so a hint whose earlier text happens to hold the same
            // phrase still finds the shortcut. For a hint ending "Keyboard shortcut Ctrl+P.", text
            // becomes "Ctrl+P".
            const qsizetype at = hint.lastIndexOf(lead);
            if (sequences.empty()) {
                EXPECT_EQ(at, -1) << key << " names a shortcut it does not have: " << hint.toStdString();
                continue;
            }
            ASSERT_NE(at, -1) << key << " has a shortcut its hint does not name: " << hint.toStdString();
            // The shortcut must close the hint, with the final period dropped by chopped(1) below.
            ASSERT_TRUE(hint.endsWith(QLatin1Char('.'))) << key;
            const QString text = hint.mid(at + lead.size()).chopped(1);
            // Named as the desktop writes the key that presses it first.
            EXPECT_EQ(QKeySequence::fromString(text, QKeySequence::NativeText), sequences.front())
                << key << ": " << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Command"))) << key;
            // The tooltip repeats the accessible description exactly, so both places name the same
            // key.
            EXPECT_EQ(button->toolTip(), hint) << key;
            ++named;
            for (const QKeySequence& sequence : sequences) {
                const std::string name = sequence.toString().toStdString();
                EXPECT_EQ(std::count(menuKeys.begin(), menuKeys.end(), sequence), 0)
                    << key << " takes the menu's " << name;
                EXPECT_EQ(std::count(taken.begin(), taken.end(), sequence), 0) << key << " shares " << name;
                taken.push_back(sequence);
            }
        }
    }
    // 10 front-panel keys, 5 buttons-panel keys, 4 keys in each manager, 4 RF
    // combiner keys: each window was looked at.
    EXPECT_EQ(named, 27u);
}

// Ctrl+W must close the window that has it, and not press the enabled Wake key. The log count of
// zero shows Wake never ran.
TEST_F(MenusTest, CtrlWClosesEveryWindowEvenWhereWakeIsEnabled)
{
    // A selected group enables the group manager's Wake key.
    auto group = DBModelGroup::make("Stack", false);
    context().insert(group);
    ASSERT_TRUE(context().save().ok());
    router_->open("About");
    router_->open("GroupManager");
    QMainWindow* about = router_->windows("About").front();
    QMainWindow* groups = router_->windows("GroupManager").front();
    auto* view = qobject_cast<GroupManagerView*>(groups->centralWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->wakeKey()->isEnabled());

    press(groups, Qt::Key_W, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(router_->windows("GroupManager").empty());
    press(about, Qt::Key_W, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(router_->windows("About").empty());
    EXPECT_EQ(logCount("Waking group"), 0u);
}

// Each item must open exactly one window, holding an empty value (std::monostate). The final total
// of 14 windows shows no item opened anything else.
TEST_F(MenusTest, EveryWindowItemOpensItsWindowWithoutAValue)
{
    struct Item {
        const char* action;
        const char* window;
    };
    const Item items[] = {
        {"about", "About"},
        {"settingsGroups", "Groups"},
        {"settingsConnections", "Connections"},
        {"settingsAmplifiers", "Amplifiers"},
        {"settingsApplication", "AppSettings"},
        {"newLCD", "LCDPanel"},
        {"newButtons", "Buttons"},
        {"newLCDButtons", "LCDButtons"},
        {"newGauges", "Gauges"},
        {"newLED", "LEDPanel"},
        {"overview", "Main"},
        {"announcements", "Announcements"},
        {"activationGroups", "GroupManager"},
        {"activationConnections", "ConnectionManager"},
    };
    for (const Item& item : items) {
        trigger(item.action);
        const auto windows = router_->windows(item.window);
        ASSERT_EQ(windows.size(), 1u) << item.action;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(router_->valueOf(windows.front()))) << item.action;
    }
    EXPECT_EQ(total(), std::size(items));
    // No item reaches the debug, welcome or RF combiner windows.
    EXPECT_TRUE(router_->windows("DebugInfo").empty());
    EXPECT_TRUE(router_->windows("Welcome").empty());
    EXPECT_TRUE(router_->windows("RFCombiner").empty());

    // A panel item opened twice gives two windows; a single window is only raised.
    trigger("newLCD");
    EXPECT_EQ(router_->windows("LCDPanel").size(), 2u);
    trigger("overview");
    EXPECT_EQ(router_->windows("Main").size(), 1u);
}

// Opens two windows of different kinds and compares their top-level menu titles.
TEST_F(MenusTest, EveryWindowCarriesTheSameMenuBar)
{
    router_->open("About");
    router_->open("LCDButtons");
    const QStringList expected{QStringLiteral("Quorvane"), QStringLiteral("File"), QStringLiteral("View"),
                               QStringLiteral("Activation"), QStringLiteral("Help")};
    for (QMainWindow* window : router_->allWindows()) {
        QStringList titles;
        for (QAction* top : window->menuBar()->actions())
            titles << top->text();
        EXPECT_EQ(titles, expected) << window->objectName().toStdString();
    }
    // The application menu's settings submenu, in order.
    QMenu* settings = router_->allWindows().front()->menuBar()->findChild<QMenu*>(QStringLiteral("settingsMenu"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->title(), QStringLiteral("Settings..."));
    QStringList items;
    for (QAction* a : settings->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("Groups"), QStringLiteral("Connections"), QStringLiteral("-"),
                           QStringLiteral("Amplifiers"), QStringLiteral("-"), QStringLiteral("Application")}));
}

// Each scene whose value type is Uuid gets the group's identifier; every other scene opens without
// a value. Every scene must then give exactly one window.
TEST_F(MenusTest, EveryWindowShowsItsWholeMenuBarAndContentEvenAtItsSmallest)
{
    auto group = DBModelGroup::make("G", false);
    context().insert(group);
    ASSERT_TRUE(context().save().ok());
    for (const Scene& scene : allScenes()) {
        if (scene.valueType == SceneValueType::Uuid)
            router_->open(scene.id, WindowValue(group->GroupID()));
        else
            router_->open(scene.id);
    }
    settle();
    ASSERT_EQ(router_->allWindows().size(), allScenes().size());
    for (QMainWindow* window : router_->allWindows()) {
        // As small as the window lets itself be made.
        window->resize(1, 1);
        settle();
        const std::string name = window->objectName().toStdString();
        QMenuBar* bar = window->menuBar();
        // qt_menubar_ext_button is Qt's overflow button. If it is shown, some menus are folded out
        // of the bar.
        const auto* folded = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        EXPECT_TRUE(!folded || !folded->isVisible()) << name << " folds menus away at " << window->width();
        for (QAction* menu : bar->actions())
            EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(menu)))
                << name << ": " << menu->text().toStdString() << " cut at " << window->width();
        const QWidget* content = window->centralWidget();
        EXPECT_TRUE(window->rect().contains(content->geometry())) << name;
        // The central widget must fit inside the window and be no narrower than its own minimum
        // size hint.
        EXPECT_GE(content->width(), content->minimumSizeHint().width()) << name;
    }
}

TEST_F(MenusTest, EveryMenuListsItsItemsInOrderWithTheirShortcuts)
{
    // With a feed address the updater is enabled, so the update item shows its usual text. With
    // empty help pages the Help items are still listed.
    UpdaterController withFeed(QUrl(QStringLiteral("https://127.0.0.1:9/feed.json")), QStringLiteral("1.0.0"));
    // The fixture's menus are destroyed first, so only one AppMenus exists over the router while
    // the bar is read.
    menus_.reset();
    AppMenus menus(*router_, {}, &withFeed, [](const QUrl&) {});
    router_->open("About");
    QMainWindow* window = router_->windows("About").front();

    // An item as "text" or "text [shortcut]", a divider as "-", a submenu as "text >".
    auto itemsOf = [](const QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                out << QStringLiteral("-");
                continue;
            }
            QString item = a->text();
            if (a->menu())
                item += QStringLiteral(" >");
            if (!a->shortcut().isEmpty())
                item += QStringLiteral(" [") + a->shortcut().toString(QKeySequence::PortableText) + QStringLiteral("]");
            out << item;
        }
        return out;
    };
    const std::vector<std::pair<QString, QStringList>> expected = {
        {QStringLiteral("Quorvane"),
         {QStringLiteral("About Quorvane"), QStringLiteral("Check for Updates…"), QStringLiteral("-"),
          QStringLiteral("Settings... >"), QStringLiteral("-"), QStringLiteral("Quit Quorvane [Ctrl+Q]")}},
        {QStringLiteral("File"),
         {QStringLiteral("New LCD only window"), QStringLiteral("New Buttons only window"),
          QStringLiteral("New LCD and Buttons window"), QStringLiteral("New Gauges window"),
          QStringLiteral("New LED only window"), QStringLiteral("-"), QStringLiteral("Close Window [Ctrl+W]")}},
        {QStringLiteral("View"), {QStringLiteral("Overview"), QStringLiteral("Announcements [Ctrl+Shift+A]")}},
        {QStringLiteral("Activation"),
         {QStringLiteral("Groups [Ctrl+Shift+G]"), QStringLiteral("Connections [Ctrl+Shift+C]")}},
        {QStringLiteral("Help"),
         {QStringLiteral("User Guide"), QStringLiteral("-"), QStringLiteral("News"), QStringLiteral("Support")}},
    };
    const QList<QAction*> top = window->menuBar()->actions();
    ASSERT_EQ(top.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QMenu* menu = top[static_cast<qsizetype>(i)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), expected[i].first);
        EXPECT_EQ(itemsOf(menu), expected[i].second) << expected[i].first.toStdString();
    }
}

TEST_F(MenusTest, HelpItemsOpenOnlyAbsoluteWebAddresses)
{
    trigger("userGuide");
    trigger("news");
    trigger("support");
    // Of the fixture's three addresses only the web address opens. The two refused ones also leave
    // their items disabled.
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_.front(), QUrl(QStringLiteral("https://example.org/quorvane/guide")));
    EXPECT_FALSE(menus_->action("news")->isEnabled());
    EXPECT_FALSE(menus_->action("support")->isEnabled());

    struct Case {
        const char* address;
        bool opens;
    };
    // Accepted are absolute http and https addresses with a host, once surrounding spaces are
    // trimmed. Rejected are empty text, addresses without a scheme or host, other schemes, and
    // hosts containing a space.
    const Case cases[] = {
        {"https://example.org/guide", true},
        {"http://example.org/news?x=1", true},
        {"  https://example.org/support  ", true},
        {"", false},
        {"example.org/guide", false},
        {"/guide.html", false},
        {"ftp://example.org/guide", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"http://exa mple.org/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppMenus::helpPageUrl(QString::fromLatin1(c.address)).has_value(), c.opens) << c.address;
}

TEST_F(MenusTest, UpdateItemSaysWhenChecksAreOff)
{
    // The fixture's updater has no feed, so the item is disabled and its text says the checks are
    // off.
    QAction* off = menus_->action("checkForUpdates");
    EXPECT_FALSE(off->isEnabled());
    EXPECT_TRUE(off->text().contains(QStringLiteral("off")));

    UpdaterController withFeed(QUrl(QStringLiteral("https://127.0.0.1:9/feed.json")), QStringLiteral("1.0.0"));
    ASSERT_TRUE(withFeed.enabled());
    menus_.reset();
    AppMenus on(*router_, {}, &withFeed, [](const QUrl&) {});
    EXPECT_TRUE(on.action("checkForUpdates")->isEnabled());
    EXPECT_EQ(on.action("checkForUpdates")->text(), QStringLiteral("Check for Updates…"));
}

} // namespace
