// The steps of a consolidation run around the field rules: building the value grid from the
// record objects, the rule table, the rankings, hierarchies, the result and its audit, and the
// simulation of one field.
#include "logic_engine/consolidation/ConsolidationEngine.h"

#include "logic_engine/base/EngineError.h"
#include "logic_engine/consolidation/DirectStatement.h"
#include "logic_engine/consolidation/HierarchyText.h"
#include "logic_engine/consolidation/ValueRules.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <array>
#include <bit>
#include <string>
#include <string_view>

namespace quendle::fennick {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Separates the parts of the texts built for notices and for error comments written to a field's
// log.
Variant trimmedCell(const dataobjects::FieldValue& v)
{
    // A present value becomes its trimmed text, so a value of only spaces turns into an empty
    // string and not Null; only an unset value gives Null.
    return v ? Variant(vb::trim(*v)) : Variant::null();
}

Variant fromQVariant(const QVariant& v)
{
    // Null and invalid values both come back as Null, so a database NULL and a missing column read
    // alike.
    if (v.isNull() || !v.isValid())
        return Variant::null();
    // The three integer kinds are read as 64-bit and cast to int, doubles stay doubles, and every
    // other type (text, dates, booleans, unsigned kinds) is kept as its text.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return Variant(static_cast<int>(v.toLongLong()));
    case QMetaType::Double:
        return Variant(v.toDouble());
    default:
        return Variant(v.toString());
    }
}

// Written as held: text unchanged, numbers as decimal text, Empty or Null as Null.
QVariant auditValue(const Variant& v)
{
    // The null QVariant is given the string type so the driver binds it as a text NULL for the
    // audit's text columns.
    if (v.isEmpty() || v.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    // Everything else is written through vb::textOf, so a number is stored as its decimal text.
    return vb::textOf(v);
}

// Keeps the record object in stored forms while the engine reads or writes it.
class StoredForms {
public:
    // Remembers whether the object showed display values, then switches it to stored values for
    // the life of this guard. A null pointer is allowed and makes both ends do nothing.
    explicit StoredForms(dataobjects::RecordObject* r) : m_r(r), m_was(r ? r->DisplayValues() : false)
    {
        if (m_r)
            m_r->SetDisplayValues(false);
    }
    ~StoredForms()
    {
        // Puts back the remembered setting, also when the scope is left by an exception, so the
        // caller's object ends as it began.
        if (m_r)
            m_r->SetDisplayValues(m_was);
    }

private:
    // May be null; not owned.
    dataobjects::RecordObject* m_r;
    // The DisplayValues setting found at construction, restored by the destructor.
    bool m_was;
};

// The number a string holds for the AbsRefID comparison (numeric equality); nullopt when none.
std::optional<qint64> idOf(const dataobjects::FieldValue& v)
{
    // An unset value has no number.
    if (!v)
        return std::nullopt;
    bool ok = false;
    // Surrounding spaces are ignored and the whole rest must be an integer: " 42 " gives 42, "007"
    // gives 7, and "4a" gives nullopt. Two IDs therefore match when their numbers match, not their
    // text.
    const qint64 n = v->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Appends a log cell's text inside a JSON string. A tab inside a cell would shift the review
// window's columns: it becomes a space.
void appendJsonCell(std::u16string& out, QStringView text)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    const char16_t* const data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Characters that need no escape are not copied one by one: each run is appended whole when a
    // character that needs handling, or the end, is reached.
    qsizetype plain = 0; // start of the run of characters copied as they are
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i];
        // Any character from 0x20 up, other than a quote or a backslash, goes out unchanged,
        // including characters above 0x7F, which JSON allows inside strings.
        if (u >= 0x20 && u != u'"' && u != u'\\')
            continue;
        // Flushes the run before the special character, then the run restarts after it.
        out.append(data + plain, size_t(i - plain));
        plain = i + 1;
        if (u == u'\t') {
            out += u' ';
        } else if (u == u'"' || u == u'\\') {
            out += u'\\';
            out += u;
        } else {
            out += u"\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    // The last run, from the last special character (or the start) to the end.
    out.append(data + plain, size_t(n - plain));
}

// One step of the consolidation audit. PostgreSQL refuses to go on after a failed statement, so
// there each step is a scope of its own that a failure undoes alone; SQLite goes on as it is,
// where a savepoint would copy every page the step touches.
template <typename Work>
void inStep(db::Connection& c, Work&& work)
{
    // On PostgreSQL the step runs through db::atomically, so a failed statement undoes only this
    // step and the audit's enclosing transaction can still commit the earlier steps.
    if (c.engine() == db::Engine::PostgreSQL)
        db::atomically(c, std::forward<Work>(work));
    else
        work();
}

[[noreturn]] void failWith(const QSqlError& error, const QString& what)
{
    // Raises an AppError whose text starts with the given step or table name, followed by the
    // driver's own error text.
    throw AppError(-2147467259, QStringLiteral("Quendle"), what + QStringLiteral(": ") + error.text());
}

[[noreturn]] void failQuery(const QSqlQuery& q, const QString& what)
{
    // Reports the last error of the given query, named by `what`.
    failWith(q.lastError(), what);
}

db::Connection& connectionNamed(db::Connection* c, const QString& name)
{
    // Runs inside guarded, so a failure is reported under "GetConnection" with help context 10021.
    return guarded(QStringLiteral("GetConnection"), HelpRule::Replace, 10021, [&]() -> db::Connection& {
        // A missing connection raises error 941, naming the connection by the caller's label.
        if (!c)
            throw EngineError::raised(941, QStringLiteral("GetConnection"),
                                      name + QStringLiteral(" ADO Connection is nothing."), 10021);
        // A connection that was closed is opened again with its own connection string before it is
        // handed out.
        if (!c->isOpen())
            c->open(c->connectionString());
        return *c;
    });
}

} // namespace

// --- The run -------------------------------------------------------------------------------

void ConsolidationEngine::GetConsolidateActions(const QString& linkageDisposition, QString& tumorAction,
                                                QString& patientAction)
{
    // Forwards to the free function of the same name, which maps a linkage disposition to a tumour
    // and a patient action.
    fennick::GetConsolidateActions(linkageDisposition, tumorAction, patientAction);
}

