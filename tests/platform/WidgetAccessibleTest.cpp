// The platform's widgets as screen readers see them, and announcements.
#include "platform/widgets/Announcer.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/SpeedButton.h"
#include "platform/widgets/WidgetAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Each test runs with the accessibility factory installed and takes it out again afterwards, so
// the interfaces queried in a test are made while it is in place and it does not stay registered
// for later tests.
class WidgetAccessible : public testing::Test {
protected:
    void SetUp() override { platform::InstallWidgetAccessibility(); }
    void TearDown() override { QAccessible::removeFactory(platform::WidgetAccessibleFactory); }
};

TEST_F(WidgetAccessible, APanelIsAGroupingInsideItsWindowNotAWindow) {
    QWidget window;
    // The window owns the panel as its parent and deletes it, so the raw pointer is good only
    // while the window lives.
    auto* panel = new platform::TPanel(&window);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Grouping);
}

TEST_F(WidgetAccessible, ASpeedButtonsPressAndToggleActionsAreAClick) {
    QWidget window;
    auto* button = new platform::TSpeedButton(&window);
    button->SetGroupIndex(1);
    // The button is alone in its group, and the second action below expects it to come up again,
    // so the group must allow no button to be down.
    button->SetAllowAllUp(true);
    button->setText(QStringLiteral("&Start"));
    std::vector<bool> clicks; // the down state each click handler saw
    button->OnClick = [&](QObject*) { clicks.push_back(button->Down()); };
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(iface, nullptr);
    // The ampersand marks the mnemonic key and must not reach the spoken name.
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Start"));
    EXPECT_TRUE(iface->state().checkable);
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(clicks.empty()); // later, from the event loop
    // Runs the queued click; without this the handler would not have been called yet and the list
    // would still be empty.
    QApplication::processEvents();
    EXPECT_EQ(clicks, std::vector<bool>{true});
    EXPECT_TRUE(iface->state().checked);
    EXPECT_TRUE(iface->state().pressed);
    // Press goes through the same click as toggle, so on a button that is down it releases it: the
    // handler now sees false.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
    EXPECT_FALSE(iface->state().checked);
}

// The screen reader's event itself (a notification showing) is heard in the
// end-to-end test: the offscreen platform hands on no events.
TEST_F(WidgetAccessible, AnAnnouncementIsANotificationOfTheWindowThatDrawsNothing) {
    QWidget window;
    window.resize(100, 50);
    auto* child = new QWidget(&window);
    // Collects the names of the visible notifications among the window's direct children, asking
    // afresh on each call, so a hidden announcer counts as none.
    auto notifications = [&] {
        std::vector<QString> names;
        QAccessibleInterface* w = QAccessible::queryAccessibleInterface(&window);
        for (int i = 0; i < w->childCount(); ++i)
            if (w->child(i)->role() == QAccessible::Notification && !w->child(i)->state().invisible)
                names.push_back(w->child(i)->text(QAccessible::Name));
        return names;
    };
    // This text must be dropped, not kept for later: the list is still empty once the window is
    // exposed.
    platform::Announce(child, QStringLiteral("unheard")); // the window is not shown yet
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(notifications().empty());
    // Taken before the first announcement that is heard, as the picture to compare with after two
    // of them.
    const QImage before = window.grab().toImage();

    // Announced for the child, yet looked for among the window's own children.
    platform::Announce(child, QStringLiteral("Stop GEM Diagnostic, pressed"));
    EXPECT_EQ(notifications(), std::vector<QString>{"Stop GEM Diagnostic, pressed"});
    platform::Announce(child, QStringLiteral("radio checked"));
    EXPECT_EQ(notifications(), std::vector<QString>{"radio checked"}); // one, reused
    EXPECT_EQ(window.grab().toImage(), before);
    // Announcing must not move the keyboard focus either.
    EXPECT_EQ(window.focusWidget(), nullptr);
}

} // namespace
