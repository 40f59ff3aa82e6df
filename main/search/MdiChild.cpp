/*
 * Forwards to the case editor's maximised-child display.
 */
#include "main/search/MdiChild.h"

#include "main/case_editor/frmViewCase.h"

namespace quendle::search {

void showMaximizedChild(QWidget* window)
{
    case_editor::ShowMaximizedChild(window);
}

} // namespace quendle::search