void ConsolidationEngine::Consolidate(std::int32_t incomingAbstractId, dataobjects::Patient& existingPatient,
                                      dataobjects::Tumor& existingTumor, dataobjects::Abstracts& abstracts,
                                      db::Recordset& historicalAbstractIds, const dataobjects::NAACCRInfo& layout,
                                      QString& tumorDisposition, QString& patientDisposition,
                                      std::int32_t& consolidationLogId, std::int32_t linkedMedRefId)
{
    try {
        QString tumorAction;
        QString patientAction;
        // tumorDisposition arrives as the linkage disposition that picks the actions; PostProcess
        // later overwrites it with the tumour outcome.
        GetConsolidateActions(tumorDisposition, tumorAction, patientAction);
        // Only the exact action "Consolidate" turns consolidation on; any other text leaves it off
        // for that record.
        m_consolidateTumor = tumorAction == QLatin1String("Consolidate");
        m_consolidatePatient = patientAction == QLatin1String("Consolidate");

        // Without a linked MedRefID no tumour can be chosen, so only the patient can be
        // consolidated.
        if (linkedMedRefId == 0) {
            m_consolidateTumor = false;
        } else {
            // A tumour set left past its end is moved to its first row before it is read.
            if (existingTumor.IsEOF())
                existingTumor.MoveFirst();
            // Still at the end means the set has no rows: no tumour to consolidate.
            if (existingTumor.IsEOF()) {
                m_consolidateTumor = false;
            } else if (idOf(existingTumor.Fields(QStringLiteral("MedRefID"))) != qint64(linkedMedRefId)) {
                existingTumor.MoveFirst();
                existingTumor.Find(dataobjects::Criterion::equal(QStringLiteral("MedRefID"), linkedMedRefId));
                // Not finding the linked tumour is an error (137) that ends the run, not a quiet
                // skip.
                if (existingTumor.IsEOF())
                    throw EngineError::raised(137, QStringLiteral("ConsolidateRules.Consolidate"),
                                              QStringLiteral("Expected to find tumor with MedRefID ")
                                                  + QString::number(linkedMedRefId),
                                              10021);
            }
        }
        // With no patient row there is nothing to write patient values into.
        if (existingPatient.IsEOF())
            m_consolidatePatient = false;

        // The order is fixed: Preprocess fills the value grid and the rankings, RunRules decides
        // each field from that grid, and PostProcess writes the audit and the chosen values. The
        // record pointers are null when consolidation was switched off, so PostProcess cannot
        // write to them.
        Preprocess(incomingAbstractId, existingPatient, existingTumor, abstracts, historicalAbstractIds, layout,
                   linkedMedRefId);
        RunRules();
        PostProcess(tumorDisposition, patientDisposition, consolidationLogId, incomingAbstractId, linkedMedRefId,
                    m_consolidateTumor ? &existingTumor : nullptr, m_consolidatePatient ? &existingPatient : nullptr);
    } catch (...) {
        // Any failure is turned into an EngineError so it can be shown with its source, number and
        // help context.
        const EngineError e = passOnCurrent(QString());
        // A lost connection is no fault of the run: it goes to the caller as it is, which ends its
        // work (its transaction went with the session) and names the loss once.
        if (db::isConnectionLost(e))
            throw e;
        // Other errors end here in a notice and are not thrown on, so the caller's disposition and
        // log ID stay as they were.
        Notice n;
        n.text = QStringLiteral("Consolidate") + kCrLf + e.description() + QLatin1Char('(')
            + QString::number(displayNumber(e.number())) + QLatin1Char(')');
        n.title = e.source();
        n.icon = Notice::Icon::Critical;
        n.helpButton = true;
        n.helpFile = kHelpFile;
        n.helpContext = e.helpContext();
        Show(n);
    }
}

void ConsolidationEngine::FillRow(int row, dataobjects::Abstracts& abstracts)
{
    // Grid columns are the layout's field numbers from 1; only abstract fields are copied, and
    // every other cell of the row keeps what it held.
    for (int f = 1; f <= m_fieldCount; ++f)
        if (m_layout->IsAbstractField(f))
            m_valueGrid[size_t(row)][size_t(f)] = trimmedCell(abstracts.Fields(f));
}

void ConsolidationEngine::Preprocess(std::int32_t incomingAbstractId, dataobjects::Patient& existingPatient,
                                     dataobjects::Tumor& existingTumor, dataobjects::Abstracts& abstracts,
                                     db::Recordset& historicalAbstractIds, const dataobjects::NAACCRInfo& layout,
                                     std::int32_t linkedMedRefId)
{
    try {
        // The count sizes the grid before any row is read, so it must be known up front.
        const int h = historicalAbstractIds.recordCount();
        // The grid is sized from the count: a forward-only recordset cannot give it.
        if (h < 0)
            throw AppError(3251, QStringLiteral("Quendle"),
                           QStringLiteral("Current Recordset does not support this operation."));
        // The linked tumour of this run only: a kept value of an earlier run would label and
        // select rows of another tumour.
        m_linkedTumorMedRefId = m_consolidateTumor ? linkedMedRefId : 0;
        // Sizes the grid for h historical rows before any cell is written.
        ResetGrid(layout, h);
        // All three objects are read in stored form and returned to their own setting when
        // Preprocess ends, also on error.
        StoredForms patientForms(&existingPatient), tumorForms(&existingTumor), abstractForms(&abstracts);

        // Fills the existing-values row. A field counts as a tumour field first, so it reaches the
        // patient branch only when it is not a tumour field; cells of parts not being consolidated
        // stay as ResetGrid left them.
        for (int f = 1; f <= m_fieldCount; ++f) {
            if (layout.IsTumorField(f)) {
                if (m_consolidateTumor)
                    m_valueGrid[kExistingRow][size_t(f)] = trimmedCell(existingTumor.Fields(f));
            } else if (layout.IsPatientField(f) && m_consolidatePatient) {
                m_valueGrid[kExistingRow][size_t(f)] = trimmedCell(existingPatient.Fields(f));
            }
        }

        // One pass over the abstracts: position by AbsRefID.
        QHash<qint64, int> byId;
        // One walk over the abstracts maps each numeric AbsRefID to its bookmark; when an ID
        // occurs twice the first row keeps it, and rows with no numeric ID are left out.
        for (abstracts.MoveFirst(); !abstracts.IsEOF(); abstracts.MoveNext()) {
            if (const auto id = idOf(abstracts.Fields(QStringLiteral("absrefid"))); id && !byId.contains(*id))
                byId.insert(*id, abstracts.Bookmark());
        }
        // Shows the message and then raises error 5, so every caller of this lambda ends
        // Preprocess.
        auto notAttached = [&](const QString& text) {
            Notice n;
            n.text = text;
            n.icon = Notice::Icon::Critical;
            Show(n);
            throw AppError(5, kRuntimeSource, text);
        };
        // The incoming abstract must be among the patient's abstracts.
        if (!byId.contains(incomingAbstractId))
            notAttached(QStringLiteral("Incoming Abstract, AbsRefID = ") + QString::number(incomingAbstractId)
                        + QStringLiteral(" is not attached to the selected Patient."));
        // Jumps straight to the bookmark found above, without searching the abstracts again.
        abstracts.MoveTo(byId.value(incomingAbstractId));
        FillRow(kIncomingRow, abstracts);
        m_rowAbsRefIds[kIncomingRow] = incomingAbstractId;

        // The incoming row is always the first candidate for both patient and tumour fields.
        m_patientRows.assign(1, kIncomingRow);
        m_tumorRows.assign(1, kIncomingRow);
        // Historical abstracts take grid rows 3, 4, … in the recordset's order.
        int row = 3;
        if (h > 0) {
            // The row number advances together with the recordset, so each historical record keeps
            // its own row even though the abstracts are visited out of order.
            for (historicalAbstractIds.moveFirst(); !historicalAbstractIds.eof(); historicalAbstractIds.moveNext(), ++row) {
                const QVariant id = historicalAbstractIds.value(QStringLiteral("AbsRefID"));
                bool ok = false;
                const qint64 n = id.toLongLong(&ok);
                // A NULL, non-numeric or unknown AbsRefID in the history raises the not-attached
                // error.
                if (id.isNull() || !ok || !byId.contains(n))
                    notAttached(QStringLiteral("Historical Abstract, AbsRefID = ") + id.toString()
                                + QStringLiteral(" was not found to be properly attached to the selected Patient."));
                abstracts.MoveTo(byId.value(n));
                FillRow(row, abstracts);
                m_rowAbsRefIds[size_t(row)] = std::int32_t(n);
                const QVariant med = historicalAbstractIds.value(QStringLiteral("MedRefID"));
                // A historical row is a tumour candidate only when its MedRefID equals the linked
                // tumour's; m_linkedTumorMedRefId is 0 when the tumour is not consolidated, so
                // then no historical row is. Example: history MedRefIDs 5 and 9, linked 9: patient
                // rows are incoming, 3 and 4; tumour rows are incoming and 4.
                if (!med.isNull() && med.toLongLong() == m_linkedTumorMedRefId && m_linkedTumorMedRefId != 0)
                    m_tumorRows.push_back(row);
                // Every historical row is a patient candidate.
                m_patientRows.push_back(row);
            }
        }

        // Each field gets the candidate rows of its kind; a field of neither kind keeps the
        // candidates it already had.
        for (int f = 1; f <= m_fieldCount; ++f) {
            if (layout.IsTumorField(f))
                m_fields[size_t(f)].candidateRows = m_tumorRows;
            else if (layout.IsPatientField(f))
                m_fields[size_t(f)].candidateRows = m_patientRows;
            // The chosen value starts as the existing one, so a field whose rules change nothing
            // keeps its existing value.
            m_valueGrid[kChosenRow][size_t(f)] = m_valueGrid[kExistingRow][size_t(f)];
        }

        // The rankings are loaded only after the grid is filled, since the reporting hospitals and
        // their facility types are read from the patient rows.
        GetGoldenReporters();
        GetFacilityTypeRanks();
        GetFacilityTypeForRepHosp();
    } catch (...) {
        // Errors are passed on under "Preprocess" with help context 10063.
        throw passOnCurrent(QStringLiteral("Preprocess"), HelpRule::Replace, 10063);
    }
}

