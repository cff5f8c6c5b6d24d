#include "checklist/CheckListBox.h"

#include "checklist/CheckListAccessible.h"

#include "platform/os/MulDiv.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/ScreenInfo.h"
#include "platform/widgets/SystemColors.h"

#include <QtGlobal>
#include <algorithm>

using platform::TCanvas;

using platform::MulDiv;

TCheckListBox::TCheckListBox(QWidget* parent) : TCustomGrid(parent) {
    // Must be set before CalcItemHeight below, which takes it as the smallest row height.
    checkSize_ = 13;
    resize(121, 97);
    SetColor(platform::clWindow);
    SetRowCount(1);
    SetDefaultDrawing(false);
    items_ = std::make_unique<TCheckListStrings>();
    items_->OnCountChange = [this](platform::TPersistent*) { UpdateRowCount(); };
    items_->OnItemChange = [this](platform::TPersistent*, int Index) {
        // A negative index means that the list as a whole changed, not one item.
        if (Index >= 0) {
            InvalidateRow(Index);
        } else {
            InvalidateGrid();
            checklist_accessibility::ItemsChanged(this); // sorted: every row's name moved
        }
    };
    itemIndex_ = -1;
    CalcItemHeight();
    UpdateRowCount();
    SetThumbTracking(true);
}

TCheckListBox::~TCheckListBox() {
    // The hooks point back at this control; nothing may call them from here on.
    items_->OnCountChange = nullptr;
    items_->OnItemChange = nullptr;
}

void TCheckListBox::SetItems(const platform::TStringList& Source) {
    items_->Assign(Source);
    // Resets the current item and redraws whatever the count, so a new list of the same length
    // also starts without a current item.
    UpdateRowCount();
}

void TCheckListBox::SetState(int Index, TCheckState Value) {
    // The old state is compared with what items_ holds after the write, not with Value, so readers
    // hear of real changes only.
    const TCheckState old = items_->State(Index);
    items_->SetState(Index, Value);
    InvalidateRow(Index);
    if (items_->State(Index) != old)
        checklist_accessibility::StateChanged(this, Index);
}

void TCheckListBox::SetItemIndex(int Value) {
    if (Value == itemIndex_)
        return;
    const int old = itemIndex_;
    if (old != -1)
        InvalidateRow(old);
    itemIndex_ = Value;
    if (Value != -1)
        InvalidateRow(Value);
    // Row 0 carries the focus rectangle while there is no current item.
    if (old == -1 || Value == -1)
        InvalidateRow(0);
    // From no current item to the first row, the focus stays on the row it
    // was shown on: the screen reader is told again, so the key is heard.
    checklist_accessibility::CurrentChanged(this, Value, old == -1 && Value == 0);
}

void TCheckListBox::SetCheckCtl3D(bool Value) {
    if (Value == checkCtl3D_)
        return;
    checkCtl3D_ = Value;
    InvalidateGrid();
}

void TCheckListBox::SetCheckStyle(TCheckStyle Value) {
    if (Value == checkStyle_)
        return;
    checkStyle_ = Value;
    InvalidateGrid();
}

void TCheckListBox::SetGrayCheckMark(bool Value) {
    if (Value == grayCheckMark_)
        return;
    grayCheckMark_ = Value;
    InvalidateGrid();
}

void TCheckListBox::SetIntegralHeight(bool Value) {
    if (Value == integralHeight_)
        return;
    // Done while the flag is still false, so that a Resized call caused by this resize does not
    // enter AdjustHeight a second time.
    if (Value)
        AdjustHeight();
    integralHeight_ = Value;
}

void TCheckListBox::SetShowFocusRect(bool Value) {
    if (Value == showFocusRect_)
        return;
    showFocusRect_ = Value;
    if (hasFocus())
        InvalidateRow(itemIndex_ == -1 ? 0 : itemIndex_);
}

QColor TCheckListBox::MixedBoxInterior() const {
    using namespace platform;
    const QColor face = ColorToQColor(clBtnFace, this);
    if (!NeedsReadableGrey(this))
        return face;
    // A dark or high-contrast scheme's button face is about its window colour:
    // a mixed box would look like a checked one. Its face is kept apart from
    // the window by 3 : 1, toward the text.
    return Readable(face, ColorToQColor(clWindow, this), ColorToQColor(clWindowText, this));
}

