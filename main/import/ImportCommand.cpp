/*
 * Checks and records the choices made for an abstract import. LoadProjectEntries reads the project
 * list with nothing selected. PrepareImport checks the chosen files, the mix of project types and
 * the match cut-off, then asks for confirmation and fills ImportSettings. The settings it fills
 * are the project flags, the project type, whether a match runs, and the potential-match score.
 * That score is also copied into the shared linkage settings. ImportStatusLine turns an import
 * outcome into a single status line.
 */
#include "main/import/ImportCommand.h"

#include "main/linkage/LinkageRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Prompter.h"

namespace quendle::import {

std::vector<ProjectEntry> LoadProjectEntries(db::Connection& main)
{
    std::vector<ProjectEntry> out;
    // Without a PROJECTS table the list is empty, which PrepareImport later refuses as no project
    // chosen.
    if (!main.tableExists(QStringLiteral("PROJECTS")))
        return out;
    auto rs = db::Recordset::open(main, QStringLiteral("SELECT ProjectID, ProjectName, ProjectType FROM PROJECTS "
                                                       "ORDER BY ProjectID"));
    for (; !rs.eof(); rs.moveNext())
        out.push_back({rs.value(0).toInt(), rs.value(1).toString(), rs.value(2).toInt(), false});
    return out;
}

// Every flag is cleared, then each selected id from 1 to 20 is marked -1 at its own index, leaving
// index 0 unused. Every selected entry is counted, even one out of range: ids 3 and 25 set only
// flags[3] yet return 2.
int ChosenProjectFlags(const std::vector<ProjectEntry>& projects, std::array<std::int16_t, 21>& flags)
{
    flags.fill(0);
    int chosen = 0;
    for (const ProjectEntry& p : projects) {
        if (!p.selected)
            continue;
        ++chosen;
        if (p.projectId >= 1 && p.projectId <= 20)
            flags[size_t(p.projectId)] = -1;
    }
    return chosen;
}

// Each refusal shows one message and returns false. Project flags are written before the cut-off
// and confirmation steps, so a later refusal still leaves them filled.
bool PrepareImport(ui::Prompter& prompter, const QStringList& files, const std::vector<ProjectEntry>& projects,
                   bool match, const QString& cutOff, ImportSettings& settings)
{
    using ui::Buttons;
    using ui::Icon;
    if (files.isEmpty()) {
        prompter.msgBox(QStringLiteral("Please select a file to import."), Buttons::OK, Icon::Information,
                        QStringLiteral("Quendle"));
        return false;
    }
    bool analytic = false, nonAnalytic = false;
    for (const ProjectEntry& p : projects) {
        if (p.selected)
            (p.type == 2 ? nonAnalytic : analytic) = true;
    }
    if (analytic && nonAnalytic) {
        prompter.msgBox(QStringLiteral("Analytical and Non-analytical projects assignment mix is not allowed.\n"
                                       "Please de-select either the Analytical project(s) or the Non-analytical "
                                       "project(s).  Import denied."),
                        Buttons::OK, Icon::Critical, QStringLiteral("Import"));
        return false;
    }
    if (match && nonAnalytic) {
        prompter.msgBox(QStringLiteral("Database match is not allowed with non-analytical project selection.\n"
                                       "Please de-select either the Database Match or the non-analytical project.  "
                                       "Import denied."),
                        Buttons::OK, Icon::Critical, QStringLiteral("Import"));
        return false;
    }
    if (ChosenProjectFlags(projects, settings.projectFlags) == 0) {
        prompter.msgBox(QStringLiteral("You must assign at least one default project to import abstracts."),
                        Buttons::OK, Icon::Critical, QStringLiteral("Import"));
        return false;
    }
    // 2 when any non-analytical project is chosen, otherwise 1.
    settings.projectType = nonAnalytic ? 2 : 1;
    const QString title = QStringLiteral("Import Abstracts");
    if (match) {
        bool ok = false;
        // The trimmed text must be an integer from 0 to 32767, so it fits the 16-bit score: " 50 "
        // gives 50, while "-1" or "40000" are refused.
        const int value = cutOff.trimmed().toInt(&ok);
        if (cutOff.trimmed().isEmpty() || !ok || value < 0 || value > 32767) {
            prompter.msgBox(QStringLiteral("You must specify a cut-off score for the match.  Import denied."),
                            Buttons::OK, Icon::Critical, title);
            return false;
        }
        // Any answer but Yes cancels without setting matchRun.
        if (prompter.msgBox(QStringLiteral("Abstracts will be matched against the database at import time.\nDo you "
                                           "wish to continue?"),
                            Buttons::YesNo, Icon::Question, title) != ui::Answer::Yes)
            return false;
        settings.matchRun = true;
        settings.linkage.giPotentialPatientMatch = std::int16_t(value);
    } else {
        if (prompter.msgBox(QStringLiteral("Abstracts will NOT be matched against the database at import time.\nDo "
                                           "you wish to continue?"),
                            Buttons::YesNo, Icon::Question, title) != ui::Answer::Yes)
            return false;
        settings.matchRun = false;
        settings.linkage.giPotentialPatientMatch = 0;
    }
    // The cut-off replaces the program's potential-match score: the pending list matches with it
    // too, and the import window shows it when it opens again.
    linkage::linkageSettings().giPotentialPatientMatch = settings.linkage.giPotentialPatientMatch;
    return true;
}

QString ImportStatusLine(const ImportOutcome& outcome)
{
    // Takes the text before the first CR, trimmed: "Bad header\r\nmore" for a file not imported
    // gives "Bad header Nothing of the file was saved.", and an empty first part gives just that
    // sentence.
    const QString first = outcome.message.section('\r', 0, 0).trimmed();
    if (!outcome.notImported)
        return first;
    return (first.isEmpty() ? QString() : first + ' ') + QStringLiteral("Nothing of the file was saved.");
}

} // namespace quendle::import
