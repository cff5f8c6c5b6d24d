#pragma once
// The grid control that list controls build on: one column of equal rows on
// a scroll area, with a current row (Row) that left presses and the Up, Down,
// Page Up, Page Down, Ctrl+Home and Ctrl+End keys move and scroll into view.
// Every visible row is handed to DrawCell; a subclass that switches
// DefaultDrawing off draws the whole cell itself.
//
// The grid reports a double-click from within the press handling of the
// second press of a double-click (DblClick, then the user's OnMouseDown).
#include "platform/forms/Event.h"
#include "platform/widgets/SystemColors.h"

#include <QAbstractScrollArea>
#include <QRect>

class QPainter;

namespace platform {

class TCanvas;

enum TBorderStyle { bsNone = 0, bsSingle = 1 };

class TCustomGrid : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(platform::TWidgetNotifyEvent OnClick MEMBER OnClick)
    Q_PROPERTY(platform::TWidgetNotifyEvent OnDblClick MEMBER OnDblClick)
    Q_PROPERTY(platform::TWidgetNotifyEvent OnEnter MEMBER OnEnter)
    Q_PROPERTY(platform::TWidgetNotifyEvent OnExit MEMBER OnExit)
    Q_PROPERTY(platform::TMouseEvent OnMouseDown MEMBER OnMouseDown)
    Q_PROPERTY(platform::TMouseEvent OnMouseUp MEMBER OnMouseUp)
    Q_PROPERTY(platform::TMouseMoveEvent OnMouseMove MEMBER OnMouseMove)
    Q_PROPERTY(platform::TKeyEvent OnKeyDown MEMBER OnKeyDown)
    Q_PROPERTY(platform::TKeyEvent OnKeyUp MEMBER OnKeyUp)
    Q_PROPERTY(platform::TKeyPressEvent OnKeyPress MEMBER OnKeyPress)

public:
    explicit TCustomGrid(QWidget* parent = nullptr);
    ~TCustomGrid() override;

    int RowCount() const { return rowCount_; }
    // At least 1. Row and the top row are pulled back inside.
    void SetRowCount(int count);
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int height);
    int ColWidth() const { return colWidth_; }
    void SetColWidth(int width);

    int Row() const { return row_; }
    // Makes the row current (clamped to the rows) and scrolls it into view.
    void SetRow(int row);
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    // Rows that fit wholly into the client area, at least 1.
    int VisibleRowCount() const;

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool on);
    // Outer border pixels across both edges: 4 single 3D, 2 single flat, 0 none.
    int BorderWidth() const;

    // With DefaultDrawing the grid fills each cell with Color (the current
    // row with clHighlight) before DrawCell.
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool on);
    // The view follows the scroll bar's thumb while it is dragged.
    bool ThumbTracking() const { return thumbTracking_; }
    void SetThumbTracking(bool on);

    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // Client rectangle of the row (an empty rectangle when it is scrolled out
    // of view), right and bottom exclusive.
    QRect CellRect(int row) const;
    // The row under client Y, or -1 below the last row.
    int RowAt(int y) const;
    void InvalidateRow(int row);
    void InvalidateGrid();

    TWidgetNotifyEvent OnClick;
    TWidgetNotifyEvent OnDblClick;
    TWidgetNotifyEvent OnEnter;
    TWidgetNotifyEvent OnExit;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    // While the key handlers run: whether the key is an auto-repeat of a held
    // key rather than a press of its own. A release cannot tell until the next
    // press: it reads as a release of its own.
    bool KeyAutoRepeat() const { return keyAutoRepeat_; }

protected:
    // Draws one row into its client rectangle.
    virtual void DrawCell(TCanvas& canvas, int row, const QRect& rect);
    // Any button. Takes the focus; for the left button reports a double-click
    // (Double) or makes the pressed row current; then OnMouseDown.
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool isDouble,
                           int x, int y);
    virtual void DblClick();
    // OnKeyDown, then (unless cancelled) MoveByKey.
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    // The movement of Row by the Up, Down, Page Up, Page Down, Ctrl+Home and
    // Ctrl+End keys, scrolled into view.
    virtual void MoveByKey(int key, Qt::KeyboardModifiers shift);
    // OnKeyPress.
    virtual void KeyPress(char& key);
    virtual void Resized() {}
    virtual void FontChanged() {}
    virtual void EnabledChanged() {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    int rowCount_ = 1;
    int rowHeight_ = 24;
    int colWidth_ = 64;
    int row_ = 0;
    int topRow_ = 0;
    TBorderStyle borderStyle_ = bsSingle;
    bool ctl3D_ = true;
    bool defaultDrawing_ = true;
    bool thumbTracking_ = false;
    TColor color_ = clWindow;
    bool keyAutoRepeat_ = false;
    int releasedKey_ = 0; // the last key event, when it was a release (0 otherwise)
    quint64 releasedAt_ = 0;

    void UpdateFrame();
    void UpdateScrollBar();

protected:
    // Scrolls the least that shows the row wholly.
    void ScrollIntoView(int row);
};

} // namespace platform
