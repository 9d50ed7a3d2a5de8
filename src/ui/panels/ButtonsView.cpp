/*
 * Builds the Buttons window's content: a frame with a white idle lamp above the buttons panel,
 * which reads the frame's selection. The panel's transmit badge is handed to the frame, which
 * shows it at the head of its header.
 */
#include "ui/panels/ButtonsView.h"

#include "ui/panels/ButtonsPanel.h"
#include "ui/panels/PanelFrame.h"
#include "ui/panels/TransmitBadge.h"

#include <QStyle>
#include <QVBoxLayout>

ButtonsView::ButtonsView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ButtonsView"));
    auto* column = new QVBoxLayout(this);
    // The window takes the content's own size and follows it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    column->setContentsMargins(inset, 4, inset, inset);

    // The frame is made first because the panel takes it by reference in its constructor.
    frame_ = new PanelFrame(this, dataModel, modelContext, app2ViewObj, {PanelFrame::IdleLamp::White, true});
    panel_ = new ButtonsPanel(*frame_, this);
    frame_->setLeadingWidget(panel_->badge());
    column->addWidget(frame_);
    column->addWidget(panel_, 0, Qt::AlignHCenter);
}
