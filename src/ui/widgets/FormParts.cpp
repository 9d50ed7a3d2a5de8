/*
 * Builds form widgets as children of a given parent. Plain-text labels are the base that bold
 * labels and section titles build on. Group boxes hold their rows in a top-aligned vertical
 * layout, and setting rows pair a label, a stretch and a control. Text-free controls get their
 * accessible name, description and tooltip set together by describe. AccessibleValueRow keeps a
 * value string, reports it as its accessible value through a factory installed once per process,
 * and sends a value-change event when it changes.
 */
#include "ui/widgets/FormParts.h"

#include "ui/widgets/BareCheckBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

namespace formparts {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text, so markup in a name shows literally instead of being parsed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent, int leading)
{
    QLabel* label = boldLabel(text, parent);
    // For example, a leading of 12 gives margins of 12 on the left and 10 on top.
    label->setContentsMargins(leading, 10, 0, 0);
    return label;
}

QGroupBox* groupBox(QWidget* parent, QVBoxLayout** rows)
{
    auto* box = new QGroupBox(parent);
    // rows may be null when the caller does not need the layout.
    QVBoxLayout* layout = boxRows(box);
    if (rows)
        *rows = layout;
    return box;
}

QVBoxLayout* boxRows(QGroupBox* box)
{
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    // Top alignment keeps the rows packed at the top when the box is taller than its rows.
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

QGroupBox* insetGroupBox(QVBoxLayout* column, QWidget* parent, QVBoxLayout** rows)
{
    QGroupBox* box = groupBox(parent, rows);
    auto* inset = new QHBoxLayout;
    // The extra horizontal layout carries the 10-point side insets, which the box itself does not
    // have.
    inset->setContentsMargins(10, 0, 10, 0);
    inset->addWidget(box);
    column->addLayout(inset);
    return box;
}

void layOutSettingRow(QWidget* row, const QString& text, QWidget* control)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(text, row), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // Made a child of row before it is added, whatever parent it was created with.
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter);
}

QWidget* settingRow(const QString& text, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    layOutSettingRow(row, text, control);
    return row;
}

QCheckBox* toggle(const QString& accessibleName, const QString& hint, QWidget* parent)
{
    // A BareCheckBox has no text, so the name set by describe is what assistive tools read.
    auto* box = new BareCheckBox(parent);
    describe(box, accessibleName, hint);
    return box;
}

QToolButton* symbolButton(const QIcon& icon, const QString& accessibleName, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The plain (borderless) look.
    button->setAutoRaise(true);
    describe(button, accessibleName, hint);
    return button;
}

void describe(QWidget* control, const QString& accessibleName, const QString& hint)
{
    // An empty name leaves any earlier accessible name in place. The hint is always set, even when
    // empty.
    if (!accessibleName.isEmpty())
        control->setAccessibleName(accessibleName);
    control->setAccessibleDescription(hint);
    control->setToolTip(hint);
}

} // namespace formparts

namespace {

class ValueRowAccessible final : public QAccessibleWidget {
public:
    // The Grouping role presents the row as a single element containing its controls.
    explicit ValueRowAccessible(AccessibleValueRow* row) : QAccessibleWidget(row, QAccessible::Grouping) { }
    QString text(QAccessible::Text t) const override
    {
        // Only the value text comes from the row; its name and description come from the widget as
        // usual.
        if (t == QAccessible::Value)
            return static_cast<const AccessibleValueRow*>(widget())->accessibleValue();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* valueRowFactory(const QString& key, QObject* object)
{
    // Matched by the class name Qt passes in; any other object gets nullptr, so other factories or
    // the default interface apply.
    if (key == QLatin1String("AccessibleValueRow") && object && object->isWidgetType())
        return new ValueRowAccessible(static_cast<AccessibleValueRow*>(object));
    return nullptr;
}

} // namespace

AccessibleValueRow::AccessibleValueRow(QWidget* parent) : QWidget(parent)
{
    static std::once_flag once;
    // call_once installs the factory on the first row built, so later rows do not register it
    // again.
    std::call_once(once, [] { QAccessible::installFactory(valueRowFactory); });
}

void AccessibleValueRow::setAccessibleValue(const QString& value)
{
    // An unchanged value sends no accessibility event.
    if (value == value_)
        return;
    value_ = value;
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}
