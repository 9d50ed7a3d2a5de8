/*
 * Builds the sections of the amplifier editor around one shared DBModelAmplifier row. Each
 * constructor lays out its controls, seeds them from the row, and only then connects user edits to
 * the row's setters. follow(field) is called with a changed field's name and updates only the
 * matching control, through syncText and syncCheck, which skip equal values, or through
 * RangeIntegerField::showStored. The stored protocol and the Half/Full flag drive visibility and
 * labels. The anonymous helpers share the row building: switchRow handles one flag, and numberRow
 * handles one ranged integer with aligned label widths.
 */
#include "ui/settings/AmplifierSections.h"

#include "codec/Protocol.h"
#include "ui/settings/RangeIntegerField.h"
#include "ui/widgets/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace formparts;

namespace {

// Compared against the stored protocol text, so any text other than the two Rev 2.0 values counts
// as not Rev 2.0.
bool isRev20(const std::string& protocol)
{
    return protocol == rawValue(enumInterfaceProtocols::Expert1kfaRev20)
        || protocol == rawValue(enumInterfaceProtocols::Expert1kfaRev20v1);
}

// Writing only on a difference keeps the cursor where it is while the user types, since each edit
// comes back through follow with the same text.
void syncText(QLineEdit* edit, const std::string& value)
{
    const QString text = QString::fromStdString(value);
    if (edit->text() != text)
        edit->setText(text);
}

// Skips the write when the box already shows the value, so following the section's own toggle
// changes nothing.
void syncCheck(QCheckBox* box, bool value)
{
    if (box->isChecked() != value)
        box->setChecked(value);
}

// A switch row bound to one flag of the row.
QCheckBox* switchRow(QVBoxLayout* rows, QWidget* parent, const std::shared_ptr<DBModelAmplifier>& amplifier,
                     const QString& label, const QString& hint, bool (DBModelAmplifier::*get)() const,
                     void (DBModelAmplifier::*set)(bool))
{
    // The box is seeded before the connection is made, so showing the stored value does not write
    // it back into the row.
    QCheckBox* box = toggle(label, hint, parent);
    box->setChecked(((*amplifier).*get)());
    // The lambda holds its own copy of the row's pointer. Using parent as the context drops the
    // connection together with the section.
    QObject::connect(box, &QCheckBox::toggled, parent, [amplifier, set](bool on) { ((*amplifier).*set)(on); });
    rows->addWidget(settingRow(label, box, parent));
    return box;
}

// The pieces are returned separately so a caller can keep the label to rename it, or the whole row
// to hide it.
struct NumberRow {
    QWidget* row = nullptr;
    QLabel* label = nullptr;
    RangeIntegerField* field = nullptr;
};

struct NumberTexts {
    const char* label;
    const char* title;
    const char* accessibleName;
    const char* hint;
};

// A row of a number field: its label, the field, a flexible space.
NumberRow numberRow(QVBoxLayout* rows, const NumberTexts& texts, RangeIntegerStyle style, RangeIntegerField::Getter get,
                    RangeIntegerField::Setter set)
{
    NumberRow out;
    out.row = new QWidget(rows->parentWidget());
    auto* layout = new QHBoxLayout(out.row);
    layout->setContentsMargins(0, 0, 0, 0);
    out.label = plainLabel(QString::fromLatin1(texts.label), out.row);
    // One label width for every number row, so the fields line up whichever
    // label ("Low:" or "Half:") is shown.
    const QFontMetrics metrics(out.label->font());
    int labelWidth = 0;
    for (const char* text : {"Low:", "Half:", "Mid:", "High:", "Full:", "Volts:", "Amps:"})
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::fromLatin1(text)));
    // Uses the widest of the seven possible labels in this font, plus 6 pixels, so the fields
    // start at the same x in every section.
    out.label->setMinimumWidth(labelWidth + 6);
    layout->addWidget(out.label, 0, Qt::AlignVCenter);
    out.field = new RangeIntegerField(style, std::move(get), std::move(set), out.row);
    out.field->setPlaceholderText(QString::fromLatin1(texts.title));
    // Wide enough for ten zero digits plus 16 pixels, whatever the field's range.
    out.field->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("0000000000")) + 16);
    describe(out.field, QString::fromLatin1(texts.accessibleName), QString::fromLatin1(texts.hint));
    layout->addWidget(out.field, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    rows->addWidget(out.row);
    return out;
}

} // namespace

// --- AmplifierSection

AmplifierSection::AmplifierSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent)
    : QWidget(parent),
      amplifier_(std::move(amplifier))
{
}

// Installs the section's top layout on this widget, so it can be called only once and only in a
// section that has no layout yet. groupBox fills rows through its out parameter.
QVBoxLayout* AmplifierSection::titledBox(const QString& title)
{
    auto* section = new QVBoxLayout(this);
    section->setContentsMargins(0, 0, 0, 0);
    section->addWidget(sectionTitle(title, this));
    QVBoxLayout* rows = nullptr;
    section->addWidget(groupBox(this, &rows));
    return rows;
}

