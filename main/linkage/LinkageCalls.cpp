/*
 * Keeps one replaceable function per outside subsystem in a single function-local static, and
 * sends each Run or Open entry point through that function when it is set, else through a built-in
 * default. Each setter moves the given function in, so setting an empty one makes its entry point
 * fall back to the default again.
 */
#include "main/linkage/LinkageCalls.h"

#include "main/edits/EditConfigStore.h"
#include "main/linkage/ConsolidationReview.h"
#include "main/edits/EditRun.h"
#include "main/edits/EditState.h"

namespace quendle::linkage {

namespace {

struct Calls {
    EditsCall edits;
    StagingCall staging;
    CaseEditorCall caseEditor;
    ReviewCall review;
};

Calls& calls()
{
    // Created on first use and shared by every setter and entry point in this file.
    static Calls c;
    return c;
}

} // namespace

void setEditsCall(EditsCall call)
{
    calls().edits = std::move(call);
}

std::optional<std::int32_t> RunLinkageEdits(const EditsSubject& subject)
{
    // A replacement takes the whole call, so the configuration loading and the choice of edits
    // below are skipped.
    if (calls().edits)
        return calls().edits(subject);
    // A configuration that fails to load ends the call with no count, before any edits run.
    if (!subject.configuration.isEmpty())
        if (!edits::FillConfig(subject.configuration))
            return std::nullopt;
    // Patient and tumour together win over an abstract alone; the abstract, if any, goes along as
    // the incoming one.
    if (subject.patient && subject.tumor)
        return edits::RunConsolidatedEdits(*subject.patient, *subject.tumor, subject.abstract);
    if (subject.abstract)
        return edits::RunAbstractEdits(*subject.abstract);
    return std::nullopt;
}

QString ConsolidatedConfigName()
{
    return edits::editState().gstrConsolidatedConfig;
}

void setStagingCall(StagingCall call)
{
    calls().staging = std::move(call);
}

StagingResult RunLinkageStaging(QString& recordText, dataobjects::Tumor& tumor)
{
    if (calls().staging)
        return calls().staging(recordText, tumor);
    return {true, QStringLiteral("Collaborative staging is not available.")};
}

void setCaseEditorCall(CaseEditorCall call)
{
    calls().caseEditor = std::move(call);
}

void OpenCaseEditor(std::int64_t patientId, std::int64_t absRefId, std::int64_t medRefId)
{
    if (calls().caseEditor)
        calls().caseEditor(patientId, absRefId, medRefId);
}

void setReviewCall(ReviewCall call)
{
    calls().review = std::move(call);
}

void OpenConsolidationReview(std::int64_t logId, std::int64_t patientId, std::int64_t medRefId, std::int64_t absRefId,
                             int mode, const CaseItems& caseAsRead)
{
    // Without a replacement, the review falls back to ShowLog with the same arguments.
    if (calls().review)
        calls().review(logId, patientId, medRefId, absRefId, mode, caseAsRead);
    else
        ShowLog(logId, patientId, medRefId, absRefId, mode, caseAsRead);
}

} // namespace quendle::linkage
