/*
 * Checks a string list whose entries are packed as state|text|enabled|tag, from the packing of one
 * entry up to whole lists written to and read from a form. Many tests fill a list with Add and
 * then compare Packed, which shows the four fields of an entry at once. Others attach the two
 * hooks, which report changes of the list and are silent for attribute writes. The form tests
 * share two helpers, one that turns a list into a form object and one that builds form text with
 * freely chosen numbers of texts and states.
 */
#include "checklist/CheckListStrings.h"
#include "platform/forms/FormDescription.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// One row of the table: the string given to Add, the packed string expected from it, and what the
// four readers must return. The stored string and the readers can disagree, because a field that
// does not parse is kept as it stands and falls back when read.
struct PackCase {
    const char* added;
    const char* stored;
    const char* text;
    TCheckState state;
    bool enabled;
    int tag;
};

class PackingTest : public testing::TestWithParam<PackCase> {};

TEST_P(PackingTest, AddStoresTheNormalFormAndReadsItsFields) {
    const PackCase& c = GetParam();
    TCheckListStrings list;
    list.Add(c.added);
    EXPECT_EQ(list.Packed(0), c.stored);
    EXPECT_EQ(list.Strings(0), c.text);
    EXPECT_EQ(list.State(0), c.state);
    EXPECT_EQ(list.ItemEnabled(0), c.enabled);
    EXPECT_EQ(list.ItemTag(0), c.tag);
}

// Without a bar the whole string is the text; with one, it is split into fields from the first, so
// "a|b" has state "a" and text "b". Empty or absent fields get 0 for the state, 1 for enabled and
// 0 for the tag, and a fifth field is dropped. States "a" and "7" read as unchecked, enabled "256"
// reads false but "x" reads true, and the tag 99999999999, too big for 32 bits, reads 0.
INSTANTIATE_TEST_SUITE_P(
    Items, PackingTest,
    testing::Values(PackCase{"radio is present", "0|radio is present|1|0", "radio is present",
                             csUnchecked, true, 0},
                    PackCase{"2|name|0|7", "2|name|0|7", "name", csGrayed, false, 7},
                    PackCase{"a|b", "a|b|1|0", "b", csUnchecked, true, 0},
                    PackCase{"", "0||1|0", "", csUnchecked, true, 0},
                    PackCase{"1|x|0|5|extra", "1|x|0|5", "x", csChecked, false, 5},
                    PackCase{"|", "0||1|0", "", csUnchecked, true, 0},
                    PackCase{"7|t|256|-3", "7|t|256|-3", "t", csUnchecked, false, -3},
                    PackCase{"1|t|x|99999999999", "1|t|x|99999999999", "t", csChecked, true, 0},
                    PackCase{"1||", "1||1|0", "", csChecked, true, 0}));

// Fields count from 1. Replacing a field beyond the end pads with empty ones, so "0|a" with field
// 4 set to 5 becomes "0|a||5", and what follows the replaced field stays. The default is returned
// for an empty field as well as for an absent one.
TEST(CheckListFields, ExtractAndReplaceFollowTheFieldRules) {
    EXPECT_EQ(TCheckListStrings::ReplaceField("0|a|1|0", "2", 1), "2|a|1|0");
    EXPECT_EQ(TCheckListStrings::ReplaceField("0|a", "5", 4), "0|a||5");
    EXPECT_EQ(TCheckListStrings::ReplaceField("0|a|1|0", "9", 4), "0|a|1|9");
    EXPECT_EQ(TCheckListStrings::ReplaceField("0|a|1|0|z", "b", 2), "0|b|1|0|z");
    EXPECT_EQ(TCheckListStrings::ExtractField("0|a", 3, "d"), "d");
    EXPECT_EQ(TCheckListStrings::ExtractField("0||1", 2, "d"), "d");
    EXPECT_EQ(TCheckListStrings::ExtractField("abc", 1, "d"), "abc");
    // Packing is idempotent, so AddObject's second packing changes nothing.
    EXPECT_EQ(TCheckListStrings::PackItem(TCheckListStrings::PackItem("a|b")), "a|b|1|0");
}

