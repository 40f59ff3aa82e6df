/*
 * Runs the critical fields selection window. open lists the layout items numbered below 10000 and
 * all projects. chooseProject reads the chosen project's row and its stored critical fields into
 * m_project and m_fields, and the working list comes from the same read. addItem and removeItem
 * edit only the working list. save hands the ids to the store together with both rows as read, so
 * it can refuse when another user changed the project or its list in the meantime; refused then
 * reports this and reloads what is stored now.
 */
#include "main/projects/CriticalFieldSelection.h"

#include "main/core/CoreState.h"
#include "main/core/Rights.h"
#include "main/projects/ProjectStore.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/ui/Prompter.h"

#include <algorithm>

namespace quendle::projects {

namespace {
// The chosen project, by what makes it the same project: a project deleted and another defined
// under its number since is not the one the list was chosen for.
const QString kChosenProject = QStringLiteral("SELECT PROJECTID, PROJECTNAME, PROJECTTYPE FROM PROJECTS WHERE PROJECTID = ?");
// fieldsAsShown builds rows in FIELDID order under this query text, so they take the order this
// ORDER BY gives.
const QString kCriticalSet = QStringLiteral("SELECT FIELDID FROM CRITICALFIELDS WHERE PROJECTID = ? ORDER BY FIELDID");
const QString kTitle = QStringLiteral("Critical Fields Selection");
} // namespace

void CriticalFieldSelection::open()
{
    from.clear();
    // Layout fields are numbered from 1 through FieldCount inclusive.
    for (int i = 1; i <= m_layout.FieldCount(); ++i)
        if (m_layout.ItemNumber(i) < 10000)
            from.push_back({m_layout.FieldTitle(i), m_layout.ItemNumber(i)});
    // With no project chosen, addItem and save stop at projectChosen until a line is picked.
    projectId = 0;
    ProjectListRequest all;
    all.mode = 2;
    projects = ProjectLines(all);
}

void CriticalFieldSelection::clearStatus()
{
    status.clear();
    percent = -1;
}

bool CriticalFieldSelection::projectChosen()
{
    if (projectId != 0)
        return true;
    ui::prompter().msgBox("A project must be associated with critical fields.  Please select a project.",
                          ui::Buttons::OK, ui::Icon::Critical, "Project Missing");
    return false;
}

void CriticalFieldSelection::chooseProject(int line)
{
    // An out-of-range line, such as -1 when nothing is selected, changes nothing.
    if (line < 0 || line >= int(projects.size()))
        return;
    const QString text = projects[std::size_t(line)].text;
    // The label uses the text after the first tab: "P1\tLung" gives " For Lung". A line without a
    // tab is used whole.
    projectLabel = " For " + (text.contains('\t') ? text.section('\t', 1) : text);
    projectId = projects[std::size_t(line)].itemData;
    // Cleared before the read, so a project found gone leaves an empty working list.
    to.clear();
    selectedTo = -1;
    clearStatus();
    core::TickActivity();
    // Kept as read so save can detect a project deleted or redefined since it was chosen.
    m_project = db::RowsAsRead::read(*core::coreState().gconMain, kChosenProject, {qint64(projectId)});
    if (m_project.empty()) {
        refused(records::CriticalSave::ProjectGone);
        return;
    }
    to = records::LoadCriticalFields(projectId, m_layout);
    // The stored list as it was just read, the baseline a later save is checked against.
    m_fields = fieldsAsShown();
}

int CriticalFieldSelection::lineOfProject(std::int64_t id) const
{
    for (int k = 0; k < int(projects.size()); ++k)
        if (projects[std::size_t(k)].itemData == id)
            return k;
    return -1;
}

db::RowsAsRead CriticalFieldSelection::fieldsAsShown() const
{
    std::vector<int> ids;
    for (const auto& f : to)
        ids.push_back(f.fieldId);
    // Sorted so the rows match kCriticalSet's FIELDID order, however the working list is ordered.
    std::sort(ids.begin(), ids.end());
    std::vector<QVariantList> rows;
    for (const int fieldId : ids)
        rows.push_back({fieldId});
    return db::RowsAsRead(kCriticalSet, {qint64(projectId)}, std::move(rows));
}

void CriticalFieldSelection::refused(records::CriticalSave why)
{
    const int line = lineOfProject(projectId);
    // The name is the part before the tab. It falls back to the number when the project is no
    // longer listed.
    const QString name = line >= 0 ? projects[std::size_t(line)].text.section('\t', 0, 0) : QString::number(projectId);
    // Copied because projectId is reset below, before the project is chosen again.
    const std::int64_t chosen = projectId;
    switch (why) {
    case records::CriticalSave::ProjectGone:
        ui::prompter().msgBox("Project " + name + " has been deleted by another user since it was listed.\n"
                                                  "Nothing was saved.",
                              ui::Buttons::OK, ui::Icon::Critical, kTitle);
        break;
    case records::CriticalSave::ProjectChanged:
        ui::prompter().msgBox("Project " + name + " has been changed by another user since it was chosen.\n"
                                                  "Nothing was saved. The projects are shown as they are now.",
                              ui::Buttons::OK, ui::Icon::Critical, kTitle);
        break;
    default:
        ui::prompter().msgBox("The critical fields of project " + name +
                                  " have been changed by another user since they were shown.\n"
                                  "Nothing was saved. The list shows them as they are now.",
                              ui::Buttons::OK, ui::Icon::Critical, kTitle);
        break;
    }
    // The projects and the chosen project's stored list as they are now.
    ProjectListRequest all;
    all.mode = 2;
    projects = ProjectLines(all);
    projectId = 0;
    projectLabel.clear();
    to.clear();
    selectedTo = -1;
    m_project = {};
    m_fields = {};
    // The project is chosen again only if it is still listed and was not reported deleted.
    // chooseProject then shows its list as stored now.
    if (const int now = lineOfProject(chosen); now >= 0 && why != records::CriticalSave::ProjectGone)
        chooseProject(now);
}

void CriticalFieldSelection::addItem()
{
    // The project check comes before the selection check, so the missing-project message shows
    // even with no item selected.
    if (!projectChosen())
        return;
    clearStatus();
    if (selectedFrom < 0 || selectedFrom >= int(from.size()))
        return;
    const auto& item = from[std::size_t(selectedFrom)];
    // An item already in the list is only selected again, never added twice.
    for (int k = 0; k < int(to.size()); ++k)
        if (to[std::size_t(k)].fieldId == item.fieldId) {
            selectedTo = k;
            return;
        }
    to.push_back(item);
    selectedTo = int(to.size()) - 1;
}

void CriticalFieldSelection::removeItem()
{
    clearStatus();
    if (selectedTo < 0 || selectedTo >= int(to.size()))
        return;
    to.erase(to.begin() + selectedTo);
    selectedTo = -1;
}

void CriticalFieldSelection::clearList()
{
    to.clear();
    selectedTo = -1;
}

void CriticalFieldSelection::save()
{
    if (!projectChosen())
        return;
    std::vector<int> ids;
    for (const auto& f : to)
        ids.push_back(f.fieldId);
    // The callback receives progress, which the window shows through status and percent.
    const auto saved = records::SaveCriticalFields(projectId, ids, m_project, m_fields, [this](const QString& text, int pct) {
        status = text;
        percent = pct;
    });
    // After a save the baseline becomes the saved list, so the next save is checked against it. A
    // refused lock keeps the working list untouched for a retry.
    if (saved == records::CriticalSave::Saved)
        m_fields = fieldsAsShown();
    else if (saved != records::CriticalSave::LockRefused)
        refused(saved);
}

std::vector<ProjectLine> MissingFieldLines(const std::vector<records::MissingFieldEntry>& entries,
                                           const dataobjects::NAACCRInfo& layout)
{
    std::vector<ProjectLine> lines;
    // Entry 0 is skipped. Project ids 5,5,7 in entries 1..3 give: header 5, two field lines, a
    // 36-underscore separator, header 7, one field line.
    for (std::size_t k = 1; k < entries.size(); ++k) {
        const auto& e = entries[k];
        if (k == 1 || e.projectId != entries[k - 1].projectId) {
            if (k != 1)
                lines.push_back({QString(36, QLatin1Char('_')), 0});
            lines.push_back({"    *** Project: " + GetProjectName(e.projectId) + " ***", 0});
        }
        const int index = layout.IndexOfItem(e.fieldId);
        // Items the layout does not know are dropped, yet their project's header still appears.
        if (index > 0)
            lines.push_back({layout.FieldName(index) + "\t" + layout.FieldTitle(index), e.fieldId});
    }
    return lines;
}

} // namespace quendle::projects
