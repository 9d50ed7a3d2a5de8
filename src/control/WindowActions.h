#pragma once

// How the connection control asks the window system to open and dismiss
// windows, without knowing about widgets.
//
// A window is addressed by the identifier of its window group ("LCDButtons",
// "RFCombiner", ...) together with the value it presents: a panel window an
// App2View, the RF combiner window a group identifier, a single window none.
//
// Threads: called on the main thread only. The application implements it
// with its window router; tests record the calls.

#include "control/App2View.h"
#include "store/Uuid.h"

#include <string>
#include <variant>

using WindowValue = std::variant<std::monostate, qvstore::Uuid, App2View>;

class WindowActions {
public:
    virtual ~WindowActions() = default;

    // Opens (or brings forward) the window of group `id` showing `value`.
    virtual void openWindow(const std::string& id, const WindowValue& value) = 0;
    // Closes the window of group `id` showing `value`; a window showing
    // another value is left alone.
    virtual void dismissWindow(const std::string& id, const WindowValue& value) = 0;
};
