#pragma once

// The editor of one stored connection: identity (enable, name, amplifier
// model), interfacing (serial or network, Modbus wake and sleep), actions,
// miscellaneous (default windows, LCD colour) and the spoken report, each a
// section that owns its controls (ConnectionSections.h,
// ConnectionInterfacing.h).
//
// Every control writes its field of the connection row (or its announcement
// row) the moment the user changes it; the main context's automatic save
// stores it. Controls follow the rows: a row notifies on every assignment,
// and the editor re-reads what it shows then (a text field only when its
// text differs, so typing keeps the cursor). Only LoadData and the default
// window switches save explicitly.
//
// While the connection's live link is anything but closed the link settings
// are locked (disabled) and a red warning says so; the lock follows the
// link's state as it changes, without rebuilding the editor.
//
// Threads: main thread only. Lifetime: made by the connections window for
// the selected row and destroyed when the selection moves; the store
// context, registry and logger outlive it.

#include <QWidget>

#include "control/DMRoot.h"
#include "store/Store.h"
#include "support/IPUtils.h"
#include "support/SerialInterfaces.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ActionsSection;
class AudibleReportSection;
class FileLogger;
class IdentitySection;
class InterfacingSection;
class MiscellaneousSection;
class QComboBox;
class QLabel;
class StateLamp;

class ConnectionView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kLockWarning = "Some settings may not be changed whilst connected";

    struct Services {
        qvstore::StoreContext& modelContext;
        DMRoot& dataModel;
        FileLogger& fileLogger;
        // The computer's serial device paths.
        std::function<std::vector<std::string>()> serialDevices;
        // Whether the user may not open a device; the list marks those.
        std::function<bool(const std::string&)> serialDeviceRefused = SerialDeviceRefused;
    };

    // shownBefore: the amplifier model the previous editor of this window
    // showed, when the selection moved here from another connection (the
    // bit-rate rule runs when it differs); none when the editor is first
    // shown.
    ConnectionView(std::shared_ptr<DBModelConnection> connection, std::shared_ptr<DBModelAnnounce> announcement,
                   Services services, std::optional<std::shared_ptr<DBModelAmplifier>> shownBefore = std::nullopt,
                   QWidget* parent = nullptr);
    ~ConnectionView() override;

    const std::shared_ptr<DBModelConnection>& connection() const { return connection_; }
    // The amplifier model the editor shows now.
    const std::shared_ptr<DBModelAmplifier>& shownAmplifier() const { return shownAmplifier_; }

    // Repairs and prepares what the editor shows: a missing amplifier model,
    // missing default-window rows (saved one by one), the device list (with
    // a stored device the system no longer lists) and both endpoint checks.
    void LoadData();

    // --- view state
    const std::vector<std::string>& interfaces() const;
    const ValidateNetEndpointResult& validNetID() const { return ValidNetID; }
    const ValidateNetEndpointResult& validModBusEndpoint() const { return ValidModBusEndpoint; }
    bool locked() const { return locked_; }

    // --- sections and controls, for tests and the accessibility tree
    IdentitySection* identity() const { return identity_; }
    QComboBox* amplifierPicker() const { return amplifierPicker_; }
    InterfacingSection* interfacing() const { return interfacing_; }
    ActionsSection* actions() const { return actions_; }
    MiscellaneousSection* miscellaneous() const { return miscellaneous_; }
    AudibleReportSection* audibleReport() const { return audibleReport_; }
    QLabel* lockWarning() const { return lockWarning_; }
    // The controls the lock disables, in the order the form shows them.
    std::vector<QWidget*> lockedControls() const;

private:
    QWidget* buildForm(QWidget* parent, std::function<bool(const std::string&)> serialDeviceRefused);
    void onConnectionField(std::string_view field);
    void syncConnection();
    void syncAmplifierPicker();
    void watchAmplifierRow();
    void amplifierChanged();
    void applyLock();

    std::shared_ptr<DBModelConnection> connection_;
    std::shared_ptr<DBModelAnnounce> announcement_;
    qvstore::StoreContext& modelContext_;
    DMRoot& dataModel_;
    FileLogger& fileLogger_;
    std::function<std::vector<std::string>()> serialDevices_;

    ValidateNetEndpointResult ValidNetID;
    ValidateNetEndpointResult ValidModBusEndpoint;
    std::shared_ptr<DBModelAmplifier> shownAmplifier_;
    bool locked_ = false;

    std::shared_ptr<qvstore::LiveQuery<DBModelDefaultWindow>> defaultWindows_;
    std::shared_ptr<qvstore::LiveQuery<DBModelWindowType>> windowTypes_;
    std::shared_ptr<qvstore::LiveQuery<DBModelAmplifier>> amplifiers_;
    qvstore::Subscription connectionWatch_;
    qvstore::Subscription amplifierRowWatch_;
    qvstore::Subscription amplifiersQueryWatch_;
    std::vector<std::shared_ptr<DBModelAmplifier>> pickerAmplifiers_;

    StateLamp* linkState_ = nullptr;
    IdentitySection* identity_ = nullptr;
    QComboBox* amplifierPicker_ = nullptr;
    InterfacingSection* interfacing_ = nullptr;
    ActionsSection* actions_ = nullptr;
    MiscellaneousSection* miscellaneous_ = nullptr;
    AudibleReportSection* audibleReport_ = nullptr;
    QLabel* lockWarning_ = nullptr;
};
