#pragma once

// The full operating panel of one amplifier ("LCDButtons"): the frame's
// header, the six status indicators, the LCD, and the eighteen front-panel
// keys in a bevelled box.
//
// The content is never smaller than 482 x 375, and once the window is on
// screen it keeps the proportion it opened with (the window's size, menu
// bar included, becomes its aspect hint on X11).
//
// Main thread only. Made by the window router as the content of one
// "LCDButtons" window and destroyed with it; the registry and the store
// context live for the whole run.

#include <QWidget>

#include "control/App2View.h"

class BevelBox;
class DMRoot;
class IndicatorRow;
class KeyRows;
class LCDDisplay;
class PanelFrame;

namespace qvstore {
class StoreContext;
}

class LCDButtonsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 482;
    static constexpr int kMinimumHeight = 375;

    LCDButtonsView(App2View app2ViewObj, DMRoot& dataModel, qvstore::StoreContext& modelContext,
                   QWidget* parent = nullptr);

    PanelFrame& frame() const { return *frame_; }
    IndicatorRow& indicators() const { return *indicators_; }
    LCDDisplay& lcd() const { return *lcd_; }
    KeyRows& keys() const { return *keys_; }
    BevelBox& keyBox() const { return *keyBox_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    PanelFrame* frame_ = nullptr;
    IndicatorRow* indicators_ = nullptr;
    LCDDisplay* lcd_ = nullptr;
    KeyRows* keys_ = nullptr;
    BevelBox* keyBox_ = nullptr;
    bool aspectSet_ = false;
};
