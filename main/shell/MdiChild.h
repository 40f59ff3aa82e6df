#pragma once

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace quendle::core {

// Puts a window into the MDI area in a child frame that lives as long as the window: closing the
// frame closes the window, and a window that closes itself (its own Close button) takes its frame
// with it, so no empty frame stays behind and the main window's title loses the child's name.
// The window is deleted when closed.
QMdiSubWindow* AddMdiChild(QMdiArea* area, QWidget* window);

// Runs activated whenever the window's frame becomes the work area's active child (chosen, or left in
// front when the child over it closes or is minimised), for as long as the window lives.
void OnBecomingActive(QMdiSubWindow* frame, QWidget* window, std::function<void()> activated);

// Shows a window maximised as a child of the main window (put there on its first showing), or on
// its own when there is no main window; brings it to the front.
void ShowMaximizedChild(QWidget* window);

} // namespace quendle::core
