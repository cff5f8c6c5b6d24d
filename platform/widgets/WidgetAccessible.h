#pragma once
// The platform's widgets for screen readers where Qt's own reading misleads:
// a panel is a grouping inside its window (not a window of its own, whose
// contents a screen reader would skip), and a speed button's press and toggle
// actions are a click, as the mouse and the keyboard give it.
class QAccessibleInterface;
class QObject;
class QString;

namespace platform {

// Call once the application object exists (after it, the factory is asked first).
void InstallWidgetAccessibility();
QAccessibleInterface* WidgetAccessibleFactory(const QString& ClassName, QObject* Object);

} // namespace platform