bool TCheckListBox::IsNewStyle() const {
    return checkStyle_ == csNew || (checkStyle_ == csAutoDetect && platform::NewStyleControls());
}

int TCheckListBox::ScreenPixelsPerInch() const {
    return screenPixelsPerInch_ > 0 ? screenPixelsPerInch_ : platform::ScreenPixelsPerInch();
}

void TCheckListBox::SetScreenPixelsPerInch(int Value) {
    // Zero or less goes back to the screen's own value. The row height depends on it and is
    // computed anew.
    screenPixelsPerInch_ = Value > 0 ? Value : 0;
    CalcItemHeight();
}

void TCheckListBox::CalcItemHeight() {
    const int ppi = ScreenPixelsPerInch();
    const QFont f = font();
    int points = qRound(f.pointSizeF());
    // Qt gives -1 as the point size of a font that was set in pixels. Such a size is converted: 12
    // pixels at 96 per inch are 9 points.
    if (f.pointSizeF() <= 0)
        points = MulDiv(f.pixelSize(), 72, ppi);
    int h = MulDiv(points, ppi, 72);
    h = MulDiv(h, 120, 100);
    // With 9 points at 96 pixels per inch, h is 12, then 14 with the 20 percent line spacing, and
    // the row gets 17. A tiny font still gets 13, so the box fits.
    itemHeight_ = std::max(checkSize_, h + 3);
    SetDefaultRowHeight(itemHeight_);
}

void TCheckListBox::AdjustHeight() {
    // Rounds down to whole rows, but never below one: a height of 97 with rows of 17 gives 5 rows,
    // 85 plus the border. Calling it again changes nothing as long as the border is smaller than a
    // row.
    const int rows = std::max(1, height() / itemHeight_);
    resize(width(), rows * itemHeight_ + BorderWidth());
}

void TCheckListBox::UpdateRowCount() {
    // Any change in the number of items clears the current item. It is set directly, without
    // SetItemIndex and its notice, since the whole grid is redrawn and ItemsChanged reported
    // below.
    itemIndex_ = -1;
    const int count = items_->Count();
    // An empty list keeps one grid row, which carries the focus rectangle. Code that gets a grid
    // row must therefore not take it for an item.
    if (count != RowCount())
        SetRowCount(std::max(1, count));
    InvalidateGrid();
    checklist_accessibility::ItemsChanged(this);
}

void TCheckListBox::ToggleState(int Index) {
    // Index is checked against the items too: the control never writes to a
    // missing item, whatever ItemIndex a caller left behind.
    if (Index < 0 || Index >= items_->Count() || !ItemEnabled(Index))
        return;
    TCheckState next = csUnchecked;
    const TCheckState current = State(Index);
    // Each order is a cycle. coCheckUncheck switches between two states and turns grayed into
    // unchecked; coCheckUncheckGray goes checked, unchecked, grayed, checked; coCheckGrayUncheck
    // goes checked, grayed, unchecked, checked.
    switch (checkOrder_) {
    case coCheckUncheck:
        next = current == csUnchecked ? csChecked : csUnchecked;
        break;
    case coCheckUncheckGray:
        next = current == csUnchecked ? csGrayed : current == csChecked ? csUnchecked : csChecked;
        break;
    case coCheckGrayUncheck:
        next = current == csUnchecked ? csChecked : current == csChecked ? csGrayed : csUnchecked;
        break;
    }
    if (OnStateChange) {
        // Runs before the write, so State still gives the old value to the handler. Index is a
        // copy and stays the same even if the handler changes the items and so resets itemIndex_.
        OnStateChange(this, Index, next);
        // The handler may have removed the item; nothing is left to change.
        if (Index >= items_->Count())
            return;
    }
    SetState(Index, next);
    if (OnStateChanged)
        OnStateChanged(this, Index, next);
}

int TCheckListBox::ValidIndex(int Index) const {
    // Only the upper end is checked; -1 passes through as "none".
    if (items_->Count() == 0 || Index >= items_->Count())
        return -1;
    return Index;
}

int TCheckListBox::FirstEnabled() {
    const int count = items_->Count();
    if (count == 0)
        return -1;
    // The search covers the items before the current one, so without a current item the last one
    // is made current first. That is a real move, with its redraw and notice. If no earlier item
    // is enabled, the current one is the answer and Home stays where it is.
    if (itemIndex_ == -1)
        SetItemIndex(count - 1);
    for (int i = 0; i < itemIndex_; ++i)
        if (ItemEnabled(i))
            return i;
    return itemIndex_;
}