TEST(CheckListAttributes, ReadsOutsideTheListFallBackAndWritesThrow) {
    TCheckListStrings list;
    list.Add("one");
    // The one valid index is 0, so these lie just below it, just past the end and far past it.
    for (int index : {-1, 1, 100}) {
        EXPECT_EQ(list.State(index), csUnchecked);
        EXPECT_TRUE(list.ItemEnabled(index));
        EXPECT_EQ(list.ItemTag(index), 0);
    }
    EXPECT_THROW(list.SetState(1, csChecked), platform::EStringListError);
    EXPECT_THROW(list.SetItemEnabled(-1, false), platform::EStringListError);
    EXPECT_THROW(list.SetItemTag(1, 3), platform::EStringListError);
    EXPECT_THROW(list.SetStrings(1, "x"), platform::EStringListError);
    EXPECT_THROW(list.Delete(1), platform::EStringListError);
    // The refused writes must leave the entry as Add stored it.
    EXPECT_EQ(list.Packed(0), "0|one|1|0");
}

TEST(CheckListAttributes, WritesReplaceOneFieldWithoutHooksAndIgnoreUnknownStates) {
    TCheckListStrings list;
    list.Add("flag");
    int hooks = 0;
    // Set after Add, which would itself call the count hook. Both hooks raise one counter, so a
    // single check covers them.
    list.OnCountChange = [&](platform::TPersistent*) { ++hooks; };
    list.OnItemChange = [&](platform::TPersistent*, int) { ++hooks; };
    list.SetState(0, csGrayed);
    list.SetItemEnabled(0, false);
    list.SetItemTag(0, -42);
    // A value that is no state must leave csGrayed in place, so the packed string still starts
    // with 2.
    list.SetState(0, static_cast<TCheckState>(7));
    EXPECT_EQ(list.Packed(0), "2|flag|0|-42");
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(list.Strings(0), "flag");
}

TEST(CheckListHooks, EachOperationCallsItsHookTheStatedNumberOfTimes) {
    TCheckListStrings list;
    std::vector<std::string> calls;
    list.OnCountChange = [&](platform::TPersistent* s) {
        EXPECT_EQ(s, &list);
        // Count is read while the hook runs, so the record also shows that the list has already
        // changed by then.
        calls.push_back("count " + std::to_string(list.Count()));
    };
    list.OnItemChange = [&](platform::TPersistent*, int i) {
        calls.push_back("item " + std::to_string(i));
    };
    list.Add("a");
    list.AddObject("b", &list);
    list.Insert(0, "c");
    list.SetState(1, csChecked);
    list.SetStrings(1, "new"); // resets the attributes
    list.Delete(2);
    list.Exchange(0, 1);
    list.Move(0, 1);
    list.Clear();
    list.Clear(); // nothing to remove: no notice
    // Add gives count 1, AddObject count 2 twice, Insert count 3, SetStrings item 1 and Delete
    // count 2. Move takes the entry out and puts it back, hence count 1 and then count 2, and the
    // first Clear gives count 0. SetState and Exchange leave no record.
    const std::vector<std::string> expected = {"count 1", "count 2", "count 2", "count 3", "item 1",
                                               "count 2", "count 1", "count 2", "count 0"};
    EXPECT_EQ(calls, expected);
}

TEST(CheckListHooks, WritingATextResetsTheAttributesOfThatEntry) {
    TCheckListStrings list;
    list.Add("old");
    list.SetState(0, csChecked);
    list.SetItemTag(0, 4);
    list.SetStrings(0, "new");
    EXPECT_EQ(list.Packed(0), "0|new|1|0");
}

TEST(CheckListSort, SortsByTextIgnoringCaseWithAttributesTravelling) {
    TCheckListStrings list;
    list.Add("1|b|0|1");
    list.Add("0|A|1|2");
    list.Add("2|c|1|3");
    // Starts at 0 so that the -1 expected after Sort can only have come from the hook.
    int lastItemChange = 0;
    list.OnItemChange = [&](platform::TPersistent*, int i) { lastItemChange = i; };
    list.Sort();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Packed(0), "0|A|1|2");
    EXPECT_EQ(list.Packed(1), "1|b|0|1");
    EXPECT_EQ(list.Packed(2), "2|c|1|3");
    EXPECT_EQ(lastItemChange, -1);

    list.SetSorted(true);
    list.Add("0"); // appended, not placed
    list.Sort();   // nothing while Sorted is set
    // In text order "0" would come before "A", so finding it at index 3 shows that neither call
    // moved it.
    EXPECT_EQ(list.Strings(3), "0");
}

TEST(CheckListSort, SwitchingSortedOnSortsOnceAndLongListsEndOrdered) {
    TCheckListStrings list;
    // Repeated "a" and "b" bring in equal neighbours, which is why the check below accepts 0. A
    // case-sensitive order would put "Z" ahead of "a" and fail it.
    const char* names[] = {"m", "b", "Z", "a", "q", "b", "x", "C", "k", "a", "e"};
    for (const char* n : names)
        list.Add(n);
    list.SetSorted(true);
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(platform::AnsiCompareText(list.Strings(i - 1), list.Strings(i)), 0) << i;
}

