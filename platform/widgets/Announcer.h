#pragma once
// Tells a screen reader of a change that happens away from the focus (the
// diagnostic toggle answering F5, the state of the row in focus): a
// notification of the window, with the text as its name, shown for the
// moment. It has no size and draws nothing.
class QString;
class QWidget;

namespace platform {

// Announces Text in the window of Widget (once the window is shown).
void Announce(QWidget* Widget, const QString& Text);

} // namespace platform
