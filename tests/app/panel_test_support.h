#pragma once

// The panel window tests' surroundings: the window fixture, whose router
// opens the windows a starting connection opens, with the panel tests'
// stored rows, simulated amplifiers and key presses.

#include "router_test_support.h"
#include "ui/panel_test_support.h"

namespace paneltest {

using namespace windowtest;

class RoutedWorld : public WindowFixture {
protected:
    WindowActions& windowActions() { return *router_; }
};

using PanelWindowFixture = WithSimulatedAmps<RoutedWorld>;

} // namespace paneltest
