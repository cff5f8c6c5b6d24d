// Line noise on the converter: the poll cycle works off bytes that cannot
// start a frame in the cycle that reads them.
#include "LinkFixture.h"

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
// FInBuffer, no overflow box is shown, and a reply behind the noise completes
// its request in the cycle that reads it.
TEST_F(LinkTest, NoiseIsWorkedOffInTheCycleThatReadsIt) {
    struct Case {
        const char* name;
        int cycles;
        std::function<Bytes(std::mt19937&)> burst; // fed before each cycle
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
    link->RegisterModule(0x52);
    std::mt19937 random(3);
    const Bytes reply = FrameOf(0xF0, 0x52, {0x62, 0xC9, 0xFE, 0x81, 0x40, 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int mostHeld = 0;
        for (int i = 0; i < c.cycles; ++i) {
            bus.Feed(c.burst(random));
            Cycle();
            mostHeld = std::max(mostHeld, TelvaneTestAccess::InLength(*link));
        }
        EXPECT_LT(mostHeld, 12); // at most the start of one frame is held over
        TRequestNode* request =
            TelvaneTestAccess::QueueWaited(*link, 0x52, Request(0x52, {0x22, 0xC9, 0xFE}));
        Cycle();                      // the request goes out and its echo comes back
        bus.Feed(Noise(random, 104)); // the reply arrives behind a cycle's worth of noise
        bus.Feed(reply);
        Cycle();
        EXPECT_TRUE(request->Completed);
        EXPECT_EQ(request->Outcome, lrOk);
        EXPECT_EQ(DataOf(request->Msg), (Bytes{0x62, 0xC9, 0xFE, 0x81, 0x40, 0, 0, 0}));
        request->Done = true;
        EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Entries().size() << " boxes";
        dialogs.Clear();
    }
}
