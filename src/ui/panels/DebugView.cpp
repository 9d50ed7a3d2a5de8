/*
 * Builds the debug window's content: a frame told of no window value and led by a "Connection:"
 * label, above the debug panel. A stretch below them collects any extra height.
 */
#include "ui/panels/DebugView.h"

#include "control/App2View.h"
#include "ui/panels/DebugPanel.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/FormParts.h"

#include <QLabel>
#include <QVBoxLayout>

DebugView::DebugView(DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DebugView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);

    // The window has no value: the frame is told of none.
    frame_ = new PanelFrame(this, dataModel, modelContext, App2View::unnamed(), {PanelFrame::IdleLamp::White, false});
    frame_->setLeadingWidget(formparts::plainLabel(QStringLiteral("Connection:"), frame_));
    column->addWidget(frame_);

    panel_ = new DebugPanel(*frame_, this);
    column->addWidget(panel_);
    column->addStretch(1);
}
