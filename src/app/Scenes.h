#pragma once

// The program's seventeen windows, each declared once under the identifier
// by which everything else opens and closes it.
//
// A single window exists at most once; a window group has one window per
// value (a group's identifier for "RFCombiner", an App2View for the five
// panels) and a new valueless window each time it is opened by identifier
// alone. Plain data; any thread.

#include <QSize>

#include <array>
#include <optional>
#include <string_view>

enum class SceneKind { Single, Group };
enum class SceneValueType { None, Uuid, App2View };

struct Scene {
    std::string_view id;
    std::string_view title;
    SceneKind kind;
    SceneValueType valueType;
    // Whether the window's content reads the registry of live connections.
    bool usesRegistry;
    // The content size of a newly opened window; none: the content's own.
    std::optional<QSize> defaultSize;
};

inline constexpr std::size_t kSceneCount = 17;

// In order; "Main" first, the window shown at start-up.
const std::array<Scene, kSceneCount>& allScenes();
// Null for an unknown identifier.
const Scene* findScene(std::string_view id);