// --- AmplifierNameSection

AmplifierNameSection::AmplifierNameSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent)
    : AmplifierSection(std::move(amplifier), parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(plainLabel(QStringLiteral("Name:"), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(QStringLiteral("Required"));
    describe(name_, QStringLiteral("Name"), QStringLiteral("Enter the name of this amplifier"));
    // Seeded before connecting, and textEdited fires only on user edits, not on setText, so
    // neither seeding nor follow writes back.
    name_->setText(QString::fromStdString(amplifier_->name()));
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { amplifier_->setName(text.toStdString()); });
    nameRow->addWidget(name_, 1);
    column->addLayout(nameRow);

    auto* protocolRow = new QHBoxLayout;
    protocolRow->addWidget(plainLabel(QStringLiteral("Protocol:"), this));
    protocol_ = new QComboBox(this);
    protocol_->setObjectName(QStringLiteral("interfaceProtocol"));
    describe(protocol_, QStringLiteral("Protocol:"), QStringLiteral("Select the communication protocol"));
    // The item texts are the raw stored values, which is what lets showProtocol find the stored
    // protocol by text.
    for (enumInterfaceProtocols p : allInterfaceProtocols())
        protocol_->addItem(QString::fromStdString(std::string(rawValue(p))));
    // activated fires only for a user choice, not for setCurrentIndex in showProtocol. Following
    // therefore never writes back, and a cleared index is ignored.
    connect(protocol_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            amplifier_->setInterfaceProtocol(protocol_->itemText(index).toStdString());
    });
    protocolRow->addWidget(protocol_);
    protocolRow->addStretch(1);
    column->addLayout(protocolRow);

    showProtocol();
}

void AmplifierNameSection::follow(std::string_view field)
{
    // Names are matched as the row's field names. Any other field is ignored.
    if (field == "name")
        syncText(name_, amplifier_->name());
    else if (field == "interfaceProtocol")
        showProtocol();
}

void AmplifierNameSection::showProtocol()
{
    // Another stored text selects none of the three.
    protocol_->setCurrentIndex(protocol_->findText(QString::fromStdString(amplifier_->interfaceProtocol()),
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// --- IdentificationSection

IdentificationSection::IdentificationSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent)
    : AmplifierSection(std::move(amplifier), parent)
{
    setObjectName(QStringLiteral("identification"));
    QVBoxLayout* rows = titledBox(QStringLiteral("Identification"));
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(QStringLiteral("Status Message identifier:"), this));
    identifier_ = new QLineEdit(this);
    identifier_->setObjectName(QStringLiteral("StatusMessageIDentifier"));
    identifier_->setPlaceholderText(QStringLiteral("Enter the Status Message identifier"));
    describe(identifier_, QStringLiteral("Enter the Status Message identifier"),
             QStringLiteral("Enter the Status Message identifier"));
    identifier_->setText(QString::fromStdString(amplifier_->StatusMessageIDentifier()));
    connect(identifier_, &QLineEdit::textEdited, this,
            [this](const QString& text) { amplifier_->setStatusMessageIDentifier(text.toStdString()); });
    row->addWidget(identifier_, 1);
    rows->addLayout(row);

    // Visibility is set once here. Afterwards it changes only when the editor forwards an
    // interfaceProtocol change, such as one written by AmplifierNameSection.
    showProtocol();
}

void IdentificationSection::follow(std::string_view field)
{
    if (field == "StatusMessageIDentifier")
        syncText(identifier_, amplifier_->StatusMessageIDentifier());
    else if (field == "interfaceProtocol")
        showProtocol();
}

void IdentificationSection::showProtocol()
{
    // Hidden, the field keeps its value.
    setVisible(!isRev20(amplifier_->interfaceProtocol()));
}

// --- ThermalSensorsSection

ThermalSensorsSection::ThermalSensorsSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent)
    : AmplifierSection(std::move(amplifier), parent)
{
    QVBoxLayout* rows = titledBox(QStringLiteral("Thermal sensors"));
    upper_ = switchRow(rows, this, amplifier_, QStringLiteral("Upper heatsink"),
                       QStringLiteral("Enable if the upper heatsink temperature is available"),
                       &DBModelAmplifier::upperTemperature, &DBModelAmplifier::setUpperTemperature);
    lower_ = switchRow(rows, this, amplifier_, QStringLiteral("Lower heatsink"),
                       QStringLiteral("Enable if the lower heatsink temperature is available"),
                       &DBModelAmplifier::lowerTemperature, &DBModelAmplifier::setLowerTemperature);
    combiner_ = switchRow(rows, this, amplifier_, QStringLiteral("Combiner"),
                          QStringLiteral("Enable if the combiner temperature is available"),
                          &DBModelAmplifier::combinerTemperature, &DBModelAmplifier::setCombinerTemperature);
}

