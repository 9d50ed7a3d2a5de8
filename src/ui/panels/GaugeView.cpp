/*
 * Builds the Gauges window's content: a frame above the gauges panel. The panel gets both the
 * frame and the store context.
 */
#include "ui/panels/GaugeView.h"

#include "ui/panels/GaugesPanel.h"
#include "ui/panels/PanelFrame.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

GaugeView::GaugeView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GaugeView"));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(5, 4, 5, 5);

    frame_ = new PanelFrame(this, dataModel, modelContext, app2ViewObj, {PanelFrame::IdleLamp::White, true});
    column->addWidget(frame_);

    panel_ = new GaugesPanel(*frame_, modelContext, this);
    // Stretches on both sides keep the panel centred when the frame's header is wider than the
    // gauges.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(panel_);
    centred->addStretch(1);
    column->addLayout(centred);
}
