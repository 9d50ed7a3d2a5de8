/*
 * Builds the editor for one amplifier row as a column of five sections, each given the same shared
 * row. Every change notice from the row goes to all five sections, so each one can follow the
 * field that changed. The subscription lives in rowWatch_ and is dropped in the destructor, before
 * Qt deletes the child sections. The other methods pass through to controls owned by the sections,
 * so callers can reach them without knowing which section holds them.
 */
#include "ui/settings/AmplifierView.h"

#include "ui/settings/AmplifierSections.h"

#include <QVBoxLayout>

AmplifierView::AmplifierView(std::shared_ptr<DBModelAmplifier> amplifier, QWidget* parent)
    : QWidget(parent),
      amplifier_(std::move(amplifier))
{
    setObjectName(QStringLiteral("AmplifierView"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("amplifierForm"));
    outer->addWidget(form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignTop);

    names_ = new AmplifierNameSection(amplifier_, form);
    identification_ = new IdentificationSection(amplifier_, form);
    thermal_ = new ThermalSensorsSection(amplifier_, form);
    powerRanges_ = new PowerRangesSection(amplifier_, form);
    paLimits_ = new PALimitsSection(amplifier_, form);
    // The sections_ list sets both the top-to-bottom layout order and the order in which the
    // sections receive follow calls below.
    sections_ = {names_, identification_, thermal_, powerRanges_, paLimits_};
    for (AmplifierSection* section : sections_)
        column->addWidget(section);

    // The watch is registered only after sections_ is filled, so a notice never walks a partly
    // built list. The callback captures this, which is why the destructor must reset the watch
    // before the sections go.
    rowWatch_ = amplifier_->observe([this](std::string_view field) {
        for (AmplifierSection* section : sections_)
            section->follow(field);
    });
}

AmplifierView::~AmplifierView()
{
    // No change of the row may reach a section being destroyed.
    rowWatch_.reset();
}

QLineEdit* AmplifierView::nameField() const
{
    return names_->nameField();
}
QComboBox* AmplifierView::protocolPicker() const
{
    return names_->protocolPicker();
}
// Returns the whole section widget rather than a control inside it, unlike the other accessors
// here.
QWidget* AmplifierView::identificationSection() const
{
    return identification_;
}
QLineEdit* AmplifierView::identifierField() const
{
    return identification_->identifierField();
}
QCheckBox* AmplifierView::upperTemperatureSwitch() const
{
    return thermal_->upperSwitch();
}
QCheckBox* AmplifierView::lowerTemperatureSwitch() const
{
    return thermal_->lowerSwitch();
}
QCheckBox* AmplifierView::combinerTemperatureSwitch() const
{
    return thermal_->combinerSwitch();
}
QCheckBox* AmplifierView::halfFullSwitch() const
{
    return powerRanges_->halfFullSwitch();
}
QLabel* AmplifierView::lowLabel() const
{
    return powerRanges_->lowLabel();
}
QLabel* AmplifierView::highLabel() const
{
    return powerRanges_->highLabel();
}
QWidget* AmplifierView::midRow() const
{
    return powerRanges_->midRow();
}
RangeIntegerField* AmplifierView::lowField() const
{
    return powerRanges_->lowField();
}
RangeIntegerField* AmplifierView::midField() const
{
    return powerRanges_->midField();
}
RangeIntegerField* AmplifierView::highField() const
{
    return powerRanges_->highField();
}
RangeIntegerField* AmplifierView::voltsField() const
{
    return paLimits_->voltsField();
}
RangeIntegerField* AmplifierView::ampsField() const
{
    return paLimits_->ampsField();
}
