#include "ui/panels/LCDButtonsView.h"

#include "ui/X11Hints.h"
#include "ui/panels/IndicatorRow.h"
#include "ui/panels/KeyRows.h"
#include "ui/panels/LCDDisplay.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/BevelBox.h"

#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

LCDButtonsView::LCDButtonsView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext,
                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LCDButtonsView"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* column = new QVBoxLayout(this);
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    column->setContentsMargins(inset, 4, inset, inset);

    frame_ = new PanelFrame(this, dataModel, modelContext, app2ViewObj, {PanelFrame::IdleLamp::Clear, true});
    column->addWidget(frame_);

    // An enlarged window grows the LCD as far as its width allows; what
    // room is left goes above the indicators and below the keys in equal
    // parts, so the indicators, the LCD and the keys stay together.
    column->addStretch(0);
    indicators_ = new IndicatorRow(*frame_, this);
    column->addWidget(indicators_);

    lcd_ = new LCDDisplay(*frame_, modelContext, LCDDisplay::lcdAndButtonsSizes(), this);
    lcd_->setHeightFollowsWidth(true);
    column->addWidget(lcd_, 1);
    column->addSpacing(1);

    keyBox_ = new BevelBox(this);
    auto* boxed = new QVBoxLayout(keyBox_);
    boxed->setContentsMargins(6, 6, 6, 6);
    keys_ = new KeyRows(*frame_, keyBox_);
    boxed->addWidget(keys_);
    column->addWidget(keyBox_, 0, Qt::AlignHCenter);
    column->addStretch(0);
}

void LCDButtonsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || aspectSet_)
        return;
    aspectSet_ = true;
    // The window system resizes by the whole window, menu bar included, so
    // the hint is the whole window's size once the router has given the
    // content its size (after this show returns).
    QPointer<QWidget> window = this->window();
    QTimer::singleShot(0, this, [window] {
        if (window && window->windowHandle())
            applyAspectRatioHint(window->windowHandle(), window->size());
    });
}
