// The port chooser's text in every style installed: never cut off; in the
// default style the panel keeps its layout.
#include "AppHarness.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

namespace {

class DeskStyles : public AppHarness {
protected:
    void TearDown() override {
        AppHarness::TearDown();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
};

TEST_F(DeskStyles, ThePortChoosersTextFitsInEveryStyleAndTheDefaultKeepsTheLayout) {
    WriteNamesFile("a\r\n");
    for (const QString& name : QStyleFactory::keys()) {
        SCOPED_TRACE(name.toStdString());
        QApplication::setStyle(QStyleFactory::create(name));
        OpenWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        platform::TComboBox* chooser = Form1->ComboBox1;
        const QLineEdit* field = chooser->lineEdit();
        int widest = 0;
        QString longest;
        for (int i = 0; i < chooser->count(); ++i) {
            const int w = field->fontMetrics().horizontalAdvance(chooser->itemText(i));
            if (w > widest) {
                widest = w;
                longest = chooser->itemText(i);
            }
        }
        // With the cursor after the text, the field scrolls no part of it out
        // at its left end: all of it shows.
        chooser->setEditText(longest);
        chooser->lineEdit()->end(false);
        const int textStart =
            chooser->lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() -
            widest;
        EXPECT_GE(textStart, 0) << field->width() << " for " << widest;
        EXPECT_LE(chooser->geometry().right(), Form1->Button1->geometry().left());
        EXPECT_EQ(Form1->Button1->geometry().right(), 240); // the start keeps its place
        EXPECT_EQ(Form1->SpeedButton1->geometry(), QRect(248, 0, 177, 41));
        if (name == QLatin1String("Fusion")) {
            EXPECT_EQ(chooser->geometry(), QRect(8, 8, 89, 21));
            EXPECT_EQ(Form1->Button1->geometry(), QRect(104, 0, 137, 41));
        }
        std::printf("%-28s chooser %d x %d, its field %d for a text of %d from %d; Edit... at %d, "
                    "%d wide\n",
                    qPrintable(name), chooser->width(), chooser->height(), field->width(), widest,
                    textStart, Form1->Button1->x(), Form1->Button1->width());
        CloseWindow();
    }
}

} // namespace
