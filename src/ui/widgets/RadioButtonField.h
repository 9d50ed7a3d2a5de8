#pragma once

// One option of a radio choice drawn as its own button: an 18 × 18 circle
// outline (gray, 2 wide, inside the circle's edge), a blue 8 × 8 dot while
// selected, and the label beside it. The whole row takes clicks.
//
// Each button is told whether it is selected by its owner, which reads the
// stored value for each option separately; two buttons of one choice can
// therefore both be drawn selected when the stored value fits neither
// reading. Pressing emits clicked(); the owner writes the value.
//
// Main thread only.

#include <QAbstractButton>

class RadioButtonField : public QAbstractButton {
    Q_OBJECT

public:
    explicit RadioButtonField(const QString& label, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};
