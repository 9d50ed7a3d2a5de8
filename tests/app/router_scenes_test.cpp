/*
 * Drives the window router over the fixture's real store, registry and managers: the table of
 * declared scenes, how opening with or without a value maps onto windows, dismissal, default
 * content sizes, refusal of values of the wrong kind and teardown. Each test opens through router_
 * and then reads back through windows, findWindow, valueOf or panelValueOf. Closed or dismissed
 * windows are deleted later, so tests call settle() before counting what is left. RouterTest only
 * adds a lookup of a label by object name on top of the shared fixture.
 */
#include "router_test_support.h"

#include <QLabel>

using namespace windowtest;

namespace {

class RouterTest : public WindowFixture {
protected:
    // Looks the label up by object name among all descendants of the window; an empty QString when
    // no such label exists, so a missing label fails the comparison instead of dereferencing null.
    QString textOf(QMainWindow* window, const char* labelName)
    {
        auto* label = window->findChild<QLabel*>(QString::fromLatin1(labelName));
        return label ? label->text() : QString();
    }
};

TEST_F(RouterTest, DeclaresSeventeenScenesWithTheirTitlesKindsAndSizes)
{
    const auto& scenes = allScenes();
    // The loop below indexes expected by the scene's position, so this count must match the
    // table's seventeen rows before the loop reads it.
    ASSERT_EQ(scenes.size(), 17u);
    // Identifier, title, value kind ("" for a single window) and whether the
    // window reads the registry, in declaration order.
    struct Expected {
        const char* id;
        const char* title;
        const char* value;
        bool registry;
    };
    const Expected expected[] = {
        {"Main", "Quorvane", "", true},
        {"AppSettings", "Settings", "", true},
        {"About", "About", "", false},
        {"Connections", "Connection", "", true},
        {"Groups", "Group", "", true},
        {"Amplifiers", "Amplifier", "", true},
        {"ConnectionManager", "Connection manager", "", true},
        {"GroupManager", "Group manager", "", true},
        {"Announcements", "Announcements", "", true},
        {"DebugInfo", "Debug info", "", true},
        {"Welcome", "Welcome", "", false},
        {"RFCombiner", "RF Combiner", "UUID", true},
        {"LCDButtons", "LCD and Buttons", "App2View", true},
        {"LCDPanel", "LCD panel", "App2View", true},
        {"LEDPanel", "LED panel", "App2View", true},
        {"Buttons", "Button panel", "App2View", true},
        {"Gauges", "Gauges", "App2View", true},
    };
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const Scene& scene = scenes[i];
        const Expected& e = expected[i];
        EXPECT_EQ(scene.id, e.id) << i;
        EXPECT_EQ(scene.title, e.title) << e.id;
        // Maps the value kind to the table's wording: Uuid to "UUID", App2View to "App2View",
        // anything else to the empty string used for single windows.
        const char* value = scene.valueType == SceneValueType::Uuid ? "UUID"
            : scene.valueType == SceneValueType::App2View           ? "App2View"
                                                                    : "";
        EXPECT_STREQ(value, e.value) << e.id;
        EXPECT_EQ(scene.usesRegistry, e.registry) << e.id;
        // Only the two LCD scenes declare a default size; any other scene with one, or either of
        // these without, fails here, and the sizes themselves are checked at the end.
        const bool sized = std::string_view(e.id) == "LCDButtons" || std::string_view(e.id) == "LCDPanel";
        EXPECT_EQ(scene.defaultSize.has_value(), sized) << e.id;
    }

