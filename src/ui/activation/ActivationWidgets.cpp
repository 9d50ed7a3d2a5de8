#include "ui/activation/ActivationWidgets.h"

#include "ui/FloatControl.h"

#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace activation {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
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

QToolBar* floatToolbar(FloatControl& floatControl, QWidget* parent)
{
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(QStringLiteral("floatToolbar"));
    toolbar->setMovable(false);
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    toolbar->addWidget(floatControl.pinButton());
    return toolbar;
}

QPushButton* keyButton(const QString& label, const QString& hint, const QKeySequence& shortcut, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setAccessibleName(label);
    button->setAccessibleDescription(hint);
    // Keys act on their window's selection: the window's own default button
    // must not catch the Return key.
    button->setAutoDefault(false);
    if (!shortcut.isEmpty())
        button->setShortcut(shortcut);
    return button;
}

} // namespace activation
