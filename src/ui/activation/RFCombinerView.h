#pragma once

// The RF combiner panel: presses Tune, Operate, RF Power or Display on every
// connected amplifier of one group at once.
//
// Responsibilities: shows the group's name (or "Unknown Group" once the
// group is gone) and four keys. A press walks the stored memberships in the
// store's order and sends the key to each member whose live connection is
// Connected, through the panels' one key sender; members without a live
// connection take no part. The keys are disabled while any member that has
// a live connection is not Connected. Name and keys follow the stored
// groups and memberships, the registry's list and every link's state; the
// panel keeps no member list of its own and logs nothing.
//
// Threads: main thread only. Registry look-ups take and release the
// registry lock themselves; nothing here holds it.
//
// Lifetime: made by the window router for an "RFCombiner" window with a
// group identifier and destroyed with the window; the registry and the store
// context outlive it. Closing it leaves the group's connections as they are.

#include "codec/Protocol.h"
#include "control/DMRoot.h"
#include "store/Store.h"
#include "ui/SignalSet.h"

#include <QWidget>

#include <memory>
#include <vector>

class FloatControl;
class QLabel;
class QPushButton;

class RFCombinerView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kUnknownGroup = "Unknown Group";

    RFCombinerView(DMRoot& dataModel, qvstore::StoreContext& modelContext, const qvstore::Uuid& groupID,
                   QWidget* parent = nullptr);

    const qvstore::Uuid& groupID() const { return groupID_; }

    // The first stored group with this identifier's name, or "Unknown Group".
    QString groupDisplayName() const;
    // Queues the request at Urgent priority on every Connected member, in
    // the order of the stored memberships.
    void sendGroupCommand(enumRequestMessageType request);
    // True (keys disabled) as soon as one member with a live connection is
    // not Connected.
    bool isGroupNotReady() const;

    // --- what the window shows (tests, accessibility)
    QLabel* nameLabel() const { return name_; }
    QPushButton* tuneKey() const { return tune_; }
    QPushButton* operateKey() const { return operate_; }
    QPushButton* rfPowerKey() const { return rfPower_; }
    QPushButton* displayKey() const { return display_; }
    FloatControl& floatControl() const { return *float_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The connection identifiers of this group's members, in query order.
    std::vector<qvstore::Uuid> memberIDs() const;
    void watchRows();
    void watchLinks();
    void refresh();

    DMRoot& dataModel_;
    qvstore::StoreContext& modelContext_;
    const qvstore::Uuid groupID_;

    std::shared_ptr<qvstore::LiveQuery<DBModelGroup>> groups_;
    std::shared_ptr<qvstore::LiveQuery<DBModelGroupConnection>> groupConnections_;
    qvstore::Subscription groupsWatch_;
    qvstore::Subscription groupConnectionsWatch_;
    std::vector<qvstore::Subscription> rowWatches_;
    SignalSet linkWatches_;

    FloatControl* float_ = nullptr;
    QLabel* name_ = nullptr;
    QPushButton* tune_ = nullptr;
    QPushButton* operate_ = nullptr;
    QPushButton* rfPower_ = nullptr;
    QPushButton* display_ = nullptr;
};