int TCheckListBox::LastEnabled() {
    const int count = items_->Count();
    if (count == 0)
        return -1;
    // The mirror of FirstEnabled: item 0 becomes current first, so that the search from the end
    // can reach all the items after it.
    if (itemIndex_ == -1)
        SetItemIndex(0);
    for (int i = count - 1; i > itemIndex_; --i)
        if (ItemEnabled(i))
            return i;
    return itemIndex_;
}

int TCheckListBox::PrevEnabled() {
    if (items_->Count() == 0)
        return -1;
    if (itemIndex_ == -1)
        return FirstEnabled();
    for (int i = itemIndex_ - 1; i >= 0; --i)
        if (ItemEnabled(i))
            return i;
    // Nothing enabled above: the answer is the current item, and the SetItemIndex call that
    // follows in KeyDown does nothing.
    return itemIndex_;
}

int TCheckListBox::NextEnabled() {
    const int count = items_->Count();
    if (count == 0)
        return -1;
    // Without a current item, Down starts at the first enabled item.
    if (itemIndex_ == -1)
        return FirstEnabled();
    for (int i = itemIndex_ + 1; i < count; ++i)
        if (ItemEnabled(i))
            return i;
    return itemIndex_;
}

void TCheckListBox::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool isDouble,
                              int x, int y) {
    TCustomGrid::MouseDown(button, shift, isDouble, x, y);
    // Read after the base class has handled the press, since the grid keeps its own row.
    const int row = Row();
    // A disabled row is ignored here unless selectDisabled_ is set. Then it can become current,
    // but ToggleState still refuses to change it.
    if (!ItemEnabled(row) && !selectDisabled_)
        return;
    SetItemIndex(ValidIndex(row));
    // The check area is a square at the left, as wide as the row is high; DrawCell starts the text
    // at the same distance.
    if (x > itemHeight_)
        return; // on the text, not in the check area
    if (checkMode_ == cmCheckboxClick || checkMode_ == cmBoth)
        ToggleState(itemIndex_);
}

void TCheckListBox::DblClick() {
    TCustomGrid::DblClick();
    // The two differ when the press landed on a disabled row that was not taken as current;
    // without this test the double click would toggle another item.
    if (Row() == itemIndex_ && (checkMode_ == cmDoubleClick || checkMode_ == cmBoth))
        ToggleState(itemIndex_);
}

void TCheckListBox::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    // The item that Return and the space key act on is on screen before any
    // handler acts on it, also when the scroll bar moved it away.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        ValidIndex(itemIndex_) >= 0)
        SetRow(itemIndex_);
    TCustomGrid::KeyDown(key, shift);
}

int TCheckListBox::EnabledNear(int Target, int From) const {
    const int count = items_->Count();
    Target = std::clamp(Target, 0, count - 1);
    if (selectDisabled_ || ItemEnabled(Target))
        return Target;
    // The nearest enabled item between the current one and the target, else beyond the target.
    const int back = Target > From ? -1 : 1;
    for (int i = Target + back; i != From && i >= 0 && i < count; i += back)
        if (ItemEnabled(i))
            return i;
    for (int i = Target - back; i >= 0 && i < count; i -= back)
        if (ItemEnabled(i))
            return i;
    return From;
}

void TCheckListBox::MoveByKey(int key, Qt::KeyboardModifiers) {
    // The highlight moves and the view follows it: Row goes with ItemIndex, so
    // the row a key leaves highlighted is always on screen.
    const int count = items_->Count();
    if (count == 0) {
        return;
    }
    int index = itemIndex_;
    const int page = VisibleRowCount();
    switch (key) {
    case Qt::Key_Home:
        index = selectDisabled_ ? 0 : FirstEnabled();
        break;
    case Qt::Key_End:
        index = selectDisabled_ ? count - 1 : LastEnabled();
        break;
    case Qt::Key_Up:
        if (itemIndex_ <= 0)
            return;
        index = selectDisabled_ ? itemIndex_ - 1 : PrevEnabled();
        break;
    case Qt::Key_Down:
        if (itemIndex_ == count - 1)
            return;
        index = selectDisabled_ ? itemIndex_ + 1 : NextEnabled();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Without a current item the page starts from the first row shown.
        const int from = itemIndex_ >= 0 ? itemIndex_ : TopRow();
        const int step = key == Qt::Key_PageDown ? page : -page;
        index = EnabledNear(from + step, itemIndex_ >= 0 ? itemIndex_ : from);
        break;
    }
    default:
        return;
    }
    index = ValidIndex(index);
    SetItemIndex(index);
    if (index >= 0)
        SetRow(index);
}

