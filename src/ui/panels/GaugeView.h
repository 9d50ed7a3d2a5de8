#pragma once

// The gauges panel window ("Gauges"): the shared frame's header over the
// RF power, supply voltage, supply current and temperature gauges, centred.
// The window is exactly as large as its content, so it grows and shrinks
// as temperature gauges come and go.
//
// Main thread only. Made by the window router as the content of one
// "Gauges" window and destroyed with it.

#include <QWidget>

#include "control/App2View.h"

class DMRoot;
class GaugesPanel;
class PanelFrame;

namespace qvstore {
class StoreContext;
}

class GaugeView : public QWidget {
    Q_OBJECT

public:
    GaugeView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent = nullptr);

    PanelFrame& frame() const { return *frame_; }
    GaugesPanel& panel() const { return *panel_; }

private:
    PanelFrame* frame_ = nullptr;
    GaugesPanel* panel_ = nullptr;
};
