#pragma once

// One decoded Type 2 status: the screen shown, the state flags and the
// configuration. A new holder, with every default, is made for each status
// reply, so nothing of one reply shows in the next. Main thread only.

#include "codec/Type2_Configuration.h"
#include "codec/Type2_LCDInfo.h"
#include "codec/Type2_State.h"

class Type2_StatusMessageProperties {
public:
    Type2_LCDInfo view;
    Type2_State state;
    Type2_Configuration configuration;
};