    // Every scene opens by identifier with its title and the content
    // registered for it: none falls back to the router's empty window.
    for (const Scene& scene : scenes) {
        // Opened once each with no value, so every scene, group or single, should end up with
        // exactly one window.
        router_->open(scene.id);
        const auto windows = router_->windows(scene.id);
        ASSERT_EQ(windows.size(), 1u) << scene.id;
        EXPECT_EQ(windows.front()->windowTitle().toStdString(), scene.title);
        // A scene is a group exactly when it declares a value kind.
        EXPECT_EQ(scene.kind == SceneKind::Group, scene.valueType != SceneValueType::None) << scene.id;
    }
    // Counts log lines containing the text; zero means registerWindowContent supplied content for
    // every declared scene.
    EXPECT_EQ(logCount("No content for the window"), 0u);
    // A scene whose factory builds nothing still opens, empty, and the log
    // names it.
    router_->closeAll();
    settle();
    // A factory answering nullptr: the router still makes the window, empty, and logs the scene's
    // identifier once.
    router_->setContentFactory("About", [](const WindowRouter::ContentRequest&) -> QWidget* { return nullptr; });
    router_->open("About");
    ASSERT_NE(router_->findWindow("About"), nullptr);
    EXPECT_EQ(logCount("No content for the window About"), 1u);
    EXPECT_EQ(findScene("LCDButtons")->defaultSize, QSize(482, 375));
    EXPECT_EQ(findScene("LCDPanel")->defaultSize, QSize(482, 300));
    // An identifier no scene declares yields nullptr rather than a default scene.
    EXPECT_EQ(findScene("Nope"), nullptr);
}

TEST_F(RouterTest, PanelGroupKeepsOneWindowPerValue)
{
    // Two values differing only in their random UUID, so any difference in the windows comes from
    // the UUID alone.
    const App2View first(true, qvstore::Uuid::random());
    const App2View second(true, qvstore::Uuid::random());
    router_->open("LCDButtons", first);
    // The repeated open with the same value reuses the window, hence one window, while the second
    // value below makes another.
    router_->open("LCDButtons", first);
    EXPECT_EQ(router_->windows("LCDButtons").size(), 1u);
    router_->open("LCDButtons", second);
    EXPECT_EQ(router_->windows("LCDButtons").size(), 2u);
    // The same value in another group is another window.
    router_->open("LCDPanel", first);
    EXPECT_EQ(router_->windows("LCDPanel").size(), 1u);

    QMainWindow* of = router_->findWindow("LCDButtons", first);
    ASSERT_NE(of, nullptr);
    // panelValueOf reads back the value the window was opened with.
    EXPECT_EQ(router_->panelValueOf(of), first);
}

TEST_F(RouterTest, ValuelessOpensMakeNewWindowsNamingNoConnection)
{
    // Each open without a value makes a new window instead of reusing one.
    router_->open("LCDButtons");
    router_->open("LCDButtons");
    const auto windows = router_->windows("LCDButtons");
    ASSERT_EQ(windows.size(), 2u);
    const auto a = router_->panelValueOf(windows[0]);
    const auto b = router_->panelValueOf(windows[1]);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->containsConnectionID);
    EXPECT_FALSE(b->containsConnectionID);
    // Each valueless window is given its own value, marked as naming no connection, and the two
    // identifiers differ.
    EXPECT_NE(a->connectionID, b->connectionID);
    // A valueless window cannot be addressed by a value made up later.
    router_->dismiss("LCDButtons", *a);
    EXPECT_EQ(router_->windows("LCDButtons").size(), 2u);
}

TEST_F(RouterTest, DismissClosesOnlyTheWindowOfThatValue)
{
    const App2View keep(true, qvstore::Uuid::random());
    const App2View drop(true, qvstore::Uuid::random());
    router_->open("LEDPanel", keep);
    router_->open("LEDPanel", drop);
    router_->dismiss("LEDPanel", drop);
    // settle lets the dismissed window's deferred deletion run before the count.
    settle();
    const auto left = router_->windows("LEDPanel");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(router_->valueOf(left.front()), WindowValue(keep));
    // Dismissing a value with no window, or an unknown identifier, is harmless.
    router_->dismiss("LEDPanel", drop);
    router_->dismiss("NoSuchWindow", keep);
    EXPECT_EQ(router_->windows("LEDPanel").size(), 1u);
    // Opening the dismissed value again makes a fresh window.
    router_->open("LEDPanel", drop);
    EXPECT_EQ(router_->windows("LEDPanel").size(), 2u);
}

