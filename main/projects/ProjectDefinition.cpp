#include "main/projects/ProjectDefinition.h"

#include "main/core/CoreState.h"
#include "main/core/Rights.h"
#include "main/projects/ProjectStore.h"
#include "platform/db/Connection.h"
#include "platform/ui/Prompter.h"

#include <QSqlQuery>

namespace quendle::projects {

namespace {
ProjectListRequest byPriorityOf(int type)
{
    ProjectListRequest r;
    r.mode = 2;
    r.type = type;
    r.byPriority = true;
    return r;
}
ui::Prompter& ask()
{
    return ui::prompter();
}
} // namespace

int ProjectDefinition::typeOfLine(const ProjectLine& line)
{
    return line.text.right(1).toInt();
}

QString ProjectDefinition::nameOfLine(const ProjectLine& line)
{
    return line.text.section('\t', 0, 0);
}

int ProjectDefinition::lineOfId(std::int64_t projectId) const
{
    for (int i = 0; i < int(projects.size()); ++i)
        if (projects[std::size_t(i)].itemData == projectId)
            return i;
    return -1;
}

void ProjectDefinition::insertSorted(const ProjectLine& line)
{
    auto it = projects.begin();
    while (it != projects.end() && QString::compare(it->text, line.text, Qt::CaseInsensitive) <= 0)
        ++it;
    selectedProject = int(projects.insert(it, line) - projects.begin());
}

void ProjectDefinition::refillPriority()
{
    priority = ProjectLines(byPriorityOf(type));
    selectedPriority = -1;
}

void ProjectDefinition::open()
{
    ProjectListRequest all;
    all.mode = 1;
    projects.clear();
    for (const auto& l : ProjectLines(all))
        insertSorted(l);
    selectedProject = -1;
    chooseType(kAnalytical);
}

void ProjectDefinition::chooseType(int newType)
{
    type = newType;
    refillPriority();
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
    if (line < 0 || line >= int(projects.size()))
        return;
    selectedProject = line;
    core::TickActivity();
    QSqlQuery q = core::coreState().gconMain->exec(
        "SELECT PROJECTID, PROJECTNAME, PROJECTTYPE, CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = ?",
        {qint64(projects[std::size_t(line)].itemData)});
    if (!q.next()) {
        ask().msgBox("Unable to locate project ID.  Contact your administrator.", ui::Buttons::OK, ui::Icon::Critical,
                     "Projects");
        return;
    }
    const int projectType = q.value(2).toInt() == kAnalytical ? kAnalytical : kNonAnalytical;
    if (projectType != type)
        chooseType(projectType);
    caseIdEnabled = projectType == kAnalytical;
    name = q.value(1).toString();
    id = q.value(0).toString();
    generateCaseId = q.value(3).toInt() != 0;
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
    if (number == 0 || number > kProjectCount) {
        ask().msgBox(" Porject ID out of range.");
        return;
    }
    for (int k = 0; k < int(projects.size()); ++k) {
        const auto& l = projects[std::size_t(k)];
        if (l.itemData == number || nameOfLine(l) == n) {
            chooseProject(k);
            ask().msgBox("Duplicate project ID/NAME is not allowed.", ui::Buttons::OK, ui::Icon::Critical,
                         "Duplicate Project");
            return;
        }
    }
    if (AddProject(n, number, type, generateCaseId ? -1 : 0) != -1)
        return;
    insertSorted({n + "\t" + QString::number(number) + "\t" + QString::number(type), number});
    refillPriority();
}

void ProjectDefinition::update()
{
    const QString title = "Update Project Settings";
    if (selectedProject < 0) {
        ask().msgBox("Please select a project from the current projects list first.");
        return;
    }
    const std::int64_t number = id.trimmed().toLongLong();
    if (lineOfId(number) < 0) {
        ask().msgBox("Unable to locate project ID.  Contact your administrator.", ui::Buttons::OK, ui::Icon::Critical,
                     title);
        return;
    }
    const QString n = name.trimmed();
    for (int k = 0; k < int(projects.size()); ++k) {
        const auto& l = projects[std::size_t(k)];
        if (nameOfLine(l) == n && l.itemData != number) {
            chooseProject(k);
            ask().msgBox("This project name is already assigned.", ui::Buttons::OK, ui::Icon::Critical, title);
            return;
        }
    }
    if (typeOfLine(projects[std::size_t(selectedProject)]) != type) {
        ask().msgBox("Project Type cannot by changed.  You may only update Project Name or Case ID Generation option.",
                     ui::Buttons::OK, ui::Icon::Critical, title);
        return;
    }
    if (ModifyProject(number, n, generateCaseId ? -1 : 0) == 0)
        return;
    const int old = lineOfId(number);
    const int projectType = typeOfLine(projects[std::size_t(old)]);
    projects.erase(projects.begin() + old);
    insertSorted({n + "\t" + QString::number(number) + "\t" + QString::number(projectType), number});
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
    const std::int64_t result = DeleteProject(number, 2);
    if (result == kDeleteLockRefused)
        return;
    if (result <= 0) {
        projects.erase(projects.begin() + line);
        selectedProject = -1;
        name.clear();
        id.clear();
        refillPriority();
        return;
    }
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
    for (const auto& l : priority)
        ids.push_back(l.itemData);
    if (!SaveProjectPriorities(ids))
        return;
    ask().msgBox(type == kAnalytical ? "Analytic project priority is saved." : "Non-Analytic project priority is saved.",
                 ui::Buttons::OK, ui::Icon::Information, "Project Priority");
}

} // namespace quendle::projects
