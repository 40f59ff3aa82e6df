#pragma once

// Record objects over the case tables: the API the database-backed implementation provides.
// Declarations only for now; the implementation comes with the database layer (platform/db).
//
// Model
// - One row of a record object spans the numbered tables of its kind, joined on the key:
//     Patient   PATIENTS + Patients_2            key PatientID
//     Tumor     MEDICALSUM + MEDICALSUM_2..._N   key MedRefID (N = NAACCRInfo::TumorTableCount)
//     Abstracts ABSTRACTS + Abstracts_2 + _3     key AbsRefID
//   A field lives in the table its dictionary row names (PatTable, MedTable, QndAbsTable);
//   system columns that have no dictionary row (REMARKS, PROJECT1..20, Status2, DATECREATED,
//   CaseLockedBy, ...) are reached by name, checked against the catalog once per open.
// - Fields(index) uses the dictionary index (1..FieldCount), so index f means the same field in
//   NAACCRInfo and in every record object. Fields(name) compares names without regard to case.
//   A name that is neither a field nor a column of the kind's tables, or an index outside
//   1..FieldCount, raises AppError 3265 ("Item cannot be found in the collection corresponding
//   to the requested name or ordinal."); reading a field of another kind gives Null.
// - A value is a FieldValue: Null (std::nullopt) is kept apart from the empty text.
// - DisplayValues true gives shown forms (dates mm/dd/yyyy, "H" fields without leading zeros;
//   see displayValue/storedValue in RecordText.h); false gives stored forms. Writes take the
//   form that DisplayValues names.
//
// Queries: a fetch is one SELECT per record object (the numbered tables LEFT JOINed on the key,
// the selected columns derived from the dictionary), so loading a case costs three queries
// whatever its number of tumours and abstracts. Update writes only the tables whose columns
// changed, one UPDATE each, inside the caller's transaction when one is open; the UPDATE is
// optimistic (it fails when the row changed since it was read) and the failure is raised.
// AddNew inserts a row into every numbered table of the kind with the given key.
// Every value reaches SQL as a bound parameter; criteria are typed, never SQL text.

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordText.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::dataobjects {

// One condition on a column; the column is a dictionary field or a checked system column.
struct Criterion {
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, IsNull, IsNotNull, In };
    QString column;
    Op op = Op::Equal;
    QVariant value;      // bound as a parameter
    QVariantList values; // for In
};

// Conditions joined by AND, and the order of the rows (column names, each optionally " DESC").
struct Criteria {
    std::vector<Criterion> conditions;
    QStringList orderBy;
};

// What the rows are opened for: 3 fetches a case for update, 2 prepares new rows (manual
// disposition); 1 reads only.
enum class OpenMode { ReadOnly = 1, NewRows = 2, FetchCase = 3 };

// The rows of one kind with a current row.
class RecordObject {
public:
    virtual ~RecordObject() = default;

    // Navigation. IsEOF is true when there is no current row (also after Find found nothing).
    bool IsEOF() const; // EOF (the name is a C macro)
    bool IsBOF() const;
    void MoveFirst();
    void MoveNext();
    int RecordCount() const;
    void Close();
    // A bookmark of the current row, valid until Close; MoveTo returns to it.
    int Bookmark() const;
    void MoveTo(int bookmark);

    // Makes the first row (from the first row on) matching the criterion current; IsEOF when none.
    void Find(const Criterion& criterion);

    // Values of the current row.
    FieldValue Fields(int index) const;
    FieldValue Fields(const QString& name) const;
    void SetField(int index, const FieldValue& value);
    void SetField(const QString& name, const FieldValue& value);
    // The current row as column name -> stored value (for AbstractBuffer/ConsolidatedBuffer).
    NamedValues CurrentRow() const;

    bool DisplayValues() const;
    void SetDisplayValues(bool shown);

    // Writes. AddNew starts a new row with the key (raises when the key exists); Update writes
    // the current row; CancelUpdate drops unsaved changes of the current row.
    void AddNew(std::int64_t key);
    void Update();
    void CancelUpdate();

    // Dictionary views by index, as this kind sees them.
    QString FieldName(int index) const;
    QString FieldTitle(int index) const;
    bool IsOwnField(int index) const;  // the field belongs to this kind (patient, tumour, abstract)
    QString FieldKind(int index) const; // "H" numeric without leading zeros, "X" long text, else the prompt kind
};

class Patient : public RecordObject {};

class Tumor : public RecordObject {
public:
    // The highest stored value of a column over the rows (e.g. "seqnumcentr"); Null when none.
    FieldValue MaxValue(const QString& column) const;
};

class Abstracts : public RecordObject {
public:
    QString FieldStart(int index) const;  // as text
    QString FieldLength(int index) const; // as text
    QString FieldType(int index) const;   // "D" for a date
};

class RecordObjectFactory {
public:
    RecordObjectFactory(std::shared_ptr<db::Connection> main, std::shared_ptr<const NAACCRInfo> layout);

    OpenMode openMode() const;
    void setOpenMode(OpenMode mode);

    // -1 means "not given". All -1 and no criteria: an empty set ready for AddNew.
    std::unique_ptr<Abstracts> GetAbstracts(std::int64_t absRefId, std::int64_t patientId, std::int64_t medRefId,
                                            const Criteria& criteria = {});
    std::unique_ptr<Patient> GetPatient(std::int64_t patientId);
    std::unique_ptr<Tumor> GetTumors(std::int64_t medRefId, std::int64_t patientId, const Criteria& criteria = {});

    // The next identifier of "Patients", "MedicalSum", "Abstracts", "ImportLog" or "XCHGLOG"
    // (64-bit, always above 0); raises AppError on failure.
    std::int64_t NextID(const QString& table);

    // Record texts of the current rows (type A length, dates MMDDYYYY).
    QString AbstractBuffer(const Abstracts& abstracts) const;
    QString ConsolidatedBuffer(const Patient& patient, const Tumor& tumor) const;

    std::shared_ptr<const NAACCRInfo> GetNAACCRInfo() const;
};

} // namespace quendle::dataobjects