void TCheckListBox::ActivateItem(int Index) {
    if (Index < 0 || Index >= items_->Count())
        return;
    // Both are needed, because setting the current item does not move the grid's row.
    SetRow(Index);
    SetItemIndex(Index);
    int key = Qt::Key_Return;
    // Return passes through KeyDown as if typed. This class does nothing with it there, so it is
    // still set afterwards unless the base class used it up, and only then is the item toggled.
    KeyDown(key, Qt::NoModifier);
    if (key != 0)
        ToggleState(itemIndex_);
}

void TCheckListBox::focusInEvent(QFocusEvent* event) {
    TCustomGrid::focusInEvent(event);
    // A screen reader hears the row that shows the focus (its name, state and
    // place), not only the list; before any row was chosen that is the first.
    checklist_accessibility::FocusRowReached(this, FocusRow());
}

void TCheckListBox::KeyPress(char& key) {
    TCustomGrid::KeyPress(key);
    // Looks at the key after the base class, which gets it by reference and may have changed it.
    if (key == ' ')
        ToggleState(itemIndex_);
}

void TCheckListBox::Resized() {
    if (integralHeight_)
        AdjustHeight();
    // Comes after AdjustHeight, whose resize can change the viewport that the single column has to
    // fill.
    SetColWidth(viewport()->width());
}

void TCheckListBox::FontChanged() {
    // Must come first: AdjustHeight divides by the row height computed here.
    CalcItemHeight();
    if (integralHeight_)
        AdjustHeight();
}

void TCheckListBox::EnabledChanged() {
    InvalidateGrid();
}

void TCheckListBox::DrawCell(TCanvas& canvas, int row, const QRect& rect) {
    using namespace platform;
    auto color = [this](TColor c) { return ColorToQColor(c, this); };
    const int h = rect.height();
    const int d = (h - checkSize_) / 2;
    const int l = rect.left() + d, t = rect.top() + d;
    const int r = l + checkSize_, b = t + checkSize_;
    const bool hasItems = items_->Count() > 0;
    const bool hasItem = row >= 0 && row < items_->Count();

    canvas.SetFont(font());
    canvas.SetFontColor(color(clWindowText));
    canvas.SetBrushColor(color(Color()));
    if (row == itemIndex_) {
        canvas.SetFontColor(color(clHighlightText));
        canvas.SetBrushColor(color(clHighlight));
    }
    canvas.FillRect(rect);

    if (hasItems) {
        // Drawn as one block of pixels, so that on a scaled screen every row
        // shows the same box; pen and brush are the row's again afterwards.
        canvas.DrawPixelBlock(RectLTRB(l, t, r, b),
                              [&](TCanvas& c) { DrawBox(c, row, l, t, r, b); });
    }

    const QRect textRect = RectLTRB(rect.left() + h, rect.top(), rect.left() + rect.width(),
                                    rect.top() + rect.height());
    if (hasItem) {
        const QColor oldFont = canvas.FontColor();
        if (!isEnabled() || !ItemEnabled(row)) {
            // A dark scheme's button shadow is about its window colour: grey
            // text there takes the scheme's own disabled text, kept readable.
            // A high-contrast light scheme keeps its button shadow, made
            // readable where it is too light.
            const QColor background = row == itemIndex_ ? color(clHighlight) : color(Color());
            if (IsDarkPalette(palette()))
                canvas.SetFontColor(Readable(color(clGrayText), background, oldFont));
            else if (NeedsReadableGrey(this))
                canvas.SetFontColor(Readable(color(clBtnShadow), background, oldFont));
            else
                canvas.SetFontColor(color(clBtnShadow));
        }
        canvas.TextRect(textRect, items_->Strings(row));
        canvas.SetFontColor(oldFont);
    }

    if (hasFocus() && (row == itemIndex_ || (itemIndex_ == -1 && row == 0))) {
        focusRect_ = rect;
        if (showFocusRect_)
            canvas.DrawFocusRect(rect);
    }
}

