#pragma once

// Sends one front-panel key to a panel's selected connection.
//
// Every window that presses keys on an amplifier (the panels, the RF
// combiner) goes through here: the selection's live connection is looked up
// through the registry (whose look-ups take and release its lock, so this
// must never be called with the lock held), a connection that is not
// Connected gets nothing, otherwise the key's request is queued at Urgent
// priority; a CAT key then steps the connection's CAT key counter.
//
// Main thread only.

#include "codec/Protocol.h"
#include "store/Uuid.h"

#include <optional>

class DMRoot;

// True when the request was queued.
bool sendPanelKey(DMRoot& dataModel, const std::optional<qvstore::Uuid>& selection, enumRequestMessageType request);