void ConsolidationEngine::RunRules()
{
    // A failure to read the table ends the run (the caller's error box), unlike a failing row.
    db::Connection& c = connectionNamed(m_rules.get(), QStringLiteral("LinkageRules"));
    // Only active rules, ordered by SortOrder and then RuleID; one field may have several rows,
    // and each of them runs.
    QSqlQuery q = c.exec(QStringLiteral("SELECT AbstractFieldName, DirectivesString FROM tblConsolidationRules "
                                        "WHERE active = 1 ORDER BY SortOrder, RuleID"));
    struct Rule {
        QVariant name;
        QVariant directives;
    };
    // All rule rows are read before the first rule runs, so no rule runs while this result is
    // still being read.
    std::vector<Rule> rules;
    while (q.next())
        rules.push_back({q.value(0), q.value(1)});

    for (const Rule& rule : rules) {
        const QString name = rule.name.toString();
        // The rule's name is resolved against the layout; below 1 means the layout has no such
        // field.
        const int f = IndexOfName(name);
        if (f < 1) {
            // A row for a name the layout does not hold has no field to log against.
            qWarning("Consolidation rule for a field the layout does not hold skipped: %s", qPrintable(name));
            continue;
        }
        try {
            // A rule runs only for a field of a kind being consolidated in this run.
            const bool runs = (m_consolidateTumor && m_layout->IsTumorField(f))
                || (m_consolidatePatient && m_layout->IsPatientField(f));
            if (!runs)
                throw EngineError::raised(611, QStringLiteral("ConsolidateRules.RunRules"),
                                          QStringLiteral("Field ") + name
                                              + QStringLiteral(" has a directive but is not a Patient or Tumor field.  Skipping."),
                                          6);
            // A rule row with NULL directives is the Null error (94), handled like any other
            // failing rule.
            if (rule.directives.isNull())
                throw AppError(94, kRuntimeSource, QStringLiteral("Invalid use of Null"));
            // The layout's spelling of the name is passed on, not the rule row's.
            RunFieldRules(m_layout->FieldName(f), rule.directives.toString());
        } catch (...) {
            // A failing rule ends only itself: the error goes into its field's log, the field is
            // marked for manual review, and the loop goes on to the next rule.
            const EngineError e = passOnCurrent(QString());
            if (db::isConnectionLost(e))
                throw e; // ends the run: no fault of the rule
            const QString text = kCrLf + QStringLiteral("Error. Source: ") + e.source() + kCrLf
                + QStringLiteral("RunRules") + kCrLf + e.description() + QLatin1Char('(')
                + QString::number(displayNumber(e.number())) + QLatin1Char(')');
            LogComment(f, kFieldLine, Variant(text), 6);
            m_fields[size_t(f)].disposition = Variant(int(ManualReviewField));
        }
    }
}

QString ConsolidationEngine::GetFieldDirectives(const QString& abstractFieldName)
{
    // No name, no directives.
    if (abstractFieldName.isEmpty())
        return QString();
    try {
        db::Connection& c = connectionNamed(m_rules.get(), QStringLiteral("LinkageRules"));
        // Names are matched without regard to case; when several active rows match, the first by
        // SortOrder and RuleID gives the directives.
        QSqlQuery q = c.exec(QStringLiteral("SELECT DirectivesString FROM tblConsolidationRules "
                                            "WHERE upper(AbstractFieldName) = upper(?) AND active = 1 "
                                            "ORDER BY SortOrder, RuleID"),
                             {abstractFieldName});
        // A field without an active rule has empty directives, not an error.
        if (!q.next())
            return QString();
        // A matching row whose directives are NULL raises the Null error (94).
        if (q.value(0).isNull())
            throw AppError(94, kRuntimeSource, QStringLiteral("Invalid use of Null"));
        return q.value(0).toString();
    } catch (...) {
        throw passOnCurrent(QStringLiteral("GetFieldDirectives"), HelpRule::IfNoContext, 6);
    }
}

// --- Result and audit ----------------------------------------------------------------------

void ConsolidationEngine::PostProcess(QString& tumorDisposition, QString& patientDisposition,
                                      std::int32_t& consolidationLogId, std::int32_t incomingAbstractId,
                                      std::int32_t linkedMedRefId, dataobjects::Tumor* existingTumor,
                                      dataobjects::Patient* existingPatient)
{
    // Indexed by the outcome code 0, 1 or 2: an outcome of 2 is written as "2=Manual Review".
    static const QString literal[] = {QStringLiteral("=Update Database"), QStringLiteral("=Do Not Update Database"),
                                      QStringLiteral("=Manual Review")};
    try {
        // Both outcomes start at 1 and change only by a field's disposition.
        int tumor = 1;
        int patient = 1;
        // The scan stops once both outcomes are 2, since nothing can change them after that.
        for (int f = 1; f <= m_fieldCount && !(tumor == 2 && patient == 2); ++f) {
            int* outcome = nullptr;
            if (m_layout->IsTumorField(f) && m_consolidateTumor)
                outcome = &tumor;
            else if (m_layout->IsPatientField(f) && m_consolidatePatient)
                outcome = &patient;
            const Variant& d = m_fields[size_t(f)].disposition;
            // Skipped are fields of a part not being consolidated, fields with no disposition, and
            // parts already at 2.
            if (!outcome || d.isEmpty() || *outcome == 2)
                continue;
            // A 2 on any field makes the part 2; a 0 makes it 0 unless a 2 follows; any other code
            // changes nothing. Example: codes 1, 0, 1 give 0, and codes 0, 2 give 2.
            const int code = vb::cint(d);
            if (code == 2)
                *outcome = 2;
            else if (code == 0)
                *outcome = 0;
        }
        // The outcomes and the log ID reach the caller only once the audit and the record values
        // are written: a run that fails on the way leaves the caller's values, a run not done.
        std::int32_t logId = 0;
        // The audit goes first: when it fails, no record value has been changed.
        WriteAudit(logId, incomingAbstractId, linkedMedRefId);

        // Values are written in stored form; a null pointer here means that part is not
        // consolidated and its guard does nothing.
        StoredForms tumorForms(existingTumor), patientForms(existingPatient);
        for (int f = 1; f <= m_fieldCount; ++f) {
            const Variant& d = m_fields[size_t(f)].disposition;
            // Only fields with disposition 0 have their chosen value written to the record.
            if (d.isEmpty() || vb::cint(d) != 0)
                continue;
            const Variant& chosen = m_valueGrid[kChosenRow][size_t(f)];
            // A Null choice clears the field; any other value is written as its text.
            const dataobjects::FieldValue value =
                chosen.isNull() ? dataobjects::FieldValue() : dataobjects::FieldValue(vb::textOf(chosen));
            if (m_layout->IsTumorField(f)) {
                if (existingTumor)
                    existingTumor->SetField(f, value);
            } else if (m_layout->IsPatientField(f)) {
                if (existingPatient)
                    existingPatient->SetField(f, value);
            }
        }
        // The outputs are set last, all together, once every write has succeeded.
        tumorDisposition = QString::number(tumor) + literal[tumor];
        patientDisposition = QString::number(patient) + literal[patient];
        consolidationLogId = logId;
    } catch (...) {
        throw passOnCurrent(QStringLiteral("PostProcess"), HelpRule::IfNoHelpFile, 3);
    }
}

