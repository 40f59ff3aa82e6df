#include "main/projects/CriticalFieldSelection.h"

#include "main/projects/ProjectStore.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/ui/Prompter.h"

namespace quendle::projects {

void CriticalFieldSelection::open()
{
    from.clear();
    for (int i = 1; i <= m_layout.FieldCount(); ++i)
        if (m_layout.ItemNumber(i) < 10000)
            from.push_back({m_layout.FieldTitle(i), m_layout.ItemNumber(i)});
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
    if (line < 0 || line >= int(projects.size()))
        return;
    const QString text = projects[std::size_t(line)].text;
    projectLabel = " For " + (text.contains('\t') ? text.section('\t', 1) : text);
    projectId = projects[std::size_t(line)].itemData;
    to.clear();
    selectedTo = -1;
    clearStatus();
    to = records::LoadCriticalFields(projectId, m_layout);
}

void CriticalFieldSelection::addItem()
{
    if (!projectChosen())
        return;
    clearStatus();
    if (selectedFrom < 0 || selectedFrom >= int(from.size()))
        return;
    const auto& item = from[std::size_t(selectedFrom)];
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
    records::SaveCriticalFields(projectId, ids, [this](const QString& text, int pct) {
        status = text;
        percent = pct;
    });
}

std::vector<ProjectLine> MissingFieldLines(const std::vector<records::MissingFieldEntry>& entries,
                                           const dataobjects::NAACCRInfo& layout)
{
    std::vector<ProjectLine> lines;
    for (std::size_t k = 1; k < entries.size(); ++k) {
        const auto& e = entries[k];
        if (k == 1 || e.projectId != entries[k - 1].projectId) {
            if (k != 1)
                lines.push_back({QString(36, QLatin1Char('_')), 0});
            lines.push_back({"    *** Project: " + GetProjectName(e.projectId) + " ***", 0});
        }
        const int index = layout.IndexOfItem(e.fieldId);
        if (index > 0)
            lines.push_back({layout.FieldName(index) + "\t" + layout.FieldTitle(index), e.fieldId});
    }
    return lines;
}

} // namespace quendle::projects
