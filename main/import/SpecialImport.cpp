/*
 * Imports a fixed-length special file whose records are all of one type straight into the case
 * tables: D patients, M tumours, H abstracts. Each record is cut into items by the layout's field
 * arrays. Each item goes into the Row of the case table the layout names for it, and the Row also
 * gets project flags, today's dates and derived columns. A Writer then inserts each Row after
 * checking every column against the table's catalog, and reuses prepared statements. All records
 * share one transaction. Any failure shows one message box and returns false, while a stop or a
 * lost connection is rethrown.
 */
#include "main/import/SpecialImport.h"

#include "main/core/DateHelpers.h"
#include "main/core/TerminationSignals.h"
#include "main/core/Today.h"
#include "main/records/NameKey.h"
#include "main/strings/SorvaldLibrary.h"
#include "platform/db/Connection.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/CaseTables.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"

#include <QFile>
#include <QHash>
#include <cmath>

namespace quendle::import {

using dataobjects::RecordKind;

namespace {

const QString kSource = QStringLiteral("ImportSpecialFile");

// One new row of one case table: its columns and values in order.
struct Row {
    QString table;
    QStringList columns;
    QVariantList values;
    // Case-insensitive lookup, so a column set twice under different case stays one column in the
    // INSERT.
    QHash<QString, int> index; // upper-cased column -> position

    // The first set fixes the column's position and its spelling; later sets replace only the
    // value.
    void set(const QString& column, const QVariant& value)
    {
        const QString key = column.toUpper();
        const auto it = index.constFind(key);
        if (it != index.cend()) {
            values[*it] = value;
            return;
        }
        index.insert(key, int(columns.size()));
        columns << column;
        values << value;
    }
    // A column never set reads as an empty string.
    QString text(const QString& column) const
    {
        const auto it = index.constFind(column.toUpper());
        return it == index.cend() ? QString() : values.at(*it).toString();
    }
    bool isSet(const QString& column) const { return index.contains(column.toUpper()); }
};

// A value as bound for its column: numeric columns take whole numbers (empty is Null).
QVariant bound(const QString& column, const QString& value)
{
    // Non-numeric columns are bound as text through db::textValue.
    if (!dataobjects::isNumericCaseColumn(column))
        return db::textValue(value);
    // An empty numeric value binds as a typed LongLong null.
    if (value.isEmpty())
        return QVariant(QMetaType(QMetaType::LongLong));
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    // Anything that is not a whole number, such as "12.5" or "1A", fails the file with
    // TypeMismatch naming the column.
    if (!ok)
        throw AppError(errnum::TypeMismatch, kSource, "Type mismatch: \"" + value + "\" is not a number for " + column + ".");
    return n;
}

// One per file: it caches each table's catalog columns under the upper-cased table name, and the
// prepared statements.
class Writer {
public:
    Writer(db::Connection& conn) : m_conn(conn) {}

    // The table's catalog columns, read once; a column the table lacks is refused by name.
    void checkColumn(const QString& table, const QString& column)
    {
        auto it = m_columns.find(table.toUpper());
        if (it == m_columns.end()) {
            // The table and its column list are read only the first time the table is met; an
            // unknown table raises 3078.
            if (!m_conn.tableExists(table))
                throw AppError(3078, kSource, "The table " + table + " does not exist.");
            QSet<QString> names;
            for (const QString& c : m_conn.columns(table))
                names.insert(c.toUpper());
            it = m_columns.insert(table.toUpper(), names);
        }
        // Every column is checked before the SQL text is built, so an INSERT names only columns
        // the catalog lists.
        if (!it->contains(column.toUpper()))
            throw AppError(errnum::ItemNotFound, kSource, "The table " + table + " has no column " + column + ".");
    }

    void insert(const Row& row)
    {
        for (const QString& c : row.columns)
            checkColumn(row.table, c);
        // Columns PatientID and LASTNAME give "INSERT INTO T (PatientID, LASTNAME) VALUES (?, ?)",
        // with the values bound in the same order.
        const QString sql = "INSERT INTO " + row.table + " (" + row.columns.join(", ") + ") VALUES (" +
                            QStringList(row.columns.size(), QStringLiteral("?")).join(", ") + ")";
        exec(sql, row.values);
    }

