/*
 * Drives one check list control through its public calls and through simulated mouse and key
 * input, then reads back what it did. Each test works on the fixture's box and its helpers for
 * filling, showing, pressing and typing. Item texts may carry fields: in "2|b|1|0" the first is
 * the check state, and a 0 in the third place disables the item. Two positions are watched side by
 * side, Row for the grid and ItemIndex for the current item or -1, and several tests pin down
 * where they part.
 */
#include "CheckListBoxFixture.h"

#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace {

using CheckListBox = CheckListBoxFixture;

TEST_F(CheckListBox, NewControlHasOneEmptyRowAndSnapsToWholeRowsWhenShown) {
    EXPECT_EQ(box->Items().Count(), 0);
    EXPECT_EQ(box->RowCount(), 1);
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->ItemHeight(), 16);
    EXPECT_EQ(box->CheckSize(), 13);
    EXPECT_EQ(box->width(), 121);
    Show();
    // Six whole rows of 16 pixels make 96, and the border adds 4.
    EXPECT_EQ(box->height(), 100);
    EXPECT_EQ(box->ColWidth(), box->viewport()->width());
}

// The height depends on the font's size in pixels, points * ppi / 72. So 10 points at 96 ppi and 8
// points at 120 ppi both come to 13.33 pixels and must give the same row height, 19.
TEST_F(CheckListBox, ItemHeightFollowsFontSizeAndScreenResolution) {
    struct Case {
        int ppi, points, height;
    };
    for (Case c : {Case{96, 8, 16}, Case{96, 10, 19}, Case{96, 6, 13}, Case{120, 8, 19}}) {
        box->SetScreenPixelsPerInch(c.ppi);
        QFont f = box->font();
        f.setPointSize(c.points);
        box->setFont(f); // the font change recalculates
        EXPECT_EQ(box->ItemHeight(), c.height) << c.ppi << " ppi, " << c.points << " pt";
        EXPECT_EQ(box->DefaultRowHeight(), c.height);
    }
}

// The rows are rounded to the nearest whole number, with at least one kept. With a border of 4, 97
// leaves 93, or 5.8 rows, so 6 * 16 + 4 = 100, while 71 leaves 4.2 rows and gives 68. A height of
// 5 still gets one row, 20. The border is 2 without the 3D look and 0 with bsNone.
TEST_F(CheckListBox, AdjustHeightSnapsToRowsPlusTheBorder) {
    struct Case {
        platform::TBorderStyle style;
        bool ctl3D;
        int from, to;
    };
    for (Case c : {Case{platform::bsSingle, true, 97, 100}, Case{platform::bsSingle, true, 71, 68},
                   Case{platform::bsSingle, true, 228, 228}, Case{platform::bsSingle, true, 5, 20},
                   Case{platform::bsSingle, false, 97, 98}, Case{platform::bsNone, true, 97, 96}}) {
        // Automatic snapping is off here, so the starting height comes from resize() and the snap
        // from the explicit AdjustHeight() call.
        box->SetIntegralHeight(false);
        box->SetBorderStyle(c.style);
        box->SetCtl3D(c.ctl3D);
        box->resize(121, c.from);
        box->AdjustHeight();
        EXPECT_EQ(box->height(), c.to) << c.from;
        EXPECT_EQ(box->frameWidth() * 2, box->BorderWidth());
    }
}

// An index kept across an insertion or removal could point at another item, so each change of the
// count drops it to -1. Replacing a text or a state in place leaves the positions valid.
TEST_F(CheckListBox, CountChangesResetItemIndexButTextAndStateChangesKeepIt) {
    Fill({"a", "b", "c", "d", "e"});
    EXPECT_EQ(box->RowCount(), 5);
    box->SetItemIndex(3);
    box->Items().SetStrings(3, "x");
    box->SetState(3, csChecked);
    EXPECT_EQ(box->ItemIndex(), 3);
    box->Items().Add("f");
    EXPECT_EQ(box->ItemIndex(), -1);
    box->SetItemIndex(5);
    box->Items().Clear();
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->RowCount(), 1);
}

