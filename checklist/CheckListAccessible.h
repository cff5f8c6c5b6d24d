#pragma once
// The check list for screen readers: a list whose children are its items,
// each a check box named by the item's text, described by its place among
// the rows ("3 of 40"), checked, mixed (grayed) or not,
// disabled with its item, and focused and selected while it is the current
// item. Each row has one action, "Toggle": what Return on that row does.
// The rows follow the items: a list of fewer items has no stale rows.
class QAccessibleInterface;
class QObject;
class QString;
class TCheckListBox;

// Gives every TCheckListBox its interface. Call once the application object
// exists: the last factory installed is asked first, and the application
// object installs Qt's own widget factory.
void InstallCheckListAccessibility();
QAccessibleInterface* CheckListAccessibleFactory(const QString& ClassName, QObject* Object);

// Notices from the control to screen readers.
namespace checklist_accessibility {
// The item's state changed (a read, a toggle).
void StateChanged(TCheckListBox* List, int Index);
// The current item moved to Index (-1 for none).
// SameFocusRow: the row had the focus already (shown without being current).
void CurrentChanged(TCheckListBox* List, int Index, bool SameFocusRow = false);
// The focus came to the list, onto the row that shows it.
void FocusRowReached(TCheckListBox* List, int Index);
// Items came or went.
void ItemsChanged(TCheckListBox* List);
} // namespace checklist_accessibility
