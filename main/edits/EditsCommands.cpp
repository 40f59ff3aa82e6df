#include "main/edits/EditsCommands.h"

#include "main/core/Commands.h"
#include "main/edits/frmConfigDialogs.h"
#include "main/edits/frmEdSetOptions.h"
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
    return gridKindSource() ? gridKindSource()() : QString();
}

void installEditsCommands()
{
    core::MainCommands::setHandler(QStringLiteral("mnu1AdminOptions"),
                                   [] { frmEdSetOptions::ShowModal(QApplication::activeWindow()); });
    core::MainCommands::setHandler(QStringLiteral("cmdActiveEdits"), [] {
        frmActiveEdits::ShowActiveEdits(ui::prompter(), SelectedGridKindNow(), QApplication::activeWindow());
    });
}

} // namespace quendle::edits