QSqlQuery& ConsolidationEngine::RunAudit(const QString& sql, const QVariantList& params, const QString& table)
{
    try {
        // Statements are prepared once and kept in m_auditStatements, keyed by their SQL.
        return m_rules->runPrepared(m_auditStatements, sql, params);
    } catch (const AppError& e) {
        // A lost session stays the connection's own error; any other failure names the table.
        if (db::isConnectionLost(e))
            throw;
        // Any other failure is raised again as a generic error whose text starts with the table's
        // name.
        throw AppError(errnum::GenericError, QStringLiteral("Quendle"), table + QStringLiteral(": ") + e.description());
    }
}

QSqlQuery& ConsolidationEngine::AuditStatement(const QString& sql)
{
    QSqlError error;
    // Comes from the same statement cache as RunAudit, ready for binding by position.
    QSqlQuery* q = m_auditStatements.prepared(m_rules->database(), sql, error);
    if (!q)
        failWith(error, sql.section(QLatin1Char(' '), 2, 2)); // the table's name
    return *q;
}

void ConsolidationEngine::WriteAudit(std::int32_t& consolidationLogId, std::int32_t incomingAbstractId,
                                     std::int32_t linkedMedRefId)
{
    // Without an open rules connection the audit fails with 3704 before anything is written.
    if (!m_rules || !m_rules->isOpen())
        throw AppError(3704, QStringLiteral("Quendle"), QStringLiteral("Operation is not allowed when the object is closed."));
    db::Connection& c = *m_rules;
    // One stamp, in the dialect's form, for the header row and every field and grid row of this
    // run.
    const QVariant stamp = c.dialect().timestampValue(QDateTime::currentDateTime());
    // One unit of work for the run's rows: thousands of rows cost one sync, not one each. A
    // failure part-way keeps what was stored before it, the rest still commits.
    db::Transaction audit(c);
    try {
        std::int32_t aid = 0;
        // The header row of the run; its key lngAID comes back through RETURNING and ties every
        // field and grid row to this run.
        inStep(c, [&] {
            QSqlQuery& run = RunAudit(
                QStringLiteral("INSERT INTO tblAuditAbstracts (lngAbsRefID, strRuleName, strDisposition, lngMedRefID, "
                               "dtmDateStamp) VALUES (?, ?, ?, ?, ?) RETURNING lngAID"),
                {incomingAbstractId, QStringLiteral("ConsolAudit"), QVariant(QMetaType(QMetaType::QString)),
                 linkedMedRefId, stamp},
                QStringLiteral("tblAuditAbstracts"));
            // No returned row means the key could not be read.
            if (!run.next())
                failQuery(run, QStringLiteral("tblAuditAbstracts"));
            aid = std::int32_t(run.value(0).toLongLong());
            // Finishing frees the result so the kept statement can be run again.
            run.finish();
        });
        // The log ID is passed out as soon as the header exists.
        consolidationLogId = aid;

        std::vector<int> logged;
        // The three numbers just past the layout's field count are checked too, so m_fields holds
        // at least m_fieldCount + 4 entries; only numbers that carry a log are written.
        for (int f = 1; f <= m_fieldCount + 3; ++f)
            if (m_fields[size_t(f)].fieldLog)
                logged.push_back(f);
        // SQLite writes straight through its own statement interface; other engines go in
        // multi-row groups.
        if (c.engine() == db::Engine::SQLite) {
            WriteAuditFieldsDirect(logged, aid, stamp);
        } else {
            // Fields go in groups: one statement for the group's field rows, one for its grids.
            // A group of the same size reuses the same prepared statement from run to run.
            constexpr size_t kFieldsPerGroup = 16;
            // Example: 40 logged fields go as groups of 16, 16 and 8, and each group is its own
            // step.
            for (size_t next = 0; next < logged.size(); next += kFieldsPerGroup) {
                const std::vector<int> group(logged.begin() + qsizetype(next),
                                             logged.begin() + qsizetype(std::min(next + kFieldsPerGroup, logged.size())));
                inStep(c, [&] { WriteAuditFields(group, aid, stamp); });
            }
        }
    } catch (...) {
        // A failure keeps the rows written before it: the transaction is still committed, and a
        // failing commit is ignored so the first error is the one that propagates.
        try {
            audit.commit();
        } catch (...) {
        }
        throw;
    }
    audit.commit();
}

