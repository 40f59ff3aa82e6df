#pragma once

#include "logic_engine/consolidation/AuditCheckpoints.h"
#include "logic_engine/consolidation/DirectiveParser.h"
#include "logic_engine/consolidation/DirectiveTable.h"
#include "logic_engine/base/OrderedDictionary.h"
#include "logic_engine/base/UserNotifier.h"
#include "platform/db/StatementCache.h"
#include "platform/script/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendle::db {
class Connection;
class Recordset;
}
namespace quendle::dataobjects {
class NAACCRInfo;
class Patient;
class Tumor;
class Abstracts;
}

namespace quendle::fennick {

// The log title of a temporary value-grid column: "Temp" and its number after the layout's fields.
QString TempFieldName(int field, int fieldCount);

// Value-grid rows with a fixed meaning.
inline constexpr int kChosenRow = 0;
inline constexpr int kExistingRow = 1;
inline constexpr int kIncomingRow = 2;
// The field line of a log (the row argument of AddLog).
inline constexpr int kFieldLine = -1;
// A candidate entry marked for removal; CleanupEmpties drops such entries.
inline constexpr int kEmptyEntry = -1;

// Dispositions of a field.
enum FieldDispositionCode : int { UpdateField = 0, DoNotUpdateField = 1, ManualReviewField = 2 };

// The log of one field: a table of cells, row 0 the field line, row 1 the titles, row r + 1 the
// value-grid row r. Each grid keeps the positions of its own fixed columns, so that logging
// into one field's grid never depends on which grid was built last.
struct LogGrid {
    std::vector<std::vector<Variant>> cells; // [row][column]
    int abstractColumn = 0;
    int chosenColumn = 1;
    int commentColumn = 3;
    int helpColumn = 4;

    int rowCount() const { return static_cast<int>(cells.size()); }
    int columnCount() const { return cells.empty() ? 0 : static_cast<int>(cells[0].size()); }
    const Variant& at(int row, int column) const { return cells.at(size_t(row)).at(size_t(column)); }
};

// The per-field companion of the value grid.
struct FieldState {
    Variant disposition;                 // Empty until the field's rules run; else 0, 1 or 2
    std::optional<LogGrid> fieldLog;     // built at the field's first log entry
    Variant goldenReporters;             // comma-separated source codes in rank order
    Variant facilityTypeRanks;           // comma-separated facility-type codes in rank order
    Variant directiveText;               // the field's directives string
    std::vector<int> candidateRows;      // value-grid rows still in play; empty = none
};

// One cached hierarchy of tblHierarchy.
struct HierarchyEntry {
    QString fieldName;
    QString hierarchyString;
    QStringList codes;
    bool beginningCodeWins = false;
};

// The outcome of the simulation of one field.
struct SimulationResult {
    QString actualResult;      // Chosen as text; "(null)" for Null
    QString directives;
    QString dispositionText;   // "UpdateDatabase", "DoNotUpdateDatabase", "ManualReview" or ""
    std::optional<LogGrid> log;
};


// The consolidation engine: builds the value grid of a patient's abstracts, runs the rule table
// through the directives, and writes the chosen values and the audit. One engine per calling
// thread; the state of the last run stays readable until the next one.
//
// A directive (see DirectiveTable.h) works through the public state below: the value grid
// (Value, Chosen), its field's FieldState (Disposition, CandidateRows, its log), the log services
// (AddLog, AddLogField, AddLogFromMatch, LogComment, LogChosen with the grid's own column
// positions), the value tests (IsUnknown, CountUniques), GetFieldDisposition, GetOriginalAbstracts,
// the hierarchies and FillerSetting. Eliminations mark entries kEmptyEntry and store
// CleanupEmpties of the list.
class ConsolidationEngine {
public:
    // directives: the procedures the rule table's keywords run (the program's engine uses
    // standardDirectives() of ConsolidationEntry.h).
    explicit ConsolidationEngine(const DirectiveTable& directives);
    ~ConsolidationEngine();

