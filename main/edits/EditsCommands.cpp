/*
 * Registers handlers on the main window's commands that open the system preferences, Active EDITS
 * and file-level edits windows. It also keeps the source of the selected grid's record kind in a
 * function-local static that the case editor sets.
 */
#include "main/edits/EditsCommands.h"

#include "main/edits/frmConfigDialogs.h"
#include "main/edits/frmEdSetOptions.h"
#include "main/edits/frmEdits.h"
#include "main/shell/Commands.h"
#include "platform/ui/Prompter.h"

#include <QApplication>

namespace quendle::edits {

namespace {

SelectedGridKind& gridKindSource()
{
    static SelectedGridKind source;
    return source;
}

} // namespace

void setSelectedGridKindSource(SelectedGridKind source)
{
    gridKindSource() = std::move(source);
}

QString SelectedGridKindNow()
{
    // An unset source answers an empty kind, so Active EDITS then sees no grid as selected.
    return gridKindSource() ? gridKindSource()() : QString();
}

void installEditsCommands()
{
    core::MainCommands::setHandler(QStringLiteral("mnu1AdminOptions"),
                                   [] { frmEdSetOptions::ShowModal(QApplication::activeWindow()); });
    core::MainCommands::setHandler(QStringLiteral("cmdActiveEdits"), [] {
        frmActiveEdits::ShowActiveEdits(ui::prompter(), SelectedGridKindNow(), QApplication::activeWindow());
    });
    // The menu item stays hidden and disabled as designed; the handler checks its own right.
    core::MainCommands::setHandler(QStringLiteral("mnuNAACCREdits"),
                                   [] { frmEdits::ShowModal(QApplication::activeWindow()); });
}

} // namespace quendle::edits
