#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::admin {

struct MergeRun {
    QString title;
    std::int64_t id = 0;
};

inline constexpr int kMergeLogListLimit = 2000;

// The merge runs of MergeTitle, as the table returns them.
std::vector<MergeRun> MergeRuns(db::Connection& main);
// The registry case IDs of a run's cases of one disposition (at most 2000); nothing after
// "No entries found for current search.".
std::optional<std::vector<std::int64_t>> CasesByDisposition(db::Connection& main, ui::Prompter& prompter,
                                                            std::int64_t mergeId, int disposition);
// The sentence for a case of a run, found by its registry ID or (bySource) its source ID; a text
// that is not a whole number finds nothing. Nothing after "No details found for selected case.";
// an empty text for a disposition outside 1 to 4.
std::optional<QString> DescribeMergedCase(db::Connection& main, ui::Prompter& prompter, std::int64_t mergeId,
                                          const QString& caseId, bool bySource = false);
QString DispositionText(int disposition, std::int64_t regCaseId, std::int64_t srcCaseId);

} // namespace quendle::admin