void ThermalSensorsSection::follow(std::string_view field)
{
    // Each switch is refreshed only for its own field.
    if (field == "upperTemperature")
        syncCheck(upper_, amplifier_->upperTemperature());
    else if (field == "lowerTemperature")
        syncCheck(lower_, amplifier_->lowerTemperature());
    else if (field == "combinerTemperature")
        syncCheck(combiner_, amplifier_->combinerTemperature());
}

// --- PowerRangesSection

PowerRangesSection::PowerRangesSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent)
    : AmplifierSection(std::move(amplifier), parent)
{
    QVBoxLayout* rows = titledBox(QStringLiteral("RF Power ranges"));
    halfFull_ = switchRow(rows, this, amplifier_, QStringLiteral("Amplifier uses: Half/Full"),
                          QStringLiteral("Enable if the RF power bands are expressed as Half/Full"),
                          &DBModelAmplifier::pwrHalfFull, &DBModelAmplifier::setPwrHalfFull);

    // The getter and setter lambdas each capture this copy, so the fields reach the row without
    // going through the section.
    const auto a = amplifier_;
    // The ranges are Low 250 to 5000, and Mid and High 500 to 5000, matching their hint texts.
    const NumberRow low = numberRow(
        rows, {"Low:", "Enter value", "RF Range Low", "Enter a value between 250 and 5000"},
        RangeIntegerStyle(250, 5000), [a] { return a->RFRangeLow(); }, [a](std::uint64_t v) { a->setRFRangeLow(v); });
    const NumberRow mid = numberRow(
        rows, {"Mid:", "Enter value", "RF Range Mid", "Enter a value between 500 and 5000"},
        RangeIntegerStyle(500, 5000), [a] { return a->RFRangeMid(); }, [a](std::uint64_t v) { a->setRFRangeMid(v); });
    const NumberRow high = numberRow(
        rows, {"High:", "Enter value", "RF Range High", "Enter a value between 500 and 5000"},
        RangeIntegerStyle(500, 5000), [a] { return a->RFRangeHigh(); }, [a](std::uint64_t v) { a->setRFRangeHigh(v); });
    // Only what follow and showLevels use is kept: both labels for renaming, the mid row for
    // hiding, and the fields for showStored.
    lowLabel_ = low.label;
    low_ = low.field;
    midRow_ = mid.row;
    mid_ = mid.field;
    highLabel_ = high.label;
    high_ = high.field;

    // This must run after the members above are assigned, because showLevels dereferences them.
    showLevels();
}

void PowerRangesSection::follow(std::string_view field)
{
    // A Half/Full change needs both the switch refresh and the relabelling. The level fields keep
    // their values.
    if (field == "pwrHalfFull") {
        syncCheck(halfFull_, amplifier_->pwrHalfFull());
        showLevels();
    } else if (field == "RFRangeLow") {
        low_->showStored();
    } else if (field == "RFRangeMid") {
        mid_->showStored();
    } else if (field == "RFRangeHigh") {
        high_->showStored();
    }
}

void PowerRangesSection::showLevels()
{
    // Hidden, the mid field keeps its value.
    const bool halfFull = amplifier_->pwrHalfFull();
    // With pwrHalfFull on, the labels read Half: and Full: and the mid row is hidden. With it off,
    // the section shows Low:, Mid: and High:.
    midRow_->setVisible(!halfFull);
    lowLabel_->setText(halfFull ? QStringLiteral("Half:") : QStringLiteral("Low:"));
    highLabel_->setText(halfFull ? QStringLiteral("Full:") : QStringLiteral("High:"));
}

// --- PALimitsSection

PALimitsSection::PALimitsSection(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent)
    : AmplifierSection(std::move(amplifier), parent)
{
    QVBoxLayout* rows = titledBox(QStringLiteral("Upper PA Volts and Amps ranges"));
    const auto a = amplifier_;
    // Only the field is kept. Its row and label stay alive as children of the section.
    volts_ =
        numberRow(
            rows, {"Volts:", "Volts ", "Set Volts upper range", "Enter a value between 10 and 500"},
            RangeIntegerStyle(10, 500), [a] { return a->PAVoltsMax(); }, [a](std::uint64_t v) { a->setPAVoltsMax(v); })
            .field;
    amps_ =
        numberRow(
            rows, {"Amps:", "Amps", "Set Amps upper range", "Enter a value between 10 and 500"},
            RangeIntegerStyle(10, 500), [a] { return a->PAAmpsMax(); }, [a](std::uint64_t v) { a->setPAAmpsMax(v); })
            .field;
}

void PALimitsSection::follow(std::string_view field)
{
    // Each field reloads its stored value only when its own field changed.
    if (field == "PAVoltsMax")
        volts_->showStored();
    else if (field == "PAAmpsMax")
        amps_->showStored();
}