TEST(CheckListGeneric, AssignFromACheckListCopiesTextsOnlyAndMoveResetsTheMovedEntry) {
    TCheckListStrings source;
    source.Add("1|one|0|5");
    source.Add("2|two|1|6");
    TCheckListStrings target;
    target.Add("stale");
    target.Assign(source);
    ASSERT_EQ(target.Count(), 2);
    // State 1, enabled 0 and tag 5 are lost: the target receives the text "one" and packs it with
    // the defaults.
    EXPECT_EQ(target.Packed(0), "0|one|1|0");
    EXPECT_EQ(target.Packed(1), "0|two|1|0");

    source.Add("1|three|1|7");
    // The entries in between shift down with their attributes intact, while the moved one goes
    // back in by its text and so gets the defaults.
    source.Move(0, 2);
    EXPECT_EQ(source.Packed(0), "2|two|1|6");
    EXPECT_EQ(source.Packed(1), "1|three|1|7");
    EXPECT_EQ(source.Packed(2), "0|one|1|0");
    // The search compares texts without regard to case; the packed string is not what it looks at,
    // so the next lookup finds nothing.
    EXPECT_EQ(source.IndexOf("ONE"), 2);
    EXPECT_EQ(source.IndexOf("0|one|1|0"), -1);
}

TEST(CheckListGeneric, AssignFromAPlainListTakesPackedStrings) {
    platform::TStringList plain;
    plain.Add("1|x|0|3");
    plain.Add("y");
    TCheckListStrings list;
    list.Assign(plain);
    EXPECT_EQ(list.Packed(0), "1|x|0|3");
    EXPECT_EQ(list.Packed(1), "0|y|1|0");
}

TEST(CheckListText, SaveWritesTextsOnlyAndLoadGivesDefaultAttributes) {
    TCheckListStrings list;
    list.Add("1|first|0|9");
    list.Add("");
    list.Add("third");
    std::ostringstream out;
    list.SaveToStream(out);
    EXPECT_EQ(out.str(), "first\r\n\r\nthird\r\n");

    // The list still holds three entries here, so the clear inside the load gives a notice, which
    // it would not do on an empty list.
    int notices = 0;
    list.OnCountChange = [&](platform::TPersistent*) { ++notices; };
    // Mixes line ends: CR LF, a bare LF, and a last line with none. The empty line in the middle
    // still becomes an entry.
    std::istringstream in("first\r\n\nthird|x");
    list.LoadFromStream(in);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Packed(0), "0|first|1|0");
    EXPECT_EQ(list.Packed(1), "0||1|0");
    EXPECT_EQ(list.Strings(2), "x"); // a line with "|" is a packed item
    EXPECT_EQ(notices, 4);           // the clear, then one per line
}

// ---- form streaming ----

platform::TFormObject WriteItems(TCheckListStrings& items, const platform::TPersistent* ancestor) {
    platform::TFormObject obj;
    obj.name = "CheckListBox1";
    obj.className = "TCheckListBox";
    // "Items" becomes the prefix of the property names, as in Items.Strings. A null ancestor means
    // there is nothing to compare with, so a list with entries is written in full.
    platform::WriteDefinedProperties(items, ancestor, obj.properties, "Items");
    return obj;
}

TEST(CheckListForm, WriteThenReadKeepsMixedAttributes) {
    TCheckListStrings items;
    items.Add("1|one|0|-5");
    items.Add("2|two|1|100000");
    items.Add("three");
    const platform::TFormObject obj = WriteItems(items, nullptr);
    const std::string text = platform::WriteFormDescription(obj);
    EXPECT_NE(
        text.find("Items.State = (\r\n    'csChecked'\r\n    'csGrayed'\r\n    'csUnchecked')"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Items.Enabled = (\r\n    False\r\n    True\r\n    True)"),
              std::string::npos)
        << text;

    // The old entry must be gone after reading, otherwise the count would be 4.
    TCheckListStrings back;
    back.Add("stale");
    platform::ReadDefinedProperties(back, platform::ParseFormDescription(text), "Items");
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.Packed(i), items.Packed(i)) << i;
}

// The numbers of texts and states are independent, so a form can hold lists that do not match in
// length.
std::string FormWithStates(int texts, int states, const char* stateName = "csChecked") {
    std::string s = "object CheckListBox1: TCheckListBox\n  Items.Strings = (";
    for (int i = 0; i < texts; ++i)
        s += "\n    'item " + std::to_string(i) + "'";
    s += ")\n  Items.State = (";
    for (int i = 0; i < states; ++i)
        s += std::string("\n    '") + stateName + "'";
    s += ")\nend\n";
    return s;
}

