/*
 * Builds the LCD-only panel: a vertical column with the panel frame's header above an LCDDisplay
 * that uses the LCD-only sizes and shares the frame's selection.
 */
#include "ui/panels/LCDView.h"

#include "ui/panels/LCDDisplay.h"
#include "ui/panels/PanelFrame.h"

#include <QStyle>
#include <QVBoxLayout>

LCDView::LCDView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LCDView"));
    auto* column = new QVBoxLayout(this);
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    column->setContentsMargins(inset, 4, inset, inset);
    frame_ = new PanelFrame(this, dataModel, modelContext, app2ViewObj, {PanelFrame::IdleLamp::Clear, true});
    column->addWidget(frame_);
    lcd_ = new LCDDisplay(*frame_, modelContext, LCDDisplay::lcdOnlySizes(), this);
    // Stretch 1 gives the display the column's spare height.
    column->addWidget(lcd_, 1);
    // With no area to show the header stands alone at the top.
    column->addStretch(0);
}