// With coCheckUncheckGray the cycle is checked, unchecked, grayed, so the unchecked first item
// turns grayed on its first toggle and is back at unchecked after three.
TEST_F(CheckListBox, ToggleFollowsCheckOrderAndSkipsDisabledItems) {
    Fill({"a", "2|b|1|0", "1|c|0|0"});
    box->SetCheckOrder(coCheckUncheckGray);
    std::vector<TCheckState> seen;
    for (int i = 0; i < 3; ++i) {
        box->ToggleState(0);
        seen.push_back(box->State(0));
    }
    EXPECT_EQ(seen, (std::vector<TCheckState>{csGrayed, csChecked, csUnchecked}));
    // This order has no grayed step, yet item 1 starts grayed; its way out is to unchecked.
    box->SetCheckOrder(coCheckUncheck);
    box->ToggleState(1);
    EXPECT_EQ(box->State(1), csUnchecked);
    // Item 0 is unchecked again by now, so two toggles take it through checked to grayed.
    box->SetCheckOrder(coCheckGrayUncheck);
    box->ToggleState(0);
    box->ToggleState(0);
    EXPECT_EQ(box->State(0), csGrayed);
    box->ToggleState(2); // disabled
    box->ToggleState(-1);
    box->ToggleState(3); // no such item: never written
    EXPECT_EQ(box->State(2), csChecked);
}

// The handler gets the proposed state by reference, and what it leaves there is what gets written.
// Here 1 is proposed, the handler puts back 0, and OnStateChanged reports that 0 although nothing
// differs from before.
TEST_F(CheckListBox, StateChangeHandlerCanHandBackTheCurrentStateAndChangedStillRuns) {
    Fill({"a"});
    std::vector<std::string> calls;
    box->OnStateChange = [&](QObject* sender, int index, TCheckState& next) {
        EXPECT_EQ(sender, box.get());
        calls.push_back("change " + std::to_string(index) + " " + std::to_string(next));
        next = box->State(index);
    };
    box->OnStateChanged = [&](QObject*, int index, TCheckState state) {
        calls.push_back("changed " + std::to_string(index) + " " + std::to_string(state));
    };
    box->ToggleState(0);
    EXPECT_EQ(box->State(0), csUnchecked);
    EXPECT_EQ(calls, (std::vector<std::string>{"change 0 1", "changed 0 0"}));
}

// After the handler returns, the toggled index 1 equals the new count of 1, so the toggle must
// check the index again before it writes. OnStateChanged is skipped too, and the removal itself
// resets ItemIndex.
TEST_F(CheckListBox, StateChangeHandlerThatRemovesTheItemEndsTheToggleWithoutAWrite) {
    Fill({"a", "b"});
    Show();
    int changed = 0;
    box->OnStateChange = [&](QObject*, int, TCheckState&) { box->Items().Delete(1); };
    box->OnStateChanged = [&](QObject*, int, TCheckState) { ++changed; };
    Press(InRow(1, 3)); // an exception here would cross Qt's event dispatch
    EXPECT_EQ(box->Items().Count(), 1);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(box->ItemIndex(), -1);
}

// The check area is as wide as the row is high, and its limit is inclusive: x = 16 toggles and x =
// 17 does not. Each of these presses selects the row, whether it toggles or not.
TEST_F(CheckListBox, PressesInAndBesideTheCheckAreaForEachCheckMode) {
    struct Case {
        TCheckMode mode;
        int x;
        TCheckState after;
    };
    Fill({"a", "b"});
    Show();
    const int h = box->ItemHeight();
    for (Case c : {Case{cmCheckboxClick, h, csChecked}, Case{cmCheckboxClick, h + 1, csUnchecked},
                   Case{cmBoth, 2, csChecked}, Case{cmBoth, h + 5, csUnchecked},
                   Case{cmDoubleClick, 2, csUnchecked}}) {
        // State and index are set back for each case, or an earlier press could make a later one
        // pass.
        box->SetState(1, csUnchecked);
        box->SetItemIndex(-1);
        box->SetCheckMode(c.mode);
        Press(InRow(1, c.x));
        EXPECT_EQ(box->ItemIndex(), 1) << c.mode << " x " << c.x;
        EXPECT_EQ(box->Row(), 1);
        EXPECT_EQ(box->State(1), c.after) << c.mode << " x " << c.x;
    }
}