    // --- Connections (not owned): the linkage-rules database (rules, hierarchies, ranks, audit)
    // and the validation-code database (HOSPCODES).
    void setLinkageRulesConnection(std::shared_ptr<db::Connection> connection);
    void setCatValsConnection(std::shared_ptr<db::Connection> connection);
    db::Connection* linkageRulesConnection() const { return m_rules.get(); }
    db::Connection* catValsConnection() const { return m_catVals.get(); }
    // The checkpoints kept off the audit's commits on the linkage-rules connection; null when none.
    const AuditCheckpoints* auditCheckpoints() const { return m_checkpoints.get(); }
    // Where the run's error boxes go (not owned); none = logged only.
    void setNotifier(UserNotifier* notifier) { m_notifier = notifier; }

    // The tumour and patient actions of a linkage disposition (see ValueRules.h).
    static void GetConsolidateActions(const QString& linkageDisposition, QString& tumorAction,
                                      QString& patientAction);

    // --- The run.
    // Consolidates the abstract incomingAbstractId into the patient and, unless the linkage said
    // New, the linked tumour; changes the record objects in memory. tumorDisposition is the
    // linkage disposition on entry and the tumour outcome on return. Errors are shown through
    // the error sink, never thrown; after one the outcomes and the log ID are as passed in.
    void Consolidate(std::int32_t incomingAbstractId, dataobjects::Patient& existingPatient,
                     dataobjects::Tumor& existingTumor, dataobjects::Abstracts& abstracts,
                     db::Recordset& historicalAbstractIds, const dataobjects::NAACCRInfo& layout,
                     QString& tumorDisposition, QString& patientDisposition, std::int32_t& consolidationLogId,
                     std::int32_t linkedMedRefId);
    // The engine-level parts of a run, also used by tests.
    void Preprocess(std::int32_t incomingAbstractId, dataobjects::Patient& existingPatient,
                    dataobjects::Tumor& existingTumor, dataobjects::Abstracts& abstracts,
                    db::Recordset& historicalAbstractIds, const dataobjects::NAACCRInfo& layout,
                    std::int32_t linkedMedRefId);
    void RunRules();
    QString GetFieldDirectives(const QString& abstractFieldName);
    void RunFieldRules(const QString& fieldName, const QString& directivesText);
    // Writes the audit, then the values to update on the record objects given (null = that record
    // is left alone), and only then hands back the two outcome texts and the audit's log ID: a
    // failure on the way leaves all three as the caller passed them.
    void PostProcess(QString& tumorDisposition, QString& patientDisposition, std::int32_t& consolidationLogId,
                     std::int32_t incomingAbstractId, std::int32_t linkedMedRefId, dataobjects::Tumor* existingTumor,
                     dataobjects::Patient* existingPatient);

    // --- The simulation of one field over a scenario of tblScenario / qryScenarioData. Failures
    // are shown, logged on the field line and make the field manual review.
    SimulationResult SimulateConsolidation(std::int32_t scenarioId, const dataobjects::NAACCRInfo& layout);
    // Builds the run state from the scenario; answers the scenario's field name and index.
    void SimulatePreprocess(std::int32_t scenarioId, QString& fieldName, int& fieldIndex);

    // --- State of the run, for the directives.
    const dataobjects::NAACCRInfo& layout() const { return *m_layout; }
    bool hasLayout() const { return m_layout != nullptr; }
    int fieldCount() const { return m_fieldCount; }
    int facilityTypeColumn() const { return m_fieldCount + 1; }
    int suffixColumn() const { return m_fieldCount + 2; }
    int nameRestColumn() const { return m_fieldCount + 3; }
    int lastRow() const { return static_cast<int>(m_valueGrid.size()) - 1; }
    bool consolidateTumor() const { return m_consolidateTumor; }
    bool consolidatePatient() const { return m_consolidatePatient; }
    std::int32_t linkedTumorMedRefId() const { return m_linkedTumorMedRefId; }

    // ValueGrid[row, field]; rows 0 Chosen, 1 Existing, 2 Incoming, 3.. historical.
    Variant& Value(int row, int field);
    const Variant& Value(int row, int field) const;
    Variant& Chosen(int field) { return Value(kChosenRow, field); }
    FieldState& Field(int field);
    const FieldState& Field(int field) const;
    std::vector<int>& CandidateRows(int field) { return Field(field).candidateRows; }
    const std::vector<int>& PatientRows() const { return m_patientRows; }
    const std::vector<int>& TumorRows() const { return m_tumorRows; }
    // The unreduced row list of a field: patient rows first, then tumour rows; else 2226.
    std::vector<int> GetOriginalAbstracts(int fieldIndex) const;
    // The field index of a name (0 when the layout has none).
    int IndexOfName(const QString& name) const;
    // The log title of a field or temporary column.
    QString FieldTitle(int field) const;

