#pragma once

// The small pieces the settings forms are made of, so every page draws its
// titles, boxes and rows alike.
//
// Main thread only.

#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace formparts {

// Untranslated text from a row or the amplifier: never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent);
// A section title: bold, 10 points of space above it (and `leading` before
// it).
QLabel* sectionTitle(const QString& text, QWidget* parent, int leading = 0);
// A titleless group box whose rows stack, leading-aligned, in the returned
// layout.
QGroupBox* groupBox(QWidget* parent, QVBoxLayout** rows);
// A switch-style toggle with no text of its own (the row's label says what
// it is), carrying its accessibility label and hint.
QCheckBox* toggle(const QString& accessibleName, const QString& hint, QWidget* parent);
// Accessibility label and hint of a control (the hint doubles as its tip).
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