TEST_F(RouterTest, NewPanelWindowsTakeTheirDefaultContentSize)
{
    router_->open("LCDButtons");
    router_->open("LCDPanel");
    QMainWindow* buttons = router_->windows("LCDButtons").front();
    QMainWindow* lcd = router_->windows("LCDPanel").front();
    // Sizes are those declared by the scenes and checked in the first test: 482 by 375 and 482 by
    // 300, applied to the central widget rather than the frame.
    EXPECT_EQ(buttons->centralWidget()->size(), QSize(482, 375));
    EXPECT_EQ(lcd->centralWidget()->size(), QSize(482, 300));
}

TEST_F(RouterTest, SingleWindowIsRaisedWhenOpenAndMadeAgainAfterClosing)
{
    router_->open("About");
    QMainWindow* about = router_->windows("About").front();
    // A single window ignores any value: the open raises the same window instead of making a
    // second one.
    router_->open("About", qvstore::Uuid::random()); // a value means nothing to a single window
    ASSERT_EQ(router_->windows("About").size(), 1u);
    EXPECT_EQ(router_->windows("About").front(), about);

    // After close the list already holds no entry for the old window, so the next open makes a
    // fresh visible one; the count after settle shows the old window's deletion does not take the
    // new one with it.
    about->close();
    router_->open("About");
    const auto again = router_->windows("About");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again.front()->isVisible());
    settle();
    EXPECT_EQ(router_->windows("About").size(), 1u);
}

TEST_F(RouterTest, RFCombinerWithoutGroupSaysSoAndOneWindowPerGroup)
{
    router_->open("RFCombiner");
    ASSERT_EQ(router_->windows("RFCombiner").size(), 1u);
    // With no group the content shows the label named noGroupText instead of the group's view.
    EXPECT_EQ(textOf(router_->windows("RFCombiner").front(), "noGroupText"), QStringLiteral("No Group ID supplied"));

    const auto g1 = qvstore::Uuid::random();
    const auto g2 = qvstore::Uuid::random();
    router_->open("RFCombiner", g1);
    router_->open("RFCombiner", g2);
    router_->open("RFCombiner", g1);
    // Three windows: the valueless one plus one each for g1 and g2; the second open of g1 reuses
    // its window.
    EXPECT_EQ(router_->windows("RFCombiner").size(), 3u);
    router_->dismiss("RFCombiner", g1);
    settle();
    EXPECT_EQ(router_->findWindow("RFCombiner", g1), nullptr);
    EXPECT_NE(router_->findWindow("RFCombiner", g2), nullptr);
}

TEST_F(RouterTest, RefusesValuesOfTheWrongKindAndUnknownIdentifiers)
{
    // A UUID offered to an App2View scene and an App2View to a UUID scene are both refused, so
    // together with the unknown identifier no window opens at all.
    router_->open("LCDButtons", qvstore::Uuid::random());
    router_->open("RFCombiner", App2View::unnamed());
    router_->open("NoSuchWindow");
    EXPECT_TRUE(router_->allWindows().empty());
    EXPECT_EQ(logCount("No window has the identifier NoSuchWindow"), 1u);
}

TEST_F(RouterTest, ConnectionStartAndStopGoThroughTheRouterAsWindowActions)
{
    // The router serves as the WindowActions the connection manager is given, so opening and
    // dismissing through that interface follows the same one-window-per-value rule.
    WindowActions& actions = *router_;
    const App2View panel(true, qvstore::Uuid::random());
    actions.openWindow("Buttons", panel);
    actions.openWindow("Buttons", panel);
    EXPECT_EQ(router_->windows("Buttons").size(), 1u);
    actions.dismissWindow("Buttons", panel);
    settle();
    EXPECT_TRUE(router_->windows("Buttons").empty());
}

TEST_F(RouterTest, DestroyingTheRouterClosesItsWindows)
{
    router_->open("About");
    router_->open("Gauges");
    // QPointer clears itself when the window is destroyed, which here happens inside the router's
    // destructor with no settle call; TearDown later resets the already empty router_.
    QPointer<QMainWindow> about = router_->windows("About").front();
    router_.reset();
    EXPECT_TRUE(about.isNull());
}

} // namespace