    // FillerSetting: set by Filler for the field being run, cleared when its run ends.
    bool hasFiller() const { return m_fillerSet; }
    const Variant& fillerValue() const { return m_fillerValue; }
    void setFiller(const Variant& value) { m_fillerSet = true; m_fillerValue = value; }
    void clearFiller() { m_fillerSet = false; m_fillerValue = Variant(); }

    // --- Log grid.
    // Builds the field's log when missing and, for a match field name not yet a title, inserts
    // a column at insertAt (-1 = after the column after Chosen) holding that field's values;
    // matchFieldIndex -1 = looked up by name (and written back). Stores the grid.
    LogGrid& AddLogField(int fieldIndex, const QString& matchFieldName = {}, int insertAt = -1,
                         int* matchFieldIndex = nullptr);
    // Appends text (and a help code, -1 = none) to the cell of value-grid row `row` (-1 = the
    // field line) in `column` (-1 = by title matchFieldName, written back).
    void AddLog(int fieldIndex, int row, int& column, const Variant& logText, std::int32_t helpCode,
                const QString& matchFieldName = {});
    // Appends text to the rows of `rows` (empty = the field's candidates, written back) whose
    // cell under the title matchFieldName equals matchValue ignoring case.
    void AddLogFromMatch(int fieldIndex, const Variant& matchValue, const QString& matchFieldName, int column,
                         const Variant& logText, std::int32_t helpCode, std::vector<int>& rows);
    // Column positions of the field's log (of a fresh grid when it has none yet).
    int CommentColumn(int fieldIndex) const;
    int ChosenColumn(int fieldIndex) const;
    // Shorthand: text into the Comment (or Chosen) column of row (kFieldLine = field line).
    void LogComment(int fieldIndex, int row, const Variant& text, std::int32_t helpCode);
    void LogChosen(int fieldIndex, int row, const Variant& text, std::int32_t helpCode);

    // --- Dispatch.
    bool RunDirective(const QString& fieldName, const QString& directiveName, std::optional<QStringList>& parameters);
    void EliminateUnknowns(int fieldIndex, bool logEliminations);
    static std::vector<int> CleanupEmpties(const std::vector<int>& list, int& removedCount);

    // --- Value tests and counting.
    int IsUnknown(const Variant& value, int fieldIndex) const;
    Variant UnknownValue(int fieldIndex) const;
    // Distinct values of a field over rows; see the counting rules in ValueTests.h. counts and
    // groups may be null (a new dictionary is then used; groups is needed only with a group).
    OrderedDictionary CountUniques(int fieldIndex, const std::vector<int>& rows, const QString& groupFieldName = {},
                                   OrderedDictionary* groups = nullptr);
    OrderedDictionary& CountUniquesInto(int fieldIndex, const std::vector<int>& rows, OrderedDictionary& counts,
                                        const QString& groupFieldName, OrderedDictionary* groups);

    // --- Disposition.
    int GetFieldDisposition(int fieldIndex);

    // --- Hierarchies (tblHierarchy, cached for the engine's life).
    // Makes the hierarchy of name current, reading it once; returns its cache position.
    int InitHierarchy(const QString& hierarchyName, bool* beginningCodeWins = nullptr);
    const HierarchyEntry& HierarchyAt(int position) const { return m_hierarchies.at(size_t(position)); }
    const QStringList& CurrentHierarchy() const { return m_currentHierarchy; }
    void SetCurrentHierarchy(QStringList codes) { m_currentHierarchy = std::move(codes); }
    // The position of the first code of the current hierarchy that equals value exactly (letter
    // case counts, nothing trimmed; a number or Null equals no code); raises 2050 when none does.
    int GetHierarchyValue(const Variant& value) const;

    // --- Reporter and facility-type ranks.
    void GetGoldenReporters();
    void GetFacilityTypeRanks();
    void GetFacilityTypeForRepHosp();
    // The distinct reporting hospitals of the abstract rows, ignoring case, in row order.
    QStringList ReportingHospitals() const;