namespace {

// The field rows of a group: `fields` rows of the eight columns; their keys come back with the
// title of each row.
QString fieldRowsSql(int fields)
{
    // One row of placeholders per field, in the column order that bindFieldRows binds.
    const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
    QStringList all;
    for (int r = 0; r < fields; ++r)
        all << row;
    // RETURNING gives each new row's key with its field's title, which is how each key is matched
    // back to its field.
    return QStringLiteral("INSERT INTO tblAuditConsolidationFields (lngAID, strFieldName, strDisposition, "
                          "strDirectives, strConsolidatedValue, strExistingValue, strIncomingValue, dtmDateStamp) "
                          "VALUES ")
        + all.join(QStringLiteral(", ")) + QStringLiteral(" RETURNING lngAuditConsolidationFieldID, strFieldName");
}

// Rows go in statements of a fixed size, the rest in ones of half the size and less: a few
// statement shapes serve every run, each kept prepared. calls work(first, size) per statement.
template <typename Work>
void inHalvingChunks(size_t total, size_t largest, Work&& work)
{
    // Example: 100 rows with largest 64 go as 64, 32 and 4. A size is halved until it fits what is
    // left, so with a power-of-two largest every size is a power of two, and a total of 0 makes no
    // call.
    for (size_t done = 0; done < total;) {
        size_t size = largest;
        while (size > total - done)
            size /= 2;
        work(done, size);
        done += size;
    }
}

// 64 rows of 8 values bind 512 parameters.
constexpr int kFieldRowsPerStatement = 64;  // 8 values a row
// 1024 rows of 5 values bind 5120 parameters.
constexpr int kGridRowsPerStatement = 1024; // 5 values a row, well within SQLite's 32766
static_assert(kGridRowsPerStatement == 1 << 10, "the engine keeps one grid statement per power of two to 1024");

// The statement of `rows` grid rows (a power of two up to kGridRowsPerStatement), each of its
// field key, row number, line, stamp and the run's key. Made once per size.
const QString& gridRowsSql(int rows)
{
    // Built once, on first use: the statements for 1, 2, 4, … 1024 rows, eleven in all.
    static const std::vector<QString> bySize = [] {
        std::vector<QString> all;
        for (int size = 1; size <= kGridRowsPerStatement; size *= 2) {
            QStringList values;
            for (int r = 0; r < size; ++r)
                values << QStringLiteral("(?, ?, ?, ?, ?)");
            all.push_back(QStringLiteral("INSERT INTO tblAuditConsolidationGrid (lngAuditConsolidationFieldID, intRow, "
                                         "strColumnData, dtmDateStamp, lngAID) VALUES ")
                          + values.join(QStringLiteral(", ")));
        }
        return all;
    }();
    // The number of trailing zero bits of a power of two is its place in the list: 1 is entry 0,
    // 1024 is entry 10. rows must be a power of two no larger than kGridRowsPerStatement.
    return bySize.at(size_t(std::countr_zero(unsigned(rows))));
}

// Binds the field rows of a group through bind(position from 0, value); answers the field of
// each title (which the new rows' keys come back with).
template <typename Values, typename Bind>
QHash<QString, int> bindFieldRows(const std::vector<int>& fields, std::int32_t aid, const QVariant& stamp,
                                  Values&& valuesOf, Bind&& bind)
{
    // Positions run on across the group: field k takes positions 8k to 8k+7 as key, six values and
    // stamp. The SQLite caller adds 1 because its positions start there.
    int at = 0;
    QHash<QString, int> byTitle;
    for (int f : fields) {
        const std::array<QVariant, 6> values = valuesOf(f);
        // The title is the first of the six values.
        byTitle.insert(values[0].toString(), f);
        bind(at++, QVariant(aid));
        for (const QVariant& v : values)
            bind(at++, v);
        bind(at++, stamp);
    }
    // Two fields with one title would make one key impossible to match to its field, so the group
    // fails.
    if (byTitle.size() != qsizetype(fields.size()))
        throw AppError(-2147467259, QStringLiteral("Quendle"),
                       QStringLiteral("tblAuditConsolidationFields: two logged fields have the same title."));
    return byTitle;
}

void checkKeys(const QHash<int, qint64>& idOfField, size_t fields)
{
    // Fails when fewer keys came back than rows were sent (titles that collide or a missing row)
    // or when a returned title matched no field of the group (field 0).
    if (idOfField.size() != qsizetype(fields) || idOfField.contains(0))
        throw AppError(-2147467259, QStringLiteral("Quendle"),
                       QStringLiteral("tblAuditConsolidationFields: the keys of the new rows could not be read back."));
}

// Appends a log cell in UTF-8. A tab inside a cell would shift the review window's columns: it
// becomes a space.
void appendCell(std::string& out, QStringView text)
{
    // ASCII text is written a byte per character straight into the grown buffer; the first
    // character of 0x80 or above hands the rest to Qt's UTF-8 encoding.
    const char16_t* const data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Offset of this cell in the shared buffer, so the cell can be cut back to what has already
    // been written.
    const size_t start = out.size();
    out.resize(start + size_t(n));
    char* const ascii = out.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i];
        if (u >= 0x80) {
            // The rest as the text codec writes it.
            out.resize(start + size_t(i));
            QString rest = text.sliced(i).toString();
            // Tabs in the remaining text become spaces as in the ASCII path, so "a\tb" is written
            // as "a b" either way.
            rest.replace(QLatin1Char('\t'), QLatin1Char(' '));
            const QByteArray bytes = rest.toUtf8();
            out.append(bytes.constData(), size_t(bytes.size()));
            return;
        }
        ascii[i] = u == u'\t' ? ' ' : char(u);
    }
}

} // namespace

std::array<QVariant, 6> ConsolidationEngine::AuditFieldValues(int field) const
{
    // The six values in the order of the columns strFieldName to strIncomingValue.
    const FieldState& fs = m_fields[size_t(field)];
    return {FieldTitle(field),
            auditValue(fs.disposition),
            auditValue(fs.directiveText),
            auditValue(m_valueGrid[kChosenRow][size_t(field)]),
            auditValue(m_valueGrid.size() > 1 ? m_valueGrid[kExistingRow][size_t(field)] : Variant()),
            auditValue(m_valueGrid.size() > 2 ? m_valueGrid[kIncomingRow][size_t(field)] : Variant())};
}

void ConsolidationEngine::WriteAuditFieldsDirect(const std::vector<int>& fields, std::int32_t aid,
                                                 const QVariant& stamp)
{
    // The new field row's key for each logged field, gathered over all chunks.
    QHash<int, qint64> idOfField;
    // Field rows go in chunks of 64, 32, 16 and fewer.
    inHalvingChunks(fields.size(), kFieldRowsPerStatement, [&](size_t first, size_t size) {
        const std::vector<int> chunk(fields.begin() + qsizetype(first), fields.begin() + qsizetype(first + size));
        // Wraps the prepared statement for direct binding and stepping; positions start at 1.
        DirectStatement fieldRows(AuditStatement(fieldRowsSql(int(size))),
                                  QStringLiteral("tblAuditConsolidationFields"));
        const QHash<QString, int> byTitle =
            bindFieldRows(chunk, aid, stamp, [&](int f) { return AuditFieldValues(f); },
                          [&](int at, const QVariant& v) { fieldRows.bind(at + 1, v); });
        // The rows come back in no promised order: each key is matched by its field's title.
        QHash<int, qint64> ids;
        // Each step yields one returned row: its key (column 0) and title (column 1).
        while (fieldRows.step())
            ids.insert(byTitle.value(fieldRows.columnText(1), 0), fieldRows.columnInt(0));
        // Reset so the kept statement can be run again for the next chunk or run.
        fieldRows.reset();
        checkKeys(ids, size);
        // Adds this chunk's keys to those of earlier chunks.
        idOfField.insert(ids);
    });

    // Every line of the grids, in order, each row numbered from 0 within its grid.
    AuditLines& lines = m_auditLines;
    // All lines are joined in one UTF-8 text; ends[i] is the offset just past line i, and fieldIds
    // and rows give its key and row number.
    lines.text.clear();
    lines.ends.clear();
    lines.fieldIds.clear();
    lines.rows.clear();
    // Lines follow the fields' order and, within a field, its grid rows from 0.
    for (int f : fields) {
        const LogGrid& g = *m_fields[size_t(f)].fieldLog;
        const qint64 id = idOfField.value(f);
        for (int r = 0; r < g.rowCount(); ++r) {
            const std::vector<Variant>& cells = g.cells[size_t(r)];
            for (size_t col = 0; col < cells.size(); ++col) {
                // Columns of a line are separated by tabs; tabs within a cell were turned into
                // spaces by appendCell.
                if (col > 0)
                    lines.text += '\t';
                const Variant& cell = cells[col];
                if (cell.isString())
                    appendCell(lines.text, cell.stringValue());
                else
                    appendCell(lines.text, vb::textOf(cell));
            }
            lines.ends.push_back(lines.text.size());
            lines.fieldIds.push_back(id);
            lines.rows.push_back(r);
        }
    }
    // The stamp, a text on SQLite, converted once for every row.
    const QByteArray stampText = stamp.typeId() == QMetaType::QString ? stamp.toString().toUtf8() : QByteArray();
    // Chunks of at most 1024 lines; every size is a power of two, which gridRowsSql and the slot
    // index require.
    inHalvingChunks(lines.ends.size(), kGridRowsPerStatement, [&](size_t first, size_t size) {
        // Kept by size, sparing the cache the lookup of a long text; prepared anew with the connection.
        QSqlQuery*& kept = m_gridStatements[size_t(std::countr_zero(unsigned(size)))];
        // A statement whose driver is not the connection's current driver belongs to an earlier
        // open connection and is prepared again.
        if (!kept || kept->driver() != m_rules->database().driver())
            kept = &AuditStatement(gridRowsSql(int(size)));
        DirectStatement grid(*kept, QStringLiteral("tblAuditConsolidationGrid"));
        for (size_t k = 0; k < size; ++k) {
            const size_t line = first + k;
            // The first line starts at 0; any other starts where the line before it ended.
            const size_t begin = line == 0 ? 0 : lines.ends[line - 1];
            // Line k of the chunk binds positions p to p+4: k = 2 uses 11 to 15.
            const int p = 1 + 5 * int(k);
            grid.bindInt(p, lines.fieldIds[line]);
            grid.bindInt(p + 1, lines.rows[line]);
            grid.bindUtf8(p + 2, std::string_view(lines.text).substr(begin, lines.ends[line] - begin));
            if (stampText.isNull())
                grid.bind(p + 3, stamp);
            else
                grid.bindUtf8(p + 3, std::string_view(stampText.constData(), size_t(stampText.size())));
            grid.bindInt(p + 4, aid);
        }
        // One step runs the whole multi-row insert.
        grid.step();
    });
}

