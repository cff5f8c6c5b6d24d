// Return writes the row the user sees: after the keys that move the
// highlight, the flag written is the highlighted one, and it is on screen.
#include "AppHarness.h"

#include <QTest>

namespace {

class KeyboardReach : public AppHarness {};

TEST_F(KeyboardReach, ReturnWritesTheHighlightedRowAfterPageAndEndKeysAtTwoHeights) {
    // 32 rows: every one has a bit that a write carries.
    std::string names;
    for (int i = 0; i < 32; ++i)
        names += "flag " + std::to_string(i) + "\r\n";
    WriteNamesFile(names);
    GemSimProcess& sim = StartSim(2, {"--flags", "81 40 A5 3C 00"});
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    TCheckListBox* list = Form1->CheckListBox1;
    ClickStartStop();
    ASSERT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");

    // Each key sequence, at the window's height and at a taller one: the flag
    // Return writes is the one highlighted, and that row is in view.
    const std::vector<std::vector<Qt::Key>> sequences = {
        {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageDown},
        {Qt::Key_End, Qt::Key_PageUp},
        {Qt::Key_End, Qt::Key_PageUp, Qt::Key_Up},
        {Qt::Key_Home, Qt::Key_PageDown},
    };
    for (int extra : {0, 160}) {
        Form1->resize(Form1->width(), Form1->height() + extra);
        QApplication::processEvents();
        for (const auto& keys : sequences) {
            SCOPED_TRACE(::testing::Message() << "height " << list->height() << ", "
                                              << keys.size() << " keys from " << keys[0]);
            list->SetItemIndex(-1);
            list->SetTopRow(0);
            for (Qt::Key key : keys)
                PressKey(key);
            const int row = list->ItemIndex();
            ASSERT_GE(row, 0);
            const QRect cell = list->CellRect(row);
            ASSERT_FALSE(cell.isEmpty());
            EXPECT_TRUE(list->viewport()->rect().contains(cell.adjusted(0, 0, -1, -1)));
            const auto before = sim.Flags();
            ASSERT_TRUE(before.has_value());
            PressKey(Qt::Key_Return);
            const auto after = sim.Flags();
            ASSERT_TRUE(after.has_value());
            for (int bit = 0; bit < 32; ++bit) {
                const bool was = ((*before)[bit / 8] >> (bit % 8)) & 1;
                const bool is = ((*after)[bit / 8] >> (bit % 8)) & 1;
                EXPECT_EQ(was != is, bit == row) << "bit " << bit;
            }
        }
    }
}

} // namespace
