#pragma once

#include "main/projects/ProjectLists.h"
#include "main/records/AbstractServices.h"
#include "platform/db/RowsAsRead.h"

#include <QString>
#include <vector>

namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::projects {

// The logic of the critical fields selection window: the items to choose from, the projects,
// and the working list of the chosen project, saved as its critical fields.
class CriticalFieldSelection {
public:
    explicit CriticalFieldSelection(const dataobjects::NAACCRInfo& layout) : m_layout(layout) {}

    std::vector<records::CriticalFieldItem> from; // lstFrom: items below 10000
    int selectedFrom = -1;
    std::vector<ProjectLine> projects;            // lstProjects
    std::int64_t projectId = 0;                   // the chosen project, 0 none
    QString projectLabel;                         // lblProject
    std::vector<records::CriticalFieldItem> to;   // lstTo, the working list
    int selectedTo = -1;
    QString status;                               // pnlStatus
    int percent = -1;                             // pnlBar; -1 hidden

    void open();
    void chooseProject(int line);
    void addItem();
    void removeItem();
    void clearList();
    void save();

private:
    bool projectChosen();
    void clearStatus();
    int lineOfProject(std::int64_t id) const;
    // The chosen project's critical fields as the working list now shows them stored.
    db::RowsAsRead fieldsAsShown() const;
    // Another user deleted or changed the project, or saved its list, since the window read it:
    // said, and the window shows them as they are now.
    void refused(records::CriticalSave why);

    const dataobjects::NAACCRInfo& m_layout;
    db::RowsAsRead m_project; // the chosen project's row, as read when it was chosen
    db::RowsAsRead m_fields;  // its critical fields, as read or as saved
};

// The lines of the missing-fields dialog for the entries 1.. of a check: per project a header
// "    *** Project: NAME ***" (after a separator line between projects), then one line
// "FieldName<TAB>Title" per entry the layout knows (item data: the item number).
std::vector<ProjectLine> MissingFieldLines(const std::vector<records::MissingFieldEntry>& entries,
                                           const dataobjects::NAACCRInfo& layout);

} // namespace quendle::projects
