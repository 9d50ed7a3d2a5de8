#include "ui/widgets/WidgetRows.h"

#include <QApplication>
#include <QListWidget>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <unordered_map>

namespace {

// Places each row's widget where the style puts an item's text, as the
// standard delegate does, but asks the style only once per row size: a
// list lays out every row widget again whenever a row comes or goes, and
// asking the style for each of them made that the larger part of a save.
class RowWidgetDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        if (option.rect.size() != measuredSize_ || option.direction != measuredDirection_) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            opt.showDecorationSelected =
                editor->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, editor);
            const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, option.widget);
            inset_ = QMargins(text.left() - option.rect.left(), text.top() - option.rect.top(),
                              option.rect.right() - text.right(), option.rect.bottom() - text.bottom());
            measuredSize_ = option.rect.size();
            measuredDirection_ = option.direction;
        }
        editor->setGeometry(option.rect.marginsRemoved(inset_));
    }

private:
    mutable QSize measuredSize_{-1, -1};
    mutable Qt::LayoutDirection measuredDirection_ = Qt::LayoutDirectionAuto;
    mutable QMargins inset_;
};

void placeWidgets(QListWidget* list, int first, int count, int firstIndex, const WidgetRowMaker& make)
{
    for (int i = 0; i < count; ++i) {
        QListWidgetItem* item = list->item(first + i);
        QWidget* content = make(firstIndex + i, item);
        item->setSizeHint(content->sizeHint());
        list->setItemWidget(item, content);
    }
}

// The positions in `seq` of one longest strictly increasing run of its
// values (values below zero take no part).
std::vector<bool> longestIncreasing(const std::vector<int>& seq)
{
    std::vector<int> tails; // tails[k]: position ending the best run of length k + 1
    std::vector<int> previous(seq.size(), -1);
    for (int j = 0; j < static_cast<int>(seq.size()); ++j) {
        const int v = seq[static_cast<std::size_t>(j)];
        if (v < 0)
            continue;
        const auto at = std::lower_bound(tails.begin(), tails.end(), v, [&](int pos, int value) {
            return seq[static_cast<std::size_t>(pos)] < value;
        });
        if (at != tails.begin())
            previous[static_cast<std::size_t>(j)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(j);
        else
            *at = j;
    }
    std::vector<bool> in(seq.size(), false);
    for (int j = tails.empty() ? -1 : tails.back(); j >= 0; j = previous[static_cast<std::size_t>(j)])
        in[static_cast<std::size_t>(j)] = true;
    return in;
}

} // namespace

WidgetRowList::WidgetRowList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new RowWidgetDelegate(this));
}

WidgetRowList::Change::Change(QListWidget* list) : list_(dynamic_cast<WidgetRowList*>(list))
{
    if (list_)
        ++list_->changing_;
}

WidgetRowList::Change::~Change()
{
    if (list_ && --list_->changing_ == 0 && list_->skipped_) {
        list_->skipped_ = false;
        list_->scheduleDelayedItemsLayout();
    }
}

void WidgetRowList::updateEditorGeometries()
{
    // Every row added or removed would place every row widget at once;
    // the layout that follows the change places them once.
    if (changing_ > 0) {
        skipped_ = true;
        return;
    }
    QListWidget::updateEditorGeometries();
}

void fillWidgetRows(QListWidget* list, int count, const WidgetRowMaker& make)
{
    if (count <= 0)
        return;
    const WidgetRowList::Change change(list);
    const int first = list->count();
    // One insertion for all rows: the list lays itself out once, and from
    // then on only marks its layout as due while the widgets are placed.
    list->insertItems(first, QStringList(count, QString()));
    placeWidgets(list, first, count, first, make);
}

void syncWidgetRows(QListWidget* list, const std::vector<const void*>& shown, const std::vector<const void*>& fresh,
                    const WidgetRowMaker& make)
{
    const WidgetRowList::Change change(list);
    if (static_cast<int>(shown.size()) != list->count()) {
        list->clear();
        fillWidgetRows(list, static_cast<int>(fresh.size()), make);
        return;
    }
    std::unordered_map<const void*, int> shownAt;
    shownAt.reserve(shown.size());
    for (int i = 0; i < static_cast<int>(shown.size()); ++i)
        shownAt.emplace(shown[static_cast<std::size_t>(i)], i);
    std::vector<int> from(fresh.size(), -1);
    for (std::size_t j = 0; j < fresh.size(); ++j)
        if (const auto it = shownAt.find(fresh[j]); it != shownAt.end())
            from[j] = it->second;
    const std::vector<bool> stays = longestIncreasing(from);
    std::vector<bool> kept(shown.size(), false);
    std::size_t keptCount = 0;
    for (std::size_t j = 0; j < fresh.size(); ++j) {
        if (stays[j]) {
            kept[static_cast<std::size_t>(from[j])] = true;
            ++keptCount;
        }
    }

    // Every row added or removed lays the whole list out again; past a
    // quarter of the rows, new widgets for all of them cost less.
    const std::size_t changes = (shown.size() - keptCount) + (fresh.size() - keptCount);
    if (changes > 8 && changes * 4 > fresh.size()) {
        list->clear();
        fillWidgetRows(list, static_cast<int>(fresh.size()), make);
        return;
    }

    for (int i = static_cast<int>(shown.size()) - 1; i >= 0; --i)
        if (!kept[static_cast<std::size_t>(i)])
            delete list->takeItem(i);
    // Runs of new rows go in with one insertion each, in order, so every row
    // before a run is already in its final place.
    for (std::size_t j = 0; j < fresh.size();) {
        if (stays[j]) {
            ++j;
            continue;
        }
        std::size_t end = j;
        while (end < fresh.size() && !stays[end])
            ++end;
        const int run = static_cast<int>(end - j);
        list->insertItems(static_cast<int>(j), QStringList(run, QString()));
        placeWidgets(list, static_cast<int>(j), run, static_cast<int>(j), make);
        j = end;
    }
}
