/*
 * Checks the message helpers on hand-built messages, with no bus: the text form of a message, the
 * mapping from list rows to bits of Data, and the recognition of configuration answers. Flags
 * start at Data[3], eight rows to a byte with the lowest bit first, so the five bytes up to
 * Data[7] hold rows 0 to 39. Several bit tests compare whole messages or all flags, so a change to
 * a neighbouring bit or field fails as well.
 */
#include "app/GemConfig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Len follows from the number of bytes given, which must not exceed the eight that Data holds.
// Bytes after Len keep the value a new TBusMessage gives them.
TBusMessage message(std::uint8_t ta, std::uint8_t sa, std::initializer_list<std::uint8_t> data) {
    TBusMessage m;
    m.TA = ta;
    m.SA = sa;
    m.Len = static_cast<std::uint8_t>(data.size());
    int i = 0;
    for (auto b : data)
        m.Data[i++] = b;
    return m;
}

TEST(MsgToStr, RendersEachByteAsTwoUpperCaseHexDigitsPaddedWithABlank) {
    struct Case {
        TBusMessage msg;
        const char* text;
    } cases[] = {
        {message(0x52, 0xF0, {0x22, 0xC9, 0xFE}), "TA: 52 SA: F0 : 22 : C9 : FE "},
        {message(0x52, 0x00, {}), "TA: 52 SA:  0 "},
        {message(0x05, 0x0A, {0x01, 0x00, 0xFF}), "TA:  5 SA:  A :  1 :  0 : FF "},
        {message(0xF0, 0, {0x62, 0xC9, 0xFE, 0x81, 0x40, 0, 0, 0}),
         "TA: F0 SA:  0 : 62 : C9 : FE : 81 : 40 :  0 :  0 :  0 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MsgToStr(c.msg), c.text);
}

// Len is 1 here, so the 0x77 in Data[1] is stale content and must not reach the text.
TEST(MsgToStr, IgnoresDataBeyondLen) {
    TBusMessage m = message(0x52, 0xF0, {0x10});
    m.Data[1] = 0x77;
    EXPECT_EQ(MsgToStr(m), "TA: 52 SA: F0 : 10 ");
}

// 0x81 in Data[3] has bits 0 and 7 set, giving rows 0 and 7. 0x40 in Data[4] has bit 6 set, giving
// row 8 + 6 = 14.
TEST(ConfigBits, RepliedBytes81And40CheckRows0And7And14Only) {
    const TBusMessage reply = message(0xF0, 0, {0x62, 0xC9, 0xFE, 0x81, 0x40, 0, 0, 0});
    for (int row = 0; row < 20; ++row)
        EXPECT_EQ(GetConfigBit(reply, row, FirstFlagByte), row == 0 || row == 7 || row == 14)
            << row;
}

// The byte is 3 + row / 8 and the bit is row % 8, with C++ division rounding toward zero. Row 39
// gives byte 3 + 4 = 7 and bit 7, mask 0x80; row -9 gives byte 3 - 1 = 2 and remainder -1, which
// has no bit.
TEST(ConfigBits, RowAddressingTable) {
    // row -> byte of Data and mask; mask 0 means the row has no bit.
    struct Case {
        int row;
        int byte;
        std::uint8_t mask;
    } cases[] = {
        {0, 3, 0x01},  {7, 3, 0x80},   {8, 4, 0x01},  {15, 4, 0x80}, {16, 5, 0x01},
        {19, 5, 0x08}, {31, 6, 0x80},  {32, 7, 0x01}, {39, 7, 0x80}, {-1, 3, 0},
        {-7, 3, 0},    {-9, 2, 0},     // a negative remainder: empty mask
        {-8, 2, 0x01}, {-24, 0, 0x01}, // negative multiples of 8 still land in Data
    };
    for (const Case& c : cases) {
        TBusMessage m;
        m.Data[c.byte] = 0xFF;
        EXPECT_EQ(GetConfigBit(m, c.row, FirstFlagByte), c.mask != 0) << c.row;

        TBusMessage set;
        // The state passed is the one shown before the click, so csUnchecked sets the bit, while
        // csChecked and csGrayed both clear it.
        ToggleConfigBit(set, c.row, FirstFlagByte, csUnchecked);
        TBusMessage expected;
        expected.Data[c.byte] = c.mask;
        EXPECT_EQ(0, std::memcmp(&set, &expected, sizeof set)) << c.row;

        for (TCheckState clearing : {csChecked, csGrayed}) {
            TBusMessage all;
            std::memset(all.Data, 0xFF, sizeof all.Data);
            ToggleConfigBit(all, c.row, FirstFlagByte, clearing);
            EXPECT_EQ(all.Data[c.byte], static_cast<std::uint8_t>(0xFF & ~c.mask)) << c.row;
        }
    }
}

TEST(ConfigBits, RowsWithoutAByteInDataAreNeverReadNorWritten) {
    // Row 40 would need Data[8] and row -32 would need Data[-1], the first bytes outside on either
    // side.
    for (int row : {40, 47, 63, 1000, -32, -33, -1000}) {
        TBusMessage m;
        // With every field at 0xFF, a stray read would find a set bit and a stray clear would
        // show, even in a field next to Data.
        m.TA = m.SA = m.Len = 0xFF;
        std::memset(m.Data, 0xFF, sizeof m.Data);
        const TBusMessage before = m;
        EXPECT_FALSE(GetConfigBit(m, row, FirstFlagByte)) << row;
        ToggleConfigBit(m, row, FirstFlagByte, csChecked);
        ToggleConfigBit(m, row, FirstFlagByte, csUnchecked);
        EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m)) << row;
        EXPECT_FALSE(HasConfigBit(row, FirstFlagByte)) << row;
    }
}

