/*
 * Runs the edits engine over a record built from the Update Case window's grids and shows the
 * outcome. The engine is a pair of std::function hooks in a function-local static that
 * SetCaseEditsEngine replaces. RunEdits picks the configuration and the record by the selected
 * slot's kind and writes grid values into the record through the controller's GridUpdate. It then
 * hands both to runOver, which loads the configuration, runs the edit set and turns the count into
 * an Outcome. ShowEditsResults then opens, refills or closes the results window, which it finds by
 * name in the window registry.
 */
#include "main/case_editor/CaseEditsRun.h"

#include "main/case_editor/CaseController.h"
#include "main/edits/EditConfigStore.h"
#include "main/edits/EditState.h"
#include "main/edits/frmEditResults.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QPointer>

namespace quendle::case_editor {

namespace {

CaseEditsEngine& engineHooks()
{
    static CaseEditsEngine hooks;
    return hooks;
}

void tell(const QString& text, ui::Icon icon = ui::Icon::Information)
{
    // Every notice here goes through the program's prompter with an OK button and the fixed
    // program title.
    ui::prompter().msgBox(text, ui::Buttons::OK, icon, QStringLiteral("Quendle"));
}

const QString kNoConsolidatedConfig = QStringLiteral("No EDITS configuration has been selected for consolidated cases.");

} // namespace

void SetCaseEditsEngine(CaseEditsEngine engine)
{
    engineHooks() = std::move(engine);
}

CaseEditsRun::Result CaseEditsRun::runOver(const QString& config, const QString& recordText)
{
    const auto& engine = engineHooks();
    engine.fillConfig(config);
    // The result is tested like an optional: empty means the run failed, and otherwise it holds
    // the message count.
    const edits::EditRunResult n = engine.runEditSet(recordText);
    Result result;
    result.recordText = recordText;
    const auto& e = edits::editState();
    // For example, configuration "Std" with edit set "All" gives the title "Std (All)".
    result.title = e.gstrConfigName + QStringLiteral(" (") + e.gstrEditSetName + QStringLiteral(")");
    if (!n) {
        // A run that did not go through never counts as clean.
        result.outcome = Outcome::Failed;
        tell(QStringLiteral("Error occurred while running edits.\nError: the edit set could not be run over the record."),
             ui::Icon::Critical);
        return result;
    }
    result.messages = *n;
    // A count of 0 gives NoErrors; a count of 3 gives Messages with messages set to 3.
    result.outcome = *n == 0 ? Outcome::NoErrors : Outcome::Messages;
    if (*n == 0)
        tell(QStringLiteral("No edit errors were found."));
    return result;
}

CaseEditsRun::Result CaseEditsRun::RunEdits()
{
    // The selected slot comes from the shared grid state, not from the controller.
    const int s = core::gridState().giSelectedGrid;
    if (s < 1 || s > 3) {
        tell(QStringLiteral("Error occurred while running EDITS. Grid not selected."), ui::Icon::Critical);
        // A default Result carries Outcome::NoGrid.
        return {};
    }
    // The busy pointer is held until the function returns, prompts included.
    ui::HourglassGuard hourglass;
    const auto& e = edits::editState();
    const QString kind = m_controller.slotKind(s);
    Result refused;
    refused.outcome = Outcome::NoConfig;
    try {
        if (kind == u"A") {
            if (e.gstrAbstractConfig.isEmpty()) {
                tell(QStringLiteral("No EDITS configuration has been selected for abstracts."));
                return refused;
            }
            // Only the fields the grid shows carry values.
            QString record(m_controller.layout()->RecordLength(1), QChar(u' '));
            m_controller.GridUpdate(record, s);
            return runOver(e.gstrAbstractConfig, record);
        }
        // A consolidated record: the selected grid, then the grids of the other kind.
        const QString other = kind == u"M" ? QStringLiteral("P") : QStringLiteral("M");
        if (kind != u"M") {
            int tumours = 0;
            for (int i = 1; i <= 3; ++i)
                tumours += m_controller.slotKind(i) == u"M" ? 1 : 0;
            // Exactly one loaded M slot is needed when the selection is not itself M. Two tumour
            // grids, or none, are refused with NoConsolidated.
            if (tumours != 1) {
                tell(QStringLiteral("Cannot create consolidated buffer to run edits on - either medical summary is "
                                    "missing or cannot be determined."));
                refused.outcome = Outcome::NoConsolidated;
                return refused;
            }
        }
        if (e.gstrConsolidatedConfig.isEmpty()) {
            tell(kNoConsolidatedConfig);
            return refused;
        }
        QString record = m_controller.consolidatedRecord();
        // The controller's consolidated record is the base, and an empty one falls back to a blank
        // record.
        if (record.isEmpty())
            record = QString(m_controller.layout()->RecordLength(1), QChar(u' '));
        // The selected grid is written first, then each grid of the other kind.
        m_controller.GridUpdate(record, s);
        for (int i = 1; i <= 3; ++i) {
            if (m_controller.slotKind(i) == other)
                m_controller.GridUpdate(record, i);
        }
        return runOver(e.gstrConsolidatedConfig, record);
    } catch (const AppError& error) {
        tell(QStringLiteral("Error occurred while running edits.\nError: ") + error.description() + QStringLiteral("(") +
                 QString::number(error.number()) + QStringLiteral(")"),
             ui::Icon::Critical);
    } catch (const std::exception& error) {
        tell(QStringLiteral("Error occurred while running edits.\nError: ") + QString::fromLocal8Bit(error.what()),
             ui::Icon::Critical);
    }
    Result failed;
    failed.outcome = Outcome::Failed;
    return failed;
}

bool EditsResultsShown()
{
    QWidget* open = ui::WindowRegistry::instance().find(QStringLiteral("frmEditResults"));
    return open && open->isVisible();
}

void ShowEditsResults(const CaseEditsRun::Result& result, CaseController& controller, QWidget* owner)
{
    auto* open =
        qobject_cast<edits::frmEditResults*>(ui::WindowRegistry::instance().find(QStringLiteral("frmEditResults")));
    // A clean run closes any results window that is open.
    if (result.outcome == CaseEditsRun::Outcome::NoErrors) {
        if (open)
            open->close();
        return;
    }
    // NoGrid, NoConfig, NoConsolidated and Failed leave the results window as it is.
    if (result.outcome != CaseEditsRun::Outcome::Messages)
        return;
    // The window may outlive its case window: then a message click finds no grid.
    const QPointer<QWidget> guard(owner);
    const bool owned = owner != nullptr;
    // The controller is captured by reference, so it must stay alive while the window can call
    // back, unless an owner was given and has been destroyed.
    edits::CaseGrids grids = [guard, owned, &controller](int slot) -> core::FieldGrid* {
        if ((owned && !guard) || slot < 1 || slot > 3)
            return nullptr;
        return &controller.grid(slot);
    };
    // The shared grid state's active case form is set to 1 before the results window opens or
    // refills.
    core::gridState().giActiveCaseForm = 1;
    if (!open) {
        open = edits::frmEditResults::ShowResults(result.title, std::move(grids), owner);
    } else {
        open->setWindowTitle(result.title);
        open->setCaseGrids(std::move(grids));
        open->FillEditResults();
    }
    if (!open->isVisible())
        open->show();
}

} // namespace quendle::case_editor
