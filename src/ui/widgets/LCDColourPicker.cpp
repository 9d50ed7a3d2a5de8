/*
 * Builds one radio button per scheme in allLCDColours, each given its position as its id, so ids,
 * options_ and allLCDColours share indexes. A click maps the id back through allLCDColours to emit
 * chosen. setStoredText checks buttons programmatically, which idClicked does not report, and
 * selected reads whichever button is checked.
 */
#include "ui/widgets/LCDColourPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

LCDColourPicker::LCDColourPicker(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    group_ = new QButtonGroup(this);
    int id = 0;
    for (enumLCDColours c : allLCDColours()) {
        const std::string_view raw = rawValue(c);
        // The label is the scheme's stored text, decoded as UTF-8 with an explicit length because
        // a string_view need not end in a nul.
        auto* option = new QRadioButton(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())), this);
        group_->addButton(option, id++);
        options_.push_back(option);
        row->addWidget(option);
    }
    row->addStretch(1);
    connect(group_, &QButtonGroup::idClicked, this,
            [this](int index) { emit chosen(allLCDColours()[static_cast<std::size_t>(index)]); });
}

void LCDColourPicker::setStoredText(std::string_view text)
{
    const std::optional<enumLCDColours> named = lcdColoursFromRaw(text);
    // An exclusive group cannot show "none" while one of its buttons is on.
    group_->setExclusive(false);
    for (std::size_t i = 0; i < options_.size(); ++i)
        options_[i]->setChecked(named && allLCDColours()[i] == *named);
    group_->setExclusive(true);
}

std::optional<enumLCDColours> LCDColourPicker::selected() const
{
    for (std::size_t i = 0; i < options_.size(); ++i) {
        if (options_[i]->isChecked())
            return allLCDColours()[i];
    }
    return std::nullopt;
}
