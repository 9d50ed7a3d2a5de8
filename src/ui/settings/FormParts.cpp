/*
 * Builds the small widgets the settings forms share: plain-text labels, bold section titles, group
 * boxes whose row layout is handed back through an out-parameter, text-less toggles, and a helper
 * that sets a control's accessibility name and hint. AccessibleValueRow works with a private
 * accessibility factory, installed by the first row constructed, so assistive technology sees each
 * row as one grouping whose Value text is the string the row stores.
 */
#include "ui/settings/FormParts.h"

#include "ui/widgets/BareCheckBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <mutex>

namespace formparts {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent, int leading)
{
    QLabel* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(leading, 10, 0, 0);
    return label;
}

QGroupBox* groupBox(QWidget* parent, QVBoxLayout** rows)
{
    auto* box = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    // rows may be null when the caller needs only the box.
    if (rows)
        *rows = layout;
    return box;
}

QCheckBox* toggle(const QString& accessibleName, const QString& hint, QWidget* parent)
{
    auto* box = new BareCheckBox(parent);
    describe(box, accessibleName, hint);
    return box;
}

void describe(QWidget* control, const QString& accessibleName, const QString& hint)
{
    control->setAccessibleName(accessibleName);
    control->setAccessibleDescription(hint);
    control->setToolTip(hint);
}

} // namespace formparts

namespace {

class ValueRowAccessible final : public QAccessibleWidget {
public:
    explicit ValueRowAccessible(AccessibleValueRow* row) : QAccessibleWidget(row, QAccessible::Grouping) {}
    QString text(QAccessible::Text t) const override
    {
        // Only the Value text is replaced; name, description and the rest come from the widget as
        // usual.
        if (t == QAccessible::Value)
            return static_cast<const AccessibleValueRow*>(widget())->accessibleValue();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* valueRowFactory(const QString& key, QObject* object)
{
    // Any other key or object gets null, which leaves Qt to find an interface elsewhere.
    if (key == QLatin1String("AccessibleValueRow") && object && object->isWidgetType())
        return new ValueRowAccessible(static_cast<AccessibleValueRow*>(object));
    return nullptr;
}

} // namespace

AccessibleValueRow::AccessibleValueRow(QWidget* parent) : QWidget(parent)
{
    static std::once_flag once;
    // call_once installs the factory on the first construction only, so it is registered once per
    // process however many rows are built.
    std::call_once(once, [] { QAccessible::installFactory(valueRowFactory); });
}

void AccessibleValueRow::setAccessibleValue(const QString& value)
{
    // An unchanged value returns early, so callers can set it on every refresh without sending
    // repeated value-change events.
    if (value == value_)
        return;
    value_ = value;
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}
