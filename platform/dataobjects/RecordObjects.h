#pragma once

// Record objects over the case tables.
//
// Model
// - One row of a record object spans the numbered tables of its kind, joined on the key:
//     Patient   PATIENTS + Patients_2            key PatientID
//     Tumor     MEDICALSUM + MEDICALSUM_2..._N   key MedRefID (N = NAACCRInfo::TumorTableCount)
//     Abstracts ABSTRACTS + Abstracts_2 + _3     key AbsRefID
//   A field lives in the table its dictionary row names (PatTable, MedTable, QndAbsTable);
//   system columns that have no dictionary row (REMARKS, PROJECT1..20, Status2, DATECREATED,
//   CaseLockedBy, ...) are reached by name, as the catalog lists them. Writing a field of
//   another kind raises 3265. DisplayValues is true on a new object.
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
// every column of each table read once), so loading a case costs three queries whatever its
// number of tumours and abstracts. The columns of each table are read from the catalog once per
// factory. Update writes only the tables whose columns changed, one UPDATE each (an INSERT for
// a numbered table that had no row yet), inside the caller's transaction when one is open
// (joined as Update's argument says, db::Join), else inside its own so that a row spanning tables
// is written whole. The UPDATE is optimistic:
// it names the changed columns' values as read, and finding no such row raises
// db::kRowChangedError: another user changed one of them since. A stamp (SetStamp: who or when a
// row was last written) is not named: the later write's stamp stands. AddNew checks the key with one query; Update after AddNew inserts a row
// into every numbered table of the kind.
// Every value reaches SQL as a bound parameter; criteria are typed, never SQL text. Keys,
// status codes and project flags are numeric columns (isNumericCaseColumn): a value that is not
// a whole number raises AppError 13 when written there. A text longer than its field's length
// in the dictionary raises AppError 3163 when written, before anything reaches the database.

#include "platform/dataobjects/CaseTables.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordText.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::dataobjects {

// One condition on a column; the column is a dictionary field or a column of the kind's tables.
// Values are compared in stored form; numeric columns compare as numbers.
struct Criterion {
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, IsNull, IsNotNull, In };
    QString column;
    Op op = Op::Equal;
    QVariant value;      // bound as a parameter
    QVariantList values; // for In

    static Criterion equal(const QString& column, const QVariant& value) { return {column, Op::Equal, value, {}}; }
};

// Conditions joined by AND, and the order of the rows (column names, each optionally " DESC";
// Null sorts below every value on both engines).
struct Criteria {
    std::vector<Criterion> conditions;
    QStringList orderBy;

    bool empty() const { return conditions.empty(); }
};

// What the rows are opened for: 3 fetches a case for update, 2 prepares new rows (manual
// disposition); 1 reads only (Update raises).
enum class OpenMode { ReadOnly = 1, NewRows = 2, FetchCase = 3 };

namespace detail {
struct KindSchema;
struct RowData;
}

// The rows of one kind with a current row.
class RecordObject {
public:
    virtual ~RecordObject();
    RecordObject(const RecordObject&) = delete;
    RecordObject& operator=(const RecordObject&) = delete;

    RecordKind kind() const;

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

    // Values of the current row. Reading or writing without a current row raises AppError 3021.
    FieldValue Fields(int index) const;
    FieldValue Fields(const QString& name) const;
    void SetField(int index, const FieldValue& value);
    void SetField(const QString& name, const FieldValue& value);
    // SetField for a stamp every save writes (its editor, its date): Update writes it without
    // naming its value as read, so that another user's save since is no conflict for it alone.
    void SetStamp(const QString& name, const FieldValue& value);
    // The current row as column name -> stored value (for AbstractBuffer/ConsolidatedBuffer).
    NamedValues CurrentRow() const;
    // True when the current row has changes not yet written (or is new).
    bool IsChanged() const;

    bool DisplayValues() const { return m_display; }
    void SetDisplayValues(bool shown) { m_display = shown; }

    // Writes. AddNew starts a new row with the key (raises when the key exists); Update writes
    // the current row; CancelUpdate drops unsaved changes of the current row (a new row goes,
    // and the row current before AddNew is current again). A caller that undoes its whole
    // transaction on any failure may have Update join it without a savepoint (db::Join::Whole).
    void AddNew(std::int64_t key);
    void Update(db::Join join = db::Join::Savepoint);
    void CancelUpdate();
    // The current row as it stands: its values, its values as read and its changes. Update takes
    // the values it wrote as the row's values as read; when the caller's transaction is undone
    // after it, RestoreRow puts the kept row back, so that the next Update compares with the
    // values first read, not with values that were never stored.
    struct KeptRow {
        int position = -1;
        std::shared_ptr<const detail::RowData> row;
    };
    KeptRow KeepRow() const;
    void RestoreRow(const KeptRow& kept);

