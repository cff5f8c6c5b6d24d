#pragma once
// A list control with a three-state check box in front of each item's text.
// It is a one-column grid whose rows it draws itself; it owns its item list.
//
// Two current rows exist side by side: Row, the grid's, which presses move;
// and ItemIndex, the control's current item, drawn highlighted, toggled by
// the space key and read by a double-click handler. They agree after every
// mouse press on an item that may become current, and after every key that
// moves the highlight: such a key scrolls the highlighted row into view, and
// Page Up and Page Down move it with the view.
#include "checklist/CheckListStrings.h"
#include "checklist/CheckListTypes.h"
#include "platform/widgets/CustomGrid.h"

#include <QRect>
#include <memory>

class TCheckListBox : public platform::TCustomGrid {
    Q_OBJECT
    Q_PROPERTY(platform::TPersistent* Items READ ItemsPersistent)
    Q_PROPERTY(TStateChangeEvent OnStateChange MEMBER OnStateChange)
    Q_PROPERTY(TStateChangedEvent OnStateChanged MEMBER OnStateChanged)

public:
    explicit TCheckListBox(QWidget* parent = nullptr);
    ~TCheckListBox() override;

    TCheckListStrings& Items() { return *items_; }
    const TCheckListStrings& Items() const { return *items_; }
    // Assigns the source's strings to the items, then UpdateRowCount.
    void SetItems(const platform::TStringList& Source);

    TCheckState State(int Index) const { return items_->State(Index); }
    // Sets the item's state and redraws its row. Throws
    // platform::EStringListError for an index without an item.
    void SetState(int Index, TCheckState Value);
    bool ItemEnabled(int Index) const { return items_->ItemEnabled(Index); }

    // The current item, or -1. Not checked against the items: write -1 or a
    // valid index.
    int ItemIndex() const { return itemIndex_; }
    // The row that shows the focus: the current item, or the first row while
    // there is none (as the list draws it); -1 without items.
    int FocusRow() const { return itemIndex_ >= 0 ? itemIndex_ : (items_->Count() > 0 ? 0 : -1); }
    void SetItemIndex(int Value);

    int ItemHeight() const { return itemHeight_; }
    int CheckSize() const { return checkSize_; }
    // The row rectangle last drawn with the focus.
    QRect FocusRect() const { return focusRect_; }

    bool CheckCtl3D() const { return checkCtl3D_; }
    void SetCheckCtl3D(bool Value);
    TCheckMode CheckMode() const { return checkMode_; }
    void SetCheckMode(TCheckMode Value) { checkMode_ = Value; }
    TCheckOrder CheckOrder() const { return checkOrder_; }
    void SetCheckOrder(TCheckOrder Value) { checkOrder_ = Value; }
    TCheckStyle CheckStyle() const { return checkStyle_; }
    void SetCheckStyle(TCheckStyle Value);
    bool GrayCheckMark() const { return grayCheckMark_; }
    void SetGrayCheckMark(bool Value);
    bool IntegralHeight() const { return integralHeight_; }
    void SetIntegralHeight(bool Value);
    bool SelectDisabled() const { return selectDisabled_; }
    void SetSelectDisabled(bool Value) { selectDisabled_ = Value; }
    bool ShowFocusRect() const { return showFocusRect_; }
    void SetShowFocusRect(bool Value);
    bool Sorted() const { return items_->Sorted(); }
    void SetSorted(bool Value) { items_->SetSorted(Value); }

    // True for csNew, and for csAutoDetect when the platform draws new-style.
    bool IsNewStyle() const;
    // The face of a mixed row's box.
    QColor MixedBoxInterior() const;

    // The screen's pixels per inch that ItemHeight is measured at: the
    // primary screen's, unless a value of the box's own is given (0 goes
    // back to the screen's). A change recalculates ItemHeight.
    int ScreenPixelsPerInch() const;
    void SetScreenPixelsPerInch(int Value);

    // ItemHeight from the font's point size and the screen's pixels per inch.
    void CalcItemHeight();
    // Snaps the height to whole rows plus the border.
    void AdjustHeight();
    // ItemIndex to -1; row count to the number of items (at least 1).
    void UpdateRowCount();
    // Steps the item's state in CheckOrder, with OnStateChange before and
    // OnStateChanged after. Nothing for -1 or a disabled item.
    void ToggleState(int Index);

    // What Return on the item does, for a screen reader's "Toggle": the item
    // becomes current (Row with it), then Return goes through the key
    // handling, OnKeyDown first; when no handler took the key, the item
    // toggles as the space key toggles it.
    void ActivateItem(int Index);

    TStateChangeEvent OnStateChange;
    TStateChangedEvent OnStateChanged;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void DrawCell(platform::TCanvas& canvas, int row, const QRect& rect) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool isDouble, int x,
                   int y) override;
    void DblClick() override;
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void MoveByKey(int key, Qt::KeyboardModifiers shift) override;
    void KeyPress(char& key) override;
    void Resized() override;
    void FontChanged() override;
    void EnabledChanged() override;

    // Searches used when disabled items are skipped; -1 without items.
    int FirstEnabled();
    int LastEnabled();
    int PrevEnabled();
    int NextEnabled();
    int ValidIndex(int Index) const;
    // Target clamped to the items; without SelectDisabled the nearest enabled
    // item from there back towards From, else beyond; From when there is none.
    int EnabledNear(int Target, int From) const;

private:
    platform::TPersistent* ItemsPersistent() { return items_.get(); }

    std::unique_ptr<TCheckListStrings> items_;
    bool selectDisabled_ = true;
    bool checkCtl3D_ = true;
    TCheckStyle checkStyle_ = csAutoDetect;
    TCheckOrder checkOrder_ = coCheckUncheck;
    TCheckMode checkMode_ = cmBoth;
    QRect focusRect_;
    bool integralHeight_ = true;
    int itemHeight_ = 16;
    int screenPixelsPerInch_ = 0; // 0: the screen's
    int itemIndex_ = -1;
    int checkSize_ = 13;
    bool grayCheckMark_ = false;
    bool showFocusRect_ = true;

    // The 13 x 13 box of the row with its frame, interior and mark.
    void DrawBox(platform::TCanvas& canvas, int row, int l, int t, int r, int b);
    void DrawMark(platform::TCanvas& canvas, int row, int l, int t, int r, int b);
};
