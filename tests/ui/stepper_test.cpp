/*
 * Checks that the Stepper reports the SpinBox role with its plain number as value, whatever its
 * label shows or whether the label is visible, and that steps stop at the range ends, with
 * valueChanged sent only when a step changes the value.
 */
#include "ui/widgets/Stepper.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

QString accessibleValueOf(Stepper& stepper)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&stepper);
    return a ? a->text(QAccessible::Value) : QStringLiteral("<none>");
}

// Screen readers hear the number itself, also where the label shows it in
// another form or is hidden.
TEST(StepperTest, ReadsAsASpinBoxWithItsPlainNumber)
{
    Stepper stepper;
    stepper.setRange(1, 65535);
    stepper.setFormat([](std::int64_t v) { return QStringLiteral("Unit: %1").arg(v, 2, 16, QLatin1Char('0')); });
    stepper.setValue(255);
    EXPECT_EQ(stepper.label()->text(), QStringLiteral("Unit: ff"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&stepper);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::SpinBox);
    EXPECT_EQ(accessibleValueOf(stepper), QStringLiteral("255"));

    stepper.setLabelVisible(false);
    stepper.stepUp();
    EXPECT_EQ(accessibleValueOf(stepper), QStringLiteral("256"));
}

TEST(StepperTest, StepsSaturateAtTheBoundsAndOnlyUserStepsNotify)
{
    Stepper stepper;
    stepper.setRange(1, 10);
    std::vector<std::int64_t> seen;
    QObject::connect(&stepper, &Stepper::valueChanged, [&](std::int64_t v) { seen.push_back(v); });
    stepper.setValue(10);
    stepper.stepUp();
    stepper.stepDown();
    stepper.setStep(1000);
    stepper.stepDown();
    stepper.stepDown();
    // setValue(10) and the step up at the top send nothing; 10 steps to 9, a step of 1000 stops at
    // 1, and the last step down changes nothing.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{9, 1}));
}

} // namespace
