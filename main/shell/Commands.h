#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <functional>
#include <vector>

namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// One menu item or toolbar button of the main window.
struct CommandEntry {
    enum class Design { Normal, Hidden, Disabled, HiddenDisabled, Separator, MenuTitle };
    QString control;  // mnuViewCase, cmdZUR, ...
    QString where;    // "menu bar", "File menu", ..., "toolbar"
    QString caption;  // the menu caption, or the toolbar button's tooltip (or caption)
    Design design = Design::Normal;
    std::vector<long> levels; // rights asked, in order; any one grants
    QString refusal;          // the "Access Denied" text
    QString delegate;         // the button whose command follows the item's own check
    QString window;           // the window the command opens (for the "not yet available" notice)
    // Exclusive commands: the refusal sentence and box title when exclusive use is refused.
    bool exclusive = false;
    QString exclusiveRefusal;
    QString exclusiveTitle;

    bool isToolbar() const { return where == u"toolbar"; }
    bool canRun() const { return design == Design::Normal || design == Design::Hidden; }
};

// Every command of the main window, menus in menu order, then the toolbar from left to right.
const std::vector<CommandEntry>& MainCommandTable();
const CommandEntry* FindCommand(const QString& control);

// The text shown for a command whose window is not in this program yet.
QString NotAvailableText(const CommandEntry& entry);

// Runs the commands: rights first (each level asked, any grants; a refusal is a critical box
// titled "Access Denied" with the command's text), then the delegated button's command, then
// exclusive use around the handler (none without a handler). Every run is guarded: an error is
// reported, exclusive use is given back and run says Failed. Subsystems plug their windows in
// with setHandler.
class MainCommands {
public:
    using Handler = std::function<void()>;

    static void setHandler(const QString& control, Handler handler);
    static Handler handler(const QString& control);
    static void clearHandlers();

    explicit MainCommands(ui::Prompter& prompter);

    enum class Result { Done, Refused, ExclusiveRefused, NotAvailable, Unknown, Failed };
    Result run(const QString& control);

    // The rights check of one command (true when granted; the refusal shown otherwise).
    bool checkRights(const CommandEntry& entry);

private:
    Result runEntry(const CommandEntry& entry);
    Result runHandler(const CommandEntry& entry);

    ui::Prompter& m_prompter;
};

// Print Case: what the print window starts with, from the case window in front. The update-case
// window, when loaded, decides (hidden: no case); otherwise a shown view-case window.
struct CaseWindowState {
    bool loaded = false;
    bool visible = false;
    QString caseId; // its txtCaseID
};
struct PrintCaseStart {
    QString caseId;              // txtCase of the print window
    bool patientAndTumor = false; // optPrintType(0) "Print Patient and Tumor Summaries" selected
};
PrintCaseStart PrintCaseFrom(const CaseWindowState& updateCase, const CaseWindowState& viewCase);

// Active EDITS: the edits configurations that fit the selected grid's record kind ("P" or "M":
// consolidated; "A": abstracts), for the chooser. The defaults are marked " *Consolidated" or
// " *Abstracts" and become abstractConfig / consolidatedConfig; the loaded configuration
// (configName) is selected when listed, else the last default. Nothing (after its message) when
// the results window is open, no grid is selected or no configuration fits.
struct ActiveEditsList {
    QStringList items;
    int selected = -1;
};
std::optional<ActiveEditsList> BuildActiveEditsList(ui::Prompter& prompter, bool resultsWindowOpen, const QString& gridKind,
                                                    const QString& configName, QString& abstractConfig,
                                                    QString& consolidatedConfig);

} // namespace quendle::core
