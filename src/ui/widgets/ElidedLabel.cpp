/*
 * Free helpers cut store names to a pixel width; picker and list entries are cut to
 * ElidedLabel::kNameCharacters average characters and keep the whole name in their data roles.
 * ElidedLabel asks for its text's width up to a cap and elides to the width it is actually given.
 * It caches that result by text and width, and drops the cache on font or style changes. The
 * tooltip is refreshed after each resize and paint, so it holds the whole text exactly while the
 * drawn text is cut.
 */
#include "ui/widgets/ElidedLabel.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <cmath>

QString elidedName(const QString& text, const QFontMetrics& metrics, int width)
{
    // A negative width, as from a label with no content room, is clamped to zero.
    return metrics.elidedText(text, Qt::ElideRight, std::max(width, 0));
}

namespace {

QString cutName(const QString& name, const QFontMetrics& metrics)
{
    // With 40 characters at an average of 7 pixels, names are cut at 280 pixels.
    return elidedName(name, metrics, metrics.averageCharWidth() * ElidedLabel::kNameCharacters);
}

} // namespace

void addNameEntry(QComboBox* picker, const QString& name)
{
    picker->addItem(cutName(name, picker->fontMetrics()));
    // The new entry is the last one, so its data goes at index count minus one.
    const int index = picker->count() - 1;
    picker->setItemData(index, name, Qt::ToolTipRole);
    picker->setItemData(index, name, Qt::AccessibleTextRole);
}

QString nameEntryTip(const QComboBox* picker, const QString& hint)
{
    const QString whole = picker->currentData(Qt::ToolTipRole).toString();
    // The hint is shown when the tooltip role is empty (no entry chosen, or an entry added without
    // the role) and when the chosen entry shows its whole name.
    return !whole.isEmpty() && whole != picker->currentText() ? whole : hint;
}

QListWidgetItem* nameListItem(const QString& name, const QListWidget* list)
{
    const QString shown = cutName(name, list->fontMetrics());
    auto* item = new QListWidgetItem(shown);
    item->setData(Qt::AccessibleTextRole, name);
    // Only entries that were cut get a tooltip.
    if (shown != name)
        item->setToolTip(name);
    return item;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    refreshToolTip();
}

void ElidedLabel::setMaximumCharacters(int characters)
{
    // Values below 4 are raised to 4. Geometry and paint are renewed because the size hint depends
    // on the cap.
    maximumCharacters_ = std::max(characters, 4);
    updateGeometry();
    update();
}

int ElidedLabel::cap() const
{
    // For example, 40 characters at 7 pixels cap the width at 280.
    return fontMetrics().averageCharWidth() * maximumCharacters_;
}

QSize ElidedLabel::sizeHint() const
{
    const QSize whole = QLabel::sizeHint();
    const QMargins m = contentsMargins();
    // Rounded up, and a pixel over: eliding measures in fractions.
    const int text = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(this->text()))) + 1;
    // The width is the text's advance, capped, plus both the contents margins and margin() on each
    // side; the height is as QLabel computes it.
    return {std::min(text, cap()) + m.left() + m.right() + 2 * margin(), whole.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a few characters and the ellipsis.
    const QMargins m = contentsMargins();
    // Three characters and an ellipsis, but never wider than the size hint, so a short text never
    // demands more than it asks for.
    const int few = fontMetrics().horizontalAdvance(text().left(3) + QChar(0x2026));
    return {std::min(few, sizeHint().width()) + m.left() + m.right(), QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const
{
    // Eliding shapes the whole text: a label repainted with the same text,
    // font and width draws what it drew before.
    const int width = contentsRect().width() - 2 * margin();
    // Recomputed only when the text or width has changed or the cache was dropped.
    if (!shownValid_ || shownWidth_ != width || shownFor_ != text()) {
        shownFor_ = text();
        shownWidth_ = width;
        shown_ = elidedName(shownFor_, fontMetrics(), width);
        shownValid_ = true;
    }
    return shown_;
}

void ElidedLabel::changeEvent(QEvent* event)
{
    // Font and style changes alter the metrics without changing the text or width, so the cache
    // must be dropped here or a stale cut would be drawn.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        shownValid_ = false;
    QLabel::changeEvent(event);
}

void ElidedLabel::refreshToolTip()
{
    // The whole name where the label shows only its start.
    const QString tip = isElided() ? text() : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refreshToolTip();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Draws the cut text through the style in the label's alignment, mirrored for right-to-left
    // layouts.
    style()->drawItemText(&painter, room, static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shownText(), foregroundRole());
    // A new text is painted before anything else shows it.
    refreshToolTip();
}
