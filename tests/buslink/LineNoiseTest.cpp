// Line noise on the converter: the poll cycle works off bytes that cannot
// start a frame in the cycle that reads them.
#include "CoreFixture.h"

#include <functional>
#include <random>
#include <string>

namespace {

// Bytes with a low nibble other than 4: none of them can start a frame.
Bytes Noise(std::mt19937& random, int count) {
    Bytes bytes;
    while (static_cast<int>(bytes.size()) < count) {
        const auto b = static_cast<std::uint8_t>(random());
        if ((b & 0x0F) != 4)
            bytes.push_back(b);
    }
    return bytes;
}

} // namespace

// Noise at the line's full rate (10400 baud, about 1,040 bytes a second, 104
// per poll interval) and the most one read may hold: none of it piles up in
// FInBuffer, no read ever holds more than the overflow limit, and a reply
// behind the noise completes its request in the cycle that reads it.
TEST_F(CoreTest, NoiseIsWorkedOffInTheCycleThatReadsIt) {
    struct Case {
        const char* name;
        int cycles;
        std::function<Bytes(std::mt19937&)> burst; // read in each cycle
    } cases[] = {
        {"the line's full rate for 6 s", 60, [](std::mt19937& r) { return Noise(r, 104); }},
        {"1004 bytes in one read", 1, [](std::mt19937& r) { return Noise(r, 1004); }},
        {"frames with a wrong checksum at the full rate", 60,
         [](std::mt19937&) {
             Bytes frames;
             for (int i = 0; i < 20; ++i)
                 frames.insert(frames.end(), {0x44, 0x52, 0xF0, 0x10, 0x97});
             return frames;
         }},
        {"headers no frame can have", 60,
         [](std::mt19937&) {
             Bytes headers;
             for (int i = 0; i < 13; ++i)
                 headers.insert(headers.end(), {0x04, 0x14, 0x24, 0xC4, 0xD4, 0xE4, 0xF4, 0x00});
             return headers;
         }},
    };
    core.RegisterModule(0x52, now);
    std::mt19937 random(3);
    const Bytes request = FrameOf(0x52, 0xF0, {0x22, 0xC9, 0xFE});
    const Bytes reply = FrameOf(0xF0, 0x52, {0x62, 0xC9, 0xFE, 0x81, 0x40, 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int mostHeld = 0;
        for (int i = 0; i < c.cycles; ++i) {
            const Bytes burst = c.burst(random);
            EXPECT_LE(core.InLength() + static_cast<int>(burst.size()),
                      buslink::TLinkCore::InBufferLimit); // no overflow box
            Cycle(burst);
            mostHeld = std::max(mostHeld, core.InLength());
        }
        EXPECT_LT(mostHeld, 12); // at most the start of one frame is held over
        waited.clear();
        Queue(0x52, {0x22, 0xC9, 0xFE});
        EXPECT_EQ(Cycle(), request);
        // Its echo, then a cycle's worth of noise, then the reply.
        Cycle(Join({request, Noise(random, 104), reply}));
        EXPECT_EQ(States(), std::vector<std::string>{"answered 62 C9 FE 81 40 00 00 00"});
        waited[0]->Finish();
    }
}
