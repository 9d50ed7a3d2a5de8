#pragma once

// The fixed tables of CAT makes and CAT models a Type 2 amplifier knows,
// with their look-ups. Cheap to create; the tables never change.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct stCatProtocol {
    int makeID;
    std::string_view shortName;
    std::string_view longName;
    uint8_t idBits;
};

struct stCatMakeModel {
    int makeID;
    int modelID;
    std::string_view modelName;
    uint8_t idBits; // the model's selection code within its make
};

class CatProtocols {
public:
    static const std::array<stCatProtocol, 8> catProtocols;
    static const std::array<stCatMakeModel, 21> catMakeModels;

    // The modelID of the first model row of `makeID` with these selection
    // bits; 0 when there is none.
    int modelID(int makeID, uint8_t idBits) const;
    // Empty text when no make or model has this identifier.
    std::string shortName(int makeID) const;
    std::string longName(int makeID) const;
    std::string modelName(int modelID) const;
};
