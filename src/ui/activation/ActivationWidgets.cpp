/*
 * Builds the shared parts of the activation manager windows: a toolbar with the float pin, action
 * buttons bound to keys, and the whole frame of title, empty note, list and key row.
 * buildManagerFrame assembles these into the view and returns pointers to the pieces in a
 * ManagerFrame for the caller to fill and wire. The two list helpers convert between a row index
 * and the list's single selection, using -1 for none.
 */
#include "ui/activation/ActivationWidgets.h"

#include "ui/FloatControl.h"
#include "ui/ShortcutText.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/WidgetRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace activation {

using formparts::boldLabel;
using formparts::plainLabel;

QToolBar* floatToolbar(FloatControl& floatControl, QWidget* parent)
{
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(QStringLiteral("floatToolbar"));
    toolbar->setMovable(false);
    auto* spacer = new QWidget(toolbar);
    // The expanding spacer pushes the pin to the right end of the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    toolbar->addWidget(floatControl.pinButton());
    return toolbar;
}

QPushButton* keyButton(const QString& label, const QString& hint, const QKeySequence& shortcut, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setAccessibleName(label);
    const QString described = withShortcut(hint, shortcut);
    button->setAccessibleDescription(described);
    button->setToolTip(described);
    // Keys act on their window's selection: the window's own default button
    // must not catch the Return key.
    button->setAutoDefault(false);
    // With no sequence no shortcut is set, and the tooltip is the hint alone.
    if (!shortcut.isEmpty())
        button->setShortcut(shortcut);
    return button;
}

ManagerFrame buildManagerFrame(QWidget* view, std::function<bool()> readFloatSetting, const ManagerFrameTexts& texts)
{
    ManagerFrame f;
    view->setMinimumSize(500, 300);
    // The control is a child of the view, so it ends with the view.
    f.floatControl = new FloatControl(view, std::move(readFloatSetting), texts.pinName);

    auto* outer = new QVBoxLayout(view);
    outer->addWidget(floatToolbar(*f.floatControl, view));

    f.title = boldLabel(texts.title, view);
    outer->addWidget(f.title);

    f.emptyNote = plainLabel(texts.emptyNote, view);
    f.emptyNote->setObjectName(texts.noteObjectName);
    f.emptyNote->setForegroundRole(QPalette::PlaceholderText);
    outer->addWidget(f.emptyNote);

    f.list = new WidgetRowList(view);
    f.list->setObjectName(texts.listObjectName);
    f.list->setAccessibleName(texts.title);
    f.list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stretch factor 1 gives the list all spare height; the rows above and below keep their
    // natural size.
    outer->addWidget(f.list, 1);

    // With noun "link", hint("Start") is "Start a link."; the button's tooltip then becomes "Start
    // a link. Keyboard shortcut Ctrl+S."
    auto hint = [&](const char* verb) { return QStringLiteral("%1 a %2.").arg(QLatin1String(verb), texts.noun); };
    auto* keys = new QHBoxLayout;
    f.start = keyButton(QStringLiteral("Start"), hint("Start"), QKeySequence(Qt::CTRL | Qt::Key_S), view);
    f.stop = keyButton(QStringLiteral("Stop"), hint("Stop"), QKeySequence(Qt::CTRL | Qt::Key_T), view);
    // Ctrl+W closes the window, as in every program here; waking an
    // amplifier must never be one slip of that habit away.
    f.wake = keyButton(QStringLiteral("Wake"), hint("Wake"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), view);
    f.sleep = keyButton(QStringLiteral("Sleep"), hint("Sleep"), QKeySequence(Qt::CTRL | Qt::Key_P), view);
    for (QPushButton* key : {f.start, f.stop, f.wake, f.sleep})
        keys->addWidget(key);
    keys->addStretch(1);
    outer->addLayout(keys);
    return f;
}

// Any index outside the list, -1 included, leaves nothing selected.
void showListSelection(QListWidget* list, int index)
{
    list->clearSelection();
    if (index < 0 || index >= list->count())
        return;
    QListWidgetItem* item = list->item(index);
    item->setSelected(true);
    // Also makes the item current, so the keyboard focus row matches the selection.
    list->setCurrentItem(item);
}

int selectedListRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> picked = list->selectedItems();
    // Selection is single, so the first selected item is the only one; -1 means none.
    return picked.isEmpty() ? -1 : list->row(picked.front());
}

} // namespace activation