TEST(ConfigBits, ToggleAfterAReadChangesOnlyThatBit) {
    const TBusMessage reply = message(0xF0, 0, {0x62, 0xC9, 0xFE, 0x81, 0x40, 0x12, 0x34, 0x56});
    for (int row = 0; row < 40; ++row) {
        TBusMessage m = reply;
        const TCheckState shown = GetConfigBit(reply, row, FirstFlagByte) ? csChecked : csUnchecked;
        ToggleConfigBit(m, row, FirstFlagByte, shown);
        // Counts over all 40 rows, so the toggle must flip its own bit and no other: for row 1,
        // 0x81 becomes 0x83.
        int differing = 0;
        for (int b = 0; b < 40; ++b)
            differing += GetConfigBit(m, b, FirstFlagByte) != GetConfigBit(reply, b, FirstFlagByte);
        EXPECT_EQ(differing, 1) << row;
        EXPECT_NE(GetConfigBit(m, row, FirstFlagByte), GetConfigBit(reply, row, FirstFlagByte));
    }
}

// A positive answer starts with the request's first byte plus 0x40: 0x22 gives 0x62, 0xB1 gives
// 0xF1. A read answer also needs its identifier and all five flag bytes, eight bytes in total; a
// write answer is exactly three bytes. A negative answer starts with 0x7F and counts as neither.
TEST(ConfigAnswers, OnlyThePositiveAnswerToTheRequestCounts) {
    const auto F = [](std::initializer_list<std::uint8_t> data) { return message(0xF0, 0, data); };
    struct Case {
        const char* what;
        TBusMessage reply;
        bool read;
        bool write;
    } cases[] = {
        {"read answer", F({0x62, 0xC9, 0xFE, 0x81, 0x40, 0, 0, 0}), true, false},
        {"write answer", F({0xF1, 0x01, 0x55}), false, true},
        {"read answer short of a flag byte", F({0x62, 0xC9, 0xFE, 0x81, 0x40, 0, 0}), false, false},
        {"read answer of another identifier", F({0x62, 0xC9, 0xFD, 0x81, 0x40, 0, 0, 0}), false,
         false},
        {"write answer with more data", F({0xF1, 0x01, 0x55, 0x00}), false, false},
        {"negative answer to the read", F({0x7F, 0x22, 0x31}), false, false},
        {"read request itself", F({0x22, 0xC9, 0xFE}), false, false},
        {"write request itself", F({0xB1, 0x01, 0x55, 0x81, 0x40, 0, 0}), false, false},
        {"no data", F({}), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gem::IsReadConfigAnswer(c.reply), c.read) << c.what;
        EXPECT_EQ(gem::IsWriteConfigAnswer(c.reply), c.write) << c.what;
    }
}

} // namespace
