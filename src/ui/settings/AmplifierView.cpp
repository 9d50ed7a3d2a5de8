#include "ui/settings/AmplifierView.h"

#include "codec/Protocol.h"
#include "ui/widgets/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace formparts;

namespace {

QString fromStd(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isRev20(const std::string& protocol)
{
    return protocol == rawValue(enumInterfaceProtocols::Expert1kfaRev20) ||
           protocol == rawValue(enumInterfaceProtocols::Expert1kfaRev20v1);
}

// A row of a group box: the label, a flexible space, the control.
QWidget* spacedRow(const QString& text, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(text, row), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

RangeIntegerField::RangeIntegerField(RangeIntegerStyle style, Getter get, Setter set, QWidget* parent)
    : QLineEdit(parent), style_(style), get_(std::move(get)), set_(std::move(set))
{
    // Return and leaving the field both commit; a field the user only passed
    // through keeps the stored value, even one outside the range.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (isModified())
            commit();
    });
    showStored();
}

void RangeIntegerField::commit()
{
    const QByteArray typed = text().toUtf8();
    set_(style_.parseStrategy().parse(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size()))));
    showStored();
}

void RangeIntegerField::showStored()
{
    const std::uint64_t stored = get_();
    const QString shown = QString::fromStdString(style_.format(stored));
    if (text() != shown)
        setText(shown);
    setModified(false);
    flagged_ = !style_.contains(stored);
    // Red only while flagged; otherwise the inherited (primary) text colour.
    setPalette(QPalette());
    if (flagged_) {
        QPalette p = palette();
        p.setColor(QPalette::Text, QColor(Qt::red));
        setPalette(p);
    }
}

