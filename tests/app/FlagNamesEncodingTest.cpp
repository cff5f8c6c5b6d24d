// gem.dat in the encoding its editor wrote: the window shows the names as
// written, and a save after an edit writes the file in that encoding again.
#include "AppHarness.h"

#include <QTest>
#include <QTimer>

namespace {

class FlagNamesEncoding : public AppHarness {
protected:
    // "Edit...", the memo's text replaced by text, then "Ok".
    void EditTo(const QString& text) {
        QTimer::singleShot(0, Form1, [&] {
            Form2->Memo1->setPlainText(text);
            QTest::mouseClick(Form2->Button1, Qt::LeftButton);
        });
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    }
};

std::string Utf16LE(const std::u16string& text) {
    std::string out("\xFF\xFE", 2);
    for (const char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

TEST_F(FlagNamesEncoding, AnEditIsSavedInTheEncodingTheFileWasReadIn) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"UTF-8", "T\xC3\xBCren\r\n", "T\xC3\xBCren\r\nHeizung \xC3\xB6l\r\n"},
        {"UTF-8 with BOM", "\xEF\xBB\xBFT\xC3\xBCren\r\n",
         "\xEF\xBB\xBFT\xC3\xBCren\r\nHeizung \xC3\xB6l\r\n"},
        {"Windows-1252", "T\xFCren\r\n", "T\xFCren\r\nHeizung \xF6l\r\n"},
        {"UTF-16 LE", Utf16LE(u"T\u00FCren\r\n"), Utf16LE(u"T\u00FCren\r\nHeizung \u00F6l\r\n")},
    };
    for (const auto& c : cases) {
        WriteNamesFile(c.before);
        OpenWindow();
        EXPECT_EQ(RowNames(), (std::vector<std::string>{"T\xFCren"})) << c.name;
        EditTo(QStringLiteral(u"T\u00FCren\nHeizung \u00F6l"));
        CloseWindow();
        EXPECT_EQ(ReadNamesFile(), c.after) << c.name;
        dialogs_.Clear();
    }
}

} // namespace
