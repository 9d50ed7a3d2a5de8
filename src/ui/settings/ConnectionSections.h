#pragma once

// The connection editor's other sections: identity (enable and name),
// actions, miscellaneous (default windows, LCD colour) and the spoken
// report. The interfacing section is in ConnectionInterfacing.h.
//
// Every section owns its controls and writes its fields of the connection
// row (or the announcement row) the moment the user changes them; sync()
// shows them as the row holds them.
//
// Main thread only. Lifetime: children of the connection editor; the rows,
// the queries and the store context outlive them.

#include <QGroupBox>
#include <QWidget>
// After the Qt headers: moc cannot read the standard headers the store
// includes unless a Qt header came first.
#include "store/Store.h"

#include <memory>
#include <utility>
#include <vector>

class LCDColourPicker;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;
class Switch;

// "Enable" and the connection's name.
class IdentitySection final : public QWidget {
    Q_OBJECT

public:
    IdentitySection(std::shared_ptr<DBModelConnection> connection, QWidget* parent);

    // The name field only when its text differs, so typing keeps the cursor.
    void sync();

    Switch* enableSwitch() const { return enable_; }
    QLineEdit* nameField() const { return name_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    Switch* enable_ = nullptr;
    QLineEdit* name_ = nullptr;
};

// Auto connect on launch and the Off command on disconnect.
class ActionsSection final : public QGroupBox {
    Q_OBJECT

public:
    ActionsSection(std::shared_ptr<DBModelConnection> connection, QWidget* parent);

    void sync();

    Switch* autoConnect() const { return autoConnect_; }
    Switch* sendOffCmd() const { return sendOffCmd_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    Switch* autoConnect_ = nullptr;
    Switch* sendOffCmd_ = nullptr;
};

// The default windows (one switch per window type with a row of this
// connection, in humanName order, each saved the moment it is switched),
// closing them on stop, and the LCD colour.
class MiscellaneousSection final : public QGroupBox {
    Q_OBJECT

public:
    struct Sources {
        qvstore::StoreContext& modelContext;
        std::shared_ptr<qvstore::LiveQuery<DBModelDefaultWindow>> defaultWindows;
        // Sorted by humanName.
        std::shared_ptr<qvstore::LiveQuery<DBModelWindowType>> windowTypes;
    };

    // tabAfter: the control the default-window switches follow in the Tab
    // order, also those made after the form.
    MiscellaneousSection(std::shared_ptr<DBModelConnection> connection, Sources sources, QWidget* tabAfter,
                         QWidget* parent);
    ~MiscellaneousSection() override;

    // The closing switch and the colour.
    void sync();
    // The default-window rows, as the queries hold them now.
    void syncDefaultWindows();

    const std::vector<std::pair<QLabel*, Switch*>>& defaultWindows() const { return shown_; }
    Switch* dismissDefaultWindows() const { return dismissDefaultWindows_; }
    LCDColourPicker* lcdColour() const { return lcdColour_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    Sources sources_;
    QWidget* tabAfter_;
    qvstore::Subscription defaultWindowsWatch_;
    qvstore::Subscription windowTypesWatch_;
    std::vector<qvstore::Subscription> rowWatches_;
    std::vector<std::pair<std::shared_ptr<DBModelWindowType>, std::shared_ptr<DBModelDefaultWindow>>> rows_;
    std::vector<std::pair<QLabel*, Switch*>> shown_;
    QVBoxLayout* defaultWindowRows_ = nullptr;
    Switch* dismissDefaultWindows_ = nullptr;
    LCDColourPicker* lcdColour_ = nullptr;
};

// The spoken report: volume, speech rate and the items it includes. Which
// items are offered follows the connection's amplifier model.
class AudibleReportSection final : public QGroupBox {
    Q_OBJECT

public:
    AudibleReportSection(std::shared_ptr<DBModelConnection> connection, std::shared_ptr<DBModelAnnounce> announcement,
                         QWidget* parent);
    ~AudibleReportSection() override;

    void sync();
    // Shows the items the connection's amplifier model offers.
    void syncItems();

    QSlider* volume() const { return volume_; }
    QLabel* volumeLabel() const { return volumeLabel_; }
    QSlider* rate() const { return rate_; }
    QLabel* rateLabel() const { return rateLabel_; }
    // The twelve report items, in table order (LEDs, memory bank, input
    // source, band, antenna, power level, output power, SWR before and
    // after the ATU, PA voltage, PA current, temperatures).
    const std::vector<QCheckBox*>& reportItems() const { return reportItems_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    std::shared_ptr<DBModelAnnounce> announcement_;
    qvstore::Subscription announcementWatch_;
    QSlider* volume_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QSlider* rate_ = nullptr;
    QLabel* rateLabel_ = nullptr;
    std::vector<QCheckBox*> reportItems_;
    QGridLayout* reportGrid_ = nullptr;
    bool syncing_ = false;
};