    // Dictionary views by index, as this kind sees them.
    QString FieldName(int index) const;
    QString FieldTitle(int index) const;
    bool IsOwnField(int index) const;  // the field belongs to this kind (patient, tumour, abstract)
    QString FieldKind(int index) const; // "H" numeric without leading zeros, "X" long text, else the prompt kind

protected:
    RecordObject(std::shared_ptr<db::Connection> connection, std::shared_ptr<const NAACCRInfo> layout,
                 std::shared_ptr<const detail::KindSchema> schema, OpenMode mode);
    const NAACCRInfo& layout() const { return *m_layout; }
    const std::vector<detail::RowData>& rows() const;
    int columnOf(const QString& name) const; // flattened column, -1 when none

private:
    friend class RecordObjectFactory;
    void load(const QString& where, const QVariantList& params, const Criteria& criteria);
    detail::RowData& current();
    const detail::RowData& current() const;
    void setColumn(int column, const FieldValue& stored);
    void fetchAhead(int at) const;

    std::shared_ptr<db::Connection> m_conn;
    std::shared_ptr<const NAACCRInfo> m_layout;
    std::shared_ptr<const detail::KindSchema> m_schema;
    OpenMode m_mode;
    std::unique_ptr<std::vector<detail::RowData>> m_rows;
    int m_pos = 0;
    int m_beforeAddNew = -1;
    bool m_display = true;
};

class Patient : public RecordObject {
    using RecordObject::RecordObject;
    friend class RecordObjectFactory;
};

class Tumor : public RecordObject {
public:
    // The highest stored value of a column over the rows (e.g. "seqnumcentr"); Null when none.
    // Numbers compare as numbers when every value is one.
    FieldValue MaxValue(const QString& column) const;

private:
    using RecordObject::RecordObject;
    friend class RecordObjectFactory;
};

class Abstracts : public RecordObject {
public:
    QString FieldStart(int index) const;  // as text
    QString FieldLength(int index) const; // as text
    QString FieldType(int index) const;   // "D" for a date

private:
    using RecordObject::RecordObject;
    friend class RecordObjectFactory;
};

class RecordObjectFactory {
public:
    // The routine that issues the next value of a named counter (the BaseIDs counters): the new
    // value, 0 when there is no such counter, below 0 when it gave up.
    using Counter = std::function<std::int64_t(const QString& counterName)>;

    RecordObjectFactory(std::shared_ptr<db::Connection> main, std::shared_ptr<const NAACCRInfo> layout,
                        Counter counter = {});
    ~RecordObjectFactory();

    OpenMode openMode() const { return m_mode; }
    void setOpenMode(OpenMode mode) { m_mode = mode; }
    void setCounter(Counter counter) { m_counter = std::move(counter); }
    db::Connection& connection() const { return *m_conn; }

    // -1 means "not given". All -1 and no criteria: an empty set ready for AddNew.
    std::unique_ptr<Abstracts> GetAbstracts(std::int64_t absRefId, std::int64_t patientId, std::int64_t medRefId,
                                            const Criteria& criteria = {});
    // -1: an empty set for a new patient.
    std::unique_ptr<Patient> GetPatient(std::int64_t patientId);
    // The one tumour, all tumours of the patient, or with both -1 and no criteria an empty set.
    std::unique_ptr<Tumor> GetTumors(std::int64_t medRefId, std::int64_t patientId, const Criteria& criteria = {});

    // The next identifier of "Patients", "MedicalSum", "Abstracts", "ImportLog" or "XCHGLOG"
    // from the counter of that name (64-bit, always above 0). Raises AppError when there is no
    // counter routine, the counter is missing, or the routine gave up.
    std::int64_t NextID(const QString& table);

    // Record texts of the current rows (type A length, dates MMDDYYYY). The abstract's project
    // flags (PROJECT1..20 = -1) become "1" at their project-id positions. A length not negative
    // builds only the text's first `length` characters.
    QString AbstractBuffer(const Abstracts& abstracts, int length = -1) const;
    QString ConsolidatedBuffer(const Patient& patient, const Tumor& tumor, int length = -1) const;
    // The same records' Windows-1252 bytes (EncodeWindows1252 of the texts), made without the texts.
    RecordBytes AbstractBytes(const Abstracts& abstracts, int length = -1) const;
    RecordBytes ConsolidatedBytes(const Patient& patient, const Tumor& tumor, int length = -1) const;

    std::shared_ptr<const NAACCRInfo> GetNAACCRInfo() const { return m_layout; }

private:
    std::shared_ptr<const detail::KindSchema> schema(RecordKind kind);

    std::shared_ptr<db::Connection> m_conn;
    std::shared_ptr<const NAACCRInfo> m_layout;
    Counter m_counter;
    OpenMode m_mode = OpenMode::FetchCase;
    std::shared_ptr<const detail::KindSchema> m_schemas[3];
};

// The project-id characters of a record text as project flags: PROJECTm = -1 for a digit 1-9
// at position m, else 0 (the import's reading). Sets the flags on the current row.
void setProjectFlagsFromRecord(RecordObject& object, const QString& projectIds);

} // namespace quendle::dataobjects