    // Builds an empty grid for `rows` abstract rows over layout (the simulation and tests).
    void ResetGrid(const dataobjects::NAACCRInfo& layout, int historicalCount);

private:
    LogGrid FreshGrid(int fieldIndex) const;
    Variant ExistingLabel(int fieldIndex) const;
    bool KnownOverUnknown(const QString& fieldName);
    void Show(const Notice& notice) const;
    void FillRow(int row, dataobjects::Abstracts& abstracts);
    void WriteAudit(std::int32_t& consolidationLogId, std::int32_t incomingAbstractId, std::int32_t linkedMedRefId);
    // The audit rows of a group of fields through the driver (PostgreSQL), or of every logged
    // field at once directly (SQLite).
    void WriteAuditFields(const std::vector<int>& fields, std::int32_t aid, const QVariant& stamp);
    void WriteAuditFieldsDirect(const std::vector<int>& fields, std::int32_t aid, const QVariant& stamp);
    // A field's audit values after the run's key: its title, disposition, directives, and the
    // chosen, existing and incoming values, as they are stored.
    std::array<QVariant, 6> AuditFieldValues(int field) const;
    // Runs an audit statement kept prepared on the linkage-rules connection, through the
    // connection and its checks: a lost session fails as the connection's ConnectionLost error,
    // any other failure names the table. The result is read before the next statement.
    QSqlQuery& RunAudit(const QString& sql, const QVariantList& params, const QString& table);
    // An audit statement kept prepared on the linkage-rules connection, for the SQLite road,
    // which binds and steps it directly (a file has no session to lose).
    QSqlQuery& AuditStatement(const QString& sql);

    const DirectiveTable& m_directives;
    std::shared_ptr<db::Connection> m_rules;
    std::shared_ptr<db::Connection> m_catVals;
    UserNotifier* m_notifier = nullptr;
    db::StatementCache m_auditStatements;
    // The audit's grid statements of 1, 2, 4 .. 1024 rows, as the cache above holds them.
    std::array<QSqlQuery*, 11> m_gridStatements{};
    std::u16string m_auditText; // a grid's lines as JSON, kept between runs for its capacity
    // A group's grid lines in UTF-8 (each line's end, field key and row), kept for their capacity.
    struct AuditLines {
        std::string text;
        std::vector<std::size_t> ends;
        std::vector<std::int64_t> fieldIds;
        std::vector<int> rows;
    } m_auditLines;
    std::unique_ptr<AuditCheckpoints> m_checkpoints; // on m_rules: declared after it, gone before it

    const dataobjects::NAACCRInfo* m_layout = nullptr;
    // The field index of each name asked, with the run it was looked up in.
    struct NamedIndex {
        int index = 0;
        std::uint64_t run = 0;
    };
    mutable QHash<QString, NamedIndex> m_indexOfName;
    std::uint64_t m_run = 0; // counts the runs (and simulations), each over its own layout
    int m_fieldCount = 0;
    bool m_consolidateTumor = false;
    bool m_consolidatePatient = false;
    std::int32_t m_linkedTumorMedRefId = 0;
    std::vector<std::vector<Variant>> m_valueGrid; // [row][field]
    std::vector<FieldState> m_fields;              // [field]
    std::vector<int> m_patientRows;
    std::vector<int> m_tumorRows;
    std::vector<std::int32_t> m_rowAbsRefIds;       // AbsRefID per value-grid row (rows 2..)
    // The log label of each abstract row with the AbsRefID value it was made from.
    mutable std::vector<std::optional<std::pair<Variant, Variant>>> m_rowLabels;
    // The log label of the existing row (other, tumour and patient fields) with the key it shows.
    mutable std::array<std::optional<std::pair<Variant, Variant>>, 3> m_existingLabels;
    bool m_fillerSet = false;
    Variant m_fillerValue;
    // Logs of the last run, emptied into new ones so that their cells are not allocated again.
    mutable std::vector<LogGrid> m_spareLogs;
    std::vector<HierarchyEntry> m_hierarchies;
    QStringList m_currentHierarchy;
};

} // namespace quendle::fennick
