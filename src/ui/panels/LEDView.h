#pragma once

// The LED-only panel ("LEDPanel"): the frame's header over the six status
// indicators in a bevelled box; the window is exactly as large as that.
//
// Main thread only. Made by the window router as the content of one
// "LEDPanel" window and destroyed with it.

#include <QWidget>

#include "control/App2View.h"

class BevelBox;
class DMRoot;
class IndicatorRow;
class PanelFrame;

namespace qvstore {
class StoreContext;
}

class LEDView : public QWidget {
    Q_OBJECT

public:
    LEDView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent = nullptr);

    PanelFrame& frame() const { return *frame_; }
    IndicatorRow& indicators() const { return *indicators_; }
    BevelBox& box() const { return *box_; }

private:
    PanelFrame* frame_ = nullptr;
    IndicatorRow* indicators_ = nullptr;
    BevelBox* box_ = nullptr;
};
