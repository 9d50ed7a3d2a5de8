#pragma once

// The form that edits one amplifier model row.
//
// Every control writes straight into the row (text and choices as they
// change, numbers when the edit is committed with Return or by leaving the
// field) and follows the row when it changes elsewhere; the store's
// automatic saving writes the changes. The form never saves and never logs.
//
// Numbers go through RangeIntegerStyle: the row keeps what was typed, even
// outside the field's range; the field shows the value clamped into the
// range and turns red while the stored value lies outside it.
//
// Hidden parts keep their values: the Identification section while the
// protocol is a Rev 2.0 one, the mid power row while the levels are
// Half/Full.
//
// Main thread only. Lifetime: built for one row by the amplifier models
// window and discarded when the selection moves to another row.

#include "ui/settings/RangeIntegerField.h"

#include <QWidget>
// After the Qt headers: moc cannot read the standard headers the store
// includes unless a Qt header came first.
#include "store/Store.h"

#include <memory>
#include <vector>

class AmplifierNameSection;
class AmplifierSection;
class IdentificationSection;
class PALimitsSection;
class PowerRangesSection;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class ThermalSensorsSection;

class AmplifierView : public QWidget {
    Q_OBJECT

public:
    explicit AmplifierView(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent = nullptr);
    ~AmplifierView() override;

    const std::shared_ptr<DBModelAmplifier>& amplifier() const { return amplifier_; }

    // --- parts, for tests and the accessibility tree
    QLineEdit* nameField() const;
    QComboBox* protocolPicker() const;
    QWidget* identificationSection() const;
    QLineEdit* identifierField() const;
    QCheckBox* upperTemperatureSwitch() const;
    QCheckBox* lowerTemperatureSwitch() const;
    QCheckBox* combinerTemperatureSwitch() const;
    QCheckBox* halfFullSwitch() const;
    QLabel* lowLabel() const;
    QLabel* highLabel() const;
    QWidget* midRow() const;
    RangeIntegerField* lowField() const;
    RangeIntegerField* midField() const;
    RangeIntegerField* highField() const;
    RangeIntegerField* voltsField() const;
    RangeIntegerField* ampsField() const;

private:
    std::shared_ptr<DBModelAmplifier> amplifier_;
    qvstore::Subscription rowWatch_;

    AmplifierNameSection* names_ = nullptr;
    IdentificationSection* identification_ = nullptr;
    ThermalSensorsSection* thermal_ = nullptr;
    PowerRangesSection* powerRanges_ = nullptr;
    PALimitsSection* paLimits_ = nullptr;
    std::vector<AmplifierSection*> sections_;
};
