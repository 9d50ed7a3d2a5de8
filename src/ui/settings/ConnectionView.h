#pragma once

// The editor of one stored connection: identity (enable, name, amplifier
// model), interfacing (serial or network, Modbus wake and sleep), actions,
// miscellaneous (default windows, LCD colour) and the spoken report.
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

#include <QPointer>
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

class FileLogger;
class LCDColourPicker;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;
class RadioButtonField;
class StateLamp;
class Stepper;
class Switch;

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
    const std::vector<std::string>& interfaces() const { return Interfaces; }
    const ValidateNetEndpointResult& validNetID() const { return ValidNetID; }
    const ValidateNetEndpointResult& validModBusEndpoint() const { return ValidModBusEndpoint; }
    bool locked() const { return locked_; }

    // --- controls, for tests and the accessibility tree
    struct Controls {
        Switch* enable = nullptr;
        QLineEdit* name = nullptr;
        QComboBox* amplifier = nullptr;
        RadioButtonField* serial = nullptr;
        RadioButtonField* network = nullptr;
        QGroupBox* serialBox = nullptr;
        QComboBox* interfacePicker = nullptr;
        QComboBox* bitRate = nullptr;
        Switch* raiseRTS = nullptr;
        Switch* dropRTS = nullptr;
        Switch* raiseDTR = nullptr;
        Switch* dropDTR = nullptr;
        QGroupBox* networkBox = nullptr;
        QLineEdit* netEndpoint = nullptr;
        QLabel* netPortText = nullptr;
        // One stepper per port, with arrows for steps of 1000, 100 and 1
        // (Page Up/Down take the first, Up/Down the last).
        Stepper* netPort = nullptr;
        Switch* modBusEnabled = nullptr;
        QGroupBox* modBusBox = nullptr;
        QLineEdit* modBusEndpoint = nullptr;
        QLabel* modBusPortText = nullptr;
        Stepper* modBusPort = nullptr;
        QCheckBox* modBusForOn = nullptr;
        Stepper* onUnit = nullptr;
        Stepper* onFunction = nullptr;
        Stepper* onRegister = nullptr;
        Stepper* onCommand = nullptr;
        QCheckBox* modBusForOff = nullptr;
        Stepper* offUnit = nullptr;
        Stepper* offFunction = nullptr;
        Stepper* offRegister = nullptr;
        Stepper* offCommand = nullptr;
        QPushButton* modBusReset = nullptr;
        Switch* autoConnect = nullptr;
        Switch* sendOffCmd = nullptr;
        // One per window type that has a row of this connection, in
        // humanName order.
        std::vector<std::pair<QLabel*, Switch*>> defaultWindows;
        Switch* dismissDefaultWindows = nullptr;
        LCDColourPicker* lcdColour = nullptr;
        QSlider* volume = nullptr;
        QLabel* volumeLabel = nullptr;
        QSlider* rate = nullptr;
        QLabel* rateLabel = nullptr;
        // The twelve report items, in table order (LEDs, memory bank, input
        // source, band, antenna, power level, output power, SWR before and
        // after the ATU, PA voltage, PA current, temperatures).
        std::vector<QCheckBox*> reportItems;
        QLabel* lockWarning = nullptr;
    };
    const Controls& controls() const { return c_; }
    // The controls the lock disables, in the order the form shows them.
    std::vector<QWidget*> lockedControls() const;

    // Writes the creation defaults into the twelve Modbus fields (never
    // modBusEnabled).
    void resetModbusDefaults();

private:
    // --- building
    QWidget* buildIdentity();
    QWidget* buildInterfacing();
    QGroupBox* buildSerialBox();
    QGroupBox* buildNetworkBox();
    QGroupBox* buildModbusBox();
    QWidget* buildActions();
    QWidget* buildMiscellaneous();
    QWidget* buildAudibleReport();

    // --- following the rows
    void onConnectionField(std::string_view field);
    void syncConnection();
    void syncInterfacing();
    void syncModbus();
    void syncActions();
    void syncAnnouncement();
    void syncReportItems();
    void syncAmplifierPicker();
    void syncInterfacePicker();
    void rebuildDefaultWindows();
    void watchAmplifierRow();
    void amplifierShown(std::shared_ptr<DBModelAmplifier> amplifier, bool runRule);
    void amplifierChanged();
    void applyLock();

    std::shared_ptr<DBModelConnection> connection_;
    std::shared_ptr<DBModelAnnounce> announcement_;
    qvstore::StoreContext& modelContext_;
    DMRoot& dataModel_;
    FileLogger& fileLogger_;
    std::function<std::vector<std::string>()> serialDevices_;
    std::function<bool(const std::string&)> serialDeviceRefused_;

    std::vector<std::string> Interfaces;
    ValidateNetEndpointResult ValidNetID;
    ValidateNetEndpointResult ValidModBusEndpoint;
    std::shared_ptr<DBModelAmplifier> shownAmplifier_;
    bool locked_ = false;

    std::shared_ptr<qvstore::LiveQuery<DBModelDefaultWindow>> defaultWindows_;
    std::shared_ptr<qvstore::LiveQuery<DBModelWindowType>> windowTypes_;
    std::shared_ptr<qvstore::LiveQuery<DBModelAmplifier>> amplifiers_;
    qvstore::Subscription connectionWatch_;
    qvstore::Subscription announcementWatch_;
    qvstore::Subscription amplifierRowWatch_;
    qvstore::Subscription defaultWindowsQueryWatch_;
    qvstore::Subscription windowTypesQueryWatch_;
    qvstore::Subscription amplifiersQueryWatch_;
    std::vector<qvstore::Subscription> defaultWindowRowWatches_;
    std::vector<std::pair<std::shared_ptr<DBModelWindowType>, std::shared_ptr<DBModelDefaultWindow>>> shownDefaultWindows_;
    std::vector<std::shared_ptr<DBModelAmplifier>> pickerAmplifiers_;

    Controls c_;
    StateLamp* linkState_ = nullptr;
    QVBoxLayout* defaultWindowRows_ = nullptr;
    QGridLayout* reportGrid_ = nullptr;
    bool syncing_ = false;
};
