// Every control whose style gives it no focus mark of its own shows that it
// has the keyboard: its picture with the keyboard differs from its picture
// without.

#include "common/QtTestSupport.h"
#include "ui/widgets/BareCheckBox.h"
#include "ui/widgets/FocusRing.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/Switch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(FocusMarkTest, SwitchesBareCheckBoxesSteppersAndRingedButtonsDrawWhereTheKeyboardIs)
{
    // Each control's picture is grabbed twice, once while the line edit holds the keyboard and
    // once after the control takes focus by Tab, and the two pictures must differ.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* elsewhere = new QLineEdit(&window);
    auto* toggle = new Switch(&window);
    auto* box = new BareCheckBox(&window);
    auto* stepper = new Stepper(&window);
    stepper->setRange(1, 10);
    stepper->setValue(5);
    auto* button = new QToolButton(&window); // as in a toolbar
    button->setText(QStringLiteral("Add"));
    button->setAutoRaise(true);
    // A raised-on-hover toolbar button with Tab focus only, which gets its mark from addFocusRing.
    button->setFocusPolicy(Qt::TabFocus);
    addFocusRing(button);
    for (QWidget* w : {static_cast<QWidget*>(elsewhere), static_cast<QWidget*>(toggle), static_cast<QWidget*>(box),
                       static_cast<QWidget*>(stepper), static_cast<QWidget*>(button)})
        row->addWidget(w);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // setFocus gives hasFocus only in the active window, so the test waits until the window is
    // active.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isActiveWindow(); }));

    for (QWidget* control : {static_cast<QWidget*>(toggle), static_cast<QWidget*>(box), static_cast<QWidget*>(stepper),
                             static_cast<QWidget*>(button)}) {
        const char* what = control->metaObject()->className();
        // Every control checked must be reachable by Tab.
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << what;
        // The line edit takes focus first, so the picture without focus really has none.
        elsewhere->setFocus();
        const QImage without = control->grab().toImage();
        // Tab is given as the reason because the mark is meant for focus that comes from the
        // keyboard.
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus()) << what;
        const QImage with = control->grab().toImage();
        EXPECT_NE(with, without) << what;
    }
}

} // namespace
