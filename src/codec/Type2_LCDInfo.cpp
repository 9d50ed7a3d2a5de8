/*
 * Starts the antenna table with ten band rows, bitmaps 0 to 9.
 */
#include "codec/Type2_LCDInfo.h"

Type2_LCDInfo::Type2_LCDInfo()
    : antennas{{0, "160 m"}, {1, "80 m"}, {2, "40 m"}, {3, "30 m"}, {4, "20 m"},
               {5, "17 m"},  {6, "15 m"}, {7, "12 m"}, {8, "10 m"}, {9, "6 m"}}
{
}
