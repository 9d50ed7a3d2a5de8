#pragma once

// A numeric text field bound to one unsigned field of a row.
//
// Return and leaving the field both commit what was typed (parsed by the
// style's strategy) into the row; a field the user only passed through
// keeps the stored value, even one outside the range. The field shows the
// stored value clamped into the range, red while it lies outside it.
//
// Main thread only.

#include "ui/settings/RangeIntegerStyle.h"

#include <QLineEdit>

#include <cstdint>
#include <functional>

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
