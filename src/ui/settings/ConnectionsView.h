#pragma once

// The connections window: every stored connection by name with a lamp in
// its live link's colour, Add and Delete, and the selected connection's
// editor.
//
// Add makes a fully linked connection (announcement row, first amplifier
// model by name, first serial device, one default-window row per window
// type) and saves once; Delete removes the selected row and saves (the
// store's delete rules take its announcement, default windows and group
// memberships with it). Delete is enabled only while the connection's live
// link is closed, and follows the link without reselecting.
//
// Threads: main thread only. Lifetime: the content of the "Connections"
// window; the store context, registry and logger outlive it.

#include <QPointer>
#include <QWidget>

#include "control/DMRoot.h"
#include "store/Store.h"
#include "ui/settings/SettingsFrame.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ConnectionView;
class FileLogger;

class ConnectionsView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kPrompt = "Select a Connection from the List on the left";

    ConnectionsView(qvstore::StoreContext& modelContext, DMRoot& dataModel, FileLogger& fileLogger,
                    std::function<std::vector<std::string>()> serialDevices, QWidget* parent = nullptr);
    ~ConnectionsView() override;

    SettingsFrameOf<DBModelConnection>& frame() const { return *frame_; }
    // The editor shown, or null.
    ConnectionView* editor() const;

    void addConnection();
    void deleteConnection(const std::shared_ptr<DBModelConnection>& connection);

private:
    QWidget* makeEditor(const std::shared_ptr<DBModelConnection>& connection, QWidget* parent);

    qvstore::StoreContext& modelContext_;
    DMRoot& dataModel_;
    FileLogger& fileLogger_;
    std::function<std::vector<std::string>()> serialDevices_;
    std::shared_ptr<qvstore::LiveQuery<DBModelWindowType>> windowTypes_;
    std::shared_ptr<qvstore::LiveQuery<DBModelAmplifier>> amplifiers_;
    SettingsFrameOf<DBModelConnection>* frame_ = nullptr;
    // The editor last built, while the selection has stayed on connections
    // with editors: a new one compares the amplifier model it shows.
    QPointer<ConnectionView> lastEditor_;
};
