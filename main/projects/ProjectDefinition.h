#pragma once

#include "main/projects/ProjectLists.h"
#include "platform/db/RowsAsRead.h"

#include <QString>
#include <vector>

namespace quendle::projects {

// The logic of the project definition window: its lists, boxes and selections, and what its
// buttons do. The window copies its widgets in before an action and shows the state after it.
class ProjectDefinition {
public:
    // lstProjects (sorted by text), its selected line (-1 none).
    std::vector<ProjectLine> projects;
    int selectedProject = -1;
    // lstType: 1 Analytical, 2 Non-Analytical; 0 none chosen.
    int type = 0;
    // lstPriority: the chosen type's projects in priority order, its selected line.
    std::vector<ProjectLine> priority;
    int selectedPriority = -1;
    QString priorityLabel;
    // The boxes.
    QString name;
    QString id;
    bool generateCaseId = false;
    bool caseIdEnabled = true;

    // Fills the project list and chooses "Analytical".
    void open();
    void chooseType(int newType);
    void chooseProject(int line);
    void add();
    void update();
    void remove();
    void moveUp();
    void moveDown();
    void savePriority();

private:
    void readProjects();
    void insertSorted(const ProjectLine& line);
    void refillPriority();
    int lineOfId(std::int64_t projectId) const;
    // The first line with the ID or the name, shown with "Duplicate project ID/NAME is not allowed.".
    bool refusedAsDuplicate(int number, const QString& trimmedName);
    // The row Update and Delete write over: the one the window showed, else (an ID typed) as it is now.
    db::RowsAsRead rowOf(std::int64_t projectId) const;
    // Another user changed or deleted the project since it was shown: said, and the lists read again.
    void refusedMeanwhile(int result, std::int64_t projectId, bool deleting);
    static int typeOfLine(const ProjectLine& line);
    static QString nameOfLine(const ProjectLine& line);

    db::RowsAsRead m_shown;         // the project row shown in the boxes, as read or as written
    db::RowsAsRead m_priorityAsRead; // the priorities of the listed type, as read or as saved
};

} // namespace quendle::projects
