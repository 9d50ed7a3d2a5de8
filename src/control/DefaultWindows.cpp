/*
 * Walks a connection row's default-window entries and hands each selected one that has a window
 * type to a caller-supplied action, so the same loop serves both opening and dismissing panel
 * windows.
 */
#include "control/DefaultWindows.h"

#include "support/FileLogger.h"

bool DefaultWindows(const DBModelConnection& row, const WindowAction& action, std::string_view verb, FileLogger& logger)
{
    const auto windows = row.DefaultWindows();
    // An empty list returns false at once, without any log line.
    if (windows.empty())
        return false;
    const qvstore::Uuid id = row.ConnectionID();
    const std::string idText = id.toString();
    bool performed = false;
    for (const auto& window : windows) {
        if (!window || !window->selected())
            continue;
        const auto type = window->WindowType();
        if (!type)
            continue;
        const std::string machineName = type->machineName();
        // verb is joined directly to "window ", so it must carry its own trailing space; "Opening
        // " gives "Opening window LCDPanel for connection <ID>".
        logger.Log(enumLogLevel::debug, "ConnectionManager", "DefaultWindows()",
                   std::string(verb) + "window " + machineName + " for connection " + idText);
        // When the action is empty the entry is still logged and still makes the result true.
        if (action)
            action(machineName, App2View(true, id));
        performed = true;
    }
    return performed;
}
