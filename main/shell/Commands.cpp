/*
 * Holds the main window's command table and runs its entries by control name. buildTable lists the
 * menu titles, items, separators and toolbar buttons with the rights levels that allow each one,
 * its refusal text, its window and its design, and MainCommandTable keeps that list for the whole
 * run. run finds an entry case-insensitively. runEntry then checks rights, follows a menu item's
 * delegate to its toolbar button, takes exclusive database use for exclusive entries that have a
 * handler, and calls the handler registered through setHandler, or reports that the command is not
 * available. Two helpers choose the case to print and build the list of EDITS configurations.
 */
#include "main/shell/Commands.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/LogonState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/Rights.h"
#include "main/core/TerminationSignals.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QHash>

namespace quendle::core {

namespace {

using D = CommandEntry::Design;

// Refusal texts shared by several entries, shown in the Access Denied box when none of an entry's
// levels is granted.
const QString kViewerRefusal = "You do not have authorization to use this facility. [VIEWER]";
const QString kConsolidator = "You do not have authorization to use this facility. [CONSOLIDATOR]";
const QString kAdminFacility = "You do not have authorization to use this facility. [ADMIN]";
const QString kEditorFacility = "You do not have authorization to use this facility. [EDITOR]";
// Every exclusive refusal starts with this, and exclusiveItem appends "Can not <what>."; the
// trailing space joins the two.
const QString kOthersConnected = "There are other users connected to the database. ";

// Fills every field except delegate and the exclusive ones. An empty levels list lets checkRights
// pass the entry without asking anything.
CommandEntry item(QString control, QString where, QString caption, std::vector<long> levels = {}, QString refusal = {},
                  QString window = {}, D design = D::Normal)
{
    CommandEntry e;
    e.control = std::move(control);
    e.where = std::move(where);
    e.caption = std::move(caption);
    e.levels = std::move(levels);
    e.refusal = std::move(refusal);
    e.window = std::move(window);
    e.design = design;
    return e;
}

// A menu item that runs through a toolbar button. runEntry checks this entry's levels and then the
// button's, so both must pass: mnuPending asks kLinker, then cmdPend asks kEditor.
CommandEntry delegating(QString control, QString where, QString caption, std::vector<long> levels, QString refusal,
                        QString button)
{
    CommandEntry e = item(std::move(control), std::move(where), std::move(caption), std::move(levels), std::move(refusal));
    e.delegate = std::move(button);
    return e;
}

// For example, "import doctors" gives the refusal "There are other users connected to the
// database. Can not import doctors.", and title becomes that message box's caption.
CommandEntry exclusiveItem(CommandEntry e, const QString& what, QString title)
{
    e.exclusive = true;
    e.exclusiveRefusal = kOthersConnected + "Can not " + what + ".";
    e.exclusiveTitle = std::move(title);
    return e;
}

// Titles carry no levels, so checkRights always passes them.
CommandEntry title(QString control, QString caption)
{
    return item(std::move(control), "menu bar", std::move(caption), {}, {}, {}, D::MenuTitle);
}

CommandEntry separator(QString control, QString where)
{
    return item(std::move(control), std::move(where), "-", {}, {}, {}, D::Separator);
}

// Menus come first, top to bottom, then the toolbar from left to right. FindCommand returns the
// first entry whose control matches, so this order decides which entry wins when a name repeats.
std::vector<CommandEntry> buildTable()
{
    const QString file = "File menu", edit = "Edit menu", na = "Non-Analytical menu", admin = "Administration menu",
                  util = "Utilities menu", extracts = "Extracts menu", reports = "Reports menu", help = "Help menu",
                  tb = "toolbar";
    std::vector<CommandEntry> t;
    t.push_back(title("mnuMainFile", "&File"));
    t.push_back(
        delegating("mnuViewCase", file, "&View Case ...", {kViewer, kEditor, kLinker}, kViewerRefusal, "cmdViewCase"));
    t.push_back(delegating("mnuFindCase", file, "&Find Case / Abstract ...", {kViewer, kEditor, kLinker},
                           kViewerRefusal, "cmdOpenCase"));
    t.push_back(item("mnuDBLocation", file, "&Database Location ...", {}, {}, {}, D::Hidden));
    t.push_back(separator("mnuFileLine1", file));
    t.push_back(delegating("mnuPending", file, "Pe&nding Abstracts ...", {kLinker}, kConsolidator, "cmdPend"));
    t.push_back(item("mnuPrintSetup", file, "Printer &Setup ..."));
    t.push_back(delegating("mnuPrintCase", file, "&Print ...", {kEditor, kLinker, kTableEditor},
                           "You do not have authorization to use this facility. [EDITOR/TABLEEDITOR]", "cmdPrint"));
    t.push_back(separator("mnuFileLine4", file));
    t.push_back(item("mnuMainExit", file, "&Exit"));

    t.push_back(title("mnuMainEdit", "&Edit"));
    t.push_back(delegating("mnuUpdateCase", edit, "&Update Case ...", {kEditor, kLinker}, kEditorFacility, "cmdZUR"));
    t.push_back(delegating("mnuRestructCase", edit, "&Case Structure ...", {kLinker}, kConsolidator, "cmdReKey"));
    t.push_back(separator("mnuEditLine1", edit));
    t.push_back(delegating("mnuEditHosp", edit, "&Hospitals ...", {kTableEditor},
                           "You do not have authorization to use this facility. [TABLEEDITOR]", "cmdHospEdit"));
    t.push_back(item("mnuEditDocs", edit, "&Doctors ...", {kTableEditor},
                     "You do not have authorization to use the Doctor Information Update facility. [TABLEEDITOR]",
                     "frmDoctor"));

    t.push_back(title("mnuNonAnalytical", "&Non-Analytical"));
    t.push_back(delegating("mnuUpdateAbs", na, "&Update Abstract ...", {kLinker}, kConsolidator, "cmdNAICU"));
    t.push_back(separator("mnuNALine1", na));
    t.push_back(item("mnuMatchNA", na, "&Match Abstracts against Database ...", {}, {}, {}, D::Disabled));

    t.push_back(title("mnuAdmin", "&Administration"));
    t.push_back(item("mnu1AdminOptions", admin, "&Preference and EDITS Configuration", {kAdmin}, kAdminFacility,
                     "frmEdSetOptions"));
    // The projects window is otherwise out of reach, and a registry without a project cannot import.
    t.push_back(delegating("mnuProjects", admin, "&Projects Definition ...", {kAdmin},
                           "You do not have authorization to use the Project Definition facility. [ADMIN]",
                           "cmdEditProjects"));
    t.push_back(item("mnuCritMiss", admin, "Critical &Fields Selection ...", {}, {}, {}, D::Disabled));
    t.push_back(item("mnuCustomDisplay", admin, "Custom Display ...", {}, {}, {}, D::Disabled));
    t.push_back(separator("mnuAdminLine1", admin));
    t.push_back(item("mnuAdminPass", admin, "&Administrator's Password ...", {kAdmin}, kAdminFacility, "frmAdmin"));
    t.push_back(item("mnuUserID", admin, "&User ID/Password ...", {kAdmin}, kAdminFacility, "frmQndUserID"));
    t.push_back(item("mnuUserAuth", admin, "User Authorization &Level ...", {kAdmin},
                     "You do not have authorization to use the User Authorization facility. [ADMIN]", "frmSecurity"));
    t.push_back(separator("mnuAdminLine2", admin));
    t.push_back(item("mnuUtilLock", admin, "Unlock &Case/Abstract ...", {kAdmin},
                     "You do not have authorization to use the Unlock utility. [ADMIN]", "frmUnlock"));
    t.push_back(item("mnuUnlockTabs", admin, "Unlock &Tables ...", {kAdmin},
                     "You do not have authorization to Unlock Database Tables. [ADMIN]", "frmUnlockTabs"));
    t.push_back(item("mnuUnlockUsers", admin, "Unlock &Users ...", {kAdmin}, kAdminFacility, "frmUserLogStatus"));
    t.push_back(separator("mnuAdminLine3", admin));
    // This item is not exclusive itself, but its button cmdImportAbs is, so exclusive use is taken
    // when the delegate runs.
    t.push_back(
        delegating("mnuImportAbstracts", admin, "&Import Abstracts ...", {kAdmin}, kAdminFacility, "cmdImportAbs"));
    // Exclusive entries run their handler only once TakeExclusiveUse succeeds; see runEntry.
    t.push_back(exclusiveItem(item("mnuImportDoc", admin, "Import &Doctor Codes ...", {kAdmin},
                                   "You do not have authorization to use the Import Doctor Codes facility. [ADMIN]",
                                   "frmDQImport"),
                              "import doctors", "Import Doctor Codes"));
    t.push_back(exclusiveItem(item("mnuImportHosp", admin, "Import &Hospital Codes ...", {kAdmin},
                                   "You do not have authorization to use the Import Hospital Codes facility. [ADMIN]",
                                   "frmHPImport"),
                              "import hospitals", "Import Hospital Codes"));
    t.push_back(separator("mnuExportLine", admin));
    t.push_back(item("mnuImportLog", admin, "Import Log ...", {}, {}, "frmQndImportLog"));
    t.push_back(item("mnuRekeyLog", admin, "Rekey Log ...", {}, {}, {}, D::Hidden));
    t.push_back(item("mnuUpdateLog", admin, "Update Log", {}, {}, {}, D::Hidden));
    t.push_back(separator("mnusep", admin));
    t.push_back(item("mnuExportCases", admin, "&Export Cases", {}, {}, {}, D::Disabled));
    t.push_back(item("mnuNAExportAbst", admin, "Export &Abstracts", {}, {}, {}, D::Disabled));
    t.push_back(item("mnuExportRQS", admin, "Export Cases for &RQS", {}, {}, {}, D::Disabled));
    t.push_back(separator("mnuAdminLine4", admin));
    t.push_back(
        exclusiveItem(item("mnuSpecImport", admin, "&Special Import ...", {kAdmin},
                           "You do not have authorization to use the Import facility. [ADMIN]", "frmSpecImport"),
                      "do special import", "Special Import"));
    t.push_back(item("mnuMergeDB", admin, "&Merge Databases ...", {}, {}, {}, D::HiddenDisabled));
    t.push_back(item("mnuMergeLog", admin, "Database Merge Log", {}, {}, {}, D::HiddenDisabled));
    t.push_back(separator("mnu1IntegrityBreak", admin));
    t.push_back(exclusiveItem(item("mnu1RelIntegCheck", admin, "&Relational Integrity Check ...", {kAdmin},
                                   "You do not have authorization to use the Relational Integrity Check. [ADMIN]",
                                   "frmDBINTEG"),
                              "run integrity check", "Relational Integrity Check"));

    t.push_back(title("mnuUtilities", "&Utilities"));
    t.push_back(item("mnuDQS", util, "Search A &Doctor ...", {}, {}, "frmDocSearch"));
    t.push_back(separator("mnuUtilitiesLine1", util));
    // The query tool asks the extract wizard's right: it reads the registry's tables.
    t.push_back(item("mnuSQLQuery", util, "SQL Query ...", {kViewer, kEditor, kLinker}, kEditorFacility, "frmQuery"));
    t.push_back(item("mnuNAACCREdits", util, "&Ulv NAACCR EDITS", {}, {}, {}, D::HiddenDisabled));
    t.push_back(separator("mnuUtilLine2", util));
    t.push_back(item("mnuNotePad", util, "&Notepad"));

    t.push_back(title("mnuExtracts", "&Extracts"));
    t.push_back(item("mnuVoskDornExtract", extracts, "National Program Call For Data ...", {kViewer, kEditor, kLinker},
                     kEditorFacility, "frmExtractParamsVosk"));
    t.push_back(item("mnuNAACCRExtract", extracts, "NAACCR Call For Data ...", {kViewer, kEditor, kLinker},
                     kEditorFacility, "frmExtractParamsNAACCR"));
    t.push_back(item("mnuTYPEIExtract", extracts, "Extracts of Incidence Records by Date or County ...",
                     {kViewer, kEditor, kLinker}, kEditorFacility, "frmExtractParamsIType"));
    t.push_back(item("mnuInterState", extracts, "Inter-State Data Exchange Extract ...", {kViewer, kEditor, kLinker},
                     kEditorFacility, "frmInterStateExtract"));
    t.push_back(item("mnuCustomizedExtract", extracts, "Customized Extract ...", {}, {}, {}, D::Hidden));
    t.push_back(item("mnuExtractWizard", extracts, "Extract &Wizard ...", {kViewer, kEditor, kLinker}, kEditorFacility,
                     "frmExtractWizard"));
    t.push_back(separator("mnuSeperator", extracts));
    t.push_back(
        exclusiveItem(item("mnuExportData", extracts, "Export &Data ...", {kAdmin},
                           "You do not have authorization to use the Case Export facility. [EDITOR]", "frmDataExport"),
                      "export database", "Export Data"));

    t.push_back(title("mnuReport", "&Reports"));
    t.push_back(item("mnuLinkage", reports, "&Linkage and  Consolidation Results Report", {kViewer, kEditor, kLinker},
                     kViewerRefusal));
    t.push_back(item("mnuCaseReports", reports, "&Case Reports Received by Facility ...", {kViewer, kEditor, kLinker},
                     kViewerRefusal, "frmCaseReport"));
    t.push_back(item("mnuFrequency", reports, "&Frequency of Select Coded Data Items ...", {kViewer, kEditor, kLinker},
                     kViewerRefusal, "frmFrequency"));
    t.push_back(item("mnuImportReport", reports, "Import Case Management Report ...", {}, {}, "frmImportCaseManagement"));
    t.push_back(item("mnuStatus", reports, "Abstracts Status Report ...", {}, {}, "frmStatuses"));
    t.push_back(
        item("mnuOption", reports, "Report &Option ...", {kViewer, kEditor, kLinker}, kViewerRefusal, "frmOption"));

    t.push_back(title("mnuMainHelp", "&Help"));
    t.push_back(item("mnuHelpContents", help, "&Contents"));
    t.push_back(item("mnuHelpSearch", help, "&Search for help on ..."));
    t.push_back(separator("mnuHelpLine1", help));
    t.push_back(item("mnuAbout", help, "&About ...", {}, {}, "frmCompany"));
    t.push_back(item("mnuCredit", help, "Cre&dits", {}, {}, "frmCredits"));

    // Toolbar, left to right. View, Find and Print ask what their menu items ask.
    t.push_back(item("cmdOpenCase", tb, "Find Case", {kViewer, kEditor, kLinker}, kViewerRefusal, "frmCaseSearch"));
    // Asks only kEditor, so mnuUpdateCase, which also allows kLinker, still needs kEditor once it
    // delegates here.
    t.push_back(item("cmdZUR", tb, "Update Case", {kEditor},
                     "You do not have authorization to use the Case Update facility. [EDITOR]", "frmZUR"));
    t.push_back(item("cmdViewCase", tb, "View Case", {kViewer, kEditor, kLinker}, kViewerRefusal, "frmViewCase"));
    t.push_back(item("cmdPrint", tb, "Print Case", {kEditor, kLinker, kTableEditor},
                     "You do not have authorization to use this facility. [EDITOR/TABLEEDITOR]", "frmQndPrint"));
    t.push_back(item("cmdReKey", tb, "Modify Case Structure", {kEditor},
                     "You do not have authorization to use the Case Re-Structuring facility. [EDITOR]", "frmReKey"));
    t.push_back(item("cmdPend", tb, "Process Pending Abstracts", {kEditor},
                     "You do not have authorization to use the Pending Abstracts Disposition facility. [EDITOR]",
                     "frmPendingProjects"));
    t.push_back(item("cmdNAICU", tb, "Update Non-Analytical Abstracts", {kLinker},
                     "You do not have authorization to use the Non-Analytical Abstract Update facility.  [NA-EDITOR]",
                     "frmSPSICU"));
    t.push_back(exclusiveItem(item("cmdImportAbs", tb, "Import Cases in NAACCR Format", {kAdmin},
                                   "You do not have authorization to use the Import facility. [ADMIN]", "frmQndImport"),
                              "import abstracts", "Import Abstracts"));
    t.push_back(item("cmdHospEdit", tb, "Edit Hospital Table", {kEditor, kNoRightColumn},
                     "You do not have authorization to use the Hospital Information Update facility. [EDITOR/NAEDITOR]",
                     "frmHospital"));
    t.push_back(item("cmdEditMiss", tb, "Edit Critical Missing Fields", {kAdmin},
                     "You do not have authorization to use the Critical Missing Fields Selection facility. [ADMIN]",
                     "frmCritFlds"));
    t.push_back(item("cmdHoldAbstract", tb, "Suspend Abstract", {}, {}, "frmHoldAbstract", D::Hidden));
    t.push_back(item("cmdActiveEdits", tb, "Active EDITS", {}, {}, "frmActiveEdits", D::Hidden));
    t.push_back(item("cmdEditProjects", tb, "Edit Projects", {kAdmin},
                     "You do not have authorization to use the Project Definition facility. [ADMIN]", "frmProjects",
                     D::Hidden));
    t.push_back(item("cmdEdits", tb, "Run EDITS", {}, {}, "frmZUR", D::Hidden));
    t.push_back(item("cmdqndHelp", tb, QString()));
    return t;
}

// Function-local static, created on first use and shared by every MainCommands instance; its keys
// are always lowercase.
QHash<QString, MainCommands::Handler>& handlers()
{
    static QHash<QString, MainCommands::Handler> h;
    return h;
}

} // namespace

// Built on the first call and kept for the program's life, so the pointers FindCommand returns
// stay valid.
const std::vector<CommandEntry>& MainCommandTable()
{
    static const std::vector<CommandEntry> table = buildTable();
    return table;
}

// Linear scan comparing without case; returns nullptr when no entry matches.
const CommandEntry* FindCommand(const QString& control)
{
    for (const CommandEntry& e : MainCommandTable()) {
        if (e.control.compare(control, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

// "&Import Abstracts ..." loses every '&' and every " ..." and becomes "\"Import Abstracts\" is
// not available in this version of Quendle."
QString NotAvailableText(const CommandEntry& entry)
{
    QString name = entry.caption;
    name.remove(u'&');
    name.remove(QStringLiteral(" ..."));
    return "\"" + name.trimmed() + "\" is not available in this version of Quendle.";
}

// The key is lowercased to match FindCommand's case-insensitive lookup, so "MNUIMPORTDOC" and
// "mnuImportDoc" reach the same handler. A second call for the same control replaces the first
// handler.
void MainCommands::setHandler(const QString& control, Handler handler)
{
    handlers().insert(control.toLower(), std::move(handler));
}

// Returns a default Handler, which tests false, when nothing is registered.
MainCommands::Handler MainCommands::handler(const QString& control)
{
    return handlers().value(control.toLower());
}

// After this, runHandler reports every command as not available.
void MainCommands::clearHandlers()
{
    handlers().clear();
}

MainCommands::MainCommands(ui::Prompter& prompter) : m_prompter(prompter) {}

// Passes entries that have no levels without asking anything. Otherwise it grants if any listed
// level validates for the current user, and on refusal shows the entry's refusal text and returns
// false.
bool MainCommands::checkRights(const CommandEntry& entry)
{
    if (entry.levels.empty())
        return true;
    const ShowMessage show = PrompterShow(m_prompter);
    const QString user = coreState().gstrUserID;
    // Every level is asked, also after a grant: each check counts as activity.
    bool granted = false;
    // The call comes before "|| granted" so that short-circuiting never skips it once a level has
    // been granted.
    for (long level : entry.levels)
        granted = ValidateAccess(user, level, show) || granted;
    if (granted)
        return true;
    // Authorization levels get a Yes/No offer of the Administrator's Password window. It opens
    // only on Yes and when the hook is set, and the command is refused either way.
    if (entry.control == u"mnuUserAuth") {
        const ui::Answer a = m_prompter.msgBox(entry.refusal + "\n" + "Do you have the Administrator's Password?",
                                               ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Access Denied"));
        if (a == ui::Answer::Yes && programHooks().ShowAdminPassword)
            programHooks().ShowAdminPassword(nullptr);
        return false;
    }
    m_prompter.msgBox(entry.refusal, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Access Denied"));
    return false;
}

// Returns Unknown without a rights check or any message when the control is not in the table or
// canRun says no.
MainCommands::Result MainCommands::run(const QString& control)
{
    const CommandEntry* entry = FindCommand(control);
    if (!entry || !entry->canRun())
        return Result::Unknown;
    // Stays Failed when the lambda never reaches its assignment, for example when runEntry throws.
    // The guard is named after the control, such as "mnuImportDoc_Click".
    Result result = Result::Failed;
    RunGuarded(m_prompter, entry->control + "_Click", [&] { result = runEntry(*entry); });
    return result;
}

// Rights come first, then a delegate, then exclusive use, then the handler. Each step can end the
// run with its own Result.
MainCommands::Result MainCommands::runEntry(const CommandEntry& entry)
{
    if (!checkRights(entry))
        return Result::Refused;
    if (!entry.delegate.isEmpty()) {
        const CommandEntry* button = FindCommand(entry.delegate);
        // The button then applies its own rights, exclusivity and handler. A delegate missing from
        // the table gives Unknown, even though this entry's rights already passed.
        return button ? runEntry(*button) : Result::Unknown;
    }
    // Exclusive use only around real work: a command that only says it is not available takes
    // no mark that a crash could leave behind.
    if (!entry.exclusive || !handler(entry.control))
        return runHandler(entry);

    auto& s = coreState();
    // On failure the handler never runs. The box lists the users currently logged on and the
    // remedy that ClearSignOnsRemedy builds from otherUsersSignedOn.
    if (!TakeExclusiveUse(s.gstrLogonUserID)) {
        m_prompter.msgBox(entry.exclusiveRefusal + "\r\n" + "Currently logged user(s): " + s.gstrLoggedOnUsers +
                              "\r\n" + ClearSignOnsRemedy(s.otherUsersSignedOn),
                          ui::Buttons::OK, ui::Icon::Critical, entry.exclusiveTitle);
        return Result::ExclusiveRefused;
    }
    // The lost connection is told once over the command: a release it prevents (kept for the
    // server's return) says nothing more when the job's window has told it already.
    const ConnectionLossSpan span;
    Result result = Result::Done;
    try {
        result = runHandler(entry);
    } catch (...) {
        // The failure is the one reported; a release that fails too is left to the closing.
        try {
            // Runs only on the exception path, so exclusive use is given back before the handler's
            // exception carries on to RunGuarded.
            ReleaseExclusiveUse(s.gstrLogonUserID);
        } catch (...) {
        }
        throw;
    }
    // The program's ending ran inside the command's window (a termination signal): it gave every
    // mark back and closed the connection, and nothing goes on over it.
    if (ProgramEnding() && !(s.gconMain && s.gconMain->isOpen()))
        return result;
    // The normal path releases only after a handler that returned.
    try {
        ReleaseExclusiveUse(s.gstrLogonUserID);
    } catch (const AppError& e) {
        // Only a lost connection that was already told inside the span is dropped here. Any other
        // error, or a loss not yet told, propagates.
        if (!db::isConnectionLost(e) || !span.told())
            throw;
    }
    return result;
}

// Done means a registered handler was called and returned. Without one, the user gets the
// not-available box and NotAvailable.
MainCommands::Result MainCommands::runHandler(const CommandEntry& entry)
{
    if (const Handler h = handler(entry.control)) {
        h();
        return Result::Done;
    }
    m_prompter.msgBox(NotAvailableText(entry), ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
    return Result::NotAvailable;
}

// The Update Case window wins whenever it has a case loaded, even if it is hidden, and there is no
// fallback to View Case. So a hidden, loaded update window with a visible, loaded view window
// gives the default PrintCaseStart.
PrintCaseStart PrintCaseFrom(const CaseWindowState& updateCase, const CaseWindowState& viewCase)
{
    const CaseWindowState& front = updateCase.loaded ? updateCase : viewCase;
    if (front.loaded && front.visible)
        return {front.caseId, true};
    return {};
}

// Returns nullopt after a message when the EDIT Results window is open, when no grid kind is
// given, or when no configuration of the wanted kind exists. abstractConfig and consolidatedConfig
// are written only for rows flagged as defaults; otherwise they keep the caller's values.
std::optional<ActiveEditsList> BuildActiveEditsList(ui::Prompter& prompter, bool resultsWindowOpen, const QString& gridKind,
                                                    const QString& configName, QString& abstractConfig,
                                                    QString& consolidatedConfig)
{
    const QString title = QStringLiteral("Quendle");
    if (resultsWindowOpen) {
        prompter.msgBox("Cannot display Active Editsets while EDIT Results Window is open.", ui::Buttons::OK,
                        ui::Icon::Information, title);
        return std::nullopt;
    }
    const QString kind = gridKind.trimmed();
    if (kind.isEmpty()) {
        prompter.msgBox("Please select either an Abstract grid or a Tumor Summary grid to display active EDIT sets",
                        ui::Buttons::OK, ui::Icon::Information, title);
        return std::nullopt;
    }
    // The comparison is case-sensitive after trimming: "P" or "M" reads the applyto C rows, and
    // anything else, including "p", reads the A rows.
    const bool consolidated = kind == u"P" || kind == u"M";
    auto& c = db::openConnection(coreState().gconMain, "Quendle");
    TickActivity();
    db::Recordset rs = db::Recordset::open(c, "Select * from preferences WHERE applyto = ?",
                                           {consolidated ? QStringLiteral("C") : QStringLiteral("A")});
    if (rs.eof()) {
        prompter.msgBox(consolidated ? "No consolidated EDITS Configurations have been defined in the database."
                                     : "No abstracts EDITS Configurations have been defined in the database.",
                        ui::Buttons::OK, ui::Icon::Critical, title);
        return std::nullopt;
    }
    ActiveEditsList list;
    for (; !rs.eof(); rs.moveNext()) {
        const QString name = rs.text("ConfigName");
        // Taken before the append, so it is the position this row's text gets in items.
        const int index = list.items.size();
        // The consolidated flag is checked first, so a row flagged both ways gets only the
        // "*Consolidated" tag and sets only consolidatedConfig.
        if (rs.integer("BxConsolidatedDefault") != 0) {
            list.items << name + " *Consolidated";
            list.selected = index;
            consolidatedConfig = name;
        } else if (rs.integer("BxAbstractDefault") != 0) {
            list.items << name + " *Abstracts";
            list.selected = index;
            abstractConfig = name;
        } else {
            list.items << name;
        }
        // The last assignment in row order wins: a name equal to configName takes the selection
        // over an earlier default, but a later default row takes it back.
        if (name == configName)
            list.selected = index;
    }
    return list;
}

} // namespace quendle::core