AmplifierView::AmplifierView(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent)
    : QWidget(parent), amplifier_(std::move(amplifier))
{
    setObjectName(QStringLiteral("AmplifierView"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("amplifierForm"));
    outer->addWidget(form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignTop);

    // Name
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(plainLabel(QStringLiteral("Name:"), form));
    name_ = new QLineEdit(form);
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(QStringLiteral("Required"));
    describe(name_, QStringLiteral("Name"), QStringLiteral("Enter the name of this amplifier"));
    name_->setText(fromStd(amplifier_->name()));
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { amplifier_->setName(text.toStdString()); });
    nameRow->addWidget(name_, 1);
    column->addLayout(nameRow);

    // Protocol
    auto* protocolRow = new QHBoxLayout;
    protocolRow->addWidget(plainLabel(QStringLiteral("Protocol:"), form));
    protocol_ = new QComboBox(form);
    protocol_->setObjectName(QStringLiteral("interfaceProtocol"));
    describe(protocol_, QStringLiteral("Protocol:"), QStringLiteral("Select the communication protocol"));
    for (enumInterfaceProtocols p : allInterfaceProtocols())
        protocol_->addItem(fromStd(rawValue(p)));
    connect(protocol_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            amplifier_->setInterfaceProtocol(protocol_->itemText(index).toStdString());
    });
    protocolRow->addWidget(protocol_);
    protocolRow->addStretch(1);
    column->addLayout(protocolRow);

    // Identification (Type 1 models only)
    identification_ = new QWidget(form);
    identification_->setObjectName(QStringLiteral("identification"));
    {
        auto* section = new QVBoxLayout(identification_);
        section->setContentsMargins(0, 0, 0, 0);
        section->addWidget(sectionTitle(QStringLiteral("Identification"), identification_));
        QVBoxLayout* rows = nullptr;
        section->addWidget(groupBox(identification_, &rows));
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(QStringLiteral("Status Message identifier:"), identification_));
        identifier_ = new QLineEdit(identification_);
        identifier_->setObjectName(QStringLiteral("StatusMessageIDentifier"));
        identifier_->setPlaceholderText(QStringLiteral("Enter the Status Message identifier"));
        describe(identifier_, QStringLiteral("Enter the Status Message identifier"),
                 QStringLiteral("Enter the Status Message identifier"));
        identifier_->setText(fromStd(amplifier_->StatusMessageIDentifier()));
        connect(identifier_, &QLineEdit::textEdited, this,
                [this](const QString& text) { amplifier_->setStatusMessageIDentifier(text.toStdString()); });
        row->addWidget(identifier_, 1);
        rows->addLayout(row);
    }
    column->addWidget(identification_);

    // Thermal sensors
    column->addWidget(sectionTitle(QStringLiteral("Thermal sensors"), form));
    {
        QVBoxLayout* rows = nullptr;
        column->addWidget(groupBox(form, &rows));
        auto sensor = [&](QCheckBox*& box, const QString& label, const QString& hint, bool value,
                          void (DBModelAmplifier::*setter)(bool)) {
            box = toggle(label, hint, form);
            box->setChecked(value);
            connect(box, &QCheckBox::toggled, this, [this, setter](bool on) { ((*amplifier_).*setter)(on); });
            rows->addWidget(spacedRow(label, box, form));
        };
        sensor(upper_, QStringLiteral("Upper heatsink"),
               QStringLiteral("Enable if the upper heatsink temperature is available"),
               amplifier_->upperTemperature(), &DBModelAmplifier::setUpperTemperature);
        sensor(lower_, QStringLiteral("Lower heatsink"),
               QStringLiteral("Enable if the lower heatsink temperature is available"),
               amplifier_->lowerTemperature(), &DBModelAmplifier::setLowerTemperature);
        sensor(combiner_, QStringLiteral("Combiner"),
               QStringLiteral("Enable if the combiner temperature is available"),
               amplifier_->combinerTemperature(), &DBModelAmplifier::setCombinerTemperature);
    }

    // RF power ranges
    column->addWidget(sectionTitle(QStringLiteral("RF Power ranges"), form));
    {
        QVBoxLayout* rows = nullptr;
        column->addWidget(groupBox(form, &rows));
        halfFull_ = toggle(QStringLiteral("Amplifier uses: Half/Full"),
                           QStringLiteral("Enable if the RF power bands are expressed as Half/Full"), form);
        halfFull_->setChecked(amplifier_->pwrHalfFull());
        connect(halfFull_, &QCheckBox::toggled, this, [this](bool on) { amplifier_->setPwrHalfFull(on); });
        rows->addWidget(spacedRow(QStringLiteral("Amplifier uses: Half/Full"), halfFull_, form));

        auto a = amplifier_;
        low_ = numberRow(rows, lowLabel_, QStringLiteral("Low:"), QStringLiteral("Enter value"),
                         RangeIntegerStyle(250, 5000), [a] { return a->RFRangeLow(); },
                         [a](std::uint64_t v) { a->setRFRangeLow(v); }, QStringLiteral("RF Range Low"),
                         QStringLiteral("Enter a value between 250 and 5000"));
        mid_ = numberRow(rows, midLabel_, QStringLiteral("Mid:"), QStringLiteral("Enter value"),
                         RangeIntegerStyle(500, 5000), [a] { return a->RFRangeMid(); },
                         [a](std::uint64_t v) { a->setRFRangeMid(v); }, QStringLiteral("RF Range Mid"),
                         QStringLiteral("Enter a value between 500 and 5000"), &midRow_);
        high_ = numberRow(rows, highLabel_, QStringLiteral("High:"), QStringLiteral("Enter value"),
                          RangeIntegerStyle(500, 5000), [a] { return a->RFRangeHigh(); },
                          [a](std::uint64_t v) { a->setRFRangeHigh(v); }, QStringLiteral("RF Range High"),
                          QStringLiteral("Enter a value between 500 and 5000"));
    }

    // PA limits
    column->addWidget(sectionTitle(QStringLiteral("Upper PA Volts and Amps ranges"), form));
    {
        QVBoxLayout* rows = nullptr;
        column->addWidget(groupBox(form, &rows));
        auto a = amplifier_;
        QLabel* unused = nullptr;
        volts_ = numberRow(rows, unused, QStringLiteral("Volts:"), QStringLiteral("Volts "),
                           RangeIntegerStyle(10, 500), [a] { return a->PAVoltsMax(); },
                           [a](std::uint64_t v) { a->setPAVoltsMax(v); }, QStringLiteral("Set Volts upper range"),
                           QStringLiteral("Enter a value between 10 and 500"));
        amps_ = numberRow(rows, unused, QStringLiteral("Amps:"), QStringLiteral("Amps"),
                          RangeIntegerStyle(10, 500), [a] { return a->PAAmpsMax(); },
                          [a](std::uint64_t v) { a->setPAAmpsMax(v); }, QStringLiteral("Set Amps upper range"),
                          QStringLiteral("Enter a value between 10 and 500"));
    }

    showProtocol();
    showPowerLevels();
    rowWatch_ = amplifier_->observe([this](std::string_view field) { onFieldChanged(field); });
}

