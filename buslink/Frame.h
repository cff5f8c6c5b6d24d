#pragma once
// The wire frame of a bus message, shared by the link and the simulator.
//
//   byte 0        header: low nibble always 4, high nibble Len + 3
//   byte 1        TA
//   byte 2        SA
//   bytes 3..     the first Len data bytes
//   last byte     checksum: sum of all bytes before it, modulo 256
#include "buslink/BusMessage.h"

#include <cstddef>
#include <cstdint>

namespace buslink {

constexpr int MaxFrameLength = 12; // header, two addresses, 8 data bytes, checksum
constexpr std::uint8_t MaxDataLength = 8;

// Sum of the header, the two addresses and the first Len data bytes of a frame,
// that is bytes 0 to Len + 2, modulo 256.
std::uint8_t FrameChecksum(const std::uint8_t* frame, int Len);

// Builds the frame of Msg with Source as its SA (the message's own SA is not
// used). Returns the frame length, Len + 4, or 0 when Len is above 8: such a
// record cannot be framed and nothing is written into Frame.
int BuildFrame(const TBusMessage& Msg, std::uint8_t Source, std::uint8_t (&Frame)[MaxFrameLength]);

enum class TFrameCheck {
    Incomplete, // a frame may start here, but not all of it is held yet
    NotAFrame,  // no frame starts at the first byte
    Frame,      // a whole frame, its checksum matching
};

// The frame rule, for the link's input and for any byte span alike: whether a
// frame starts at the first of the Count bytes at Bytes, and its length. A
// first byte with a low nibble other than 4, or a header that announces fewer
// than 0 or more than 8 data bytes, starts none; nor does a frame whose
// checksum does not match.
TFrameCheck CheckFrame(const std::uint8_t* Bytes, std::size_t Count, int& Length);

enum class TExtract {
    NoFrame, // too few bytes; nothing consumed
    Dropped, // the first byte cannot start a frame and was discarded
    Frame,   // a frame was consumed and placed in Received
};

// Looks for one frame at the front of Buffer (Length bytes held). At least 5
// bytes must be held. A first byte with a low nibble other than 4, a header that
// announces fewer than 0 or more than 8 data bytes, or a checksum that does not
// match costs one byte. Data bytes of Received beyond the new Len keep what
// they held.
TExtract ExtractFrame(std::uint8_t* Buffer, int& Length, TBusMessage& Received);

// Drops the first Count bytes of Buffer, keeping the order of the rest.
void ShiftInput(std::uint8_t* Buffer, int& Length, int Count);

// Same addresses, same Len and the same first Len data bytes.
bool SameMessage(const TBusMessage& A, const TBusMessage& B);

} // namespace buslink
