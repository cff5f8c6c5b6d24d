/*
 * Renders a bus message as text and maps a flag row to one bit of its data bytes. Reading and
 * toggling both go through the same byte and mask calculation, after a check that the byte lies
 * inside Data.
 */
#include "app/GemConfig.h"

#include <cstdio>

namespace {

void appendByte(std::string& out, const char* label, std::uint8_t value) {
    char piece[16];
    std::snprintf(piece, sizeof piece, "%s%2X ", label, static_cast<unsigned>(value));
    out += piece;
}

// Index of the row's byte in Data; may lie outside 0..7.
int byteIndex(int Index, std::uint8_t FirstByte) {
    return FirstByte + Index / 8;
}

// Row 10 with first byte 3 is bit 2 of Data[4], mask 04. Row -1 has remainder -1, and shifting by
// a negative count is undefined, hence the empty mask.
std::uint8_t mask(int Index) {
    const int bit = Index % 8;
    return bit < 0 ? 0 : static_cast<std::uint8_t>(1u << bit);
}

} // namespace

std::string MsgToStr(TBusMessage Msg) {
    std::string out;
    appendByte(out, "TA: ", Msg.TA);
    appendByte(out, "SA: ", Msg.SA);
    // Len may exceed the eight bytes that Data holds.
    const int len = Msg.Len > 8 ? 8 : Msg.Len;
    for (int i = 0; i < len; ++i)
        appendByte(out, ": ", Msg.Data[i]);
    return out;
}

bool HasConfigBit(int Index, std::uint8_t FirstByte) {
    const int b = byteIndex(Index, FirstByte);
    return b >= 0 && b < 8;
}

bool GetConfigBit(const TBusMessage& Msg, int Index, std::uint8_t FirstByte) {
    if (!HasConfigBit(Index, FirstByte))
        return false;
    return (Msg.Data[byteIndex(Index, FirstByte)] & mask(Index)) != 0;
}

void ToggleConfigBit(TBusMessage& Msg, int Index, std::uint8_t FirstByte, TCheckState Current) {
    if (!HasConfigBit(Index, FirstByte))
        return;
    std::uint8_t& byte = Msg.Data[byteIndex(Index, FirstByte)];
    // Clearing first makes the result depend on Current alone, not on the bit's old value; the
    // other seven bits stay.
    byte &= static_cast<std::uint8_t>(~mask(Index));
    if (Current == csUnchecked)
        byte |= mask(Index);
}