// One toggle comes from the first press, before OnDblClick, and two follow the handler. An odd
// number leaves the item changed: checked, unchecked, checked.
TEST_F(CheckListBox, DoubleClickInTheCheckAreaTogglesThreeTimesWithBothModes) {
    Fill({"a", "b"});
    Show();
    int toggles = 0, dblClicks = 0, togglesSeenByHandler = -1;
    box->OnStateChanged = [&](QObject*, int, TCheckState) { ++toggles; };
    box->OnDblClick = [&](QObject*) {
        ++dblClicks;
        togglesSeenByHandler = toggles;
    };
    DoubleClick(InRow(1, 3));
    EXPECT_EQ(dblClicks, 1);
    EXPECT_EQ(togglesSeenByHandler, 1); // the handler runs before the double-click toggle
    EXPECT_EQ(toggles, 3);
    EXPECT_EQ(box->State(1), csChecked);

    toggles = 0;
    DoubleClick(InRow(0, 40)); // on the text: only the double-click toggles
    EXPECT_EQ(dblClicks, 2);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(box->State(0), csChecked);
}

// The first press already makes row 0 current, so the handler can look up its item through
// ItemIndex, and it still finds the old state.
TEST_F(CheckListBox, DoubleClickModeTogglesOnceAfterTheHandler) {
    Fill({"a", "b"});
    Show();
    box->SetCheckMode(cmDoubleClick);
    // Starts at a value the item never has, so a handler that is not called fails the test.
    TCheckState seenByHandler = csGrayed;
    box->OnDblClick = [&](QObject*) { seenByHandler = box->State(box->ItemIndex()); };
    DoubleClick(InRow(0, 3));
    EXPECT_EQ(seenByHandler, csUnchecked);
    EXPECT_EQ(box->State(0), csChecked);
}

// A right press does not move the grid, but its x still counts as a hit in the check area. The
// toggle therefore lands on row 0, which the left press at x = 40 made current without toggling
// it.
TEST_F(CheckListBox, RightPressUsesTheRowThatIsCurrentNotThePressedOne) {
    Fill({"a", "b", "c"});
    Show();
    Press(InRow(0, 40));
    ASSERT_EQ(box->Row(), 0);
    Press(InRow(2, 3), Qt::RightButton);
    EXPECT_EQ(box->Row(), 0);
    EXPECT_EQ(box->ItemIndex(), 0);
    EXPECT_EQ(box->State(0), csChecked);
    EXPECT_EQ(box->State(2), csUnchecked);
}

TEST_F(CheckListBox, DisabledItemsAreNeverToggledAndSelectableOnlyWithSelectDisabled) {
    Fill({"a", "0|b|0|0"});
    Show();
    Press(InRow(1, 3));
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_EQ(box->State(1), csUnchecked);
    Key(Qt::Key_Space);
    EXPECT_EQ(box->State(1), csUnchecked);

    // From here Row and ItemIndex part: the press moves the grid to row 1, but the disabled item
    // does not become current.
    box->SetSelectDisabled(false);
    box->SetItemIndex(0);
    Press(InRow(1, 3));
    EXPECT_EQ(box->ItemIndex(), 0);
    EXPECT_EQ(box->Row(), 1);
}

// An empty list still has one blank row, so the press hits row 0 with no item behind it.
TEST_F(CheckListBox, PressOnAListWithoutItemsTogglesNothing) {
    Show();
    Press(At(3, 3));
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->Items().Count(), 0);
}

