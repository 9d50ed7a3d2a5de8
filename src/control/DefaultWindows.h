#pragma once

// Opens or dismisses the panel windows a connection row has ticked as its
// default windows, each addressed by its window type's machine name and the
// value App2View(true, row's ConnectionID).
//
// Main thread.

#include "control/WindowActions.h"
#include "store/DBSchemaV1.h"

#include <functional>
#include <string>
#include <string_view>

class FileLogger;

using WindowAction = std::function<void(const std::string& id, const WindowValue& value)>;

// Performs `action` for every selected default-window row that has a window
// type, in the row's order, logging verb + "window <machineName> for
// connection <ID>" before each. True when the action ran at least once.
bool DefaultWindows(const DBModelConnection& row, const WindowAction& action, std::string_view verb,
                    FileLogger& logger);
