// The check list as screen readers see it: rows as check boxes described by
// their place ("3 of 7"), the current
// row focused, rows that follow the items, and the "Toggle" action. Qt hands
// events on only while a screen reader listens over its bus, which the
// offscreen platform has not: the events are heard in the end-to-end test of
// the program (tests/app/atspi).
#include "CheckListBoxFixture.h"

#include "checklist/CheckListAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <functional>
#include <vector>

namespace {

class CheckListAccessible : public CheckListBoxFixture {
protected:
    void SetUp() override {
        InstallCheckListAccessibility();
        CheckListBoxFixture::SetUp();
    }
    void TearDown() override {
        CheckListBoxFixture::TearDown();
        QAccessible::removeFactory(CheckListAccessibleFactory);
    }

    QAccessibleInterface* List() const { return QAccessible::queryAccessibleInterface(box.get()); }
    QAccessibleInterface* Row(int i) const { return List()->child(i); }
    // The rows that screen readers hear as focused, and as selected.
    std::vector<int> Focused() const {
        std::vector<int> out;
        for (int i = 0; i < List()->childCount(); ++i)
            if (Row(i)->state().focused)
                out.push_back(i);
        return out;
    }
    std::vector<int> Selected() const {
        std::vector<int> out;
        for (int i = 0; i < List()->childCount(); ++i)
            if (Row(i)->state().selected)
                out.push_back(i);
        return out;
    }
};

TEST_F(CheckListAccessible, RowsAreCheckBoxesNamedByTheirTextWithTheItemsStatesAndPlaces) {
    struct Case {
        const char* item;
        const char* name;
        bool checked, mixed, disabled;
    };
    const Case cases[] = {
        {"0|unchecked|1|0", "unchecked", false, false, false},
        {"1|checked|1|0", "checked", true, false, false},
        {"2|grayed|1|0", "grayed", false, true, false},
        {"0|unchecked off|0|0", "unchecked off", false, false, true},
        {"1|checked off|0|0", "checked off", true, false, true},
        {"2|grayed off|0|0", "grayed off", false, true, true},
        {"0|&Radio && more|1|0", "Radio & more", false, false, false},
    };
    for (const Case& c : cases)
        box->Items().Add(c.item);
    box->setAccessibleName(QStringLiteral("Configuration flags"));
    QAccessibleInterface* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Configuration flags"));
    ASSERT_EQ(list->childCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < list->childCount(); ++i) {
        const Case& c = cases[i];
        QAccessibleInterface* row = Row(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::CheckBox) << c.item;
        EXPECT_EQ(row->text(QAccessible::Description),
                  QStringLiteral("%1 of %2").arg(i + 1).arg(std::size(cases)));
        EXPECT_EQ(row->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(row->parent(), list);
        EXPECT_EQ(list->indexOfChild(row), i);
        const QAccessible::State s = row->state();
        EXPECT_TRUE(s.checkable) << c.item;
        EXPECT_EQ(bool(s.checked), c.checked) << c.item;
        EXPECT_EQ(bool(s.checkStateMixed), c.mixed) << c.item;
        EXPECT_EQ(bool(s.disabled), c.disabled) << c.item;
        EXPECT_EQ(row->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::toggleAction()});
    }
    box->setEnabled(false); // a disabled control disables every row
    for (int i = 0; i < list->childCount(); ++i)
        EXPECT_TRUE(Row(i)->state().disabled) << i;
}

TEST_F(CheckListAccessible, TheFocusedRowFollowsTheCurrentItem) {
    Fill({"a", "b", "c", "d"});
    Show();
    ASSERT_TRUE(box->hasFocus());
    // Before any row is current the first one shows the focus, unselected.
    EXPECT_EQ(Focused(), std::vector<int>{0});
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(List()->focusChild(), Row(0));

    using Step = std::pair<std::function<void()>, int>;
    const std::vector<Step> steps = {
        {[&] { Key(Qt::Key_Down); }, 0},   {[&] { Key(Qt::Key_Down); }, 1},
        {[&] { Key(Qt::Key_End); }, 3},    {[&] { Key(Qt::Key_Home); }, 0},
        {[&] { Press(InRow(2, 60)); }, 2},
    };
    for (const auto& [act, row] : steps) {
        act();
        EXPECT_EQ(Focused(), std::vector<int>{row});
        EXPECT_EQ(Selected(), std::vector<int>{row});
        EXPECT_EQ(List()->focusChild(), Row(row));
    }
    // Without the focus the current row is still selected, no longer focused.
    box->clearFocus();
    EXPECT_TRUE(Focused().empty());
    EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(CheckListAccessible, ARowsStateFollowsItsItem) {
    Fill({"a", "b", "c"});
    QAccessibleInterface* row = Row(0); // asked for before the changes
    box->SetState(0, csGrayed);
    EXPECT_TRUE(row->state().checkStateMixed);
    Show();
    box->SetItemIndex(0);
    Key(Qt::Key_Space); // the control's own toggle
    EXPECT_FALSE(row->state().checkStateMixed);
    EXPECT_FALSE(row->state().checked);
    Key(Qt::Key_Space);
    EXPECT_TRUE(row->state().checked);
    EXPECT_EQ(Row(0), row);
}

TEST_F(CheckListAccessible, FewerItemsLeaveNoStaleRows) {
    Fill({"a", "b", "c", "d", "e"});
    QAccessibleInterface* last = Row(4);
    ASSERT_NE(last, nullptr);
    const QAccessible::Id lastId = QAccessible::uniqueId(last);
    platform::TStringList names;
    names.Add("new 1");
    names.Add("new 2");
    box->SetItems(names);
    EXPECT_EQ(List()->childCount(), 2);
    EXPECT_EQ(Row(2), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(lastId), nullptr); // deleted, not left behind
    EXPECT_EQ(Row(1)->text(QAccessible::Name), QStringLiteral("new 2"));
    box->Items().Delete(0);
    EXPECT_EQ(List()->childCount(), 1);
    EXPECT_EQ(Row(0)->text(QAccessible::Name), QStringLiteral("new 2"));
}

TEST_F(CheckListAccessible, ToggleDoesWhatReturnDoesOnThatRow) {
    Fill({"a", "b", "c"});
    Show();
    // Nothing takes Return: the row toggles as the space key toggles it.
    Row(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(box->State(2), csUnchecked); // later, from the event loop
    QApplication::processEvents();
    EXPECT_EQ(box->ItemIndex(), 2);
    EXPECT_EQ(box->Row(), 2);
    EXPECT_EQ(box->State(2), csChecked);

    // A Return handler takes the action instead, on the row made current.
    std::vector<int> returns;
    box->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return) {
            returns.push_back(box->ItemIndex());
            key = 0;
        }
    };
    Row(1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_EQ(returns, std::vector<int>{1});
    EXPECT_EQ(box->State(1), csUnchecked);

    // A row whose item went before the action ran does nothing.
    Row(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    box->Items().Delete(2);
    QApplication::processEvents();
    EXPECT_EQ(returns, std::vector<int>{1});
}

} // namespace
