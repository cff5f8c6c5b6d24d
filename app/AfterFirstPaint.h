#pragma once
// Runs a step once a window has been painted for the first time: work that
// need not hold up the first sight of the window (reading the link map).
#include <functional>

class QWidget;

// then runs from the event loop after the window's first expose has been
// handled, which paints it; once. window must be shown (it has its native
// window); the step is dropped if the window goes first.
void AfterFirstPaint(QWidget* window, std::function<void()> then);
