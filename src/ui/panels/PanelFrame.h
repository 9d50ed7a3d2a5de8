#pragma once

// The frame every operating panel window shares: which connection the panel
// shows, and the header row through which the operator chooses it.
//
// The frame is the header widget itself: [leading element] <stretch>
// [connection picker] [state lamp] [pin]. A panel puts it at the top of its
// own layout and builds everything else from the selection:
//
//     auto* frame = new PanelFrame(this, dataModel, modelContext, app2ViewObj, {});
//     frame->setLeadingWidget(myBadge);                 // optional
//     layout->addWidget(frame);
//
// and each part of the panel follows the selection through the frame alone,
// keeping its watches of the live objects in a SignalSet:
//
//     connect(&frame, &PanelFrame::selectedConnectionChanged, this, &MyPart::watchConnection);
//     connect(&frame, &PanelFrame::statusRecordChanged, this, &MyPart::watchStatus);
//     watchConnection(frame.selectedConnection());
//     watchStatus(frame.statusRecord());
//
// and reads the live objects from the frame when it refreshes.
//
// What the frame does by itself:
// - The picker lists "None" and one entry per started connection (in start
//   order) that has a live Connection, by its stored name; it is rebuilt
//   only when that (identifier, name) list changes, so an open pop-up is not
//   disturbed by unrelated registry traffic.
// - Each time the panel is shown by the program (restoring a minimised
//   window does not count) it loads the float setting and then chooses: the
//   connection the window was opened for when it is started, else the only
//   started connection whose link is not closed, else none.
// - When the ordered list of started identifiers changes and no longer holds
//   the selection, the selection becomes none; nothing is ever re-selected.
// - The lamp shows the selected connection's link-state colour; without a
//   live selection it is clear or white as the panel asks.
//
// Signals are the only way the frame tells its panel anything; there are no
// timers. selectionChanged fires when the selected identifier changes; the
// live Connection behind it is already resolved then.
// selectedConnectionChanged fires when the live Connection behind the
// selection changes (the operator chose, the automatic choice, the clearing
// rule, or a first start created the selected live object), after
// selectionChanged when both change; it is always followed by
// statusRecordChanged and flagsObjectChanged for the new connection. Those
// two also fire on their own whenever the selected connection's panel state
// replaces its status record (a Type 1 link does so for every status) or its
// flags object, so a panel reconnects its per-field watches in one place.
//
// Threads: main thread only. Reads the registry's lists without its lock (as
// every writer runs on the main thread and the live list only grows) and
// never calls a registry look-up with the lock held.
//
// Lifetime: a child of the panel it serves; the registry and the store
// context outlive every window.

// Qt's headers first: moc's own preprocessor cannot read <concepts>, which
// the standard headers below pull in unless Qt's configuration came first.
#include <QPointer>
#include <QWidget>

#include "link/Connection.h"

#include "control/App2View.h"
#include "store/Subscription.h"
#include "store/Uuid.h"
#include "ui/SignalSet.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class DMRoot;
class FloatControl;
class HWStatusFlags;
class ObservableStatusMessage;
class QComboBox;
class QHBoxLayout;
class StateLamp;

namespace qvstore {
class StoreContext;
}

class PanelFrame : public QWidget {
    Q_OBJECT

public:
    // The lamp's colour while no live connection is selected.
    enum class IdleLamp { Clear, White };

    struct Options {
        IdleLamp idleLamp = IdleLamp::White;
        // Whole frame: automatic choice on show and the pin. Off for a
        // panel that carries only the header and the clearing rule (it
        // starts at "None" and changes only by the picker).
        bool wholeFrame = true;
    };

    static constexpr const char* kPickerHint = "Select an active Connection";
    static constexpr const char* kNoneEntry = "None";

    // panel: the panel's content widget (the frame's parent); its shows
    // drive the automatic choice. value: what the window was opened with.
    PanelFrame(QWidget* panel, DMRoot& dataModel, qvstore::StoreContext& modelContext, App2View value, Options options);

    // The panel's own element at the left end of the header (replaces any
    // earlier one, which is deleted; null removes it).
    void setLeadingWidget(QWidget* widget);

    const App2View& app2ViewObj() const { return app2ViewObj_; }
    const std::optional<qvstore::Uuid>& selectedConnectionID() const { return selectedConnectionID_; }
    // What the picker does when the operator chooses an entry.
    void setSelectedConnectionID(std::optional<qvstore::Uuid> id);
    // The live Connection of the selection (first of the registry's list
    // with that identifier), or null.
    Connection* selectedConnection() const { return live_.data(); }
    // That connection's status record and flags object (null without a
    // live selection).
    ObservableStatusMessage* statusRecord() const;
    HWStatusFlags* flagsObject() const;

    // The automatic choice, as run on every showing (after the float step).
    void selectConnectionOnAppear();

    DMRoot& dataModel() const { return dataModel_; }
    // Null when the frame carries no pin.
    FloatControl* floatControl() const { return float_; }
    QComboBox* picker() const { return picker_; }
    StateLamp* lamp() const { return lamp_; }
    // The picker's entries as shown: "None" first, then one per started
    // connection with a live object, with their identifiers.
    std::vector<std::pair<QString, std::optional<qvstore::Uuid>>> pickerEntries() const;

signals:
    // The selection's identifier changed (also to or from none).
    void selectionChanged(const std::optional<qvstore::Uuid>& id);
    // The live Connection behind the selection changed (may be null).
    void selectedConnectionChanged(Connection* connection);
    // The selected connection's status record or flags object, after a
    // replacement or a change of connection (null without a connection).
    void statusRecordChanged(ObservableStatusMessage* record);
    void flagsObjectChanged(HWStatusFlags* flags);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using EntryList = std::vector<std::pair<qvstore::Uuid, std::string>>;

    EntryList currentEntries() const;
    std::vector<qvstore::Uuid> activeIds() const;
    void onActiveConnectionsChanged();
    void onConnectionsChanged();
    void refreshEntries();
    void rewatchNames();
    void syncPickerIndex();
    int pickerIndex() const;
    // Makes the selection's live Connection the followed one; true when it
    // changed (nothing is announced yet).
    bool takeLive();
    void announceLive();
    void resolveLive();
    void emitStatusRecord();
    void emitFlagsObject();

    QWidget* panel_;
    DMRoot& dataModel_;
    App2View app2ViewObj_;
    Options options_;

    std::optional<qvstore::Uuid> selectedConnectionID_;
    QPointer<Connection> live_;

    QHBoxLayout* row_ = nullptr;
    QPointer<QWidget> leading_;
    QComboBox* picker_ = nullptr;
    StateLamp* lamp_ = nullptr;
    FloatControl* float_ = nullptr;

    EntryList shownEntries_;
    std::vector<qvstore::Uuid> lastActiveIds_;
    // Name watches: each live connection's row swap and its row's name.
    SignalSet nameWatches_;
    std::vector<qvstore::Subscription> rowWatches_;
    SignalSet liveWatches_;
};