void ConsolidationEngine::WriteAuditFields(const std::vector<int>& fields, std::int32_t aid, const QVariant& stamp)
{
    // Collects the group's values in binding order: eight per field.
    QVariantList values;
    const QHash<QString, int> byTitle = bindFieldRows(
        fields, aid, stamp, [&](int f) { return AuditFieldValues(f); }, [&](int, const QVariant& v) { values << v; });
    // One statement inserts the whole group's field rows.
    QSqlQuery& fieldRows =
        RunAudit(fieldRowsSql(int(fields.size())), values, QStringLiteral("tblAuditConsolidationFields"));
    // The rows come back in no promised order: each key is matched by its field's title.
    QHash<int, qint64> idOfField;
    // A title that matches no field maps to 0, which checkKeys rejects.
    while (fieldRows.next())
        idOfField.insert(byTitle.value(fieldRows.value(1).toString(), 0), fieldRows.value(0).toLongLong());
    fieldRows.finish();
    checkKeys(idOfField, fields.size());

    // The group's grids go in one statement: each grid's lines as one JSON array, which the
    // database spreads into rows numbered from 0 in array order, one part of a UNION ALL per grid.
    const QString part = QStringLiteral(
        "(SELECT CAST(? AS BIGINT), CAST(t.n - 1 AS INTEGER), t.line, CAST(? AS TIMESTAMP), "
        "CAST(? AS BIGINT) FROM jsonb_array_elements_text(CAST(? AS JSONB)) WITH ORDINALITY AS t(line, n) ORDER BY t.n)");
    QStringList parts;
    for (size_t i = 0; i < fields.size(); ++i)
        parts << part;
    values.clear();
    // A member buffer reused for each field's JSON text.
    std::u16string& lines = m_auditText;
    for (int f : fields) {
        const LogGrid& g = *m_fields[size_t(f)].fieldLog;
        lines.clear();
        // One JSON array per field, one string element per grid row.
        lines += u'[';
        for (int r = 0; r < g.rowCount(); ++r) {
            if (r > 0)
                lines += u',';
            lines += u'"';
            for (int col = 0; col < g.columnCount(); ++col) {
                // The JSON escape \t puts a real tab between columns in the stored line; tabs
                // inside a cell became spaces.
                if (col > 0)
                    lines += u"\\t";
                const Variant& cell = g.at(r, col);
                if (cell.isString())
                    appendJsonCell(lines, cell.stringValue());
                else
                    appendJsonCell(lines, vb::textOf(cell));
            }
            lines += u'"';
        }
        lines += u']';
        // Bound in the order of the part's placeholders.
        values << idOfField.value(f) << stamp << aid << QString::fromUtf16(lines.data(), qsizetype(lines.size()));
    }
    // One part per field, joined by UNION ALL: a group of 16 fields is one insert. A field whose
    // grid has no rows gives "[]" and adds no row.
    RunAudit(QStringLiteral("INSERT INTO tblAuditConsolidationGrid (lngAuditConsolidationFieldID, intRow, "
                            "strColumnData, dtmDateStamp, lngAID) ") +
                 parts.join(QStringLiteral(" UNION ALL ")),
             values, QStringLiteral("tblAuditConsolidationGrid"))
        .finish();
}

// --- Rankings ------------------------------------------------------------------------------

QStringList ConsolidationEngine::ReportingHospitals() const
{
    // The distinct, non-blank RepHosp values of the patient rows, in row order; duplicates are
    // compared without regard to case and the first spelling stays.
    QStringList hospitals;
    QSet<QString> seen;
    const int r = IndexOfName(QStringLiteral("RepHosp"));
    // A layout without a RepHosp field has no reporting hospitals.
    if (r < 1)
        return hospitals;
    for (int row : m_patientRows) {
        const Variant& v = m_valueGrid[size_t(row)][size_t(r)];
        if (v.isNull() || v.isEmpty())
            continue;
        const QString text = vb::textOf(v);
        if (text.isEmpty() || seen.contains(text.toUpper()))
            continue;
        seen.insert(text.toUpper());
        hospitals << text;
    }
    return hospitals;
}

namespace {

// Groups rows of (FieldName, SourceCode) ordered by field name and rank into lists per field.
void storeRankLists(ConsolidationEngine& e, QSqlQuery& q, Variant FieldState::*member)
{
    // Rows must arrive grouped by field name; the codes of consecutive rows with the same name are
    // joined by commas. Example: (A, x), (A, y), (B, z) give A "x,y" and B "z".
    QString current;
    QString list;
    bool any = false;
    // Stores the list gathered for the current name; names the layout does not hold are dropped.
    auto store = [&] {
        if (!current.isEmpty()) {
            const int f = e.IndexOfName(current);
            if (f > 0)
                e.Field(f).*member = Variant(list);
        }
    };
    while (q.next()) {
        if (q.value(0).isNull())
            throw AppError(94, kRuntimeSource, QStringLiteral("Invalid use of Null"));
        const QString name = q.value(0).toString();
        // `any` tells the first row apart, since no name has been seen before it.
        if (!any || name != current) {
            store();
            if (q.value(1).isNull())
                throw AppError(94, kRuntimeSource, QStringLiteral("Invalid use of Null"));
            current = name;
            list = q.value(1).toString();
            any = true;
        } else {
            list += QLatin1Char(',') + q.value(1).toString();
        }
    }
    // Stores the last group, which no change of name ended.
    if (any)
        store();
}

QString placeholders(int n)
{
    // Example: 3 gives "?,?,?" and 0 gives an empty string.
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QLatin1Char(','));
}

} // namespace

