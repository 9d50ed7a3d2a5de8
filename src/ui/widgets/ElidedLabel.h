#pragma once

// A one-line plain-text label for a name from the store: as wide as its
// text up to a cap, and where the room it gets is narrower than the text it
// ends in "…", with the whole text as its tooltip (no tooltip while the
// whole text shows). text() and the accessible name stay the whole text.
//
// Main thread only, like every widget.

#include <QLabel>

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

private:
    int cap() const;
    void refreshToolTip();

    int maximumCharacters_ = kNameCharacters;
};

// The text cut to `width` pixels of `metrics` with "…" where it is cut.
QString elidedName(const QString& text, const QFontMetrics& metrics, int width);
