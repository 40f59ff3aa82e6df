#pragma once

#include "main/edits/EditConfigStore.h"
#include "main/edits/EditRun.h"

#include <QString>
#include <functional>

class QWidget;

namespace quendle::case_editor {

class CaseController;

// What a run of the active edits over the Update Case window's selected grid uses of the edits:
// loading a configuration by name and running the loaded edit set over a record text. The
// members hold the program's engine (FillConfig, RunEditSet), which the program keeps; tests put
// fakes in, and SetCaseEditsEngine({}) gives the engine back.
struct CaseEditsEngine {
    std::function<bool(const QString& config)> fillConfig = [](const QString& config) {
        return edits::FillConfig(config);
    };
    std::function<edits::EditRunResult(const QString& recordText)> runEditSet = [](const QString& recordText) {
        return edits::RunEditSet(recordText);
    };
};
void SetCaseEditsEngine(CaseEditsEngine engine);

// Runs the active edit configuration over the record of the selected grid, with the values the
// grids show (unsaved edits included). A tumour summary or the patient runs as a consolidated
// record (the patient grids and exactly one tumour summary grid) with the configuration for
// consolidated records; an abstract runs alone, over blanks and the fields its grid shows, with
// the configuration for abstracts. Refusals are told through the prompter. Nothing shown and
// no database row changes.
class CaseEditsRun {
public:
    enum class Outcome { NoGrid, NoConfig, NoConsolidated, Failed, NoErrors, Messages };
    struct Result {
        Outcome outcome = Outcome::NoGrid;
        int messages = 0;
        QString recordText; // the record the edits ran over
        QString title;      // the results window's caption ("config (edit set)")
    };

    explicit CaseEditsRun(const CaseController& controller) : m_controller(controller) {}

    // Runs and tells "No edit errors were found." when the run found nothing; the messages stay
    // in the edit state for the results window.
    Result RunEdits();

private:
    Result runOver(const QString& config, const QString& recordText);

    const CaseController& m_controller;
};

// Shows a run's outcome in the edits results window: messages fill it (opened modeless when it
// is not on screen) and select the first message's field in the controller's grids; a clean
// run closes it. Other outcomes leave it alone.
void ShowEditsResults(const CaseEditsRun::Result& result, CaseController& controller, QWidget* owner);
// The results window is loaded and visible.
bool EditsResultsShown();

} // namespace quendle::case_editor
