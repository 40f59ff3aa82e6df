#pragma once

#include "main/projects/ProjectLists.h"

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
    void insertSorted(const ProjectLine& line);
    void refillPriority();
    int lineOfId(std::int64_t projectId) const;
    static int typeOfLine(const ProjectLine& line);
    static QString nameOfLine(const ProjectLine& line);
};

} // namespace quendle::projects
