// Draws the check list in its four looks at the scale given by
// QT_SCALE_FACTOR, offscreen, and saves each window as it is on the screen,
// in device pixels: <prefix>-<look>.png, look 0 new 3D, 1 new flat,
// 2 classic 3D, 3 classic flat. Each list holds the rows unchecked, checked,
// grayed, three times over, in the colours of CellPictures.h.
#include "CellPictures.h"

#include "checklist/ChkList.h"
#include "platform/widgets/ScreenInfo.h"

#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: checklist_cell_pictures PREFIX\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const struct {
        bool newStyle, ctl3D;
    } looks[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    int look = 0;
    for (const auto& l : looks) {
        TCheckListBox box;
        box.SetScreenPixelsPerInch(96);
        QFont f = box.font();
        f.setPointSize(8);
        box.setFont(f);
        QPalette p = box.palette();
        p.setColor(QPalette::Base, cells::kWindow);
        p.setColor(QPalette::Button, cells::kFace);
        p.setColor(QPalette::Dark, cells::kShadow);
        p.setColor(QPalette::Light, cells::kLight);
        p.setColor(QPalette::Text, cells::kText);
        box.setPalette(p);
        box.SetCheckStyle(l.newStyle ? csNew : csWin31);
        box.SetCheckCtl3D(l.ctl3D);
        box.SetGrayCheckMark(true);
        for (int i = 0; i < cells::kRows; ++i)
            box.Items().Add(std::to_string(i % 3) + "|row " + std::to_string(i) + "|1|0");
        box.setFocusPolicy(Qt::NoFocus); // no focus rectangle across row 0
        box.SetIntegralHeight(false);
        box.resize(cells::kWidth, cells::kRows * box.ItemHeight() + box.BorderWidth());
        box.show();
        if (!QTest::qWaitForWindowExposed(&box))
            return 1;
        const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("-%1.png").arg(look);
        if (!box.grab().toImage().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
        ++look;
    }
    return 0;
}
