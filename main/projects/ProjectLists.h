#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QListWidget;

namespace quendle::projects {

// One line of a project list: its text (columns split by TAB) and its item data.
struct ProjectLine {
    QString text;
    std::int64_t itemData = 0;
    bool operator==(const ProjectLine&) const = default;
};

// The forms of LoadProjects:
//  1  name TAB id TAB type, data id             4  as 1, data type
//  2  name, data id                             5  name TAB "n Abstract(s)" (pending), data id
//  3  name of projects 1..5 the abstract carries (flags), data id
//  10 id TAB name TAB "n Abstract(s)" (Status1 99 or >= bound), data id
// Without a type: every project in the table's order; with one: its projects by number, or by
// priority when byPriority. The counts of 5 and 10 come from one query for all projects.
struct ProjectListRequest {
    int mode = 1;
    std::optional<std::int64_t> type;
    bool byPriority = false;
    std::array<int, 21> abstractFlags{}; // mode 3: flags 1..20 of the abstract on show
    int pendingBound = 100;              // mode 10: the lowest Status1 counted besides 99
};
std::vector<ProjectLine> ProjectLines(const ProjectListRequest& request);

// Fills a list (modes 1-5): emptied, tab stops 48 and 72, then the lines. Any failure is
// reported as "Error occurred in LoadProjects." and the list keeps what it had gained.
void LoadProjects(QListWidget* list, const ProjectListRequest& request);

} // namespace quendle::projects
