/*
 * Exercises the text form of a form description: parsing into a tree of TFormObject, writing it
 * back, and the errors for broken input. One sample text, kForm, serves both the parsing test and
 * the round trip, while the malformed and the deeply nested texts are built on the spot. The last
 * test carries a TStringList through the same path, from list to properties to text and back into
 * another list.
 */
#include "platform/forms/FormDescription.h"

#include <gtest/gtest.h>

namespace {

using platform::TFormValue;
using K = TFormValue::Kind;

// Holds one example of each value the tests look at, including awkward spellings: hex data in
// mixed case split over two lines, and a string joined by plus signs from quoted parts and
// character codes.
const char* const kForm = R"(object Form1: TForm1
  Left = 314
  Caption = 'Dorvik'
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  Font.Style = []
  Scaled = False
  OnCreate = FormCreate
  object Panel1: TPanel
    Align = alTop
    object Button1: TButton
      Caption = 'Edit...'
      OnClick = Button1Click
    end
    object SpeedButton1: TSpeedButton
      Glyph.Data = {
        0A0b
        FF}
      Hint = 'It''s' + #13#10 +
        'two lines'
    end
  end
  object CheckListBox1: TCheckListBox
    Items.Strings = (
      'radio is present'
      'DL available')
    Items.Enabled = (
      False
      True)
    Anchors = [akLeft, akTop]
    Zoom = 1.5
  end
end
)";

TEST(FormDescription, ParsesNestedObjectsWithTypedValues) {
    const platform::TFormObject form = platform::ParseFormDescription(kForm);
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.className, "TForm1");
    ASSERT_EQ(form.children.size(), 2u);
    // Asked for in lower case although written "Left": names are matched without regard to case.
    EXPECT_EQ(form.FindProperty("left")->value, TFormValue::MakeInteger(314));
    EXPECT_EQ(form.FindProperty("Font.Height")->value, TFormValue::MakeInteger(-11));
    EXPECT_EQ(form.FindProperty("Font.Name")->value, TFormValue::MakeString("MS Sans Serif"));
    EXPECT_EQ(form.FindProperty("Scaled")->value, TFormValue::MakeBoolean(false));
    EXPECT_EQ(form.FindProperty("OnCreate")->value, TFormValue::MakeIdent("FormCreate"));
    EXPECT_EQ(form.FindProperty("Font.Style")->value.kind, K::Set);

    // The search goes below the direct children: SpeedButton1 sits inside Panel1.
    const platform::TFormObject* speed = form.FindObject("SpeedButton1");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->FindProperty("Glyph.Data")->value.text, std::string("\x0A\x0B\xFF", 3));
    // The doubled quote stands for one, #13#10 becomes CR LF, and the part on the next line is
    // joined on.
    EXPECT_EQ(speed->FindProperty("Hint")->value.text, "It's\r\ntwo lines");

    const platform::TFormObject* list = form.FindObject("CheckListBox1");
    ASSERT_NE(list, nullptr);
    const TFormValue& strings = list->FindProperty("Items.Strings")->value;
    ASSERT_EQ(strings.kind, K::List);
    EXPECT_EQ(strings.items.size(), 2u);
    EXPECT_EQ(strings.items[1].text, "DL available");
    EXPECT_EQ(list->FindProperty("Anchors")->value.items.size(), 2u);
    EXPECT_DOUBLE_EQ(list->FindProperty("Zoom")->value.real, 1.5);
    // Property order is kept as written.
    EXPECT_EQ(list->properties[0].name, "Items.Strings");
}

TEST(FormDescription, WriteThenParseGivesTheSameTree) {
    const platform::TFormObject form = platform::ParseFormDescription(kForm);
    const std::string text = platform::WriteFormDescription(form);
    // Compares trees rather than texts, because the writer need not repeat the spelling of its
    // input.
    EXPECT_EQ(platform::ParseFormDescription(text), form) << text;
    // The writer puts the pieces of a string side by side on one line, without the plus signs of
    // the sample.
    EXPECT_NE(text.find("Hint = 'It''s'#13#10'two lines'"), std::string::npos) << text;
}

TEST(FormDescription, MalformedTextsNameTheLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"object A: TA\n  Left = \nend", "Line 3"},
        {"object A: TA\n  Caption = 'open\nend", "Line 2"},
        {"object A: TA\n  Left = 1\n", "Line 3"},
        {"thing A: TA\nend", "Line 1"},
        {"object A: TA\n  Items = (1 2\nend", "Line 3"},
        {"object A: TA\nend\nextra", "Line 3"},
        {"object A: TA\n  Left = 99999999999999999999\nend", "Line 2"},
        {"object A: TA\n  Zoom = 1.2.3\nend", "Line 2"},
        {"object A: TA\n  Zoom = 1e\nend", "Line 2"},
    };
    for (const Case& c : cases) {
        try {
            platform::ParseFormDescription(c.text);
            // Reached only when the parser accepted the text; an exception of another type escapes
            // the catch and fails the test too.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const platform::EFormError& e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos)
                << c.text << " -> " << e.what();
        }
    }
}

// Lists and objects nested deeper than any form nests are refused with an
// error, however deep: a million "(" overflowed the stack.
TEST(FormDescription, NestingDeeperThanAnyFormIsRefusedWithAnError) {
    // Nothing is ever closed in either text, so a parser that recursed without a limit would go
    // down the full depth before it could notice.
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "object A: TA\n";
    const std::string deep[] = {"object A: TA\n  Items = " + std::string(1000000, '(') + "\nend",
                                objects};
    for (const std::string& text : deep)
        EXPECT_THROW(platform::ParseFormDescription(text), platform::EFormError);
    // Fifty deep is still read.
    const std::string nested =
        "object A: TA\n  Items = " + std::string(50, '(') + std::string(50, ')') + "\nend";
    EXPECT_NO_THROW(platform::ParseFormDescription(nested));
}

TEST(FormDescription, StringListStreamsItsStringsThroughTheFilerHook) {
    platform::TStringList list;
    list.Add("a");
    list.Add("b'c");
    platform::TFormObject obj;
    obj.className = "TMemo";
    platform::WriteDefinedProperties(list, nullptr, obj.properties, "Lines");
    // The whole list becomes a single property, named by the given prefix and ".Strings".
    ASSERT_EQ(obj.properties.size(), 1u);
    EXPECT_EQ(obj.properties[0].name, "Lines.Strings");

    platform::TStringList back;
    // Must be gone after reading: the stored strings replace the contents, hence a count of 2 and
    // not 3.
    back.Add("old");
    platform::ReadDefinedProperties(
        back, platform::ParseFormDescription(platform::WriteFormDescription(obj)), "Lines");
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Strings(1), "b'c");

    // A value of the wrong kind is an error, not silently taken.
    platform::TFormObject bad =
        platform::ParseFormDescription("object M: TMemo\n Lines.Strings = 5\nend");
    EXPECT_THROW(platform::ReadDefinedProperties(back, bad, "Lines"), platform::EFormError);
}

} // namespace
