#pragma once

// The choice of an LCD colour scheme as a row of radio buttons, one per
// scheme in declaration order, each showing its stored text. A stored text
// that names no scheme selects none; choosing one emits its scheme.
//
// Main thread only.

#include "ui/LCDColours.h"

#include <QWidget>

#include <string_view>
#include <vector>

class QButtonGroup;
class QRadioButton;

class LCDColourPicker : public QWidget {
    Q_OBJECT

public:
    explicit LCDColourPicker(QWidget* parent = nullptr);

    // Shows the scheme the stored text names, or none; emits nothing.
    void setStoredText(std::string_view text);
    // The option shown selected, if any.
    std::optional<enumLCDColours> selected() const;
    const std::vector<QRadioButton*>& options() const { return options_; }

signals:
    void chosen(enumLCDColours colour);

private:
    QButtonGroup* group_ = nullptr;
    std::vector<QRadioButton*> options_;
};
