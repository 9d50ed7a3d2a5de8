#pragma once

// The value a panel window is opened with: whether it was opened for one
// particular connection, and that connection's identifier. The window
// groups of the panels are keyed by it, so opening and dismissing address
// exactly the window of one connection.
//
// A plain value type; any thread.

#include "store/Uuid.h"

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <optional>

struct App2View {
    // Only meaningful when containsConnectionID is true.
    bool containsConnectionID = false;
    qvstore::Uuid connectionID;

    App2View() = default;
    App2View(bool contains, qvstore::Uuid id) : containsConnectionID(contains), connectionID(id) { }

    // The value a panel window gets when it is opened without one: it names
    // no connection and carries a fresh identifier.
    static App2View unnamed() { return App2View(false, qvstore::Uuid::random()); }

    friend bool operator==(const App2View&, const App2View&) = default;

    // The keyed coded form: a JSON object with "containsConnectionID" then
    // "connectionID" (the identifier in its standard text form).
    QByteArray encode() const;
    // Both keys must be present with the right types; other keys are not
    // ours and are ignored. Anything else gives no value.
    static std::optional<App2View> decode(const QByteArray& coded);
};

template <>
struct std::hash<App2View> {
    std::size_t operator()(const App2View& v) const noexcept;
};
