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

#include "ui/settings/RangeIntegerStyle.h"

#include <QLineEdit>
#include <QWidget>
// After the Qt headers: moc cannot read the standard headers the store
// includes unless a Qt header came first.
#include "store/Store.h"

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

// A numeric text field bound to one unsigned field of a row.
class RangeIntegerField : public QLineEdit {
    Q_OBJECT

public:
    using Getter = std::function<std::uint64_t()>;
    using Setter = std::function<void(std::uint64_t)>;

    RangeIntegerField(RangeIntegerStyle style, Getter get, Setter set, QWidget* parent = nullptr);

    const RangeIntegerStyle& style() const { return style_; }
    // Parses the text, stores the result and shows the stored value.
    void commit();
    // Shows the stored value (clamped) and its colour.
    void showStored();
    // Whether the stored value is flagged (drawn red).
    bool flagged() const { return flagged_; }

private:
    RangeIntegerStyle style_;
    Getter get_;
    Setter set_;
    bool flagged_ = false;
};

class AmplifierView : public QWidget {
    Q_OBJECT

public:
    explicit AmplifierView(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent = nullptr);
    ~AmplifierView() override;

    const std::shared_ptr<DBModelAmplifier>& amplifier() const { return amplifier_; }

    // --- parts, for tests and the accessibility tree
    QLineEdit* nameField() const { return name_; }
    QComboBox* protocolPicker() const { return protocol_; }
    QWidget* identificationSection() const { return identification_; }
    QLineEdit* identifierField() const { return identifier_; }
    QCheckBox* upperTemperatureSwitch() const { return upper_; }
    QCheckBox* lowerTemperatureSwitch() const { return lower_; }
    QCheckBox* combinerTemperatureSwitch() const { return combiner_; }
    QCheckBox* halfFullSwitch() const { return halfFull_; }
    QLabel* lowLabel() const { return lowLabel_; }
    QLabel* highLabel() const { return highLabel_; }
    QWidget* midRow() const { return midRow_; }
    RangeIntegerField* lowField() const { return low_; }
    RangeIntegerField* midField() const { return mid_; }
    RangeIntegerField* highField() const { return high_; }
    RangeIntegerField* voltsField() const { return volts_; }
    RangeIntegerField* ampsField() const { return amps_; }

private:
    void onFieldChanged(std::string_view field);
    void showProtocol();
    void showPowerLevels();
    RangeIntegerField* numberRow(QLayout* rows, QLabel*& label, const QString& labelText,
                                 const QString& title, RangeIntegerStyle style, RangeIntegerField::Getter get,
                                 RangeIntegerField::Setter set, const QString& accessibleName,
                                 const QString& hint, QWidget** rowOut = nullptr);

    std::shared_ptr<DBModelAmplifier> amplifier_;
    qvstore::Subscription rowWatch_;

    QLineEdit* name_ = nullptr;
    QComboBox* protocol_ = nullptr;
    QWidget* identification_ = nullptr;
    QLineEdit* identifier_ = nullptr;
    QCheckBox* upper_ = nullptr;
    QCheckBox* lower_ = nullptr;
    QCheckBox* combiner_ = nullptr;
    QCheckBox* halfFull_ = nullptr;
    QLabel* lowLabel_ = nullptr;
    QLabel* midLabel_ = nullptr;
    QLabel* highLabel_ = nullptr;
    QWidget* midRow_ = nullptr;
    RangeIntegerField* low_ = nullptr;
    RangeIntegerField* mid_ = nullptr;
    RangeIntegerField* high_ = nullptr;
    RangeIntegerField* volts_ = nullptr;
    RangeIntegerField* amps_ = nullptr;
};
