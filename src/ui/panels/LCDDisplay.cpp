/*
 * Keeps an LCDScreen showing the selected connection's LCD text. It combines the live Connection
 * from the frame, the stored connection rows from a live query sorted by name, and the LCD colour
 * of the matching row. Every change to these inputs reruns rewatchRow where the matching row could
 * change, and then ends in feed, which chooses between picture, nothing and text.
 */
#include "ui/panels/LCDDisplay.h"

#include "link/Connection.h"
#include "ui/LCDColours.h"
#include "ui/panels/PanelFrame.h"

LCDDisplay::LCDDisplay(PanelFrame& frame, qvstore::StoreContext& modelContext, Sizes sizes, QWidget* parent)
    : LCDScreen(sizes, parent),
      frame_(frame)
{
    qvstore::FetchDescriptor byName;
    byName.sortBy = qvstore::SortKey{"name", {}};
    dbConnections_ = modelContext.liveQuery<DBSchemaV1::DBModelConnection>(byName);
    // Rows can be added or removed, so the matching row is looked up again before each feed.
    queryWatch_ = dbConnections_->observe([this] {
        rewatchRow();
        feed();
    });

    // On a selection change, the connection's subscriptions are replaced first, then the row is
    // matched again, then the screen is fed once.
    connect(&frame_, &PanelFrame::selectedConnectionChanged, this, [this](Connection* c) {
        rewatchConnection(c);
        rewatchRow();
        feed();
    });
    rewatchConnection(frame_.selectedConnection());
    rewatchRow();
    feed();
}

void LCDDisplay::rewatchConnection(Connection* connection)
{
    liveWatches_.reset();
    if (!connection)
        return;
    liveWatches_.connect(&connection->state, &StateModel::StateChanged, this, &LCDDisplay::feed);
    liveWatches_.connect(&connection->UIP, &UIProperties::LCDContentChanged, this, &LCDDisplay::feed);
}

void LCDDisplay::rewatchRow()
{
    std::shared_ptr<DBSchemaV1::DBModelConnection> found;
    if (const Connection* live = frame_.selectedConnection()) {
        for (const auto& row : dbConnections_->rows()) {
            // Rows are matched by ConnectionID, and null rows are skipped.
            if (row && row->ConnectionID() == live->ConnectionID) {
                found = row;
                break;
            }
        }
    }
    // The same row, or still no row, keeps the existing subscription.
    if (found == row_)
        return;
    rowWatch_.reset();
    row_ = found;
    if (row_) {
        rowWatch_ = row_->observe([this](std::string_view field) {
            // Only the colour field affects what is shown, so changes to other fields are ignored.
            if (field == "LCDPanelColour")
                feed();
        });
    }
}

void LCDDisplay::feed()
{
    const Connection* live = frame_.selectedConnection();
    // The order of the checks matters: a closed link or an empty LCD text shows the picture even
    // when no stored row exists.
    if (!live || live->state.State() == enumStateModelStates::InterfaceClosed || live->UIP.LCDContent().isEmpty())
        showPicture();
    else if (!row_)
        showNothing();
    else
        showText(live->UIP.LCDContent(), lcdColoursFromRaw(row_->LCDPanelColour()).value_or(enumLCDColours::CoolBlue));
}
