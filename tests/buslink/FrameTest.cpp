#include "buslink/Frame.h"

#include <gtest/gtest.h>

#include <vector>

using buslink::TExtract;
using Bytes = std::vector<std::uint8_t>;

namespace {

TBusMessage Message(std::uint8_t ta, std::uint8_t sa, Bytes data) {
    TBusMessage m;
    m.TA = ta;
    m.SA = sa;
    m.Len = static_cast<std::uint8_t>(data.size());
    // Copies at most eight bytes although Len takes the full count, so callers must pass no more
    // than eight.
    for (size_t i = 0; i < data.size() && i < 8; ++i)
        m.Data[i] = data[i];
    return m;
}

Bytes Build(const TBusMessage& m, std::uint8_t source) {
    std::uint8_t frame[buslink::MaxFrameLength];
    const int n = buslink::BuildFrame(m, source, frame);
    // A refused message gives n = 0 and so an empty result.
    return Bytes(frame, frame + n);
}

} // namespace

TEST(Frame, BuildsTheWireFramesOfTheExamplesAndTheLengthLimits) {
    // The checksum is the low byte of the sum of all bytes before it: 0x44 + 0x52 + 0xF0 + 0x10 =
    // 0x196, so 0x96.
    struct Case {
        Bytes data;
        Bytes frame;
    } cases[] = {
        {{0x10}, {0x44, 0x52, 0xF0, 0x10, 0x96}},
        {{0x20}, {0x44, 0x52, 0xF0, 0x20, 0xA6}},
        {{0x3F}, {0x44, 0x52, 0xF0, 0x3F, 0xC5}},
        {{0x22, 0xC9, 0xFE}, {0x64, 0x52, 0xF0, 0x22, 0xC9, 0xFE, 0x8F}},
        {{}, {0x34, 0x52, 0xF0, 0x76}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {0xB4, 0x52, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0x1A}},
    };
    for (const Case& c : cases) {
        // The message's own SA never reaches the wire: the source given does.
        EXPECT_EQ(Build(Message(0x52, 0x00, c.data), 0xF0), c.frame);
    }
    // One past the limit of eight: the builder must return 0 before it writes the first byte.
    TBusMessage tooLong = Message(0x52, 0xF0, {});
    tooLong.Len = 9;
    std::uint8_t untouched[buslink::MaxFrameLength] = {0xAA};
    EXPECT_EQ(buslink::BuildFrame(tooLong, 0xF0, untouched), 0);
    EXPECT_EQ(untouched[0], 0xAA);
}