void TCheckListBox::DrawBox(TCanvas& canvas, int row, int l, int t, int r, int b) {
    using namespace platform;
    auto color = [this](TColor c) { return ColorToQColor(c, this); };
    const TCheckState state = State(row);
    if (checkCtl3D_) {
        // Sunken frame; later paths overdraw earlier ones where they meet.
        canvas.SetPenColor(color(clBtnShadow));
        canvas.MoveTo(l, b - 1);
        canvas.LineTo(l, t);
        canvas.LineTo(r, t);
        canvas.SetPenColor(color(clBlack));
        canvas.MoveTo(l + 1, b - 2);
        canvas.LineTo(l + 1, t + 1);
        canvas.LineTo(r - 1, t + 1);
        canvas.SetPenColor(color(clBtnFace));
        canvas.MoveTo(r - 2, t + 1);
        canvas.LineTo(r - 2, b - 2);
        canvas.LineTo(l, b - 2);
        canvas.SetPenColor(color(clBtnHighlight));
        canvas.MoveTo(l, b - 1);
        canvas.LineTo(r - 1, b - 1);
        canvas.LineTo(r - 1, t - 1);
    } else {
        canvas.SetPenColor(IsNewStyle() ? color(clBtnShadow) : color(clBlack));
        canvas.Rectangle(l + 1, t + 1, r - 1, b - 1);
    }
    const bool faceInterior = state == csGrayed && (IsNewStyle() || checkCtl3D_);
    canvas.SetBrushColor(faceInterior ? MixedBoxInterior() : color(clWindow));
    canvas.FillRect(RectLTRB(l + 2, t + 2, r - 2, b - 2));
    if (state != csUnchecked)
        DrawMark(canvas, row, l, t, r, b);
}

void TCheckListBox::DrawMark(TCanvas& canvas, int row, int l, int t, int r, int b) {
    using namespace platform;
    const TCheckState state = State(row);
    const int l1 = l + 3, t1 = t + 3, r1 = r - 3, b1 = b - 3;
    // Black on a dark scheme's box is hardly seen: there the mark takes the
    // window text colour, and a grey mark the scheme's disabled text.
    const bool dark = IsDarkPalette(palette());
    const QColor ink = dark ? ColorToQColor(clWindowText, this) : QColor(Qt::black);
    QColor pen = ink;
    const bool faceInterior = state == csGrayed && (IsNewStyle() || checkCtl3D_);
    const QColor interior = faceInterior ? MixedBoxInterior() : ColorToQColor(clWindow, this);
    if (state == csGrayed && grayCheckMark_) {
        pen = ColorToQColor(clBtnShadow, this);
        if (dark)
            pen = Readable(ColorToQColor(clGrayText, this), interior, ink);
    }
    // In a dark or high-contrast scheme the mark stays readable on its box:
    // on a mixed box lifted from the window colour it turns toward the window.
    if (NeedsReadableGrey(this))
        pen = Readable(pen, interior, ColorToQColor(clWindow, this));
    canvas.SetPenColor(pen);
    if (IsNewStyle()) {
        const int m = t1 + (b1 - t1) / 2 + 1;
        for (int i = 0; i < 3; ++i) {
            canvas.MoveTo(l1, m - i);
            canvas.LineTo(l1 + 2, m + 2 - i);
            canvas.LineTo(l1 + 7, m - 3 - i);
        }
    } else if (checkCtl3D_) {
        auto line = [&](int x0, int y0, int x1, int y1) {
            canvas.MoveTo(x0, y0);
            canvas.LineTo(x1, y1);
        };
        line(l1, t1, r1, b1);
        line(l1 + 1, t1, r1, b1 - 1);
        line(l1, t1 + 1, r1 - 1, b1);
        line(l1, b1 - 1, r1, t1 - 1);
        line(l1, b1 - 2, r1 - 1, t1 - 1);
        line(l1 + 1, b1 - 1, r1, t1);
    } else if (state == csGrayed) {
        for (int i = 0; i <= r1 - l1 + 1; ++i)
            for (int j = 0; j <= b1 - t1 + 1; ++j)
                if ((i + j) % 2 == 1)
                    canvas.SetPixel(l1 - 1 + i, t1 - 1 + j, ink);
    } else {
        canvas.MoveTo(l1 - 1, t1 - 1);
        canvas.LineTo(r1 + 1, b1 + 1);
        canvas.MoveTo(l1 - 1, b1);
        canvas.LineTo(r1 + 1, t1 - 2);
    }
}
