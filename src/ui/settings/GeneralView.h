#pragma once

// The General page of the application settings: window, statistics,
// announcement and log settings, and a Defaults button.
//
// Every control writes into the page's settings row at once. The four log
// settings also reach the running file logger, each right after its field
// really changed (stored rows notify on every assignment, so the page keeps
// the values it last applied and compares), whatever changed it: the
// control, Defaults, another window editing the same row, or the page
// moving from its fresh row to the stored one. The logger's file name is
// left to the next start.
//
// Main thread only.

#include "ui/settings/AppSettingsPage.h"

#include <cstdint>
#include <string>

class AccessibleValueRow;
class QCheckBox;
class QComboBox;
class QPushButton;
class Stepper;

class GeneralView : public AppSettingsPage {
    Q_OBJECT

public:
    GeneralView(qvstore::StoreContext& context, FileLogger& fileLogger, QWidget* parent = nullptr);
    ~GeneralView() override;

    // Puts the seven General settings back to a fresh row's values and logs
    // "Reset to defaults" under the logger's settings from before.
    void resetToDefaults();

    // --- parts, for tests and the accessibility tree
    QCheckBox* floatWindowSwitch() const { return float_; }
    QCheckBox* statisticsSwitch() const { return statistics_; }
    QCheckBox* announcementsSwitch() const { return announcements_; }
    QCheckBox* loggingSwitch() const { return logging_; }
    QComboBox* levelPicker() const { return level_; }
    Stepper* sizeStepper() const { return size_; }
    Stepper* countStepper() const { return count_; }
    AccessibleValueRow* sizeRow() const { return sizeRow_; }
    AccessibleValueRow* countRow() const { return countRow_; }
    QPushButton* defaultsButton() const { return defaults_; }

protected:
    void rowReplaced() override;

private:
    struct LogFields {
        bool logging;
        std::string level;
        std::uint64_t maxFileSize;
        std::uint64_t rotationCount;
    };
    static LogFields logFieldsOf(const DBModelApp& row);

    void watchRow();
    void showRow();
    void onFieldChanged(std::string_view field);
    // Hands every log field that differs from the last applied value to the
    // logger.
    void applyChangedLogFields();

    qvstore::Subscription rowWatch_;
    LogFields applied_;
    bool holdLogChanges_ = false;

    QCheckBox* float_ = nullptr;
    QCheckBox* statistics_ = nullptr;
    QCheckBox* announcements_ = nullptr;
    QCheckBox* logging_ = nullptr;
    QComboBox* level_ = nullptr;
    Stepper* size_ = nullptr;
    Stepper* count_ = nullptr;
    AccessibleValueRow* sizeRow_ = nullptr;
    AccessibleValueRow* countRow_ = nullptr;
    QPushButton* defaults_ = nullptr;
};
