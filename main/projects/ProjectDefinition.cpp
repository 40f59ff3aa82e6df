/*
 * Carries out the project definition window's actions on the public fields that the window copies
 * in and out. open reads every project as mode-1 lines, sorted by text, and then chooses the
 * analytical type, which refills the priority list. chooseProject keeps the row it reads in
 * m_shown. update and remove pass that row to the store, so they write only over what the user
 * saw; a "meanwhile" answer sends the window through refusedMeanwhile, which rereads everything.
 * Priority moves change only the local vector until savePriority writes them, using
 * m_priorityAsRead as the guard.
 */
#include "main/projects/ProjectDefinition.h"

#include "main/projects/ProjectStore.h"
#include "platform/ui/Prompter.h"

namespace quendle::projects {

namespace {
// Shorthand for the shared prompter behind every message box in this file.
ui::Prompter& ask()
{
    return ui::prompter();
}
} // namespace

// Takes the last character of a mode-1 line "name TAB id TAB type" as the type, so "Lab\t3\t2"
// gives 2. Only one digit is read.
int ProjectDefinition::typeOfLine(const ProjectLine& line)
{
    return line.text.right(1).toInt();
}

// Returns the text before the first tab, which is the name column of a mode-1 line.
QString ProjectDefinition::nameOfLine(const ProjectLine& line)
{
    return line.text.section('\t', 0, 0);
}

// Searches by item data, which holds the project ID for mode-1 lines; -1 when no line has it.
int ProjectDefinition::lineOfId(std::int64_t projectId) const
{
    for (int i = 0; i < int(projects.size()); ++i)
        if (projects[std::size_t(i)].itemData == projectId)
            return i;
    return -1;
}

// Skips past every line whose text is less than or equal to the new text, ignoring case, so equal
// texts keep their arrival order. Because a tab sorts below letters, "Ab\t…" goes before "Abc\t…".
// The inserted line becomes the selection.
void ProjectDefinition::insertSorted(const ProjectLine& line)
{
    auto it = projects.begin();
    while (it != projects.end() && QString::compare(it->text, line.text, Qt::CaseInsensitive) <= 0)
        ++it;
    selectedProject = int(projects.insert(it, line) - projects.begin());
}

// The rows as read are kept as the guard for savePriority. The selection is cleared because its
// position may no longer point at the same project.
void ProjectDefinition::refillPriority()
{
    PriorityList list = ReadPriorityList(type);
    priority.clear();
    for (const auto& [projectId, projectName] : list.projects)
        priority.push_back({projectName, projectId});
    m_priorityAsRead = std::move(list.asRead);
    selectedPriority = -1;
}

void ProjectDefinition::readProjects()
{
    ProjectListRequest all;
    all.mode = 1;
    projects.clear();
    for (const auto& l : ProjectLines(all))
        insertSorted(l);
    selectedProject = -1;
}

void ProjectDefinition::open()
{
    // Projects are read first; chooseType then fills the priority list.
    readProjects();
    chooseType(kAnalytical);
}

void ProjectDefinition::chooseType(int newType)
{
    type = newType;
    refillPriority();
    // Any type other than analytical is labelled non-analytical and has its case ID option
    // disabled and unset.
    if (type == kAnalytical) {
        priorityLabel = "Analytical";
        caseIdEnabled = true;
    } else {
        priorityLabel = "Non-Analytical";
        caseIdEnabled = false;
        generateCaseId = false;
    }
}

void ProjectDefinition::chooseProject(int line)
{
    // An out-of-range line is ignored without a message.
    if (line < 0 || line >= int(projects.size()))
        return;
    selectedProject = line;
    db::RowsAsRead row = ReadProjectRow(projects[std::size_t(line)].itemData);
    // On a missing row the selection has already moved, but the boxes and m_shown keep the
    // previous project.
    if (row.empty()) {
        ask().msgBox("Unable to locate project ID.  Contact your administrator.", ui::Buttons::OK, ui::Icon::Critical,
                     "Projects");
        return;
    }
    m_shown = std::move(row);
    // Row columns follow the project-row query: 0 ID, 1 name, 2 type, 3 case ID flag. Any type
    // value other than 1 is treated as non-analytical.
    const int projectType = m_shown.value(2).toInt() == kAnalytical ? kAnalytical : kNonAnalytical;
    // chooseType resets generateCaseId for non-analytical, so the boxes are set only after it, or
    // the stored flag would be lost.
    if (projectType != type)
        chooseType(projectType);
    caseIdEnabled = projectType == kAnalytical;
    name = m_shown.value(1).toString();
    id = m_shown.value(0).toString();
    generateCaseId = m_shown.value(3).toInt() != 0;
}

bool ProjectDefinition::refusedAsDuplicate(int number, const QString& trimmedName)
{
    for (int k = 0; k < int(projects.size()); ++k) {
        const auto& l = projects[std::size_t(k)];
        // Matches the ID by item data and the name exactly and case-sensitively. The first match
        // is selected, which reloads the boxes from the database, before the message.
        if (l.itemData == number || nameOfLine(l) == trimmedName) {
            chooseProject(k);
            ask().msgBox("Duplicate project ID/NAME is not allowed.", ui::Buttons::OK, ui::Icon::Critical,
                         "Duplicate Project");
            return true;
        }
    }
    return false;
}

db::RowsAsRead ProjectDefinition::rowOf(std::int64_t projectId) const
{
    // Reuses the shown row when its ID matches, so the write is checked against what the user saw.
    // A typed ID that differs is read fresh and may come back empty.
    if (!m_shown.empty() && m_shown.value(0).toLongLong() == projectId)
        return m_shown;
    return ReadProjectRow(projectId);
}

void ProjectDefinition::refusedMeanwhile(int result, std::int64_t projectId, bool deleting)
{
    const int line = lineOfId(projectId);
    // Gives, for example, "Project Lab (ID 3)", or "Project (ID 3)" when the ID is no longer
    // listed.
    const QString project = "Project " + (line >= 0 ? nameOfLine(projects[std::size_t(line)]) + " (ID " : "(ID ") +
                            QString::number(projectId) + ")";
    const QString notDone = deleting ? "Nothing was deleted." : "Nothing was saved.";
    QString text;
    // Every result other than kGoneMeanwhile is reported as a change.
    if (result != kGoneMeanwhile)
        text = project + " has been changed by another user since it was shown.\n" + notDone +
               " The project is shown as it is now.";
    else if (deleting)
        text = project + " has already been deleted by another user.";
    else
        text = project + " has been deleted by another user since it was shown.\n" + notDone;
    ask().msgBox(text, ui::Buttons::OK, ui::Icon::Critical, deleting ? "Delete Project" : "Update Project Settings");
    // The list as it is now, the project in the boxes as it is now (or nothing, deleted).
    readProjects();
    // Cleared so that a vanished project leaves no stale row for rowOf to reuse.
    m_shown = {};
    const int now = lineOfId(projectId);
    if (now >= 0) {
        chooseProject(now);
    } else {
        name.clear();
        id.clear();
    }
    // Refilled even without a type change, because other users' additions and deletions shift the
    // priorities of the current type.
    refillPriority();
}

void ProjectDefinition::add()
{
    const QString n = name.trimmed();
    const QString i = id.trimmed();
    if (n.isEmpty() || i.isEmpty() || type == 0) {
        ask().msgBox(" Invalid/Missing Name or ID or Type.");
        return;
    }
    const int number = i.toInt();
    // toInt gives 0 for non-numeric text, so "abc" is refused like "0". "21" is refused as above
    // kProjectCount.
    if (number == 0 || number > kProjectCount) {
        ask().msgBox(" Porject ID out of range.");
        return;
    }
    if (refusedAsDuplicate(number, n))
        return;
    // The store keeps the case ID option as -1 for yes and 0 for no.
    const int caseIdOption = generateCaseId ? -1 : 0;
    const int added = AddProject(n, number, type, caseIdOption);
    if (added == kChangedMeanwhile) {
        // Another user defined a project of that ID or name since the list was read: the list as
        // it is now shows it.
        readProjects();
        refillPriority();
        // The rereading list usually shows the clashing project, and refusedAsDuplicate then gives
        // the message itself. Otherwise it is given here, so it appears exactly once.
        if (!refusedAsDuplicate(number, n))
            ask().msgBox("Duplicate project ID/NAME is not allowed.", ui::Buttons::OK, ui::Icon::Critical,
                         "Duplicate Project");
        return;
    }
    // Any other answer, such as 0 for a refused lock, leaves the window as it was.
    if (added != -1)
        return;
    // The line is added locally in mode-1 form instead of being reread. m_shown becomes the row as
    // written, so an update that follows is checked against it.
    insertSorted({n + "\t" + QString::number(number) + "\t" + QString::number(type), number});
    m_shown = ProjectRowAsWritten(number, n, type, caseIdOption);
    refillPriority();
}

void ProjectDefinition::update()
{
    const QString title = "Update Project Settings";
    if (selectedProject < 0) {
        ask().msgBox("Please select a project from the current projects list first.");
        return;
    }
    // The ID comes from the box, while the type check below uses the selected line, so both must
    // agree for the update to go ahead.
    const std::int64_t number = id.trimmed().toLongLong();
    if (lineOfId(number) < 0) {
        ask().msgBox("Unable to locate project ID.  Contact your administrator.", ui::Buttons::OK, ui::Icon::Critical,
                     title);
        return;
    }
    const QString n = name.trimmed();
    for (int k = 0; k < int(projects.size()); ++k) {
        const auto& l = projects[std::size_t(k)];
        // The name must not belong to a project with a different ID; the comparison is exact and
        // case-sensitive.
        if (nameOfLine(l) == n && l.itemData != number) {
            chooseProject(k);
            ask().msgBox("This project name is already assigned.", ui::Buttons::OK, ui::Icon::Critical, title);
            return;
        }
    }
    // ModifyProject writes only the name and the case ID flag, so a changed type is refused before
    // any write.
    if (typeOfLine(projects[std::size_t(selectedProject)]) != type) {
        ask().msgBox("Project Type cannot by changed.  You may only update Project Name or Case ID Generation option.",
                     ui::Buttons::OK, ui::Icon::Critical, title);
        return;
    }
    const int caseIdOption = generateCaseId ? -1 : 0;
    const db::RowsAsRead asRead = rowOf(number);
    // A row that cannot be read is handled as deleted without calling the store.
    const int result = asRead.empty() ? kGoneMeanwhile : ModifyProject(number, n, caseIdOption, asRead);
    if (result == kChangedMeanwhile || result == kGoneMeanwhile) {
        refusedMeanwhile(result, number, false);
        return;
    }
    if (result == kNameTakenMeanwhile) {
        // Another administrator gave a project this name since the list was read: the list as it is
        // now shows that project, selected.
        readProjects();
        refillPriority();
        m_shown = {};
        int clash = -1;
        // Selects the first other project with the name; if the reread list has none, the project
        // being updated is selected instead.
        for (int k = 0; k < int(projects.size()) && clash < 0; ++k)
            if (nameOfLine(projects[std::size_t(k)]) == n && projects[std::size_t(k)].itemData != number)
                clash = k;
        chooseProject(clash >= 0 ? clash : lineOfId(number));
        ask().msgBox("Duplicate project ID/NAME is not allowed.", ui::Buttons::OK, ui::Icon::Critical,
                     "Duplicate Project");
        return;
    }
    // An empty row never reaches ModifyProject here, so 0 means the lock was refused.
    if (result == 0)
        return;
    // Found again by ID, and the stored type is kept. The renamed line is removed and reinserted
    // in its sorted place, which also selects it.
    const int old = lineOfId(number);
    const int projectType = typeOfLine(projects[std::size_t(old)]);
    projects.erase(projects.begin() + old);
    insertSorted({n + "\t" + QString::number(number) + "\t" + QString::number(projectType), number});
    m_shown = ProjectRowAsWritten(number, n, projectType, caseIdOption);
    refillPriority();
    ask().msgBox("Project settings are successfully updated.", ui::Buttons::OK, ui::Icon::Information, title);
}

void ProjectDefinition::remove()
{
    if (selectedProject < 0) {
        ask().msgBox("Please select a project from the current projets list first.");
        return;
    }
    const std::int64_t number = id.trimmed().toLongLong();
    const int line = lineOfId(number);
    if (line < 0) {
        ask().msgBox("Unable to locate project ID.  Name change cancelled.", ui::Buttons::OK, ui::Icon::Critical,
                     "Project Name Change");
        return;
    }
    if (ask().msgBox("Deletion is only allowed if there are no existing abstracts assinged to project " + name +
                         ".\n\nPress Ok to begin deletion process.",
                     ui::Buttons::OKCancel, ui::Icon::Information, "Delete Project") != ui::Answer::OK)
        return;
    // DeleteProject does not read its mode argument.
    const std::int64_t result = DeleteProject(number, 2, rowOf(number));
    if (result == kDeleteLockRefused)
        return;
    if (result == kChangedMeanwhile || result == kGoneMeanwhile) {
        refusedMeanwhile(int(result), number, true);
        return;
    }
    // The project was deleted: its line goes from the local list, and the boxes and selection are
    // cleared.
    if (result <= 0) {
        projects.erase(projects.begin() + line);
        m_shown = {};
        selectedProject = -1;
        name.clear();
        id.clear();
        refillPriority();
        return;
    }
    // A positive answer is the number of abstracts still carrying the project.
    ask().msgBox("There are currently " + QString::number(result) + " abstracts assigned to project " + name +
                     ".\n\nProject deletion cancelled.",
                 ui::Buttons::OK, ui::Icon::Critical, "Delete Project");
}

void ProjectDefinition::moveUp()
{
    if (selectedPriority < 0) {
        ask().msgBox("please select a project from the priority list first.", ui::Buttons::OK, ui::Icon::Critical,
                     "Project Priority");
        return;
    }
    // The top line cannot move up; the selection follows the moved line, and nothing is stored
    // until savePriority.
    if (selectedPriority == 0)
        return;
    std::swap(priority[std::size_t(selectedPriority)], priority[std::size_t(selectedPriority - 1)]);
    --selectedPriority;
}

void ProjectDefinition::moveDown()
{
    if (selectedPriority < 0) {
        ask().msgBox("please select a project from the priority list first.", ui::Buttons::OK, ui::Icon::Critical,
                     "Project Priority");
        return;
    }
    // The last line cannot move down.
    if (selectedPriority + 1 >= int(priority.size()))
        return;
    std::swap(priority[std::size_t(selectedPriority)], priority[std::size_t(selectedPriority + 1)]);
    ++selectedPriority;
}

void ProjectDefinition::savePriority()
{
    if (priority.empty())
        return;
    std::vector<std::int64_t> ids;
    // Priorities follow the list order: [7, 3, 12] stores 7 as 1, 3 as 2 and 12 as 3.
    for (const auto& l : priority)
        ids.push_back(l.itemData);
    const int result = SaveProjectPriorities(ids, m_priorityAsRead);
    // 0 means the lock was refused and nothing was stored.
    if (result == 0)
        return;
    if (result == kChangedMeanwhile) {
        ask().msgBox("Another user has changed the " + QString(type == kAnalytical ? "analytic" : "non-analytic") +
                         " projects since their priorities were shown (a priority moved, or a project added or "
                         "deleted).\nNothing was saved. The priorities are shown as they are now.",
                     ui::Buttons::OK, ui::Icon::Critical, "Project Priority");
        refillPriority();
        return;
    }
    // The guard becomes what was just stored, so a second save without a reread is checked against
    // it.
    m_priorityAsRead = PrioritiesAsSaved(type, ids);
    ask().msgBox(type == kAnalytical ? "Analytic project priority is saved." : "Non-Analytic project priority is saved.",
                 ui::Buttons::OK, ui::Icon::Information, "Project Priority");
}

} // namespace quendle::projects