TEST(CheckListForm, StateListsLongerOrShorterThanTheTexts) {
    // Against 16 texts, 20 states leave four over, which are ignored, and 10 leave items 10 to 15
    // unchecked.
    for (int states : {20, 10}) {
        TCheckListStrings items;
        platform::ReadDefinedProperties(
            items, platform::ParseFormDescription(FormWithStates(16, states)), "Items");
        ASSERT_EQ(items.Count(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(items.State(i), i < states ? csChecked : csUnchecked)
                << states << " states, item " << i;
    }
}

TEST(CheckListForm, StateIdentifiersMatchWithoutCaseAndUnknownOnesAreSkipped) {
    // A skipped identifier still uses up its position: 'csBogus' leaves b unchecked and
    // 'csChecked' goes to c, not b. The tag list is one short, so c keeps tag 0.
    const std::string form = "object X: TCheckListBox\n"
                             "  Items.Strings = ('a' 'b' 'c')\n"
                             "  Items.State = ('CSGRAYED' 'csBogus' 'csChecked')\n"
                             "  Items.Enabled = (True 1 False)\n"
                             "  Items.Tag = (3 4)\n"
                             "end";
    TCheckListStrings items;
    platform::ReadDefinedProperties(items, platform::ParseFormDescription(form), "Items");
    EXPECT_EQ(items.Packed(0), "2|a|1|3");
    EXPECT_EQ(items.Packed(1), "0|b|0|4"); // an Enabled element that is not True reads False
    EXPECT_EQ(items.Packed(2), "1|c|0|0");
}

TEST(CheckListForm, TagsOutside32BitsAreRejectedNotCut) {
    // 4294967296 is 2 to the power 32 and would become 0 if cut to 32 bits; -2147483649 is one
    // below the smallest value that fits.
    for (const char* tag : {"4294967296", "-2147483649"}) {
        const std::string form = std::string("object X: TCheckListBox\n"
                                             "  Items.Strings = ('a')\n"
                                             "  Items.Tag = (") +
                                 tag + ")\nend";
        TCheckListStrings items;
        EXPECT_THROW(
            platform::ReadDefinedProperties(items, platform::ParseFormDescription(form), "Items"),
            platform::EFormError)
            << tag;
        EXPECT_EQ(items.ItemTag(0), 0) << tag;
    }
    TCheckListStrings items;
    platform::ReadDefinedProperties(
        items,
        platform::ParseFormDescription(
            "object X: TCheckListBox\n Items.Strings = ('a' 'b')\n"
            " Items.Tag = (-2147483648 2147483647)\nend"),
        "Items");
    // Both ends of the 32-bit range are still accepted.
    EXPECT_EQ(items.ItemTag(0), -2147483648);
    EXPECT_EQ(items.ItemTag(1), 2147483647);
}

TEST(CheckListForm, AncestorRuleComparesCountAndTextsOnly) {
    TCheckListStrings items;
    items.Add("1|a|0|1");
    items.Add("b");
    // The attributes differ from those of items, where a is checked, disabled and tagged 1, yet
    // equal texts are enough for nothing to be written.
    TCheckListStrings sameTexts;
    sameTexts.Add("a");
    sameTexts.Add("b");
    TCheckListStrings otherText;
    otherText.Add("a");
    // Differs from "b" in case alone, which counts as another text here, unlike in IndexOf.
    otherText.Add("B");
    platform::TStringList plain;
    plain.Add("a");
    plain.Add("b");
    TCheckListStrings empty;

    // Joins the property names in the order written, so an empty string means that nothing was
    // written.
    auto names = [](const platform::TFormObject& o) {
        std::string s;
        for (const auto& p : o.properties)
            s += p.name + ";";
        return s;
    };
    EXPECT_EQ(names(WriteItems(items, nullptr)),
              "Items.Strings;Items.State;Items.Enabled;Items.Tag;");
    EXPECT_EQ(names(WriteItems(items, &sameTexts)), "");
    EXPECT_EQ(names(WriteItems(items, &otherText)),
              "Items.Strings;Items.State;Items.Enabled;Items.Tag;");
    // A plain string list ancestor with the same texts: only the item data differs.
    EXPECT_EQ(names(WriteItems(items, &plain)), "Items.State;Items.Enabled;Items.Tag;");
    EXPECT_EQ(names(WriteItems(empty, nullptr)), "");
}

} // namespace
