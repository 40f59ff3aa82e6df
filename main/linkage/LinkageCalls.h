#pragma once

// The linkage runs' calls into subsystems built apart from them. Each is one replaceable
// function: tests replace it, and the program may wire another; an empty function restores the
// default.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace quendle::dataobjects {
class Abstracts;
class Patient;
class Tumor;
} // namespace quendle::dataobjects

namespace quendle::linkage {

// The edits of a consolidated record (patient and tumour) or of one abstract: the number of
// messages, nothing when the run failed. The default runs the program's edits
// (edits::RunConsolidatedEdits, edits::RunAbstractEdits).
struct EditsSubject {
    const dataobjects::Patient* patient = nullptr; // with tumor: the consolidated record
    const dataobjects::Tumor* tumor = nullptr;
    const dataobjects::Abstracts* abstract = nullptr; // alone: that abstract; with the others: the incoming one
    QString configuration; // not empty: load this edit configuration first (FillConfig)
};
using EditsCall = std::function<std::optional<std::int32_t>(const EditsSubject&)>;
void setEditsCall(EditsCall call);
std::optional<std::int32_t> RunLinkageEdits(const EditsSubject& subject);

// The name of the edit configuration for consolidated records (empty when none is chosen).
QString ConsolidatedConfigName();

// Collaborative staging of the consolidated record text: derives the stage and, when it
// succeeds, writes the derived items into the text and the tumour object (not saved).
struct StagingResult {
    bool failed = true;
    QString errorText;
};
// The default reports "Collaborative staging is not available." as a failure, so that no
// abstract is filed unstaged.
using StagingCall = std::function<StagingResult(QString& recordText, dataobjects::Tumor& tumor)>;
void setStagingCall(StagingCall call);
StagingResult RunLinkageStaging(QString& recordText, dataobjects::Tumor& tumor);

// Shows the update-case window on a case with the abstract and tumour selected, without
// blocking. The default does nothing.
using CaseEditorCall = std::function<void(std::int64_t patientId, std::int64_t absRefId, std::int64_t medRefId)>;
void setCaseEditorCall(CaseEditorCall call);
void OpenCaseEditor(std::int64_t patientId, std::int64_t absRefId, std::int64_t medRefId);

// The items of a case's patient and of one of its tumours by dictionary index, in stored form.
using CaseItems = std::map<int, std::optional<QString>>;

// Opens the consolidation review of a run (ShowLog) without blocking: the engine's audit logId
// of the case's patient and tumour, the abstract, the mode (1: Accept and Reject), and the case's
// items as the run read them and left them (Accept writes only over the case as they say it).
// The default opens the review window.
using ReviewCall = std::function<void(std::int64_t logId, std::int64_t patientId, std::int64_t medRefId,
                                      std::int64_t absRefId, int mode, const CaseItems& caseAsRead)>;
void setReviewCall(ReviewCall call);
void OpenConsolidationReview(std::int64_t logId, std::int64_t patientId, std::int64_t medRefId, std::int64_t absRefId,
                             int mode, const CaseItems& caseAsRead);

} // namespace quendle::linkage
