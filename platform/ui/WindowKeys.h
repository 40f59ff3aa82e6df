#pragma once

#include <functional>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace quendle::ui {

// Enter and Escape in the program's windows. A window sees the key only after the focused box
// or list has left it alone (a box's own Enter handling comes first).
// - Enter on a focused push or tool button presses it. Reaching a dialog, Enter presses the
//   button marked with setDefaultButton (when shown and enabled) and nothing else: Qt's own
//   default (the first push button) is never made.
// - Escape reaching a dialog presses the button marked with setCancelButton; without one it
//   closes the dialog through its own closing (setEscapeClosing, else its close box); a dialog
//   without a close box stays open. The main window's child windows take no Escape.
// Qt's standard dialogs (message, input, file, print and progress boxes) keep their own keys.
// The program installs this once (installProgram); a second call changes nothing.
void installWindowKeys();

// The button Enter presses in its dialog.
void setDefaultButton(QPushButton* button);
// The button Escape presses in its dialog.
void setCancelButton(QAbstractButton* button);
// Escape runs closing in place of the dialog's close box, for a dialog whose Close asks what its
// close box does not. An empty closing leaves the dialog open on Escape: a question whose close
// box would be taken for an answer.
void setEscapeClosing(QWidget* dialog, std::function<void()> closing);

} // namespace quendle::ui