    QVariant scalar(const QString& sql, const QVariantList& values)
    {
        QSqlQuery* q = exec(sql, values);
        // No row gives an invalid QVariant, which callers test with isValid.
        const QVariant v = q->next() ? q->value(0) : QVariant();
        q->finish();
        return v;
    }

private:
    QSqlQuery* exec(const QString& sql, const QVariantList& values)
    {
        return &m_conn.runPrepared(m_cache, sql, values);
    }

    db::Connection& m_conn;
    db::StatementCache m_cache;
    QHash<QString, QSet<QString>> m_columns;
};

// The name key with a missing part counted as empty.
QString nameKey(const Row& first)
{
    return *records::nameKey(first.text("LASTNAME"), first.text("FIRSTNAME"), first.text("MIDDLENAME"));
}

} // namespace

// Trims the item, and reads a date item of at most 8 digits as month, day and year after padding
// it to 8 digits: "1022024" becomes "01022024", then "01/02/2024", which goes to ConvertDateText
// with "M". Blank items, items with any non-digit and items longer than 8 are returned trimmed.
QString SpecialItemValue(QStringView raw, bool isDate)
{
    QString v = raw.trimmed().toString();
    if (!isDate || v.isEmpty())
        return v;
    for (QChar c : v)
        if (!c.isDigit())
            return v;
    if (v.size() > 8)
        return v;
    v = v.rightJustified(8, QLatin1Char('0'));
    QString shown = v.left(2) + '/' + v.mid(2, 2) + '/' + v.mid(4);
    return core::ConvertDateText(shown, QStringLiteral("M"));
}

SpecialImport::SpecialImport(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                             const dataobjects::NAACCRInfo& layout, ui::Prompter& prompter)
    : m_conn(main), m_factory(factory), m_layout(layout), m_prompter(prompter)
{
}

bool SpecialImport::ImportSpecialFile(const FileFacts& facts, const std::array<std::int16_t, 21>& flags,
                                      const SpecialObserver& observer)
{
    // Cleared so that a success leaves no message from an earlier file.
    m_lastError.clear();
    dataobjects::FieldArrays a;
    m_layout.LoadFieldArrays(a);
    const int fieldCount = m_layout.FieldCount();
    const int length = m_layout.RecordLength(1);
    // Framing 2 puts two more bytes after each record; they are read with the record but never
    // decoded. A length of 100 reads 102 bytes.
    const int unit = facts.framing == 2 ? length + 2 : length;
    const QString type = facts.type;
    if (observer.status)
        observer.status(QStringLiteral(" Importing ..."));
    QFile file(facts.fileName);
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(errnum::FileNotFound, kSource, "Unable to open " + facts.fileName + ": " + file.errorString());
        if (observer.percent)
            observer.percent(0);
        Writer writer(m_conn);
        // Commits only after the last record, so any throw before that leaves none of the file's
        // records committed.
        db::Transaction tx(m_conn);
        // Progress is reported every 10 records, or every 1000 when the file has more than 10,000.
        const int step = facts.totalRecords > 10000 ? 1000 : 10;
        const QString today = core::Today().toString(QStringLiteral("yyyyMMdd"));
        const int tumorTables = m_layout.TumorTableCount();
        const int abstractTables = m_layout.AbstractTableCount();
        // The loop runs for the count in facts.totalRecords, not to the end of the file; a short
        // read raises 62.
        for (std::int32_t i = 1; i <= facts.totalRecords; ++i) {
            // The program is ending: the file is undone whole, as after a failure.
            core::StopPoint();
            if (observer.current && i % step == 0)
                observer.current(i);
            const QByteArray bytes = file.read(unit);
            if (bytes.size() != unit)
                throw AppError(62, kSource, QStringLiteral("Input past end of file at record %1.").arg(i));
            // No field may hold NUL: PostgreSQL cannot store it, so neither engine takes it.
            if (QByteArrayView(bytes).first(length).contains('\0'))
                throw AppError(
                    62, kSource,
                    QStringLiteral("Record %1 holds a NUL character (code 0), which no field may hold.").arg(i));
            // Only the record's first length bytes are decoded, as Windows-1252.
            const QString record = text::DecodeWindows1252(QByteArrayView(bytes).first(length));
            // Starts are 1-based, hence the -1: start 10 and length 8 take the characters at
            // zero-based positions 9 to 16.
            auto item = [&](int f) {
                return SpecialItemValue(QStringView(record).mid(a.start[size_t(f)] - 1, a.length[size_t(f)]),
                                        a.dataType[size_t(f)] == QLatin1String("D"));
            };
            // Fields with no start or no length in this layout are passed over.
            auto positioned = [&](int f) { return a.start[size_t(f)] >= 1 && a.length[size_t(f)] > 0; };
            auto setProjects = [&](Row& row) {
                // Index 0 of flags is unused; each project n gets -1 where chosen and 0 otherwise.
                for (int n = 1; n <= 20; ++n)
                    row.set(QStringLiteral("PROJECT%1").arg(n), flags[size_t(n)] == -1 ? -1 : 0);
            };

            std::vector<Row> rows;
            // Layout table numbers are 1-based; a number outside 1..count fails the file with
            // SubscriptOutOfRange naming the item.
            auto tableRow = [&](int number, int count, const QString& item) -> Row& {
                if (number < 1 || number > count)
                    throw AppError(errnum::SubscriptOutOfRange, kSource,
                                   QStringLiteral("Subscript out of range: table number %1 of item %2.").arg(number).arg(item));
                return rows[size_t(number - 1)];
            };
            if (type == "D") {
                // Both patient tables get characters 2 to 9 of the record as PatientID before any
                // field is read; a non-blank PatientID item overwrites it later.
                const QString id = record.mid(1, 8).trimmed();
                for (int t = 1; t <= 2; ++t) {
                    rows.push_back({dataobjects::caseTableName(RecordKind::Patient, t), {}, {}, {}});
                    rows.back().set(QStringLiteral("PatientID"), bound(QStringLiteral("PatientID"), id));
                }
                for (int f = 1; f <= fieldCount; ++f) {
                    const QString& name = a.fieldName[size_t(f)];
                    // Items that are not patient items, have no position, or are DatePtUpdated are
                    // passed over; that date is set to today below.
                    if (!a.patient[size_t(f)] || !positioned(f) || name.toUpper() == "DATEPTUPDATED")
                        continue;
                    const QString v = item(f);
                    // A blank PatientID item leaves the number of columns 2-9 in place.
                    if (v.isEmpty() && name.toUpper() == "PATIENTID")
                        continue;
                    // Patient items can only name table 1 or 2.
                    tableRow(a.patientTable[size_t(f)], 2, name).set(name, bound(name, v));
                }
                setProjects(rows[0]);
                // Set after the fields so that the key is built from the names just read; SOUNDEX
                // is added only when LASTNAME was set.
                rows[0].set(QStringLiteral("NAMEX"), nameKey(rows[0]));
                rows[0].set(QStringLiteral("DATECREATED"), today);
                rows[1].set(QStringLiteral("DatePtUpdated"), today);
                if (rows[0].isSet(QStringLiteral("LASTNAME")))
                    rows[0].set(QStringLiteral("SOUNDEX"), strings::GetSoundex(rows[0].text("LASTNAME")));
            } else if (type == "M") {
                // A new MedRefID is drawn for each record and set on every tumour table.
                const qint64 medRefId = m_factory.NextID(QStringLiteral("MedicalSum"));
                for (int t = 1; t <= tumorTables; ++t) {
                    rows.push_back({dataobjects::caseTableName(RecordKind::Tumor, t), {}, {}, {}});
                    rows.back().set(QStringLiteral("MedRefID"), medRefId);
                }
                for (int f = 1; f <= fieldCount; ++f) {
                    const QString& name = a.fieldName[size_t(f)];
                    if (!a.tumor[size_t(f)] || !positioned(f) || name.toUpper() == "DATETUMUPDATED")
                        continue;
                    tableRow(a.tumorTable[size_t(f)], tumorTables, name).set(name, bound(name, item(f)));
                }
                setProjects(rows[0]);
                rows[0].set(QStringLiteral("DATECREATED"), today);
                // DateTumUpdated is set only when a second tumour table exists.
                if (tumorTables >= 2)
                    rows[1].set(QStringLiteral("DateTumUpdated"), today);
            } else if (type == "H") {
                // A new AbsRefID is drawn for each record; an ABSREFID item in the file is passed
                // over, so it never replaces this id.
                const qint64 absRefId = m_factory.NextID(QStringLiteral("Abstracts"));
                for (int t = 1; t <= abstractTables; ++t) {
                    rows.push_back({dataobjects::caseTableName(RecordKind::Abstract, t), {}, {}, {}});
                    rows.back().set(QStringLiteral("AbsRefID"), absRefId);
                }
                for (int f = 1; f <= fieldCount; ++f) {
                    const QString& name = a.fieldName[size_t(f)];
                    const QString upper = name.toUpper();
                    if (a.abstractTable[size_t(f)] <= 0 || !positioned(f) || upper == "DATEFACUPDATED" ||
                        upper == "ABSREFID")
                        continue;
                    // An item that starts at position 1 is stored as "A", whatever the file holds
                    // there.
                    const QString v = a.start[size_t(f)] == 1 ? QStringLiteral("A") : item(f);
                    tableRow(a.abstractTable[size_t(f)], abstractTables, name)
                        .set(name, bound(name, v));
                }
                Row& first = rows[0];
                dataobjects::TextItems texts;
                // The layout's text fields are split out of the record and joined into the one
                // REMARKS value of the first table.
                m_layout.SplitTextFields(record, texts);
                first.set(QStringLiteral("REMARKS"), m_layout.JoinTextFields(texts));
                setProjects(first);
                first.set(QStringLiteral("NAMEX"), nameKey(first));
                first.set(QStringLiteral("DATECREATED"), today);
                first.set(QStringLiteral("Status1"), int(dataobjects::kStatusFiledNewFacility));
                first.set(QStringLiteral("StatusDate1"), today);
                bool ok = false;
                // PatientID comes from the file's item; a blank or non-numeric value fails the
                // file.
                const qint64 patientId = first.text("PatientID").toLongLong(&ok);
                if (!ok)
                    throw AppError(errnum::TypeMismatch, kSource,
                                   QStringLiteral("Type mismatch: record %1 has no PatientID number.").arg(i));
                const QString seq = first.text("SeqNumCentr");
                // Links the abstract to the patient's lowest MedRefID in MEDICALSUM, narrowed to
                // the record's SeqNumCentr when it has one; if none is found, MedRefID is 0.
                const QVariant medRefId =
                    seq.isEmpty()
                        ? writer.scalar("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? ORDER BY MedRefID",
                                        {patientId})
                        : writer.scalar("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? AND SeqNumCentr = ? "
                                        "ORDER BY MedRefID",
                                        {patientId, seq});
                first.set(QStringLiteral("MedRefID"), medRefId.isValid() ? medRefId.toLongLong() : 0);
                // DateFacUpdated is set only when a third abstract table exists.
                if (abstractTables >= 3)
                    rows[2].set(QStringLiteral("DateFacUpdated"), today);
            }
            // The rows are inserted in table order, starting with the first table.
            for (const Row& row : rows)
                writer.insert(row);
            if (observer.percent && i % step == 0)
                observer.percent(int(std::lround(100.0 * i / facts.totalRecords)));
        }
        tx.commit();
        file.close();
        if (observer.percent) {
            // Shows 100 for the finished file, then resets the bar to 0.
            observer.percent(100);
            observer.percent(0);
        }
        return true;
    } catch (const core::JobStopped&) {
        // Nothing to tell: nobody is there to read it.
        file.close();
        if (observer.status)
            observer.status(QStringLiteral(" Ready"));
        // Rethrown after closing the file and resetting the status, with no message box.
        throw;
    } catch (const AppError& e) {
        // The lost connection is the caller's to tell, once over the whole run.
        if (db::isConnectionLost(e)) {
            file.close();
            if (observer.status)
                observer.status(QStringLiteral(" Ready"));
            // Rethrown with the status reset, so that the whole file stays undone.
            throw;
        }
        // The fixed text, then the error number and its description on separate lines; it is shown
        // in the box below and kept in m_lastError.
        m_lastError = QStringLiteral("Error occurred while importing data. Nothing of this file was imported; fix "
                                     "the errors and try again.\r\n%1\r\n%2")
                          .arg(e.number())
                          .arg(e.description());
    } catch (const std::exception& e) {
        // Errors that are not AppError are reported with the number -1.
        m_lastError = QStringLiteral("Error occurred while importing data. Nothing of this file was imported; fix "
                                     "the errors and try again.\r\n-1\r\n%1")
                          .arg(QString::fromLocal8Bit(e.what()));
    }
    // The failure path: close the file, show the message, reset the status and return false.
    file.close();
    m_prompter.msgBox(m_lastError, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Special Import"));
    if (observer.status)
        observer.status(QStringLiteral(" Ready"));
    return false;
}

} // namespace quendle::import
