// One choice of a port that cannot be opened tries it once and shows one box,
// whichever way it is chosen, also when a key of the choice comes once more
// after the list closed (a screen reader's bridge hands keys on late).
#include "AppHarness.h"

#include <QAbstractItemView>
#include <QTest>

namespace {

using ::testing::ElementsAre;

class OneBoxPerChoice : public AppHarness {};

TEST_F(OneBoxPerChoice, EachPathOfChoosingComport3TriesItOnceWithOneBox) {
    StartSim(2);
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    platform::TComboBox* chooser = Form1->ComboBox1;
    QAbstractItemView* list = chooser->view();
    const auto openList = [&] {
        chooser->setFocus();
        QTest::keyClick(chooser, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    };
    const struct {
        const char* path;
        std::function<void()> choose;
    } paths[] = {
        {"Alt+Down, Down, Return",
         [&] {
             openList();
             QTest::keyClick(list, Qt::Key_Down);
             QTest::keyClick(list, Qt::Key_Return);
         }},
        {"Alt+Down, Down, Enter",
         [&] {
             openList();
             QTest::keyClick(list, Qt::Key_Down);
             QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
         }},
        {"a click on the entry",
         [&] {
             openList();
             const QRect entry = list->visualRect(chooser->model()->index(2, 0));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
         }},
        {"Down on the closed chooser", [&] { QTest::keyClick(chooser, Qt::Key_Down); }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        chooser->SetItemIndex(1);
        Form1->Comport1->SetPort(2);
        dialogs_.Clear();
        p.choose();
        EXPECT_EQ(Form1->Comport1->Port(), 3);
        EXPECT_FALSE(list->isVisible());
        // The Return of the choice handed on again, to the closed list.
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &override);
        QTest::keyClick(list, Qt::Key_Return);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_THAT(Messages(), ElementsAre("Error opening COM3: "));
    }
}

} // namespace
