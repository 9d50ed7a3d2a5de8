/*
 * Holds a fixed table of the program's seventeen window descriptions. allScenes exposes it in
 * declaration order, and findScene looks up one entry by identifier.
 */
#include "app/Scenes.h"

namespace {

// Shorthand for "no default size" in the table rows below.
constexpr std::optional<QSize> none = std::nullopt;

// "Main" must stay first. Identifiers must be unique, because findScene returns the first match.
// Example: a new LCDButtons window gets 482 by 375 content, while LEDPanel uses its content's own
// size.
const std::array<Scene, kSceneCount> kScenes{{
    {"Main", "Quorvane", SceneKind::Single, SceneValueType::None, true, none},
    {"AppSettings", "Settings", SceneKind::Single, SceneValueType::None, true, none},
    {"About", "About", SceneKind::Single, SceneValueType::None, false, none},
    {"Connections", "Connection", SceneKind::Single, SceneValueType::None, true, none},
    {"Groups", "Group", SceneKind::Single, SceneValueType::None, true, none},
    {"Amplifiers", "Amplifier", SceneKind::Single, SceneValueType::None, true, none},
    {"ConnectionManager", "Connection manager", SceneKind::Single, SceneValueType::None, true, none},
    {"GroupManager", "Group manager", SceneKind::Single, SceneValueType::None, true, none},
    {"Announcements", "Announcements", SceneKind::Single, SceneValueType::None, true, none},
    {"DebugInfo", "Debug info", SceneKind::Single, SceneValueType::None, true, none},
    {"Welcome", "Welcome", SceneKind::Single, SceneValueType::None, false, none},
    {"RFCombiner", "RF Combiner", SceneKind::Group, SceneValueType::Uuid, true, none},
    {"LCDButtons", "LCD and Buttons", SceneKind::Group, SceneValueType::App2View, true, QSize(482, 375)},
    {"LCDPanel", "LCD panel", SceneKind::Group, SceneValueType::App2View, true, QSize(482, 300)},
    {"LEDPanel", "LED panel", SceneKind::Group, SceneValueType::App2View, true, none},
    {"Buttons", "Button panel", SceneKind::Group, SceneValueType::App2View, true, none},
    {"Gauges", "Gauges", SceneKind::Group, SceneValueType::App2View, true, none},
}};

} // namespace

const std::array<Scene, kSceneCount>& allScenes()
{
    return kScenes;
}

const Scene* findScene(std::string_view id)
{
    // A linear, case-sensitive comparison: "main" gives null and not the Main entry.
    for (const Scene& scene : kScenes) {
        if (scene.id == id)
            return &scene;
    }
    return nullptr;
}
