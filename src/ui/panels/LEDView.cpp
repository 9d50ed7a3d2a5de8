#include "ui/panels/LEDView.h"

#include "ui/panels/IndicatorRow.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/BevelBox.h"

#include <QStyle>
#include <QVBoxLayout>

LEDView::LEDView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LEDView"));
    auto* column = new QVBoxLayout(this);
    // The window takes the content's own size.
    column->setSizeConstraint(QLayout::SetFixedSize);
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    column->setContentsMargins(inset, 4, inset, inset);
    frame_ = new PanelFrame(this, dataModel, modelContext, app2ViewObj, {PanelFrame::IdleLamp::White, true});
    column->addWidget(frame_);

    box_ = new BevelBox(this);
    auto* boxed = new QHBoxLayout(box_);
    // No side insets: the row's own stretches keep the lamps off the sides.
    boxed->setContentsMargins(0, 15, 0, 10);
    indicators_ = new IndicatorRow(*frame_, box_);
    boxed->addWidget(indicators_);
    column->addWidget(box_);
}
