/*
 * Turns the flags byte into panel state without keeping any. Bits 3 to 6 form a case number that
 * picks one column of key enables from a fixed table. The four high flag bits choose the indicator
 * colours, and bit 7 of the extra byte stands in for Minus and Plus in the idle column.
 */
#include "link/PanelDerivation.h"

#include "link/UIProperties.h"

#include <array>

namespace {

// One column of the key table, in field order of the 17 enables. Minus and
// Plus of the idle column come from the extra byte, so they are filled in
// at the call.
struct KeyColumn {
    // The fields are in the order in which the enables are written below. The tables fill them by
    // position, so a new field must go at the same place in every row.
    bool backlight, operate, rfPower, tune, input, antenna, bandPlus, bandMinus;
    bool lMinus, lPlus, cMinus, cPlus, minus, plus, cat, display, set;
};

// The minus and plus entries of kIdle are never read, because case 0 takes both from the extra
// byte.
constexpr KeyColumn kIdle{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1};
constexpr KeyColumn kTransmit{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
constexpr KeyColumn kOperate{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0};
constexpr KeyColumn kSet{0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1};
constexpr KeyColumn kSetTransmit{0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1};
constexpr KeyColumn kTune{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr KeyColumn kTuneSet{0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1};

// Case number (bits 3 to 6) to its column; null where nothing is written.
constexpr std::array<const KeyColumn*, 16> kColumns{
    &kIdle, &kTransmit, &kOperate, &kTransmit, &kSet,     &kSetTransmit, nullptr, nullptr,
    &kTune, &kTune,     nullptr,   &kTune,     &kTuneSet, &kTuneSet,     nullptr, &kTuneSet,
};

} // namespace

// Bit i lands at position 7 minus i, so 0x81 gives "10000001".
std::string binaryDigits(std::uint8_t value)
{
    std::string digits(8, '0');
    for (int bit = 0; bit < 8; ++bit) {
        if (value & (1u << bit))
            digits[7 - bit] = '1';
    }
    return digits;
}

void applyPanelDerivation(UIProperties& uip, std::uint8_t flags, std::uint8_t extra)
{
    // Written before either early return, so the alarm indicator follows every byte.
    uip.setAlarmColour((flags & 0x80) ? Colour::red() : Colour::clear());

    const std::uint8_t withoutAlarm = flags & 0x7F;
    if (withoutAlarm & 0x07)
        return;

    // Transmit adds 1, operate 2, set 4 and tune 8. Flags 0x50 give case 10, whose column is null,
    // so only the alarm colour changes.
    const unsigned caseNumber = (withoutAlarm >> 3) & 0x0F;
    const KeyColumn* column = kColumns[caseNumber];
    if (column == nullptr)
        return;

    // The colours are written after the null check, so a skipped case leaves them as they were.
    uip.setTuneColour((flags & 0x40) ? Colour::yellow() : Colour::clear());
    uip.setSetColour((flags & 0x20) ? Colour::green() : Colour::clear());
    uip.setOperateColour((flags & 0x10) ? Colour::yellow() : Colour::clear());
    uip.setTxRxColour((flags & 0x08) ? Colour::red() : Colour::clear());

    const bool extraBit = (extra & 0x80) != 0;
    const bool idle = caseNumber == 0;

    uip.setBacklightEnabled(column->backlight);
    uip.setOperateEnabled(column->operate);
    uip.setRFPowerEnabled(column->rfPower);
    uip.setTuneEnabled(column->tune);
    uip.setInputEnabled(column->input);
    uip.setAntennaEnabled(column->antenna);
    uip.setBandPlusEnabled(column->bandPlus);
    uip.setBandMinusEnabled(column->bandMinus);
    uip.setLMinusEnabled(column->lMinus);
    uip.setLPlusEnabled(column->lPlus);
    uip.setCMinusEnabled(column->cMinus);
    uip.setCPlusEnabled(column->cPlus);
    uip.setMinusEnabled(idle ? extraBit : column->minus);
    uip.setPlusEnabled(idle ? extraBit : column->plus);
    uip.setCatEnabled(column->cat);
    uip.setDisplayEnabled(column->display);
    uip.setSetEnabled(column->set);
}
