/*
 * Turns messages into wire frames and finds them again in received bytes. Building and checking
 * share one checksum routine, so both ends agree on it. ExtractFrame judges the front of the
 * caller's buffer, then shifts out a whole frame or one byte; callers repeat it until NoFrame.
 */
#include "buslink/Frame.h"

#include <cstring>

namespace buslink {

std::uint8_t FrameChecksum(const std::uint8_t* frame, int Len) {
    std::uint8_t sum = 0;
    for (int i = 0; i <= Len + 2; ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    return sum;
}

int BuildFrame(const TBusMessage& Msg, std::uint8_t Source, std::uint8_t (&Frame)[MaxFrameLength]) {
    if (Msg.Len > MaxDataLength)
        return 0;
    // Three data bytes give (3 + 3) << 4, plus 4: 0x64. Eight give 0xB4.
    Frame[0] = static_cast<std::uint8_t>(((Msg.Len + 3) << 4) + 4);
    Frame[1] = Msg.TA;
    Frame[2] = Source;
    std::memcpy(Frame + 3, Msg.Data, Msg.Len);
    Frame[3 + Msg.Len] = FrameChecksum(Frame, Msg.Len);
    return Msg.Len + 4;
}

TFrameCheck CheckFrame(const std::uint8_t* Bytes, std::size_t Count, int& Length) {
    if (Count == 0)
        return TFrameCheck::Incomplete;
    const std::uint8_t header = Bytes[0];
    const int n = header >> 4; // bytes before the checksum, header included
    if ((header & 0x0F) != 4 || n < 3 || n > 3 + MaxDataLength)
        return TFrameCheck::NotAFrame;
    if (Count < static_cast<std::size_t>(n) + 1)
        return TFrameCheck::Incomplete;
    // n - 3 is the data length, so the sum covers bytes 0 to n - 1 and Bytes[n] is the checksum.
    if (FrameChecksum(Bytes, n - 3) != Bytes[n])
        return TFrameCheck::NotAFrame;
    Length = n + 1;
    return TFrameCheck::Frame;
}

TExtract ExtractFrame(std::uint8_t* Buffer, int& Length, TBusMessage& Received) {
    // A frame of no data bytes is 4 long, yet five are awaited: the first byte
    // alone cannot tell a complete frame from the start of a longer one.
    if (Length <= 4)
        return TExtract::NoFrame;
    int frameLength = 0;
    switch (CheckFrame(Buffer, static_cast<std::size_t>(Length), frameLength)) {
    case TFrameCheck::Incomplete:
        return TExtract::NoFrame;
    case TFrameCheck::NotAFrame:
        // Only one byte goes, since a real frame may start inside the span just rejected.
        ShiftInput(Buffer, Length, 1);
        return TExtract::Dropped;
    case TFrameCheck::Frame:
        break;
    }
    Received.TA = Buffer[1];
    Received.SA = Buffer[2];
    // CheckFrame yields lengths 4 to 12, so Len is 0 to 8 and the copy fits Data.
    Received.Len = static_cast<std::uint8_t>(frameLength - 4);
    std::memcpy(Received.Data, Buffer + 3, Received.Len);
    // Must follow the copies: the shift overwrites the front of Buffer.
    ShiftInput(Buffer, Length, frameLength);
    return TExtract::Frame;
}

void ShiftInput(std::uint8_t* Buffer, int& Length, int Count) {
    if (Count <= 0)
        return;
    if (Count >= Length) {
        Length = 0;
        return;
    }
    // The ranges may overlap, which memcpy does not allow.
    std::memmove(Buffer, Buffer + Count, static_cast<size_t>(Length - Count));
    Length -= Count;
}

bool SameMessage(const TBusMessage& A, const TBusMessage& B) {
    // The cap keeps memcmp inside Data when both Len exceed 8.
    return A.TA == B.TA && A.SA == B.SA && A.Len == B.Len &&
           std::memcmp(A.Data, B.Data, A.Len <= MaxDataLength ? A.Len : MaxDataLength) == 0;
}

} // namespace buslink
