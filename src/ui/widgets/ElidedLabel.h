#pragma once

// A one-line plain-text label for a name from the store: as wide as its
// text up to a cap, and where the room it gets is narrower than the text it
// ends in "…", with the whole text as its tooltip (no tooltip while the
// whole text shows). text() and the accessible name stay the whole text.
//
// Main thread only, like every widget.

#include <QLabel>

class QComboBox;
class QListWidget;
class QListWidgetItem;

class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    // The widest a name asks to be, in average characters of its font.
    static constexpr int kNameCharacters = 40;

    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The cap on the width the label asks for, in average characters.
    void setMaximumCharacters(int characters);

    // What is drawn: the text, or its start followed by "…".
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int cap() const;
    void refreshToolTip();

    int maximumCharacters_ = kNameCharacters;
    // What shownText() last worked out, and for which text and width.
    mutable QString shownFor_;
    mutable QString shown_;
    mutable int shownWidth_ = 0;
    mutable bool shownValid_ = false;
};

// The text cut to `width` pixels of `metrics` with "…" where it is cut.
QString elidedName(const QString& text, const QFontMetrics& metrics, int width);

// A name from the store as an entry of a picker: cut to
// ElidedLabel::kNameCharacters of the picker's font with "…", so a long
// name never widens its window; the entry keeps the whole name as its
// tooltip and its accessible text.
void addNameEntry(QComboBox* picker, const QString& name);
// What a picker of names shows as its tooltip: the whole name where the
// chosen entry is cut, else `hint`.
QString nameEntryTip(const QComboBox* picker, const QString& hint);
// A name as an entry of a list, cut as in a picker; the whole name is its
// accessible text, and its tooltip where it is cut.
QListWidgetItem* nameListItem(const QString& name, const QListWidget* list);
