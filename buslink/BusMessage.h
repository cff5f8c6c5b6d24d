#pragma once
#include <cstdint>

// One bus message. Bytes of Data at and beyond Len carry no meaning and are
// never cleared.
struct TBusMessage {
    std::uint8_t TA = 0;  // target address
    std::uint8_t SA = 0;  // source address; a queued request's completion marker
    std::uint8_t Len = 0; // number of valid data bytes, 0 to 8
    std::uint8_t Data[8] = {};
};
