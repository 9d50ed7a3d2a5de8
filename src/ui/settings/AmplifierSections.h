#pragma once

// The sections the amplifier model editor is built from, top to bottom:
// name and protocol, identification, thermal sensors, RF power ranges and
// the PA limits.
//
// Each section owns its controls, writes its fields of the row as the user
// edits them and shows them again when the row tells of a change (follow);
// the editor hands every change of the row to every section.
//
// Main thread only. Lifetime: children of the editor, which outlives none
// of them.

#include <QWidget>
// After the Qt headers: moc cannot read the standard headers the store
// includes unless a Qt header came first.
#include "store/Store.h"

#include <memory>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class RangeIntegerField;

class AmplifierSection : public QWidget {
    Q_OBJECT

public:
    AmplifierSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent);

    // Shows `field` of the row again after it changed. Every assignment
    // notifies, also the section's own writes: a control is only touched
    // when it shows something else, so typing keeps its cursor.
    virtual void follow(std::string_view field) = 0;

protected:
    // Lays the section out as its bold title over a group box; the box's
    // rows.
    QVBoxLayout* titledBox(const QString& title);

    const std::shared_ptr<DBModelAmplifier> amplifier_;
};

// The name field and the protocol picker (one of the three known texts;
// another stored text selects none).
class AmplifierNameSection final : public AmplifierSection {
    Q_OBJECT

public:
    AmplifierNameSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent);
    void follow(std::string_view field) override;

    QLineEdit* nameField() const { return name_; }
    QComboBox* protocolPicker() const { return protocol_; }

private:
    void showProtocol();

    QLineEdit* name_ = nullptr;
    QComboBox* protocol_ = nullptr;
};

// The Status Message identifier; the section is shown only while the
// protocol is not a Rev 2.0 one.
class IdentificationSection final : public AmplifierSection {
    Q_OBJECT

public:
    IdentificationSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent);
    void follow(std::string_view field) override;

    QLineEdit* identifierField() const { return identifier_; }

private:
    void showProtocol();

    QLineEdit* identifier_ = nullptr;
};

// One switch per temperature the amplifier reports.
class ThermalSensorsSection final : public AmplifierSection {
    Q_OBJECT

public:
    ThermalSensorsSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent);
    void follow(std::string_view field) override;

    QCheckBox* upperSwitch() const { return upper_; }
    QCheckBox* lowerSwitch() const { return lower_; }
    QCheckBox* combinerSwitch() const { return combiner_; }

private:
    QCheckBox* upper_ = nullptr;
    QCheckBox* lower_ = nullptr;
    QCheckBox* combiner_ = nullptr;
};

// The Half/Full switch and the power level fields: Low, Mid and High, or
// Half and Full (the mid row hidden) while the switch is on.
class PowerRangesSection final : public AmplifierSection {
    Q_OBJECT

public:
    PowerRangesSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent);
    void follow(std::string_view field) override;

    QCheckBox* halfFullSwitch() const { return halfFull_; }
    QLabel* lowLabel() const { return lowLabel_; }
    QLabel* highLabel() const { return highLabel_; }
    QWidget* midRow() const { return midRow_; }
    RangeIntegerField* lowField() const { return low_; }
    RangeIntegerField* midField() const { return mid_; }
    RangeIntegerField* highField() const { return high_; }

private:
    void showLevels();

    QCheckBox* halfFull_ = nullptr;
    QLabel* lowLabel_ = nullptr;
    QLabel* highLabel_ = nullptr;
    QWidget* midRow_ = nullptr;
    RangeIntegerField* low_ = nullptr;
    RangeIntegerField* mid_ = nullptr;
    RangeIntegerField* high_ = nullptr;
};

// The upper limits of the PA voltage and current.
class PALimitsSection final : public AmplifierSection {
    Q_OBJECT

public:
    PALimitsSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent);
    void follow(std::string_view field) override;

    RangeIntegerField* voltsField() const { return volts_; }
    RangeIntegerField* ampsField() const { return amps_; }

private:
    RangeIntegerField* volts_ = nullptr;
    RangeIntegerField* amps_ = nullptr;
};
