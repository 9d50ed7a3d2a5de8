#pragma once

// The live connection a panel shows: the first Connection in the registry's
// list with the selected identifier. Read without the registry lock, as
// every panel draws: the list changes only on the main thread and never
// shrinks while the program runs.

#include "control/DMRoot.h"

#include <optional>

inline Connection* liveConnection(const DMRoot& dataModel, const std::optional<qvstore::Uuid>& selection)
{
    if (!selection)
        return nullptr;
    for (const auto& connection : dataModel.connections()) {
        if (connection && connection->ConnectionID == *selection)
            return connection.get();
    }
    return nullptr;
}
