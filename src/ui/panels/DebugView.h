#pragma once

// The debug window ("DebugInfo"): the frame's header with the label
// "Connection:", then the selected connection's unidentified display-frame
// bytes and its flags byte. It carries only the header and the clearing
// rule: it opens at "None" every time, chooses nothing by itself and has no
// pin, so it never floats.
//
// Main thread only. Made by the window router as the content of the one
// "DebugInfo" window and destroyed with it.

#include <QWidget>

class DebugPanel;
class DMRoot;
class PanelFrame;

namespace qvstore {
class StoreContext;
}

class DebugView : public QWidget {
    Q_OBJECT

public:
    DebugView(DMRoot& dataModel, qvstore::StoreContext& modelContext, QWidget* parent = nullptr);

    PanelFrame& frame() const { return *frame_; }
    DebugPanel& panel() const { return *panel_; }

private:
    PanelFrame* frame_ = nullptr;
    DebugPanel* panel_ = nullptr;
};
