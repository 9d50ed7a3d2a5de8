#pragma once

// Small builders the connection editor's parts share, so every row, title
// and box of the form looks alike.

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <string_view>

namespace connectionform {

inline QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Fixed texts and stored names alike are shown as plain text.
inline QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

inline QLabel* boldLabel(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A section title: bold, with 10 points of space above it.
inline QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    QLabel* label = boldLabel(text, parent);
    label->setContentsMargins(0, 10, 0, 0);
    return label;
}

// The accessibility label and hint of a control; the hint is its tip too.
inline void describe(QWidget* control, const QString& name, const QString& hint)
{
    if (!name.isEmpty())
        control->setAccessibleName(name);
    control->setAccessibleDescription(hint);
    control->setToolTip(hint);
}

// A row: the label at the leading edge, a flexible space, the control at
// the trailing edge.
inline QHBoxLayout* labelledRow(QVBoxLayout* into, const QString& text, QWidget* control, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(text, parent), 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    into->addLayout(row);
    return row;
}

// A group box without a title whose rows stack at the leading edge.
inline QGroupBox* groupBox(QWidget* parent, QVBoxLayout** rows)
{
    auto* box = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setAlignment(Qt::AlignTop);
    *rows = layout;
    return box;
}

} // namespace connectionform
