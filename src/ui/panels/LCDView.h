#pragma once

// The LCD-only panel ("LCDPanel"): the frame's header over the LCD, which
// keeps its own proportions inside whatever size the window is given.
//
// Main thread only. Made by the window router as the content of one
// "LCDPanel" window and destroyed with it.

#include <QWidget>

#include "control/App2View.h"

class DMRoot;
class LCDDisplay;
class PanelFrame;

namespace qvstore {
class StoreContext;
}

class LCDView : public QWidget {
    Q_OBJECT

public:
    LCDView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent = nullptr);

    PanelFrame& frame() const { return *frame_; }
    LCDDisplay& lcd() const { return *lcd_; }

private:
    PanelFrame* frame_ = nullptr;
    LCDDisplay* lcd_ = nullptr;
};
