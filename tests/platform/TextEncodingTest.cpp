// gem.dat as users' editors write it: the encodings a names file is read in,
// the rows they give, and a save in the encoding it was read in.
#include "platform/forms/StringList.h"
#include "platform/os/AnsiText.h"
#include "platform/os/WholeFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::TTextEncoding;

std::vector<std::string> Rows(const platform::TStringList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i)
        out.push_back(l.Strings(i));
    return out;
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// "Türen" and "radio" on two lines, ended by CR LF, in each encoding.
struct Case {
    const char* name;
    std::string bytes;
    TTextEncoding encoding;
};

std::vector<Case> Cases() {
    std::string utf16le = Bytes({0xFF, 0xFE}), utf16be = Bytes({0xFE, 0xFF});
    std::string utf32le = Bytes({0xFF, 0xFE, 0, 0}), utf32be = Bytes({0, 0, 0xFE, 0xFF});
    for (const char16_t c : u"T\u00FCren\r\nradio\r\n") {
        utf16le += Bytes({c & 0xFF, c >> 8});
        utf16be += Bytes({c >> 8, c & 0xFF});
        utf32le += Bytes({c & 0xFF, c >> 8, 0, 0});
        utf32be += Bytes({0, 0, c >> 8, c & 0xFF});
    }
    // The terminating NUL of the literal went in too.
    utf16le.resize(utf16le.size() - 2);
    utf16be.resize(utf16be.size() - 2);
    utf32le.resize(utf32le.size() - 4);
    utf32be.resize(utf32be.size() - 4);
    return {
        {"UTF-8", "T\xC3\xBCren\r\nradio\r\n", TTextEncoding::Utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBFT\xC3\xBCren\r\nradio\r\n", TTextEncoding::Utf8Bom},
        {"Windows-1252", "T\xFCren\r\nradio\r\n", TTextEncoding::CodePage},
        {"UTF-16 LE", utf16le, TTextEncoding::Utf16LE},
        {"UTF-16 BE", utf16be, TTextEncoding::Utf16BE},
        {"UTF-32 LE", utf32le, TTextEncoding::Utf32LE},
        {"UTF-32 BE", utf32be, TTextEncoding::Utf32BE},
    };
}

TEST(NamesFileEncoding, EachEncodingGivesTheNamesAsWrittenAndASaveWritesTheSameBytes) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("gem.dat").toStdString();
    for (const Case& c : Cases()) {
        ASSERT_TRUE(platform::WriteWholeFile(path, c.bytes));
        platform::TStringList names;
        TTextEncoding found = TTextEncoding::CodePage;
        names.LoadFromFile(path, &found);
        EXPECT_EQ(Rows(names), (std::vector<std::string>{"T\xFCren", "radio"})) << c.name;
        EXPECT_EQ(found, c.encoding) << c.name;
        const std::string copy = dir.filePath("copy.dat").toStdString();
        names.SaveToFile(copy, found);
        std::string written;
        ASSERT_TRUE(platform::ReadWholeFile(copy, written));
        EXPECT_EQ(written, c.bytes) << c.name;
    }
}

// "x" and 3000 times "ü" in UTF-8: 6001 bytes, whose cut falls inside a character.
std::string HugeUtf8Line() {
    std::string line = "x";
    for (int i = 0; i < 3000; ++i)
        line += "\xC3\xBC";
    return line;
}

