/*
 * Installs a pending hook that re-reads the abstract by AbsRefID and stamps the window's PatientID
 * onto it. It then hands the request's tumour, disposition and sequence number, with the caller's
 * hold and filed state, to ExecuteFennickInteractive.
 */
#include "main/pending/PendingLinkage.h"

#include "main/core/RecordLayout.h"
#include "main/linkage/LinkageRun.h"
#include "main/pending/PendingHooks.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/ui/Prompter.h"

namespace quendle::pending {

void installInteractiveLinkage()
{
    setInteractiveLinkage([](const InteractiveLinkageRequest& request) {
        auto abstract = core::RecordFactory().GetAbstracts(request.absRefId, -1, -1);
        // No record object, or an empty one, means the id no longer matches a row; the message
        // names the id, and false tells the window the run did not happen.
        if (!abstract || abstract->IsEOF()) {
            ui::prompter().msgBox(QStringLiteral("The abstract %1 is no longer in the database.").arg(request.absRefId),
                                  ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
            return false;
        }
        // The run saves the abstract with the patient the window assigned.
        if (request.patientId > 0)
            abstract->SetField(QStringLiteral("PatientID"), QString::number(request.patientId));
        linkage::LinkageOutputs outputs;
        outputs.MedRefID = request.medRefId;
        outputs.Disposition = request.linkageResult;
        outputs.SeqNumCentr = request.seqNumCentr;
        linkage::ExecuteFennickInteractive(*abstract, outputs, {request.hold, request.abstractAsFiled});
        return true;
    });
}

} // namespace quendle::pending
