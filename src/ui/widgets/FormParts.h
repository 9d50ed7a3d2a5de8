#pragma once

// The small pieces every window's forms are made of, so each one draws its
// labels, titles, boxes and rows alike.
//
// Main thread only; every widget is a child of the given parent.

#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QIcon;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace formparts {

// Text from the store, the amplifier or the user is never rich text: every
// label shows its text as it stands.
QLabel* plainLabel(const QString& text, QWidget* parent);
QLabel* boldLabel(const QString& text, QWidget* parent);
// A section title: bold, 10 points of space above it (and `leading`
// before it).
QLabel* sectionTitle(const QString& text, QWidget* parent, int leading = 0);

// A titleless group box whose rows stack, leading-aligned and from the top,
// in the returned layout.
QGroupBox* groupBox(QWidget* parent, QVBoxLayout** rows);
// Lays out a box of one's own as groupBox does; its rows.
QVBoxLayout* boxRows(QGroupBox* box);
// A group box as above, added to `column` with 10 points of space on its
// leading and trailing side.
QGroupBox* insetGroupBox(QVBoxLayout* column, QWidget* parent, QVBoxLayout** rows);

// Lays `row` out as a setting row: the text at the leading edge, a flexible
// space, the control (which becomes the row's child) at the trailing edge,
// each centred vertically.
void layOutSettingRow(QWidget* row, const QString& text, QWidget* control);
// A new setting row of `parent`, laid out as above.
QWidget* settingRow(const QString& text, QWidget* control, QWidget* parent);

// A switch-style toggle with no text of its own (the row's label says what
// it is), carrying its accessibility label and hint.
QCheckBox* toggle(const QString& accessibleName, const QString& hint, QWidget* parent);
// A borderless button that shows only its symbol.
QToolButton* symbolButton(const QIcon& icon, const QString& accessibleName, const QString& hint, QWidget* parent);
// Accessibility label (kept when empty) and hint of a control; the hint
// doubles as its tooltip.
void describe(QWidget* control, const QString& accessibleName, const QString& hint);

} // namespace formparts

// A row that speaks for its controls to assistive technology as one
// element with a label, a hint and a value (a stepper row: "5").
class AccessibleValueRow : public QWidget {
    Q_OBJECT

public:
    explicit AccessibleValueRow(QWidget* parent = nullptr);

    QString accessibleValue() const { return value_; }
    void setAccessibleValue(const QString& value);

private:
    QString value_;
};
