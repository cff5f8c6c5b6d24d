/*
 * Gives each test a fresh list and drives it with window-level input. Show has to run before Press
 * or DoubleClick, since windowHandle is null until the widget has a native window; Fill can come
 * before or after it.
 */
#pragma once
// A shown check list with an 8-point font at 96 pixels per inch, and real
// mouse and key input through its window.
#include "checklist/ChkList.h"
#include "platform/widgets/ScreenInfo.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

class CheckListBoxFixture : public testing::Test {
protected:
    void SetUp() override {
        box = std::make_unique<TCheckListBox>();
        // The resolution goes in before the font, because it is the font change that recalculates
        // the row height.
        box->SetScreenPixelsPerInch(96);
        QFont f = box->font();
        f.setPointSize(8);
        box->setFont(f);
    }
    void TearDown() override { box.reset(); }

    void Fill(std::initializer_list<const char*> items) {
        for (const char* s : items)
            box->Items().Add(s);
    }

    void Show() {
        box->show();
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        box->setFocus();
        QApplication::processEvents();
    }

    // Client point of the viewport, in window coordinates.
    QPoint At(int x, int y) const { return box->viewport()->mapTo(box.get(), QPoint(x, y)); }
    // Aims at the vertical middle of a row, counted from the topmost visible one: with 16-pixel
    // rows, row 1 gives y = 24.
    QPoint InRow(int row, int x) const {
        return At(x, row * box->ItemHeight() + box->ItemHeight() / 2);
    }

    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(box->windowHandle(), b, {}, p);
        QTest::mouseRelease(box->windowHandle(), b, {}, p);
    }
    void DoubleClick(QPoint p) { QTest::mouseDClick(box->windowHandle(), Qt::LeftButton, {}, p); }
    void Key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(box.get(), k, m); }

    std::unique_ptr<TCheckListBox> box;
};
