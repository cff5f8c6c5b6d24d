/*
 * Shows one column of equally high rows, scrolls it by whole rows and leaves the cell contents to
 * DrawCell. Mouse and key events pass through MouseDown, KeyDown and KeyPress, which call the
 * handlers that are set; clicks and keys move the current row through SetRow. The vertical scroll
 * bar holds the scroll position and topRow_ copies its value, from which CellRect and RowAt
 * convert between rows and pixels. A change of row count, row height or size must therefore go
 * through UpdateScrollBar.
 */
#include "platform/widgets/CustomGrid.h"

#include "platform/os/AnsiText.h"
#include "platform/widgets/Canvas.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

namespace platform {

TCustomGrid::TCustomGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt erases nothing before a paint, so paintEvent has to cover the dirty area itself. With
    // default drawing off, DrawCell must fill its whole cell.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setTracking(thumbTracking_);
    UpdateFrame();
    UpdateScrollBar();
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::SetRowCount(int count) {
    // At least one row stays, which keeps the bounds of the clamp in SetRow in order.
    count = std::max(1, count);
    if (count == rowCount_)
        return;
    rowCount_ = count;
    // With row 7 current, a cut from 10 rows to 4 makes row 3 current.
    if (row_ >= rowCount_)
        row_ = rowCount_ - 1;
    UpdateScrollBar();
    viewport()->update();
}

void TCustomGrid::SetDefaultRowHeight(int height) {
    // VisibleRowCount and RowAt divide by the height, so it must not be 0.
    height = std::max(1, height);
    if (height == rowHeight_)
        return;
    rowHeight_ = height;
    UpdateScrollBar();
    viewport()->update();
}

void TCustomGrid::SetColWidth(int width) {
    width = std::max(0, width);
    if (width == colWidth_)
        return;
    colWidth_ = width;
    viewport()->update();
}

void TCustomGrid::SetRow(int row) {
    // Callers may pass a row out of range: Up on row 0 asks for -1 and stays at 0.
    row = std::clamp(row, 0, rowCount_ - 1);
    if (row != row_) {
        InvalidateRow(row_);
        row_ = row;
        InvalidateRow(row_);
    }
    // Done for an unchanged row as well, so choosing the current row brings it back into view
    // after scrolling.
    ScrollIntoView(row_);
}

void TCustomGrid::SetTopRow(int row) {
    verticalScrollBar()->setValue(row); // clamped to the range; scrollContentsBy follows
    topRow_ = verticalScrollBar()->value();
}

int TCustomGrid::VisibleRowCount() const {
    // Counts whole rows: a height of 50 with rows of 16 gives 3. The minimum of 1 lets Page Up and
    // Page Down move even in a viewport lower than a row.
    return std::max(1, viewport()->height() / rowHeight_);
}

void TCustomGrid::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_)
        return;
    borderStyle_ = style;
    UpdateFrame();
}

void TCustomGrid::SetCtl3D(bool on) {
    if (on == ctl3D_)
        return;
    ctl3D_ = on;
    UpdateFrame();
}

// The frame's share of two opposite sides together, twice the line width set in UpdateFrame; the
// two must change together.
int TCustomGrid::BorderWidth() const {
    if (borderStyle_ == bsNone)
        return 0;
    return ctl3D_ ? 4 : 2;
}

void TCustomGrid::SetDefaultDrawing(bool on) {
    if (on == defaultDrawing_)
        return;
    defaultDrawing_ = on;
    viewport()->update();
}

void TCustomGrid::SetThumbTracking(bool on) {
    thumbTracking_ = on;
    verticalScrollBar()->setTracking(on);
}

void TCustomGrid::SetColor(TColor color) {
    if (color == color_)
        return;
    color_ = color;
    viewport()->update();
}

