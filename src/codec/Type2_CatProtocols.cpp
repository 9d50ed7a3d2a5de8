/*
 * Holds the fixed CAT make and model tables and their look-ups, each a linear scan of one table
 * that returns the first matching row, or 0 or an empty text when none matches.
 */
#include "codec/Type2_CatProtocols.h"

const std::array<stCatProtocol, 8> CatProtocols::catProtocols{{
    {0, "SPE", "SPE", 0},
    {1, "ICOM", "ICOM", 1},
    {2, "KENWD", "KENWOOD", 2},
    {3, "YAESU", "YAESU", 3},
    {4, "TTEC", "TEN-TEC", 4},
    {5, "FLEX", "FLEX-RADIO", 5},
    {6, "RS232", "RS-232", 6},
    {7, "NONE", "NONE", 7},
}};

// Model identifiers run from 1 to 21 without repeats. Only makes 1, 3 and 4 have rows, so modelID
// for any other make returns 0.
const std::array<stCatMakeModel, 21> CatProtocols::catMakeModels{{
    {1, 1, "CI-V", 0},         {1, 2, "VOLTAGE_BAND", 1}, {3, 3, "FT100", 0},       {3, 4, "FT757 GX2", 1},
    {3, 5, "FT817/847", 2},    {3, 6, "FT840/890", 3},    {3, 7, "FT897", 4},       {3, 8, "FT900", 5},
    {3, 9, "FT920", 6},        {3, 10, "FT990", 7},       {3, 11, "FT1000", 8},     {3, 12, "FT1000 MP1", 9},
    {3, 13, "FT1000 MP2", 10}, {3, 14, "FT1000 MP3", 11}, {3, 15, "FT2000", 12},    {3, 16, "FT9000D", 13},
    {3, 17, "BAND_DATA", 14},  {4, 18, "OMNI VII", 0},    {4, 19, "ORION I/II", 1}, {4, 20, "JUPITER", 2},
    {4, 21, "ARGONAUT", 3},
}};

int CatProtocols::modelID(int makeID, uint8_t idBits) const
{
    // For example, make 3 with bits 4 finds the FT897 row and returns 7; modelName(7) then gives
    // "FT897".
    for (const auto& row : catMakeModels)
        if (row.makeID == makeID && row.idBits == idBits)
            return row.modelID;
    return 0;
}

std::string CatProtocols::shortName(int makeID) const
{
    for (const auto& row : catProtocols)
        if (row.makeID == makeID)
            return std::string(row.shortName);
    return {};
}

std::string CatProtocols::longName(int makeID) const
{
    for (const auto& row : catProtocols)
        if (row.makeID == makeID)
            return std::string(row.longName);
    return {};
}

std::string CatProtocols::modelName(int modelID) const
{
    for (const auto& row : catMakeModels)
        if (row.modelID == modelID)
            return std::string(row.modelName);
    return {};
}
