#pragma once
// The GEM's configuration flags: where they sit in the module's reply, how a
// bus message is rendered for the trace, and how one flag bit is read and
// changed.
#include "buslink/BusMessage.h"
#include "buslink/GemProtocol.h"
#include "checklist/CheckState.h"

#include <cstdint>
#include <string>

// Data[3] of the configuration reply holds the flags of rows 0 to 7; the
// bytes before it are not flags.
constexpr std::uint8_t FirstFlagByte = gem::FirstFlagByte;

// "TA: 52 SA: F0 : 22 : C9 : FE ": each byte as two upper-case hex digits,
// a value below 0x10 padded with a blank.
std::string MsgToStr(TBusMessage Msg);

// Row Index is bit (Index mod 8) of Data[FirstByte + Index div 8], division
// truncating toward zero; a negative remainder gives an empty mask. A byte
// outside Data (rows 40 and beyond, or far negative rows) has no bit: it reads
// as clear and is never written.
bool GetConfigBit(const TBusMessage& Msg, int Index, std::uint8_t FirstByte);

// Sets the row's bit when Current is csUnchecked, clears it otherwise.
void ToggleConfigBit(TBusMessage& Msg, int Index, std::uint8_t FirstByte, TCheckState Current);

// True when row Index has a bit inside Data.
bool HasConfigBit(int Index, std::uint8_t FirstByte);
