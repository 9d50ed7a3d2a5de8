#pragma once

// Which front-panel screen a Type 2 amplifier shows and what its menus have
// selected.

#include "codec/Type2_StatusEnums.h"

#include <cstdint>
#include <string>
#include <vector>

struct antennasConfiguration {
    uint8_t bitmap = 0;
    std::string text;

    bool operator==(const antennasConfiguration&) const = default;
};

class Type2_LCDInfo {
public:
    Type2_LCDInfo();

    // The member names repeat their enumeration's name, so the types are
    // spelled with their global qualification.
    ::Type2_LCDDisplayCategory displayCategory = ::Type2_LCDDisplayCategory::Standby;
    ::topMenuItems topLevelMenuSelection = ::topMenuItems::antenna;
    ::catMenuItems catMenuSelection = ::catMenuItems::spe;
    ::catIcomType catIcomType = ::catIcomType::civ;
    ::catTentecType catTentecType = ::catTentecType::omni;
    ::catYaesuType catYaesuType = ::catYaesuType::ft100;
    uint8_t antennaMenuSelection = 0;
    // Band rows of the antenna set-up screen: (0, "160 m") to (9, "6 m").
    std::vector<antennasConfiguration> antennas;
};