// The check mode limits the mouse only. The second Space would uncheck the item again, so finding
// it still checked shows that setting key to 0 cancelled the toggle.
TEST_F(CheckListBox, SpaceTogglesTheCurrentItemInEveryModeUnlessKeyPressCancelsIt) {
    Fill({"a", "b"});
    Show();
    box->SetCheckMode(cmDoubleClick);
    box->SetItemIndex(1);
    Key(Qt::Key_Space);
    EXPECT_EQ(box->State(1), csChecked);
    box->OnKeyPress = [](QObject*, char& key) { key = 0; };
    Key(Qt::Key_Space);
    EXPECT_EQ(box->State(1), csChecked);
}

// With 6 rows in view at height 100, the steps run 0, 6, 12, 39, 39, 38, 0, 0, 39, 33, 0, 1. The
// taller box repeats them with a longer page, so the page size cannot be a fixed number.
TEST_F(CheckListBox, KeysMoveTheHighlightWithRowAndKeepItOnScreenAtTwoHeights) {
    for (int i = 0; i < 40; ++i)
        box->Items().Add("item " + std::to_string(i));
    Show();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int itemIndex; // -2: one page on from the previous step's
    };
    // Every key leaves the highlighted row wholly inside the viewport, and
    // Row with it, so Return and a double-click act on the row in view.
    const Step steps[] = {{Qt::Key_Down, {}, 0},
                          {Qt::Key_PageDown, {}, -2},
                          {Qt::Key_PageDown, {}, -2},
                          {Qt::Key_End, {}, 39},
                          {Qt::Key_PageDown, {}, 39},
                          {Qt::Key_Up, {}, 38},
                          {Qt::Key_Home, {}, 0},
                          {Qt::Key_PageUp, {}, 0},
                          {Qt::Key_End, Qt::ControlModifier, 39},
                          {Qt::Key_PageUp, {}, -2},
                          {Qt::Key_Home, Qt::ControlModifier, 0},
                          {Qt::Key_Down, {}, 1}};
    for (int height : {100, 244}) {
        SCOPED_TRACE(height);
        box->resize(box->width(), height);
        QApplication::processEvents();
        // The first step expects Down to go from no current item to item 0, so both positions are
        // put back for each height.
        box->SetItemIndex(-1);
        box->SetRow(0);
        const int page = box->VisibleRowCount();
        int previous = 0;
        for (const Step& s : steps) {
            Key(s.key, s.mods);
            int expected = s.itemIndex;
            // A page that would run past either end stops at item 0 or 39.
            if (expected == -2)
                expected = std::clamp(previous + (s.key == Qt::Key_PageUp ? -page : page), 0, 39);
            EXPECT_EQ(box->ItemIndex(), expected) << s.key;
            EXPECT_EQ(box->Row(), box->ItemIndex()) << s.key;
            const QRect cell = box->CellRect(box->ItemIndex());
            // CellRect is empty for a row scrolled out of view.
            EXPECT_FALSE(cell.isEmpty()) << s.key;
            EXPECT_TRUE(box->viewport()->rect().contains(cell.adjusted(0, 0, -1, -1))) << s.key;
            previous = box->ItemIndex();
        }
    }
}

// The scroll back happens before OnKeyDown is called, so a handler that acts on the current item
// already finds it on screen. The view moves just far enough to make row 1 the top row.
TEST_F(CheckListBox, ReturnAndSpaceBringAHighlightScrolledAwayBackIntoView) {
    for (int i = 0; i < 30; ++i)
        box->Items().Add("item " + std::to_string(i));
    Show();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        box->SetItemIndex(1);
        box->SetTopRow(20); // the scroll bar moved the view away
        ASSERT_TRUE(box->CellRect(1).isEmpty());
        int handlerSaw = -1;
        // The handler writes to a local of this pass, so it has to be set anew before each key.
        box->OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) {
            handlerSaw = box->CellRect(box->ItemIndex()).isEmpty() ? 0 : 1;
        };
        Key(key);
        EXPECT_EQ(handlerSaw, 1) << key;
        EXPECT_EQ(box->TopRow(), 1) << key;
    }
}

