#pragma once

// The buttons panel window ("Buttons"): the shared frame's header, led by
// the transmit badge, over the five most used front-panel keys in their
// bevelled box. The window is exactly as large as its content and follows
// it as the texts change.
//
// Main thread only. Made by the window router as the content of one
// "Buttons" window and destroyed with it.

#include <QWidget>

#include "control/App2View.h"

class ButtonsPanel;
class DMRoot;
class PanelFrame;

namespace qvstore {
class StoreContext;
}

class ButtonsView : public QWidget {
    Q_OBJECT

public:
    ButtonsView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext,
                QWidget* parent = nullptr);

    PanelFrame& frame() const { return *frame_; }
    ButtonsPanel& panel() const { return *panel_; }

private:
    PanelFrame* frame_ = nullptr;
    ButtonsPanel* panel_ = nullptr;
};