void ConsolidationEngine::GetGoldenReporters()
{
    // Loads rank type 1 for the fixed code and the reporting hospitals into each field's
    // goldenReporters.
    guarded(QStringLiteral("GetGoldenReporters"), HelpRule::IfNoHelpFile, 10080, [&] {
        db::Connection& c = connectionNamed(m_catVals.get(), QStringLiteral("CatVals"));
        // The fixed code comes first in the IN list, so the list is never empty even without
        // reporting hospitals.
        QVariantList params{1, QStringLiteral("AZXCDT")};
        const QStringList hospitals = ReportingHospitals();
        for (const QString& h : hospitals)
            params << h;
        // The codes are matched as the hospital codes are (ignoring case), bound as values.
        QSqlQuery q = c.exec(QStringLiteral("SELECT FieldName, SourceCode FROM SourceRanking WHERE RankTypeID = ? "
                                            "AND upper(SourceCode) IN (upper(?)")
                                 + QString(QStringLiteral(",upper(?)")).repeated(int(hospitals.size()))
                                 + QStringLiteral(") ORDER BY FieldName, Rank"),
                             params);
        // Rows are ordered by field name and then rank, so each field's list is in rank order.
        storeRankLists(*this, q, &FieldState::goldenReporters);
    });
}

void ConsolidationEngine::GetFacilityTypeRanks()
{
    // Loads every field's rank type 2 list, with no filter by hospital, into facilityTypeRanks.
    guarded(QStringLiteral("GetFacilityTypeRanks"), HelpRule::IfNoHelpFile, 10080, [&] {
        db::Connection& c = connectionNamed(m_catVals.get(), QStringLiteral("CatVals"));
        QSqlQuery q = c.exec(QStringLiteral("SELECT FieldName, SourceCode FROM SourceRanking WHERE RankTypeID = ? "
                                            "ORDER BY FieldName, Rank"),
                             {2});
        storeRankLists(*this, q, &FieldState::facilityTypeRanks);
    });
}

void ConsolidationEngine::GetFacilityTypeForRepHosp()
{
    guarded(QStringLiteral("GetFacilityTypeForRepHosp"), HelpRule::IfNoHelpFile, 10055, [&] {
        db::Connection& c = connectionNamed(m_catVals.get(), QStringLiteral("CatVals"));
        const QStringList hospitals = ReportingHospitals();
        if (hospitals.isEmpty())
            return; // no reporting hospital: nothing to look up
        // The abstracts keep a facility's code with other leading zeros than the hospital table
        // may: codes that differ only in them are one facility.
        const auto key = [](const QString& code) { return db::Dialect::codeWithoutLeadingZeros(code).toUpper(); };
        QVariantList params;
        for (const QString& h : hospitals)
            params << key(h);
        // Hospital rows with a blank FacilityType are left out; codes are compared in the same
        // form on both sides, without leading zeros and in upper case.
        QSqlQuery q = c.exec(QStringLiteral("SELECT value, FacilityType FROM HOSPCODES WHERE NOT (") +
                                 db::Dialect::isBlank(QStringLiteral("FacilityType")) + QStringLiteral(") AND upper(") +
                                 db::Dialect::withoutLeadingZeros(QStringLiteral("value")) + QStringLiteral(") IN (") +
                                 placeholders(int(hospitals.size())) + QLatin1Char(')'),
                             params);
        const int r = IndexOfName(QStringLiteral("RepHosp"));
        // The grid column that receives each row's facility type.
        const int column = facilityTypeColumn();
        // Each hospital row writes its facility type into every patient row whose RepHosp has the
        // same key; a later row with the same key overwrites an earlier one.
        while (q.next()) {
            const QString value = key(q.value(0).toString());
            for (int row : m_patientRows) {
                const Variant& cell = m_valueGrid[size_t(row)][size_t(r)];
                if (!cell.isNull() && key(vb::textOf(cell)) == value)
                    m_valueGrid[size_t(row)][size_t(column)] = fromQVariant(q.value(1));
            }
        }
    });
}

// --- Hierarchies ---------------------------------------------------------------------------

int ConsolidationEngine::InitHierarchy(const QString& hierarchyName, bool* beginningCodeWins)
{
    return guarded(QStringLiteral("InitHierarchy"), HelpRule::IfNoHelpFile, 10055, [&]() -> int {
        // Hierarchies already loaded in this engine are found by name without regard to case and
        // not read again.
        for (size_t i = 0; i < m_hierarchies.size(); ++i) {
            if (m_hierarchies[i].fieldName.compare(hierarchyName, Qt::CaseInsensitive) == 0) {
                // Becomes the hierarchy that GetHierarchyValue searches until the next
                // InitHierarchy.
                m_currentHierarchy = m_hierarchies[i].codes;
                // The out value is optional: a null pointer skips it.
                if (beginningCodeWins)
                    *beginningCodeWins = m_hierarchies[i].beginningCodeWins;
                return int(i);
            }
        }
        db::Connection& c = connectionNamed(m_rules.get(), QStringLiteral("LinkageRulesDB"));
        // When several rows match, the first by HierarchyID is used.
        QSqlQuery q = c.exec(QStringLiteral("SELECT HierarchyString, BeginningCodeWins FROM tblHierarchy "
                                            "WHERE upper(FieldName) = upper(?) ORDER BY HierarchyID"),
                             {hierarchyName});
        // An unknown hierarchy raises error 1941.
        if (!q.next())
            throw EngineError::raised(1941, QStringLiteral("InitHierarchy"),
                                      hierarchyName + QStringLiteral(" not found in table Hierarchy."), 10055);
        if (q.value(0).isNull() || q.value(1).isNull())
            throw AppError(94, kRuntimeSource, QStringLiteral("Invalid use of Null"));
        HierarchyEntry entry;
        entry.fieldName = hierarchyName;
        entry.hierarchyString = q.value(0).toString();
        // Any non-zero value means the beginning code wins.
        entry.beginningCodeWins = q.value(1).toLongLong() != 0;
        entry.codes = ExplodeHierarchyFromString(entry.hierarchyString, hierarchyName);
        m_currentHierarchy = entry.codes;
        if (beginningCodeWins)
            *beginningCodeWins = entry.beginningCodeWins;
        // Cached, so the returned index stays valid for this entry.
        m_hierarchies.push_back(std::move(entry));
        return int(m_hierarchies.size() - 1);
    });
}

int ConsolidationEngine::GetHierarchyValue(const Variant& value) const
{
    return guarded(QStringLiteral("GetHierarchyValue"), HelpRule::IfNoHelpFile, 10055, [&]() -> int {
        // Only text and Empty are looked up, Empty as the empty string; numbers and Null always
        // raise error 2050.
        if (value.isString() || value.isEmpty()) {
            const QString text = value.isEmpty() ? QString() : value.stringValue();
            // The match is exact and case-sensitive and gives the position: with codes A, B, C the
            // value "B" gives 1.
            for (int i = 0; i < m_currentHierarchy.size(); ++i)
                if (m_currentHierarchy[i] == text)
                    return i;
        }
        throw EngineError::raised(2050, QStringLiteral("GetHierarchyValue"),
                                  QStringLiteral("value ") + (value.isNull() ? QString() : vb::textOf(value))
                                      + QStringLiteral(" not found in the hierarchy."),
                                  10055);
    });
}

// --- Simulation ----------------------------------------------------------------------------

