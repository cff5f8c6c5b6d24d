// The frame extraction over bytes as a port delivers them: every frame taken
// is one that building its message gives back byte for byte, so a frame with
// a wrong checksum, a bad header or a length out of range is never taken.
#include "FuzzInput.h"
#include "buslink/Frame.h"
#include "buslink/LinkCore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::uint8_t buffer[buslink::TLinkCore::InBufferSize];
    int length = static_cast<int>(std::min(Size, sizeof buffer));
    std::memcpy(buffer, Data, static_cast<std::size_t>(length));
    TBusMessage received;
    for (;;) {
        std::uint8_t front[buslink::MaxFrameLength] = {};
        std::memcpy(front, buffer, static_cast<std::size_t>(std::min(length, buslink::MaxFrameLength)));
        const int held = length;
        const buslink::TExtract found = buslink::ExtractFrame(buffer, length, received);
        if (found == buslink::TExtract::NoFrame)
            break;
        if (found == buslink::TExtract::Dropped) {
            if (length != held - 1)
                std::abort();
            continue;
        }
        std::uint8_t rebuilt[buslink::MaxFrameLength];
        const int size = buslink::BuildFrame(received, received.SA, rebuilt);
        if (size == 0 || length != held - size || std::memcmp(rebuilt, front, size) != 0)
            std::abort();
    }
    return 0;
}
