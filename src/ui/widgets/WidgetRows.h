#pragma once

// Keeping a list whose rows are widgets in step with a list of records.
//
// A list view that shows row widgets lays all of them out again whenever a
// row is added or removed, so building a list of n widget rows one row at a
// time costs n squared, and rebuilding it whole after every change costs a
// new widget per row. fillWidgetRows adds all rows in one step; syncWidgetRows
// keeps the rows (and their widgets) of the records that stay where they
// are and only makes widgets for the records that are new or moved.
//
// Main thread only.

#include <QListWidget>

#include <functional>
#include <vector>

class QListWidgetItem;
class QWidget;

// A list made for widget rows. The functions below change it with one
// layout of its rows (a plain list places every row widget again for each
// row they add or remove, and once more afterwards), and it places its row
// widgets without asking the style for each of them.
class WidgetRowList : public QListWidget {
public:
    explicit WidgetRowList(QWidget* parent = nullptr);

    // While one lives, the list leaves its row widgets where they are; when
    // the last ends they are placed with the next layout. Does nothing for
    // a list of another kind.
    class Change {
    public:
        explicit Change(QListWidget* list);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        WidgetRowList* list_;
    };

protected:
    void updateEditorGeometries() override;

private:
    int changing_ = 0;
    bool skipped_ = false;
};

// Makes the widget shown in a new row: the row's index in the list and its
// item (which it may give data). The list takes the widget over and sizes
// the row to its size hint.
using WidgetRowMaker = std::function<QWidget*(int index, QListWidgetItem* item)>;

// Appends `count` rows to `list`.
void fillWidgetRows(QListWidget* list, int count, const WidgetRowMaker& make);

// `list` shows one row per key of `shown`, in that order; afterwards it shows
// one per key of `fresh`. The rows of keys that stay in the same order keep
// their items and widgets; the rows of keys that went are removed (their
// widgets are deleted later); every other key gets a new row through make.
// Keys are the records' identities; none repeats within a list.
void syncWidgetRows(QListWidget* list, const std::vector<const void*>& shown, const std::vector<const void*>& fresh,
                    const WidgetRowMaker& make);
