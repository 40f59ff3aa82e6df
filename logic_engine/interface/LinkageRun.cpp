// The linkage run: set-up on first use, the incoming abstract, the patient's tumours and the
// patient's abstracts copied into audit rows, comparison, decision, and the decision split into
// the run's outcome.
#include "logic_engine/interface/AuditWriter.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "logic_engine/interface/RowAccess.h"
#include "platform/script/VbError.h"

#include <QDateTime>

#include <limits>
#include <optional>

namespace quendle::fennick {

namespace {

// A key field of the decision text; a text that is no number raises 13.
std::int64_t keyOf(const QString& text)
{
    const std::optional<double> d = vb::parseNumber(text);
    if (!d)
        vb::raise(vb::TypeMismatch, QStringLiteral("fnkExec"));
    return vb::roundToEven(*d, std::numeric_limits<std::int64_t>::min() / 2, std::numeric_limits<std::int64_t>::max() / 2);
}

} // namespace

void LinkageEngine::fnkExec(LinkageSource& abstracts, LinkageSource& tumors, LinkageSource& facilities, bool realData,
                            LinkageOutcome& outcome, bool simulatorData)
{
    busy(true);
    Rows localAbstracts;
    Rows localTumors;
    Rows localFacilities;
    Rows* a = &localAbstracts;
    Rows* t = &localTumors;
    Rows* f = &localFacilities;
    AuditWriter* audit = nullptr;
    bool decided = false;
    // A lost connection is no failure of the run to show: it ends the run and goes to the caller.
    std::optional<AppError> lost;
    try {
        if (!m_initialized && !fnkInitialize())
            throw AppError(13000, QStringLiteral("fnkExec"),
                           QStringLiteral("Cannot open or link tables or initialize.  Quitting."));
        if (simulatorData) {
            a = abstracts.rows();
            t = tumors.rows();
            f = facilities.rows();
            if (!a || !t || !f)
                vb::raise(vb::TypeMismatch, QStringLiteral("fnkExec"));
        } else {
            auto* dbData = dynamic_cast<DbRulesData*>(m_data.get());
            if (!dbData)
                throw AppError(3704, QStringLiteral("fnkExec"),
                               QStringLiteral("The linkage audit needs the linkage-rules connection."));
            if (!m_audit)
                m_audit = std::make_unique<AuditWriter>(dbData->statements());
            audit = m_audit.get();
            const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            *a = audit->emptyRows(AuditTable::Abstracts);
            *t = audit->emptyRows(AuditTable::Tumors);
            *f = audit->emptyRows(AuditTable::ReportingHospitals);
            audit->begin();
            for (int r : agmMapFieldsFromOneRecordToAnother(QStringLiteral("Abstracts"), QStringLiteral("tblAuditAbstracts"),
                                                            abstracts, *a, {{QStringLiteral("dtmDateStamp"), Variant(now)}},
                                                            true))
                audit->insert(AuditTable::Abstracts, *a, r);
            if (rowCount(*a) == 0)
                throw AppError(3021, QStringLiteral("fnkExec"),
                               QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                              "Requested operation requires a current record."));
            const Variant aid = cell(*a, 0, QStringLiteral("lngAID"));
            for (int r : agmMapFieldsFromOneRecordToAnother(QStringLiteral("MedSums"), QStringLiteral("tblAuditTumors"),
                                                            tumors, *t, {{QStringLiteral("lngAID"), aid}}, false))
                audit->insert(AuditTable::Tumors, *t, r);
            for (int r : agmMapFieldsFromOneRecordToAnother(
                     QStringLiteral("ReportingHospitals"), QStringLiteral("tblAuditReportingHospitals"), facilities, *f,
                     {{QStringLiteral("dtmDateStamp"), Variant(now)}, {QStringLiteral("lngAID"), aid}}, false))
                audit->insert(AuditTable::ReportingHospitals, *f, r);
            a->current = 0;
        }

        t->current = 0;
        a->current = 0;
        fnkCalculateEquivalency(*a, *t, realData, *f);
        a->current = a->current < 0 ? 0 : a->current;
        const QString decision =
            fnkEvaluateResults(cellText(*a, a->current, QStringLiteral("strsitevalue")), *t, *a, realData);

        const QStringList fields = (decision + QStringLiteral(":::")).split(QLatin1Char(':'));
        const int ar = a->current;
        // An empty decision means the decision failed or found no way to decide: an error.
        const QString disposition = fields[0].isEmpty() ? QStringLiteral("Error") : fields[0];
        outcome.disposition = disposition;
        setCell(*a, ar, QStringLiteral("strDisposition"), Variant(disposition));
        outcome.ruleName = fields[1] + QLatin1Char(':');
        setCell(*a, ar, QStringLiteral("strRuleName"), Variant(outcome.ruleName));
        if (!fields[2].isEmpty()) {
            const std::int64_t medRefId = keyOf(fields[2]);
            outcome.medRefId = medRefId;
            setCell(*a, ar, QStringLiteral("lngMedRefID"), keyVariant(medRefId));
        }
        if (!fields[3].isEmpty())
            setCell(*a, ar, QStringLiteral("lngTID"), keyVariant(keyOf(fields[3])));
        const Variant aid = cell(*a, ar, QStringLiteral("lngAID"));
        if (!aid.isNull() && !aid.isEmpty())
            outcome.auditId = static_cast<std::int64_t>(vb::cdbl(aid));
        decided = true;
    } catch (const ReportedFailure&) {
    } catch (const AppError& e) {
        if (db::isConnectionLost(e))
            lost = AppError(e);
        else if (!agmShowOdbcErrors(e))
            notifier().show(textNotice(e.description()));
    } catch (const std::exception& e) {
        notifier().show(textNotice(QString::fromLocal8Bit(e.what())));
    }
    if (!decided) {
        // A run that failed never passes for a decision.
        outcome.disposition = QStringLiteral("Error");
        if (a->current >= 0 && a->current < rowCount(*a))
            setCell(*a, a->current, QStringLiteral("strDisposition"), Variant(outcome.disposition));
    }

    // Clean-up: the audit rows get what the comparison and the decision wrote, and are kept
    // whatever the outcome, unless the session was lost with them.
    if (audit && !lost) {
        try {
            for (int r = 0; r < rowCount(*a); ++r)
                audit->update(AuditTable::Abstracts, *a, r);
            for (int r = 0; r < rowCount(*t); ++r)
                audit->update(AuditTable::Tumors, *t, r);
            audit->end();
        } catch (const AppError& e) {
            if (db::isConnectionLost(e)) {
                lost = AppError(e);
            } else {
                try {
                    audit->end();
                } catch (...) {
                }
                if (!agmShowOdbcErrors(e))
                    notifier().show(textNotice(e.description()));
            }
        }
    }
    busy(false);
    if (lost) {
        // The run's audit went with the session: nothing of it is kept, nothing is shown, and
        // whoever ends the caller's work names the loss once.
        if (audit)
            audit->abandon();
        throw *lost;
    }
}

} // namespace quendle::fennick
