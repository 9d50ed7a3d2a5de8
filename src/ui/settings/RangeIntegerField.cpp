#include "ui/settings/RangeIntegerField.h"

#include <QColor>
#include <QPalette>

#include <string_view>

RangeIntegerField::RangeIntegerField(RangeIntegerStyle style, Getter get, Setter set, QWidget* parent)
    : QLineEdit(parent),
      style_(style),
      get_(std::move(get)),
      set_(std::move(set))
{
    // Return and leaving the field both commit; a field the user only passed
    // through keeps the stored value, even one outside the range.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (isModified())
            commit();
    });
    showStored();
}

void RangeIntegerField::commit()
{
    const QByteArray typed = text().toUtf8();
    set_(style_.parseStrategy().parse(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size()))));
    showStored();
}

void RangeIntegerField::showStored()
{
    const std::uint64_t stored = get_();
    const QString shown = QString::fromStdString(style_.format(stored));
    if (text() != shown)
        setText(shown);
    setModified(false);
    flagged_ = !style_.contains(stored);
    // Red only while flagged; otherwise the inherited (primary) text colour.
    setPalette(QPalette());
    if (flagged_) {
        QPalette p = palette();
        p.setColor(QPalette::Text, QColor(Qt::red));
        setPalette(p);
    }
}
