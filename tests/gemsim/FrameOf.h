#pragma once
// The bytes of one bus frame, as the tool or the module puts it on the line.
#include "buslink/Frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> FrameOf(std::uint8_t ta, std::uint8_t sa,
                                         const std::vector<std::uint8_t>& data) {
    TBusMessage m;
    m.TA = ta;
    m.Len = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), m.Data);
    std::uint8_t frame[buslink::MaxFrameLength];
    return std::vector<std::uint8_t>(frame, frame + buslink::BuildFrame(m, sa, frame));
}
