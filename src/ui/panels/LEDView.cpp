#include "ui/panels/LEDView.h"

#include "ui/panels/IndicatorRow.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/BevelBox.h"

#include <QStyle>
#include <QVBoxLayout>

namespace {

// As the key rows' box has it.
constexpr int kBoxSideInset = 6;

} // namespace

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
    // The row's stretches spread the lamps; the side insets keep the first
    // and last captions off the box's border when there is no room to spread.
    boxed->setContentsMargins(kBoxSideInset, 15, kBoxSideInset, 10);
    indicators_ = new IndicatorRow(*frame_, box_);
    boxed->addWidget(indicators_);
    column->addWidget(box_);
}
