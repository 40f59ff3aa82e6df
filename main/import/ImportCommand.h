#pragma once

#include "main/import/NaaccrImport.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::import {

// One project of the import windows' project lists.
struct ProjectEntry {
    int projectId = 0;
    QString name;
    int type = 1; // 1 analytical, 2 non-analytical
    bool selected = false;

    QString text() const { return name + '\t' + QString::number(projectId) + '\t' + QString::number(type); }
};

// Every project, in project-number order; none when the registry has no project table yet.
std::vector<ProjectEntry> LoadProjectEntries(db::Connection& main);

// Project flags 1..20 from the chosen entries, and their count.
int ChosenProjectFlags(const std::vector<ProjectEntry>& projects, std::array<std::int16_t, 21>& flags);

// The checks and questions of the Import command before any file is touched: a file listed,
// no mix of analytical and non-analytical projects, no match with a non-analytical project, a
// project chosen, a cut-off with the match on, and the user's go-ahead. Fills the settings'
// match flag, project flags and type and the cut-off (0 without match), which also becomes the
// program's potential-match score (linkage::linkageSettings()). False: the command ends.
bool PrepareImport(ui::Prompter& prompter, const QStringList& files, const std::vector<ProjectEntry>& projects,
                   bool match, const QString& cutOff, ImportSettings& settings);

// The import window's status line after a file: the first line of its log message; a file not
// imported adds that nothing of it was saved.
QString ImportStatusLine(const ImportOutcome& outcome);

} // namespace quendle::import