TEST(NamesFileEncoding, ANulEndsItsLineOnlyAndAHugeLineIsCut) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("gem.dat").toStdString();
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> rows;
        TTextEncoding encoding;
    } cases[] = {
        {"a NUL in a line", std::string("radio\0junk\r\nfuel\r\n", 18), {"radio", "fuel"},
         TTextEncoding::CodePage},
        {"a NUL first", std::string("\0junk\nfuel", 10), {"", "fuel"}, TTextEncoding::CodePage},
        {"a NUL in UTF-16", Bytes({0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0, '\n', 0, 'c', 0}),
         {"a", "c"}, TTextEncoding::Utf16LE},
        {"a line of 5000", std::string(5000, 'x') + "\r\nfuel",
         {std::string(platform::TStringList::MaxLineLength, 'x'), "fuel"},
         TTextEncoding::CodePage},
        {"a huge UTF-8 line, cut inside a character", HugeUtf8Line() + "\nfuel",
         {"x" + std::string(platform::TStringList::MaxLineLength - 1, '\xFC'), "fuel"},
         TTextEncoding::Utf8},
        {"plain ASCII", "radio\n", {"radio"}, TTextEncoding::CodePage},
        {"a character beyond the code page", "\xCE\xA9 5\n", {"? 5"}, TTextEncoding::Utf8},
        {"the euro sign, in the code page", "\xE2\x82\xAC 5\n", {"\x80 5"}, TTextEncoding::Utf8},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::WriteWholeFile(path, c.bytes));
        platform::TStringList names;
        TTextEncoding found = TTextEncoding::CodePage;
        names.LoadFromFile(path, &found);
        EXPECT_EQ(Rows(names), c.rows) << c.name;
        EXPECT_EQ(found, c.encoding) << c.name;
    }
}

// The Windows code page: bytes 0x80-0x9F are its typographic characters
// (the five it leaves free stand for the control character of their number),
// 0xA0-0xFF the Latin-1 letters; each reads as its character and writes back
// as the same byte.
TEST(CodePage, EveryHighByteReadsAsItsWindowsCharacterAndWritesBackAsTheSameByte) {
    const char16_t* high = u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021"
                           u"\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
                           u"\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
                           u"\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const char16_t expected = byte < 0xA0 ? high[byte - 0x80] : char16_t(byte);
        EXPECT_EQ(platform::FromAnsi(text), QString(QChar(expected))) << std::hex << byte;
        EXPECT_EQ(platform::ToAnsi(QString(QChar(expected))), text) << std::hex << byte;
    }
    // Outside the code page: U+0080 (the euro sign's byte holds the euro), Greek, CJK.
    EXPECT_EQ(platform::ToAnsi(QString::fromUtf8("\xC2\x80 \xCE\xA9 \xE4\xB8\xAD")), "? ? ?");
}

// gem.dat in the code page with every byte from 0x80 to 0xFF is read and
// saved back byte for byte; the same names in UTF-8 ("quotes", the euro sign,
// dashes as an editor writes them) come back as the same UTF-8.
TEST(CodePage, ANamesFileOfEveryHighByteIsSavedBackByteForByteInEitherEncoding) {
    std::string codePage;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        codePage += static_cast<char>(byte);
    codePage += "\r\n\x93quoted\x94 \x80 5 \x96 \x8A\x9E\r\n";
    const QString text = platform::FromAnsi(codePage);
    const struct {
        const char* name;
        std::string bytes;
        TTextEncoding encoding;
    } cases[] = {
        {"Windows-1252", codePage, TTextEncoding::CodePage},
        {"UTF-8", text.toUtf8().toStdString(), TTextEncoding::Utf8},
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("gem.dat").toStdString();
    const std::string copy = dir.filePath("copy.dat").toStdString();
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::WriteWholeFile(path, c.bytes));
        platform::TStringList names;
        TTextEncoding found = TTextEncoding::CodePage;
        names.LoadFromFile(path, &found);
        EXPECT_EQ(found, c.encoding) << c.name;
        ASSERT_EQ(names.Count(), 2) << c.name;
        EXPECT_EQ(names.Strings(1), "\x93quoted\x94 \x80 5 \x96 \x8A\x9E") << c.name;
        names.SaveToFile(copy, found);
        std::string written;
        ASSERT_TRUE(platform::ReadWholeFile(copy, written));
        EXPECT_EQ(written, c.bytes) << c.name;
    }
}

} // namespace