// Down starts above the list, passes 0 and 1 and stops at 2, then passes 3 and stops at 4.
TEST_F(CheckListBox, KeysSkipDisabledItemsWithoutSelectDisabled) {
    box->SetSelectDisabled(false);
    Fill({"0|a|0|0", "0|b|0|0", "c", "0|d|0|0", "e"});
    Show();
    Key(Qt::Key_Down);
    EXPECT_EQ(box->ItemIndex(), 2);
    Key(Qt::Key_Down);
    EXPECT_EQ(box->ItemIndex(), 4);
    Key(Qt::Key_Up);
    EXPECT_EQ(box->ItemIndex(), 2);
    Key(Qt::Key_Up); // nothing enabled above: stays
    EXPECT_EQ(box->ItemIndex(), 2);
}

// With nothing enabled the two keys end at the far side: Home on the last item, End on the first.
// ItemIndex goes back to -1 in between, since the result holds for a list without a current item.
TEST_F(CheckListBox, HomeAndEndWithAllItemsDisabledAndNoCurrentItem) {
    box->SetSelectDisabled(false);
    Fill({"0|a|0|0", "0|b|0|0", "0|c|0|0"});
    Show();
    Key(Qt::Key_Home);
    EXPECT_EQ(box->ItemIndex(), 2);
    box->SetItemIndex(-1);
    Key(Qt::Key_End);
    EXPECT_EQ(box->ItemIndex(), 0);
}

// The key code is passed by reference, and 0 means handled: neither ItemIndex nor Row moves.
TEST_F(CheckListBox, KeyDownHandlerCancelsTheKey) {
    Fill({"a", "b"});
    Show();
    box->OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Down)
            key = 0;
    };
    Key(Qt::Key_Down);
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->Row(), 0);
}

// Items 0, 3, 6 and so on up to 27 are enabled. The literal targets below hold only for a page of
// 6 rows, hence the assertion on it.
TEST_F(CheckListBox, PageKeysSkipDisabledItemsWithoutSelectDisabled) {
    box->SetSelectDisabled(false);
    for (int i = 0; i < 30; ++i)
        box->Items().Add(i % 3 == 0 ? "item" : "0|off|0|0");
    Show();
    const int page = box->VisibleRowCount();
    ASSERT_EQ(page, 6);
    Key(Qt::Key_Down);
    ASSERT_EQ(box->ItemIndex(), 0);
    Key(Qt::Key_PageDown); // 6 is enabled
    EXPECT_EQ(box->ItemIndex(), 6);
    Key(Qt::Key_Down);
    EXPECT_EQ(box->ItemIndex(), 9);
    Key(Qt::Key_PageDown); // 15 is enabled
    EXPECT_EQ(box->ItemIndex(), 15);
    // SetItemIndex accepts the disabled item 25 even though the keys would skip it. 25 + 6 = 31 is
    // cut to 29, and the search then goes back towards the start; from 15 the key would have
    // reached 21 instead.
    box->SetItemIndex(25);
    Key(Qt::Key_PageDown); // 29 and 28 are disabled: the nearest enabled on the way
    EXPECT_EQ(box->ItemIndex(), 27);
    EXPECT_EQ(box->Row(), 27);
}

// The number is kept, not the item: index 1 stood for "a" before the sort and stands for "b" after
// it.
TEST_F(CheckListBox, SortedSortsOnceAndKeepsItemIndex) {
    Fill({"b", "a"});
    box->SetItemIndex(1);
    box->SetSorted(true);
    EXPECT_EQ(box->Items().Strings(0), "a");
    EXPECT_EQ(box->Items().Strings(1), "b");
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_TRUE(box->Sorted());
}

// Assigned lines are read like added ones, so "1|two|0|0" arrives checked and disabled. ItemIndex
// is reset although index 0 would still be valid.
TEST_F(CheckListBox, WritingItemsAssignsTextsAndResetsItemIndex) {
    Fill({"x"});
    box->SetItemIndex(0);
    platform::TStringList lines;
    lines.Add("one");
    lines.Add("1|two|0|0");
    box->SetItems(lines);
    EXPECT_EQ(box->Items().Count(), 2);
    EXPECT_EQ(box->RowCount(), 2);
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->State(1), csChecked);
    EXPECT_FALSE(box->ItemEnabled(1));
}

} // namespace
