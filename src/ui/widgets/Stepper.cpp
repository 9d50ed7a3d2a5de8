/*
 * Builds the stepper from a label and columns of arrow buttons in one horizontal layout, with
 * value_ as the one value it shows. Every change of value, range, format or arrows ends in
 * refresh, which relabels, enables each arrow by asking its Move whether it would change the
 * value, and tells assistive technology. Clicks and keys both go through step; keys map to pairs
 * by position: the last pair is the finest, the first the coarsest, the middle of three under
 * Shift. An accessibility factory, installed once per process, presents the widget as a spin box.
 */
#include "ui/widgets/Stepper.h"

#include "ui/ShortcutText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

namespace {

// Room around the label and arrows for the focus frame.
constexpr int kFrameMargin = 3;

// Assistive technology reads a stepper as one spin box whose value is the
// number it shows, whether or not its label is visible.
class StepperAccessible final : public QAccessibleWidget {
public:
    explicit StepperAccessible(Stepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) { }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const Stepper*>(widget())->accessibleValue();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* stepperFactory(const QString& key, QObject* object)
{
    // Qt offers each factory the object's class names; the key check leaves every other widget to
    // its default interface.
    if (key == QLatin1String("Stepper") && object && object->isWidgetType())
        return new StepperAccessible(static_cast<Stepper*>(object));
    return nullptr;
}

QToolButton* arrowButton(Qt::ArrowType type, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(type);
    b->setObjectName(type == Qt::UpArrow ? QStringLiteral("stepUp") : QStringLiteral("stepDown"));
    b->setAccessibleName(name);
    b->setAutoRepeat(true);
    b->setFixedSize(18, 11);
    // A click on an arrow gives the keyboard to the stepper, not the arrow.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

Stepper::Stepper(QWidget* parent) : QWidget(parent)
{
    static std::once_flag once;
    // However many steppers are made, the factory is installed only on the first.
    std::call_once(once, [] { QAccessible::installFactory(stepperFactory); });
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(kFrameMargin + 2, kFrameMargin, kFrameMargin, kFrameMargin);
    row_->setSpacing(4);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(QStringLiteral("stepperValue"));
    row_->addWidget(label_);
    // Builds the default pair, so a new stepper already has arrows and a label before any caller
    // configures it.
    setStep(1);
}

// Example with range 0 to 100 and step 30: up from 80 gives 100 (80 > 70), up from 100 stays 100,
// up from -50 gives 0 through the max, down from 150 gives 100 through the min. from + delta is
// formed only when it stays within the end being approached.
std::int64_t Stepper::rangeMove(std::int64_t from, std::int64_t delta) const
{
    // A stored value outside the range is brought into it by the first step
    // towards the range and left alone by a step away from it.
    if (delta > 0) {
        if (from >= maximum_)
            return from;
        const std::int64_t next = from > maximum_ - delta ? maximum_ : from + delta;
        return std::max(next, minimum_);
    }
    if (from <= minimum_)
        return from;
    const std::int64_t next = from < minimum_ - delta ? minimum_ : from + delta;
    return std::min(next, maximum_);
}

Stepper::Arrows Stepper::rangeArrows(std::int64_t step, QString what)
{
    // A step of zero or below becomes 1, so a range pair always moves.
    step = step > 0 ? step : 1;
    // The lambdas read minimum_ and maximum_ when called, so a later setRange applies to pairs
    // already made.
    return {[this, step](std::int64_t v) { return rangeMove(v, step); },
            [this, step](std::int64_t v) { return rangeMove(v, -step); }, std::move(what)};
}

void Stepper::setRange(std::int64_t minimum, std::int64_t maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    // The value is not clamped here; refresh only re-enables the arrows, and the first step
    // towards the range brings the value into it.
    refresh();
}

void Stepper::setStep(std::int64_t step)
{
    setArrows({rangeArrows(step)});
}

void Stepper::setArrows(std::vector<Arrows> pairs)
{
    // Deleting a column deletes its two arrows with it, and with them their click connections.
    for (Pair& p : pairs_)
        delete p.column;
    pairs_.clear();
    for (Arrows& arrows : pairs) {
        Pair p;
        p.column = new QWidget(this);
        auto* column = new QVBoxLayout(p.column);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const QString suffix = arrows.what.isEmpty() ? QString() : QLatin1Char(' ') + arrows.what;
        p.up = arrowButton(Qt::UpArrow, QStringLiteral("Increment") + suffix, p.column);
        p.down = arrowButton(Qt::DownArrow, QStringLiteral("Decrement") + suffix, p.column);
        column->addWidget(p.up);
        column->addWidget(p.down);
        // Each arrow's slot holds its pair's position, which stays valid because pairs_ is rebuilt
        // whole on every call.
        const int index = static_cast<int>(pairs_.size());
        connect(p.up, &QToolButton::clicked, this, [this, index] { step(index, true); });
        connect(p.down, &QToolButton::clicked, this, [this, index] { step(index, false); });
        p.arrows = std::move(arrows);
        row_->addWidget(p.column);
        pairs_.push_back(std::move(p));
    }
    if (pairCount() > 1) {
        // Several pairs: each arrow says which step it takes and its key.
        for (int i = 0; i < pairCount(); ++i) {
            for (QToolButton* arrow : {upButton(i), downButton(i)}) {
                const QString hint =
                    withShortcut(arrow->accessibleName() + QLatin1Char('.'), keyOfPair(i, arrow == upButton(i)));
                arrow->setToolTip(hint);
                arrow->setAccessibleDescription(hint);
            }
        }
    }
    refresh();
}

QToolButton* Stepper::upButton(int pair) const
{
    return pair >= 0 && pair < pairCount() ? pairs_[static_cast<std::size_t>(pair)].up : nullptr;
}

QToolButton* Stepper::downButton(int pair) const
{
    return pair >= 0 && pair < pairCount() ? pairs_[static_cast<std::size_t>(pair)].down : nullptr;
}

void Stepper::setValue(std::int64_t value)
{
    // An equal value still refreshes while the label shows no text.
    if (value == value_ && !label_->text().isEmpty())
        return;
    value_ = value;
    refresh();
}

void Stepper::setFormat(Format format)
{
    format_ = std::move(format);
    refresh();
}

void Stepper::setLabelVisible(bool visible)
{
    label_->setVisible(visible);
}

void Stepper::step(int pair, bool up)
{
    if (pair < 0 || pair >= pairCount())
        return;
    const Arrows& arrows = pairs_[static_cast<std::size_t>(pair)].arrows;
    const Move& move = up ? arrows.up : arrows.down;
    // A pair without a Move for this direction does nothing, and refresh keeps that arrow
    // disabled.
    if (!move)
        return;
    const std::int64_t next = move(value_);
    // At a bound a click or key changes nothing and emits nothing.
    if (next == value_)
        return;
    value_ = next;
    // refresh runs before the signal, so slots already see the new label and arrows.
    refresh();
    emit valueChanged(value_);
}

QString Stepper::accessibleValue() const
{
    return valueText_ ? valueText_(value_) : QString::number(static_cast<qlonglong>(value_));
}

void Stepper::setValueText(Format format)
{
    valueText_ = std::move(format);
    refresh();
}

int Stepper::pairOfKey(int key, Qt::KeyboardModifiers modifiers) const
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Shift takes the middle of three pairs; with fewer it changes nothing.
        return (modifiers & Qt::ShiftModifier) && pairCount() >= 3 ? 1 : pairCount() - 1;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return 0;
    default: return -1;
    }
}

QKeySequence Stepper::keyOfPair(int pair, bool up) const
{
    const int arrow = up ? Qt::Key_Up : Qt::Key_Down;
    // Checking the finest first gives a single pair Up and Down rather than the Page keys; with
    // four pairs, pair 2 matches no case and gets an empty sequence.
    if (pair == pairCount() - 1)
        return QKeySequence(arrow);
    if (pair == 0)
        return QKeySequence(up ? Qt::Key_PageUp : Qt::Key_PageDown);
    if (pair == 1 && pairCount() >= 3)
        return QKeySequence(QKeyCombination(Qt::ShiftModifier, static_cast<Qt::Key>(arrow)));
    return {};
}

QString Stepper::keyHint() const
{
    if (pairCount() < 2)
        return {};
    QStringList parts;
    // Walks from finest to coarsest, skipping pairs with no key; only the first part gets " step",
    // so later parts read as the same sentence continued.
    for (int pair = pairCount() - 1; pair >= 0; --pair) {
        const QKeySequence up = keyOfPair(pair, true);
        if (up.isEmpty())
            continue;
        QString part = QStringLiteral("%1 and %2").arg(shortcutName(up), shortcutName(keyOfPair(pair, false)));
        if (parts.isEmpty())
            part += QStringLiteral(" step");
        const QString& what = pairs_[static_cast<std::size_t>(pair)].arrows.what;
        if (!what.isEmpty())
            part += QLatin1Char(' ') + what;
        parts << part;
    }
    return parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

void Stepper::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const int pair = pairOfKey(key, event->modifiers());
    if (pair < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Up and Page Up step up; Down and Page Down step down.
    step(pair, key == Qt::Key_Up || key == Qt::Key_PageUp);
    // Taken even at a bound: the keys never fall through to a scrolling
    // parent while the stepper has the keyboard.
    event->accept();
}

void Stepper::paintEvent(QPaintEvent*)
{
    // Only the focus frame is painted; QWidget's default focus handlers repaint on focus in and
    // out, so the frame comes and goes with the keyboard.
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by 1 so the 2-pixel pen lies wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

void Stepper::refresh()
{
    // The value text is built for assistive technology only while it is active.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
    label_->setText(format_ ? format_(value_) : QString::number(static_cast<qlonglong>(value_)));
    for (const Pair& p : pairs_) {
        // Each refresh calls every Move once per direction with the current value; an arrow is
        // enabled only where that gives a different value.
        p.up->setEnabled(p.arrows.up && p.arrows.up(value_) != value_);
        p.down->setEnabled(p.arrows.down && p.arrows.down(value_) != value_);
    }
}