void ConsolidationEngine::SimulatePreprocess(std::int32_t scenarioId, QString& fieldName, int& fieldIndex)
{
    try {
        // The scenario ID is narrowed to a 16-bit integer through vb::cint before it is used as a
        // key.
        const std::int16_t id = vb::cint(Variant(static_cast<int>(scenarioId)));
        db::Connection& c = connectionNamed(m_rules.get(), QStringLiteral("LinkageRules"));
        QSqlQuery s = c.exec(QStringLiteral("SELECT FieldName FROM tblScenario WHERE ScenarioID = ?"), {int(id)});
        // An unknown scenario raises error 1001.
        if (!s.next())
            throw EngineError::raised(1001, QStringLiteral("SimulatePreprocess"),
                                      QStringLiteral("ScenarioID not found in tblScenario: ") + QString::number(id), 10091);
        // The field whose rules the simulation runs.
        fieldName = s.value(0).toString();
        QSqlQuery d = c.exec(QStringLiteral("SELECT FieldName, fieldvalue FROM qryScenarioData WHERE ScenarioID = ? "
                                            "ORDER BY SortOrder, ScenarioDataID"),
                             {int(id)});
        struct Item {
            QString field;
            Variant value;
        };
        std::vector<Item> items;
        // The data rows in SortOrder, ScenarioDataID order, with their values converted as the
        // grid holds them.
        while (d.next())
            items.push_back({d.value(0).toString(), fromQVariant(d.value(1))});
        // A scenario without data raises error 1002.
        if (items.empty())
            throw EngineError::raised(1002, QStringLiteral("SimulatePreprocess"),
                                      QStringLiteral("ScenarioID not found in qryScenarioData: ") + QString::number(id),
                                      10091);
        // Rows per field restart at 1 whenever the field name changes.
        int maxRow = 0;
        {
            QString previous;
            int row = 0;
            // Example: fields A, A, B give rows 1, 2, 1, so maxRow is 2; a name that returns after
            // another starts again at 1.
            for (size_t i = 0; i < items.size(); ++i) {
                row = (i == 0 || items[i].field != previous) ? 1 : row + 1;
                previous = items[i].field;
                maxRow = std::max(maxRow, row);
            }
        }
        // Rows beyond the first two are passed on as history rows, then the grid is resized to
        // exactly maxRow + 1 rows, each with m_fieldCount + 4 columns.
        ResetGrid(*m_layout, std::max(maxRow - 2, 0));
        m_valueGrid.resize(size_t(maxRow + 1), std::vector<Variant>(size_t(m_fieldCount + 4)));
        m_rowAbsRefIds.resize(size_t(maxRow + 1), 0);
        {
            QString previous;
            int row = 0;
            int f = 0;
            // The same walk as above now writes each value into its row and its field's column;
            // names the layout does not hold are skipped.
            for (size_t i = 0; i < items.size(); ++i) {
                if (i == 0 || items[i].field != previous) {
                    f = IndexOfName(items[i].field);
                    row = 1;
                } else {
                    ++row;
                }
                previous = items[i].field;
                if (f > 0)
                    m_valueGrid[size_t(row)][size_t(f)] = items[i].value;
            }
        }
        std::vector<int> rows;
        for (int r = 1; r <= maxRow; ++r)
            rows.push_back(r);
        // Every scenario row is a candidate for both patient and tumour fields, and for the
        // simulated field.
        m_patientRows = rows;
        m_tumorRows = rows;
        fieldIndex = IndexOfName(fieldName);
        if (fieldIndex > 0)
            m_fields[size_t(fieldIndex)].candidateRows = rows;
        QString previous;
        // For each named field the chosen value starts as the existing row's value, as in
        // Preprocess.
        for (size_t i = 0; i < items.size(); ++i) {
            if (i == 0 || items[i].field != previous) {
                const int f = IndexOfName(items[i].field);
                if (f > 0)
                    m_valueGrid[kChosenRow][size_t(f)] = m_valueGrid[kExistingRow][size_t(f)];
            }
            previous = items[i].field;
        }
    } catch (...) {
        throw passOnCurrent(QStringLiteral("SimulatePreprocess"), HelpRule::IfNoContext, 10091);
    }
}

SimulationResult ConsolidationEngine::SimulateConsolidation(std::int32_t scenarioId,
                                                            const dataobjects::NAACCRInfo& layout)
{
    SimulationResult result;
    QString fieldName;
    int f = 0;
    try {
        // Sets the layout and field count that SimulatePreprocess and the rules read, and starts a
        // new run.
        m_layout = &layout;
        ++m_run;
        m_fieldCount = layout.FieldCount();
        SimulatePreprocess(scenarioId, fieldName, f);
        // Runs only the simulated field's own directives, read from the rules table.
        result.directives = GetFieldDirectives(fieldName);
        RunFieldRules(fieldName, result.directives);
    } catch (...) {
        // An error is shown and the result still returned with whatever the run reached.
        const EngineError e = passOnCurrent(QString());
        const QString number = QString::number(displayNumber(e.number()));
        Notice box;
        box.text = QStringLiteral("Source: ") + e.source() + kCrLf + QStringLiteral("SimulateConsolidation") + kCrLf
            + e.description() + QLatin1Char('(') + number + QLatin1Char(')');
        box.title = QStringLiteral("FennickHelp");
        box.icon = Notice::Icon::Critical;
        box.helpButton = true;
        box.helpFile = kHelpFile;
        box.helpContext = 10091;
        Show(box);
        // An error raised with another help file gets a second notice that points to that file's
        // own help.
        if (e.helpFile() != kHelpFile) {
            Notice low;
            low.text = QStringLiteral("SimulateConsolidation") + kCrLf + e.description() + QLatin1Char('(') + number
                + QLatin1Char(')');
            low.title = QStringLiteral("Low Level Help.  Source:") + e.source();
            low.icon = Notice::Icon::Information;
            low.helpButton = true;
            low.helpFile = e.helpFile();
            low.helpContext = e.helpContext();
            Show(low);
        }
        // Without a field (the scenario could not be read) there is nothing to log or mark.
        if (f > 0 && f < int(m_fields.size())) {
            LogComment(f, kFieldLine,
                       Variant(kCrLf + QStringLiteral("Error. Source: ") + e.source() + kCrLf
                               + QStringLiteral("SimulateConsolidation") + kCrLf + e.description() + QLatin1Char('(')
                               + number + QLatin1Char(')')),
                       10091);
            m_fields[size_t(f)].disposition = Variant(int(ManualReviewField));
        }
    }
    // The result is filled only for a known field; otherwise it is returned as it was constructed.
    if (f > 0 && f < int(m_fields.size())) {
        const Variant& d = m_fields[size_t(f)].disposition;
        if (!d.isEmpty()) {
            const QString text = vb::textOf(d);
            bool ok = false;
            const double n = text.toDouble(&ok);
            // A numeric disposition is named by its value, so "1" and "1.0" both give
            // "DoNotUpdateDatabase"; a non-numeric one, or any other number, is returned as its
            // text.
            result.dispositionText = !ok ? text
                : n == 0        ? QStringLiteral("UpdateDatabase")
                : n == 1        ? QStringLiteral("DoNotUpdateDatabase")
                : n == 2        ? QStringLiteral("ManualReview")
                                : text;
        }
        const Variant& chosen = m_valueGrid[kChosenRow][size_t(f)];
        // Null is shown as "(null)", so it can be told apart from an empty string.
        result.actualResult = chosen.isNull() ? QStringLiteral("(null)") : vb::textOf(chosen);
        result.log = m_fields[size_t(f)].fieldLog;
    }
    return result;
}

} // namespace quendle::fennick