// Each case feeds a buffer and calls ExtractFrame until it reports no more
// progress, recording every call's result.
TEST(Frame, ExtractionOfNoiseSplitFramesAndBadHeaders) {
    const Bytes start = {0x44, 0x52, 0xF0, 0x10, 0x96};
    const Bytes stop = {0x44, 0x52, 0xF0, 0x20, 0xA6};
    const Bytes noData = {0x34, 0xF0, 0x52, 0x76};
    struct Case {
        const char* name;
        Bytes input;
        std::vector<TExtract> results; // calls until NoFrame
        int left;                      // bytes held afterwards
    } cases[] = {
        {"two frames, in order",
         [&] {
             Bytes b = start;
             b.insert(b.end(), stop.begin(), stop.end());
             return b;
         }(),
         {TExtract::Frame, TExtract::Frame, TExtract::NoFrame},
         0},
        {"four bytes are never looked at", noData, {TExtract::NoFrame}, 4},
        {"a frame without data waits for a fifth byte",
         [&] {
             Bytes b = noData;
             b.push_back(0x13);
             return b;
         }(),
         {TExtract::Frame, TExtract::NoFrame},
         1},
        {"noise in front goes one byte per call",
         [&] {
             Bytes b = {0x00, 0x15};
             b.insert(b.end(), start.begin(), start.end());
             return b;
         }(),
         {TExtract::Dropped, TExtract::Dropped, TExtract::Frame, TExtract::NoFrame},
         0},
        {"half a frame waits", Bytes(start.begin(), start.begin() + 4), {TExtract::NoFrame}, 4},
        {"a header with a 4 nibble waits for its length",
         {0x74, 0x52, 0xF0, 0x10, 0x96, 0x01},
         {TExtract::NoFrame},
         6},
        {"...then goes when the checksum fails",
         {0x74, 0x52, 0xF0, 0x10, 0x96, 0x01, 0x02, 0x03},
         {TExtract::Dropped},
         7},
        {"a wrong checksum costs only the first byte",
         [&] {
             Bytes b = {0x44, 0x52, 0xF0, 0x10, 0x00};
             b.insert(b.end(), start.begin(), start.end());
             return b;
         }(),
         {TExtract::Dropped, TExtract::Dropped, TExtract::Dropped, TExtract::Dropped,
          TExtract::Dropped, TExtract::Frame, TExtract::NoFrame},
         0},
        {"0x04 is always dropped",
         {0x04, 0x04, 0x04, 0x04, 0x04},
         {TExtract::Dropped, TExtract::NoFrame},
         4},
        // A low nibble other than 4 never starts a frame, even with a valid length and checksum.
        {"header 0x45", {0x45, 0x52, 0xF0, 0x10, 0x97}, {TExtract::Dropped, TExtract::NoFrame}, 4},
        {"header 0x40", {0x40, 0x52, 0xF0, 0x10, 0x92}, {TExtract::Dropped, TExtract::NoFrame}, 4},
        // Headers announcing fewer than 0 or more than 8 data bytes, with a matching checksum.
        {"header 0x14", {0x14, 0x14, 0x00, 0x00, 0x00}, {TExtract::Dropped, TExtract::NoFrame}, 4},
        {"header 0x24", {0x24, 0x52, 0x76, 0x00, 0x00}, {TExtract::Dropped, TExtract::NoFrame}, 4},
        {"header 0xC4",
         [] {
             Bytes b(13, 0x00);
             b[0] = 0xC4;
             b[12] = 0xC4;
             return b;
         }(),
         {TExtract::Dropped, TExtract::Dropped, TExtract::Dropped, TExtract::Dropped,
          TExtract::Dropped, TExtract::Dropped, TExtract::Dropped, TExtract::Dropped,
          TExtract::Dropped},
         4},
        {"header 0xF4",
         [] {
             Bytes b(17, 0x00);
             b[0] = 0xF4;
             b[15] = 0xF4;
             return b;
         }(),
         {TExtract::Dropped},
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer = c.input;
        buffer.resize(32);
        int length = static_cast<int>(c.input.size());
        TBusMessage received;
        std::vector<TExtract> results;
        for (size_t i = 0; i < c.results.size(); ++i)
            results.push_back(buslink::ExtractFrame(buffer.data(), length, received));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(length, c.left);
        EXPECT_LE(received.Len, 8);
    }
}

TEST(Frame, ExtractedFrameFillsTheRecordAndKeepsDataBeyondLen) {
    // A frame of four bytes, one of seven with three data bytes, and a single byte left over.
    Bytes buffer = {0x34, 0xF0, 0x52, 0x76, 0x64, 0xF0, 0x52, 0x62, 0xC9, 0xFE, 0xCF, 0x00};
    int length = static_cast<int>(buffer.size());
    // The nines show which data bytes an extraction overwrites.
    TBusMessage received = Message(0, 0, {9, 9, 9, 9, 9, 9, 9, 9});
    ASSERT_EQ(buslink::ExtractFrame(buffer.data(), length, received), TExtract::Frame);
    EXPECT_EQ(received.TA, 0xF0);
    EXPECT_EQ(received.SA, 0x52);
    EXPECT_EQ(received.Len, 0);
    EXPECT_EQ(received.Data[0], 9);
    ASSERT_EQ(buslink::ExtractFrame(buffer.data(), length, received), TExtract::Frame);
    EXPECT_EQ(received.Len, 3);
    // Bytes past Len are left from the earlier message, so they must not be read as part of this
    // one.
    EXPECT_EQ(Bytes(received.Data, received.Data + 8), (Bytes{0x62, 0xC9, 0xFE, 9, 9, 9, 9, 9}));
    EXPECT_EQ(length, 1);
}

TEST(Frame, SameMessageComparesAddressesLenAndValidDataOnly) {
    const TBusMessage request = Message(0x52, 0xF0, {0x22, 0xC9, 0xFE});
    TBusMessage echo = request;
    echo.Data[5] = 0x77; // beyond Len
    EXPECT_TRUE(buslink::SameMessage(request, echo));
    TBusMessage completed = request;
    // A request's SA is cleared on completion; that difference alone must end the match.
    completed.SA = 0;
    EXPECT_FALSE(buslink::SameMessage(completed, echo));
    // Index 2 lies within Len = 3 and so counts, unlike index 5 above.
    echo.Data[2] = 0xFF;
    EXPECT_FALSE(buslink::SameMessage(request, echo));
    TBusMessage shorter = request;
    // The first two data bytes still agree, but a matching prefix is not enough.
    shorter.Len = 2;
    EXPECT_FALSE(buslink::SameMessage(shorter, request));
}

// The rule that the link's extraction and the capture reader's scan share: a
// frame at the front of a span, with its length, or why there is none. A
// frame of no data bytes is whole at 4 bytes here; only the link's input
// waits for a fifth.
TEST(Frame, CheckFrameTellsAWholeFrameFromACutOneAndFromNoise) {
    using buslink::TFrameCheck;
    struct Case {
        const char* name;
        Bytes bytes;
        TFrameCheck check;
        int length;
    } cases[] = {
        {"a frame", {0x44, 0x52, 0xF0, 0x10, 0x96}, TFrameCheck::Frame, 5},
        {"a frame and more", {0x44, 0x52, 0xF0, 0x10, 0x96, 0x44}, TFrameCheck::Frame, 5},
        {"no data bytes", {0x34, 0xF0, 0x52, 0x76}, TFrameCheck::Frame, 4},
        {"eight data bytes", {0xB4, 0x52, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0x1A}, TFrameCheck::Frame,
         12},
        {"cut off", {0x64, 0x52, 0xF0, 0x22, 0xC9, 0xFE}, TFrameCheck::Incomplete, 0},
        {"nothing", {}, TFrameCheck::Incomplete, 0},
        {"low nibble not 4", {0x45, 0x52, 0xF0, 0x10, 0x97}, TFrameCheck::NotAFrame, 0},
        {"nine data bytes", {0xC4, 0x52, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, TFrameCheck::NotAFrame,
         0},
        {"fewer than no data bytes", {0x24, 0x52, 0xF0, 0x10, 0x96}, TFrameCheck::NotAFrame, 0},
        {"wrong checksum", {0x44, 0x52, 0xF0, 0x10, 0x97}, TFrameCheck::NotAFrame, 0},
    };
    for (const Case& c : cases) {
        int length = 0;
        EXPECT_EQ(buslink::CheckFrame(c.bytes.data(), c.bytes.size(), length), c.check) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
    }
}
