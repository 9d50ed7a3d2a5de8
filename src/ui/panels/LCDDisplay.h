#pragma once

// The live copy of the amplifier's LCD in a panel window: an LCDScreen fed
// from the panel's selection through its frame.
//
// Shows one of three things: the power-off picture (nothing selected, no
// live connection, the link closed, or no LCD text yet), the text panel
// (the LCD text in the connection's stored colour scheme), or nothing at
// all when the running connection's stored row is gone. It feeds the screen
// again only when an input changes: the selection's live connection, its
// link state or LCD text, the stored rows or the row's LCD colour.
//
// Main thread only. A child of its panel; the frame, the registry and the
// store context outlive it.

#include "ui/panels/LCDScreen.h"

#include "store/Store.h"
#include "ui/SignalSet.h"

#include <memory>

class Connection;
class PanelFrame;

class LCDDisplay : public LCDScreen {
    Q_OBJECT

public:
    LCDDisplay(PanelFrame& frame, qvstore::StoreContext& modelContext, Sizes sizes, QWidget* parent = nullptr);

private:
    void rewatchConnection(Connection* connection);
    void rewatchRow();
    void feed();

    PanelFrame& frame_;
    SignalSet liveWatches_;
    std::shared_ptr<qvstore::LiveQuery<DBSchemaV1::DBModelConnection>> dbConnections_;
    qvstore::Subscription queryWatch_;
    qvstore::Subscription rowWatch_;
    std::shared_ptr<DBSchemaV1::DBModelConnection> row_;
};
