/*
 * Runs the two whole-registry exports. Each one counts rows with the same FROM and WHERE text it
 * later selects from, then asks through confirm. It builds a select list whose order the per-row
 * lambda relies on and hands the query to WriteRecordFile, which calls the lambda for each row and
 * recordStep's callback for progress. Any AppError thrown in the builder, the queries or a row is
 * caught inside the export and shown by reportFailure. The message names the field that was last
 * being written, which the lambdas store through a reference to a local.
 */
#include "main/extracts/DataExport.h"

#include "main/extracts/AbstractRecord.h"
#include "main/extracts/RecordFile.h"

#include "main/core/DateHelpers.h"
#include "main/core/FieldHelpers.h"
#include "main/extracts/ExtractEngine.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"


namespace quendle::extracts {

namespace {

const QString kTitle = QStringLiteral("Quendle");

// Matches the three update-date items regardless of surrounding blanks or case, and the case
// export leaves them out of its select list.
bool isSkippedUpdateDate(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    return upper == u"DATEPTUPDATED" || upper == u"DATEFACUPDATED" || upper == u"DATETUMUPDATED";
}

QString tableName(const QString& base, int number)
{
    // Follows the abstract tables' naming, so 1 gives "Patients" and 2 gives "Patients_2".
    return number > 1 ? base + u'_' + QString::number(number) : base;
}



} // namespace

QString ExportStatusCondition(bool pending, bool voids)
{
    // With pending on and voids off the result is " status1 > 99 OR status1 = 99". The abstracts
    // export wraps it in parentheses so these ORs do not mix with the ANDs of the join.
    QString where = QStringLiteral(" status1 > 99");
    if (pending)
        where += QStringLiteral(" OR status1 = 99");
    if (voids)
        where += QStringLiteral(" OR status1 = 97");
    return where;
}

DataExport::DataExport(ui::Prompter& prompter, db::Connection& main, const dataobjects::NAACCRInfo& layout,
                       Progress progress)
    : m_prompter(prompter)
    , m_main(main)
    , m_layout(layout)
    , m_progress(std::move(progress))
{
}

std::function<void(qint64)> DataExport::recordStep(qint64 count) const
{
    // The closure keeps this, so it must not be called after the DataExport is gone.
    return [this, count](qint64 i) {
        // The count is clamped to 1 so the division stays defined; record 50 of 200 gives 25
        // percent.
        progress(QStringLiteral("Extracting record  %1 of %2").arg(i).arg(count), int(i * 100 / std::max<qint64>(count, 1)));
    };
}

void DataExport::progress(const QString& label, int percent) const
{
    // With no callback set, progress reports are dropped.
    if (m_progress)
        m_progress(label, percent);
}

bool DataExport::confirm(qint64 count, const QString& fileName)
{
    // An empty selection ends the export without asking the user anything.
    if (count == 0) {
        m_prompter.msgBox(QString::fromUtf16(kNoRecordsMessage), ui::Buttons::OK, ui::Icon::Information, kTitle);
        return false;
    }
    if (m_prompter.msgBox(u' ' + QString::number(count) +
                              QStringLiteral(" records have been selected for extraction.\r\nProceed with extract?"),
                          ui::Buttons::OKCancel, ui::Icon::None, kTitle) == ui::Answer::OK)
        return true;
    // Nothing reached the file: an older one of that name is as it was.
    m_prompter.msgBox(QStringLiteral("The extract was cancelled. Nothing was written to ") + fileName + u'.',
                      ui::Buttons::OK, ui::Icon::Information, kTitle);
    return false;
}

void DataExport::reportFailure(int number, const QString& description, const QString& field)
{
    // Clears the progress display before the message box appears.
    progress({}, 0);
    ui::ShowDefaultPointer();
    QString text = QStringLiteral("Error extracting abstracts.\r\nError number: %1\r\nError description: %2\r\n")
                       .arg(number)
                       .arg(description);
    // The field is empty when the failure came before any item was written, for example from the
    // count or from the builder's constructor.
    if (!field.isEmpty())
        text += QStringLiteral("Current Field Name: ") + field;
    m_prompter.msgBox(text, ui::Buttons::OK, ui::Icon::None, kTitle);
}

bool DataExport::ExportAbstractsEx(const QString& fileName, const QString& statusCondition)
{
    QString field;
    try {
        // The same text serves both the count and the select, so the progress total matches the
        // rows read.
        const QString join = QStringLiteral(" FROM Abstracts, Abstracts_2, Abstracts_3 WHERE (") + statusCondition +
                             QStringLiteral(") AND Abstracts.AbsRefID = Abstracts_2.AbsRefID AND Abstracts_2.AbsRefID = "
                                            "Abstracts_3.AbsRefID");
        const qint64 count = m_main.scalar(QStringLiteral("SELECT count(*)") + join).toLongLong();
        if (!confirm(count, fileName))
            return false;
        AbstractRecordOptions options;
        options.skippedNames = {QStringLiteral("DATEPTUPDATED"), QStringLiteral("DATEFACUPDATED"),
                                QStringLiteral("DATETUMUPDATED")};
        // The builder is made only after the user agrees. Its constructor can throw on the layout,
        // and that lands in the catch below with the field still empty.
        const AbstractRecordBuilder builder(m_layout, options);
        progress(QStringLiteral("Selecting Records ..."), 0);
        ui::HourglassGuard hourglass;
        progress(QStringLiteral("Extracting Records ..."), 0);
        // One statement reads the three tables together, in the order of the abstracts' keys.
        WriteRecordFile(
            m_main,
            QStringLiteral("SELECT ") + builder.columns().join(u',') + join + QStringLiteral(" ORDER BY Abstracts.AbsRefID"),
            {}, fileName, [&](const QVariantList& row) { return builder.build(row, field); }, recordStep(count));
    } catch (const AppError& e) {
        reportFailure(e.number(), e.description(), field);
        return false;
    }
    progress({}, 0);
    m_prompter.msgBox(QString::fromUtf16(kExportCompleteMessage) + fileName + u'.', ui::Buttons::OK, ui::Icon::Information,
                      kTitle);
    return true;
}

bool DataExport::ExportCasesEx(const QString& fileName, int kind)
{
    QString field;
    try {
        // The record length comes from the layout for the chosen kind and gets the same bounds
        // check as in the abstract builder.
        const int length = m_layout.RecordLength(kind);
        if (length <= 0 || length > dataobjects::NAACCRInfo::MaxRecordLength)
            throw AppError(6, kTitle, QStringLiteral("Overflow: the record length is %1.").arg(length));
        const QString join = QStringLiteral(" FROM Patients, Patients_2, Medicalsum, Medicalsum_2 WHERE Patients.PatientID "
                                            "= Medicalsum.PatientID AND Patients.PatientID = Patients_2.PatientID AND "
                                            "Medicalsum.MedRefID = Medicalsum_2.MedRefID");
        const qint64 count = m_main.scalar(QStringLiteral("SELECT count(*)") + join).toLongLong();
        if (!confirm(count, fileName))
            return false;
        // Patient items come from the patient tables, tumour items from the tumour tables.
        QStringList columns;
        struct Item {
            int index;
            int column;      // -1: a constant
            QString constant;
        };
        std::vector<Item> items;
        for (int k = 1; k <= m_layout.FieldCount(); ++k) {
            // Items that start beyond the record, or that have no width, are never written.
            if (m_layout.FieldStart(k) > length || m_layout.FieldLength(k) <= 0)
                continue;
            const QString name = m_layout.FieldName(k).trimmed();
            const QString upper = name.toUpper();
            Item item{k, -1, {}};
            // Any kind other than 2 gives "A". If a constant item is also a patient or tumour
            // field, the column found below wins, because the row lambda prefers a column.
            if (upper == u"RECTYPE")
                item.constant = kind == 2 ? QStringLiteral("C") : QStringLiteral("A");
            else if (upper == u"NAACCRRECVER")
                item.constant = QStringLiteral("A");
            if (!isSkippedUpdateDate(name) && (m_layout.IsPatientField(k) || m_layout.IsTumorField(k))) {
                // Each index is taken before its name is appended, so it matches the item's place
                // in the select list.
                item.column = int(columns.size());
                columns << (m_layout.IsPatientField(k) ? tableName(QStringLiteral("Patients"), m_layout.PatientTableNumber(k))
                                                        : tableName(QStringLiteral("Medicalsum"), m_layout.TumorTableNumber(k))) +
                               u'.' + name;
            }
            // Items with neither a column nor a constant are dropped and stay blank in every
            // record.
            if (item.column >= 0 || !item.constant.isEmpty())
                items.push_back(std::move(item));
        }
        // This keeps the select list non-empty when no item maps to a column, so the query stays
        // valid; the extra column is never read.
        if (columns.isEmpty())
            columns << QStringLiteral("Patients.PatientID");
        progress(QStringLiteral("Selecting Records ..."), 0);
        ui::HourglassGuard hourglass;
        progress(QStringLiteral("Extracting Records ..."), 0);
        WriteRecordFile(
            m_main, QStringLiteral("SELECT ") + columns.join(u',') + join + QStringLiteral(" ORDER BY Medicalsum.MedRefID"),
            {}, fileName,
            [&](const QVariantList& row) {
                // Each row starts as a blank record of the kind's length, and later items
                // overwrite earlier ones where their positions overlap.
                QString record(length, u' ');
                for (const Item& item : items) {
                    field = m_layout.FieldName(item.index);
                    const QString v = item.column >= 0 ? ExportValue(m_layout, item.index, row.value(item.column))
                                                       : item.constant;
                    PlaceValue(record, m_layout.FieldStart(item.index), m_layout.FieldLength(item.index), v);
                }
                return record;
            },
            recordStep(count));
    } catch (const AppError& e) {
        reportFailure(e.number(), e.description(), field);
        return false;
    }
    progress({}, 0);
    m_prompter.msgBox(QString::fromUtf16(kExportCompleteMessage) + fileName + u'.', ui::Buttons::OK, ui::Icon::Information,
                      kTitle);
    return true;
}

} // namespace quendle::extracts