// Empty for a row that is scrolled out or does not exist. A row cut off by the lower edge still
// gets its full height. With topRow_ 5 and height 20, row 7 starts at 40.
QRect TCustomGrid::CellRect(int row) const {
    if (row < topRow_ || row >= rowCount_)
        return {};
    const int top = (row - topRow_) * rowHeight_;
    if (top >= viewport()->height())
        return {};
    return QRect(0, top, colWidth_, rowHeight_);
}

int TCustomGrid::RowAt(int y) const {
    if (y < 0)
        return -1;
    // The inverse of CellRect: with topRow_ 5 and height 20, y 45 gives 5 + 2 = 7. Below the last
    // row the result is -1, and a click there leaves the current row alone.
    const int row = topRow_ + y / rowHeight_;
    return row < rowCount_ ? row : -1;
}

void TCustomGrid::InvalidateRow(int row) {
    const QRect r = CellRect(row);
    if (!r.isEmpty())
        viewport()->update(r);
}

void TCustomGrid::InvalidateGrid() {
    viewport()->update();
}

void TCustomGrid::DrawCell(TCanvas&, int, const QRect&) {}

void TCustomGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool isDouble,
                            int x, int y) {
    setFocus(Qt::MouseFocusReason);
    if (button == Qt::LeftButton) {
        if (isDouble) {
            DblClick();
        } else {
            const int row = RowAt(y);
            if (row >= 0)
                SetRow(row);
        }
    }
    // Runs after the row has moved, so the handler finds the clicked row current.
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TCustomGrid::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TCustomGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    // The handler gets the key by reference, and MoveByKey acts on what it leaves there; a key set
    // to 0 moves nothing.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    MoveByKey(key, shift);
}

void TCustomGrid::MoveByKey(int key, Qt::KeyboardModifiers shift) {
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Up:
        SetRow(row_ - 1);
        break;
    case Qt::Key_Down:
        SetRow(row_ + 1);
        break;
    case Qt::Key_PageUp:
        SetRow(row_ - VisibleRowCount());
        break;
    case Qt::Key_PageDown:
        SetRow(row_ + VisibleRowCount());
        break;
    case Qt::Key_Home:
        if (ctrl)
            SetRow(0);
        break;
    case Qt::Key_End:
        if (ctrl)
            SetRow(rowCount_ - 1);
        break;
    default:
        break;
    }
}

void TCustomGrid::KeyPress(char& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TCustomGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    TCanvas canvas(painter);
    const QRect dirty = event->rect();
    const QColor background = ColorToQColor(color_, this);
    const int height = viewport()->height();
    int bottom = 0;
    for (int row = topRow_; row < rowCount_; ++row) {
        const QRect cell = CellRect(row);
        // Rows run downwards, so the first one without a rectangle ends the visible part. A column
        // width of 0 also stops here, and the fill to the right then covers the whole viewport.
        if (cell.isEmpty())
            break;
        bottom = cell.top() + cell.height();
        if (!cell.intersects(dirty))
            continue;
        if (defaultDrawing_) {
            canvas.SetBrushColor(row == row_ ? ColorToQColor(clHighlight, this) : background);
            canvas.FillRect(cell);
        }
        // Set afresh for each cell, so what DrawCell changes does not reach the next one. The
        // brush is the background colour even on the highlighted row.
        canvas.SetFont(font());
        canvas.SetFontColor(ColorToQColor(clWindowText, this));
        canvas.SetBrushColor(background);
        canvas.SetPenColor(Qt::black);
        DrawCell(canvas, row, cell);
    }
    // What the cells leave uncovered shows the control's colour.
    painter.setClipRect(dirty);
    if (colWidth_ < viewport()->width())
        painter.fillRect(QRect(colWidth_, 0, viewport()->width() - colWidth_, height), background);
    if (bottom < height)
        painter.fillRect(QRect(0, bottom, colWidth_, height - bottom), background);
}

void TCustomGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), false, p.x(), p.y());
}

void TCustomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this instead of the second press of a double-click.
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), true, p.x(), p.y());
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    // A left button released outside the viewport gives OnMouseUp but no OnClick. A double-click
    // has two releases and so can raise OnClick twice.
    if (event->button() == Qt::LeftButton && viewport()->rect().contains(p) && OnClick)
        OnClick(this);
}

void TCustomGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(this, event->modifiers(), p.x(), p.y());
}

void TCustomGrid::keyPressEvent(QKeyEvent* event) {
    // The X server sends a held key's repeat as a release and a press of the
    // same key with one time stamp. Qt marks the pair only when the press has
    // already arrived as it handles the release, which a busy window misses.
    const bool pairedWithRelease = event->timestamp() != 0 && event->key() == releasedKey_ &&
                                   event->timestamp() == releasedAt_;
    // A remembered release counts for one press only. It is cleared before the handlers run, since
    // they may let further key events in.
    releasedKey_ = 0;
    // A handler may wait for the bus and so run the handlers of later keys
    // inside: each restores what it found.
    const QScopedValueRollback repeat(keyAutoRepeat_, event->isAutoRepeat() || pairedWithRelease);
    int key = event->key();
    KeyDown(key, event->modifiers());
    // The character follows its key even when a handler cancelled the key.
    const QString text = event->text();
    // KeyPress takes one 8-bit character: U+00E9 passes as 0xE9, while U+20AC does not fit and is
    // dropped, as are keys without text.
    if (text.size() == 1 && text[0].unicode() < 256 && text[0].unicode() != 0) {
        char ch = static_cast<char>(text[0].unicode());
        KeyPress(ch);
    }
    event->accept();
}

void TCustomGrid::keyReleaseEvent(QKeyEvent* event) {
    // Stored before OnKeyUp runs, so that a press handled inside it can already be compared with
    // this release.
    releasedKey_ = event->key();
    releasedAt_ = event->timestamp();
    const QScopedValueRollback repeat(keyAutoRepeat_, event->isAutoRepeat());
    int key = event->key();
    if (OnKeyUp)
        OnKeyUp(this, key, event->modifiers());
    event->accept();
}

void TCustomGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    if (OnEnter)
        OnEnter(this);
}

void TCustomGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    if (OnExit)
        OnExit(this);
}

void TCustomGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range is brought up to date first, so Resized works with a valid topRow_.
    UpdateScrollBar();
    Resized();
}

void TCustomGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FontChanged();
    if (event->type() == QEvent::EnabledChange)
        EnabledChanged();
}

void TCustomGrid::scrollContentsBy(int, int) {
    // Scrolling by the user and by SetTopRow both arrive here. The whole viewport is repainted, as
    // rows are placed relative to topRow_.
    topRow_ = verticalScrollBar()->value();
    viewport()->update();
}

bool TCustomGrid::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

void TCustomGrid::UpdateFrame() {
    switch (borderStyle_) {
    case bsNone:
        setFrameStyle(QFrame::NoFrame);
        break;
    case bsSingle:
        if (ctl3D_) {
            setFrameStyle(QFrame::Panel | QFrame::Sunken);
            setLineWidth(2);
        } else {
            setFrameStyle(QFrame::Box | QFrame::Plain);
            setLineWidth(1);
        }
        setMidLineWidth(0);
        break;
    }
}

void TCustomGrid::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRowCount();
    // The last position shows a full page: 10 rows with 4 visible scroll from 0 to 6. If all rows
    // fit, the range is 0 to 0.
    bar->setRange(0, std::max(0, rowCount_ - visible));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    // Read back because a shorter range may have lowered the bar's value.
    topRow_ = bar->value();
}

// Scrolls no further than needed: with rows 5 to 8 in view, row 9 makes 6 the top row, and row 4
// becomes the top row itself.
void TCustomGrid::ScrollIntoView(int row) {
    const int visible = VisibleRowCount();
    if (row < topRow_)
        SetTopRow(row);
    else if (row >= topRow_ + visible)
        SetTopRow(row - visible + 1);
}

} // namespace platform
