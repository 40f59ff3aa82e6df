#pragma once

#include "main/case_editor/CaseOutline.h"

#include <cstdint>
#include <functional>

namespace quendle::dataobjects {
class RecordObjectFactory;
}

namespace quendle::case_editor {

// The read-only tree of the case search. mode below 1: id is a PatientID and the tree shows the
// patient ("Pat"), the analytic projects, the tumours ("Tumor" + SeqNumCentr, expanded) with
// their projects and filed, non-analytic and void abstracts (never pending ones). mode 1 or
// more: id is an AbsRefID and the tree shows the abstract ("Tumor"), its projects of both
// types and its medical line ("Medical"). The tree is replaced only once every check passed.
// yield runs where the window lets itself repaint. 0 when built, 9 after a message.
int LoadCaseOutline(dataobjects::RecordObjectFactory& factory, std::int64_t id, std::int64_t mode, CaseOutline& tree,
                    const std::function<void()>& yield = {});

// The restructuring window's flat tree of a case: every node a child of the patient; tumour
// texts begin with a two-character sequence number ("00" when it has none) and end with
// ", M:" and the MedRefID; abstracts "A" + AbsRefID. tumorCount receives the case's tumours.
// A case without filed abstracts is told so and its tree is completed without them. 0 when
// built, 9 after a message (the tree as far as it got).
int LoadCaseStructure(dataobjects::RecordObjectFactory& factory, std::int64_t caseId, CaseOutline& tree,
                      int* tumorCount = nullptr);

} // namespace quendle::case_editor
