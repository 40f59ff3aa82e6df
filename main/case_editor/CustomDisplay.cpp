/*
 * Reads the user's chosen display fields into the grid's per-field flags and registers that reader
 * as the program's LoadCustomDisplay hook at start-up, together with the view window's own
 * installation.
 */
#include "main/case_editor/CustomDisplay.h"
#include "main/case_editor/frmViewCase.h"

#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/ProgramHooks.h"
#include "main/core/Rights.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::case_editor {

void LoadCustomDisplay(db::Connection& main, const dataobjects::NAACCRInfo& layout, core::GridState& state)
{
    try {
        // Without the table, the function returns quietly and the flags stay as they were.
        if (!main.tableExists("displayfields"))
            return;
        core::TickActivity();
        // Clearing first lets the handler tell this read's connection errors from older ones.
        main.clearErrors();
        auto rs = db::Recordset::open(main, "SELECT naaccr_item_no FROM DisplayFields ORDER BY FieldSequence");
        for (; !rs.eof(); rs.moveNext()) {
            const int index = layout.IndexOfItem(int(rs.integer("naaccr_item_no")));
            // Indexes outside 1 to kMaxFieldInView are skipped, which keeps the array write in
            // bounds.
            if (index < 1 || index > core::kMaxFieldInView)
                continue;
            // Flags are only ever set, never cleared, so flags set before the call stay.
            state.gblnFieldInView[std::size_t(index)] = true;
        }
    } catch (const AppError& e) {
        QString text = "Error occurred in LoadCustomDisplay.\n";
        if (!main.errors().isEmpty()) {
            text += "ADO Error(s): \n" + core::FormatAdoErrors();
        } else {
            text += "Error: " + e.description() + "(" + QString::number(e.number()) + ")";
        }
        ui::prompter().msgBox(text, ui::Buttons::OK, ui::Icon::Critical, "Quendle");
    }
}

void installCaseEditor()
{
    // The hook reads the core state at call time and does nothing while the connection or layout
    // is still unset; it uses the default grid state.
    core::programHooks().LoadCustomDisplay = [] {
        auto& s = core::coreState();
        if (s.gconMain && s.gobjLayout)
            LoadCustomDisplay(*s.gconMain, *s.gobjLayout);
    };
    installViewCase();
}

} // namespace quendle::case_editor
