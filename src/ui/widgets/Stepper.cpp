#include "ui/widgets/Stepper.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <mutex>

namespace {

// Assistive technology reads a stepper as one spin box whose value is the
// number it shows, whether or not its label is visible.
class StepperAccessible final : public QAccessibleWidget {
public:
    explicit StepperAccessible(Stepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const Stepper*>(widget())->accessibleValue();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* stepperFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("Stepper") && object && object->isWidgetType())
        return new StepperAccessible(static_cast<Stepper*>(object));
    return nullptr;
}

} // namespace

Stepper::Stepper(QWidget* parent) : QWidget(parent)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(stepperFactory); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(QStringLiteral("stepperValue"));
    row->addWidget(label_);

    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setObjectName(QStringLiteral("stepUp"));
    up_->setAccessibleName(QStringLiteral("Increment"));
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setObjectName(QStringLiteral("stepDown"));
    down_->setAccessibleName(QStringLiteral("Decrement"));
    down_->setAutoRepeat(true);
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(18, 11);
        b->setFocusPolicy(Qt::NoFocus);
        arrows->addWidget(b);
    }
    row->addLayout(arrows);

    connect(up_, &QToolButton::clicked, this, &Stepper::stepUp);
    connect(down_, &QToolButton::clicked, this, &Stepper::stepDown);
    refresh();
}

void Stepper::setRange(std::int64_t minimum, std::int64_t maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    refresh();
}

void Stepper::setStep(std::int64_t step)
{
    step_ = step > 0 ? step : 1;
}

void Stepper::setActions(std::function<void()> increment, std::function<void()> decrement)
{
    increment_ = std::move(increment);
    decrement_ = std::move(decrement);
}

void Stepper::setValue(std::int64_t value)
{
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

void Stepper::stepUp()
{
    if (increment_) {
        increment_();
        return;
    }
    moveBy(step_);
}

void Stepper::stepDown()
{
    if (decrement_) {
        decrement_();
        return;
    }
    moveBy(-step_);
}

void Stepper::moveBy(std::int64_t delta)
{
    // A stored value outside the range is brought into it by the first step
    // towards the range and left alone by a step away from it.
    std::int64_t next = value_;
    if (delta > 0) {
        if (value_ >= maximum_)
            return;
        next = value_ > maximum_ - delta ? maximum_ : value_ + delta;
        next = std::max(next, minimum_);
    } else {
        if (value_ <= minimum_)
            return;
        next = value_ < minimum_ - delta ? minimum_ : value_ + delta;
        next = std::min(next, maximum_);
    }
    if (next == value_)
        return;
    value_ = next;
    refresh();
    emit valueChanged(value_);
}

QString Stepper::accessibleValue() const
{
    return QString::number(static_cast<qlonglong>(value_));
}

void Stepper::refresh()
{
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
    label_->setText(format_ ? format_(value_) : QString::number(static_cast<qlonglong>(value_)));
    if (!increment_) {
        up_->setEnabled(value_ < maximum_);
        down_->setEnabled(value_ > minimum_);
    }
}