AmplifierView::~AmplifierView() = default;

RangeIntegerField* AmplifierView::numberRow(QLayout* rows, QLabel*& label, const QString& labelText,
                                            const QString& title, RangeIntegerStyle style,
                                            RangeIntegerField::Getter get, RangeIntegerField::Setter set,
                                            const QString& accessibleName, const QString& hint, QWidget** rowOut)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    label = plainLabel(labelText, row);
    // One label width for every number row, so the fields line up whichever
    // label ("Low:" or "Half:") is shown.
    const QFontMetrics metrics(label->font());
    int labelWidth = 0;
    for (const char* text : {"Low:", "Half:", "Mid:", "High:", "Full:", "Volts:", "Amps:"})
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::fromLatin1(text)));
    label->setMinimumWidth(labelWidth + 6);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    auto* field = new RangeIntegerField(style, std::move(get), std::move(set), row);
    field->setPlaceholderText(title);
    field->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("0000000000")) + 16);
    describe(field, accessibleName, hint);
    layout->addWidget(field, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    rows->addWidget(row);
    if (rowOut)
        *rowOut = row;
    return field;
}

void AmplifierView::showProtocol()
{
    const std::string stored = amplifier_->interfaceProtocol();
    // Another stored text selects none of the three.
    protocol_->setCurrentIndex(protocol_->findText(QString::fromStdString(stored), Qt::MatchExactly | Qt::MatchCaseSensitive));
    identification_->setVisible(!isRev20(stored));
}

void AmplifierView::showPowerLevels()
{
    const bool halfFull = amplifier_->pwrHalfFull();
    midRow_->setVisible(!halfFull);
    lowLabel_->setText(halfFull ? QStringLiteral("Half:") : QStringLiteral("Low:"));
    highLabel_->setText(halfFull ? QStringLiteral("Full:") : QStringLiteral("High:"));
}

void AmplifierView::onFieldChanged(std::string_view field)
{
    // Every assignment notifies, also our own writes; each control is only
    // touched when it shows something else, so typing keeps its cursor.
    auto syncText = [](QLineEdit* edit, const std::string& value) {
        const QString text = QString::fromStdString(value);
        if (edit->text() != text)
            edit->setText(text);
    };
    auto syncCheck = [](QCheckBox* box, bool value) {
        if (box->isChecked() != value)
            box->setChecked(value);
    };
    if (field == "name")
        syncText(name_, amplifier_->name());
    else if (field == "StatusMessageIDentifier")
        syncText(identifier_, amplifier_->StatusMessageIDentifier());
    else if (field == "interfaceProtocol")
        showProtocol();
    else if (field == "upperTemperature")
        syncCheck(upper_, amplifier_->upperTemperature());
    else if (field == "lowerTemperature")
        syncCheck(lower_, amplifier_->lowerTemperature());
    else if (field == "combinerTemperature")
        syncCheck(combiner_, amplifier_->combinerTemperature());
    else if (field == "pwrHalfFull") {
        syncCheck(halfFull_, amplifier_->pwrHalfFull());
        showPowerLevels();
    } else if (field == "RFRangeLow")
        low_->showStored();
    else if (field == "RFRangeMid")
        mid_->showStored();
    else if (field == "RFRangeHigh")
        high_->showStored();
    else if (field == "PAVoltsMax")
        volts_->showStored();
    else if (field == "PAAmpsMax")
        amps_->showStored();
}
