#pragma once

class QWidget;

namespace quendle::search {

// Shows a window maximised as a child of the main window (put there on its first showing), or
// on its own when there is no main window; brings it to the front.
void showMaximizedChild(QWidget* window);

} // namespace quendle::search
