/*
 * Holds one run's consolidation state. That state is a value grid of rows by m_fieldCount + 4
 * columns, per-field state (candidate rows, disposition, an optional log grid), and caches tied to
 * the run counter m_run. ResetGrid starts each run and sets the layout the other methods read.
 * RunFieldRules parses a field's directives, tries the same-value shortcut, dispatches each
 * directive through RunDirective and otherwise falls back to manual review. Log grids are built
 * lazily by FreshGrid, reusing the last run's storage, and written by AddLog and AddLogFromMatch.
 * Errors are rethrown through passOnCurrent with a method name and help code.
 */
#include "logic_engine/consolidation/ConsolidationEngine.h"

#include "logic_engine/consolidation/ValueRules.h"
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/base/EngineError.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"

namespace quendle::fennick {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Appends text to a log cell: an unwritten (Empty) cell takes it, else "; " joins it.
// Appends to a cell that already holds text without copying what it holds: a log cell grows
// one note at a time.
void appendInPlace(Variant& cell, QLatin1StringView separator, const QString& more)
{
    // Called only for a cell that already holds text.
    QString s = cell.stringValue();
    cell = Variant(); // s is now the text's only owner
    s += separator;
    s += more;
    cell = Variant(std::move(s));
}

void appendText(Variant& cell, const Variant& text)
{
    // An Empty cell takes the text as given, so a number stays a number; a text cell grows in
    // place; any other cell is turned to text with vb::textOf and then joined.
    if (cell.isEmpty())
        cell = text;
    else if (cell.isString())
        appendInPlace(cell, QLatin1StringView("; "), vb::textOf(text));
    else
        cell = Variant(vb::textOf(cell) + QStringLiteral("; ") + vb::textOf(text));
}

// Appends a help code: the first as a number, from the second on all codes joined by ",".
void appendHelp(Variant& cell, std::int32_t code)
{
    // -1 means no help code and leaves the cell alone. Codes 9 then 43 give the number 9, then
    // "9,43".
    if (code == -1)
        return;
    if (cell.isEmpty())
        cell = Variant(static_cast<int>(code));
    else if (cell.isString())
        appendInPlace(cell, QLatin1StringView(","), QString::number(code));
    else
        cell = Variant(vb::textOf(cell) + QLatin1Char(',') + QString::number(code));
}

int findTitle(const LogGrid& g, const QString& title)
{
    // Row 1 holds the column titles; the match ignores case, skips Null titles and answers the
    // first hit.
    const auto& titles = g.cells.at(1);
    for (int c = 0; c < int(titles.size()); ++c)
        if (!titles[size_t(c)].isNull() && vb::textOf(titles[size_t(c)]).compare(title, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

} // namespace

ConsolidationEngine::ConsolidationEngine(const DirectiveTable& directives) : m_directives(directives) {}

ConsolidationEngine::~ConsolidationEngine() = default;

void ConsolidationEngine::setLinkageRulesConnection(std::shared_ptr<db::Connection> connection)
{
    // Setting the same connection again keeps the cached statements and checkpointer.
    if (connection == m_rules)
        return;
    m_auditStatements.clear();
    m_gridStatements = {};
    // Dropped before m_rules is replaced: the checkpointer's destructor reads the connection it
    // holds by reference, which may be freed once m_rules lets go of it.
    m_checkpoints.reset();
    m_rules = std::move(connection);
    // Made only for an open connection; AuditCheckpoints itself stays inactive for a database it
    // cannot hook.
    if (m_rules && m_rules->isOpen())
        m_checkpoints = std::make_unique<AuditCheckpoints>(*m_rules);
}

void ConsolidationEngine::setCatValsConnection(std::shared_ptr<db::Connection> connection)
{
    m_catVals = std::move(connection);
}

void ConsolidationEngine::Show(const Notice& notice) const
{
    // Without a notifier the notice is logged; the answer is dropped either way.
    if (m_notifier)
        m_notifier->show(notice);
    else
        LoggingNotifier().show(notice);
}

// --- State -------------------------------------------------------------------------------

void ConsolidationEngine::ResetGrid(const dataobjects::NAACCRInfo& layout, int historicalCount)
{
    // The layout is kept by pointer and must outlive the run. Bumping m_run makes the run-tagged
    // IndexOfName entries stale.
    m_layout = &layout;
    ++m_run;
    m_fieldCount = layout.FieldCount();
    const int columns = m_fieldCount + 4;
    // historicalCount + 3 rows of Empty cells, one column per field plus extras: 2 historical
    // abstracts over 10 fields give 5 rows of 14 cells.
    m_valueGrid.assign(size_t(historicalCount + 3), std::vector<Variant>(size_t(columns)));
    // The last run's logs keep their storage for this run's (see FreshGrid).
    for (FieldState& f : m_fields)
        if (f.fieldLog)
            m_spareLogs.push_back(std::move(*f.fieldLog));
    // Reset only after the logs are moved out; assigning first would destroy them.
    m_fields.assign(size_t(columns), FieldState{});
    m_rowAbsRefIds.assign(size_t(historicalCount + 3), 0);
    m_rowLabels.clear();
    m_existingLabels = {};
    m_patientRows.clear();
    m_tumorRows.clear();
}

Variant& ConsolidationEngine::Value(int row, int field)
{
    // Columns run up to m_fieldCount + 3; anything outside raises AppError 9.
    if (row < 0 || row >= int(m_valueGrid.size()) || field < 0 || field > m_fieldCount + 3)
        throw AppError(9, QString(), QStringLiteral("Subscript out of range"));
    return m_valueGrid[size_t(row)][size_t(field)];
}

const Variant& ConsolidationEngine::Value(int row, int field) const
{
    // Reuses the checked version; nothing is written through it.
    return const_cast<ConsolidationEngine*>(this)->Value(row, field);
}

FieldState& ConsolidationEngine::Field(int field)
{
    // Bounded by the column count, the same as Value's field range.
    if (field < 0 || field >= int(m_fields.size()))
        throw AppError(9, QString(), QStringLiteral("Subscript out of range"));
    return m_fields[size_t(field)];
}

const FieldState& ConsolidationEngine::Field(int field) const
{
    return const_cast<ConsolidationEngine*>(this)->Field(field);
}

int ConsolidationEngine::IndexOfName(const QString& name) const
{
    // Before any ResetGrid there is no layout, and every name answers 0.
    if (!m_layout)
        return 0;
    // The rules name the same fields over and over: each spelling is looked up in the layout
    // once a run (the layout may be another one next run), its entry kept from run to run.
    const auto known = m_indexOfName.find(name);
    if (known != m_indexOfName.end() && known->run == m_run)
        return known->index;
    const int index = m_layout->IndexOfName(name);
    // A stale entry from an earlier run is overwritten in place. The map is emptied at 4096 names,
    // which keeps it from growing across runs.
    if (known != m_indexOfName.end()) {
        *known = {index, m_run};
    } else {
        if (m_indexOfName.size() >= 4096)
            m_indexOfName.clear();
        m_indexOfName.insert(name, {index, m_run});
    }
    return index;
}

QString TempFieldName(int field, int fieldCount)
{
    // Temp fields follow the layout's fields: with 10 fields, field 12 is "Temp2".
    return QStringLiteral("Temp") + QString::number(field - fieldCount);
}

QString ConsolidationEngine::FieldTitle(int field) const
{
    if (field > m_fieldCount)
        return TempFieldName(field, m_fieldCount);
    return m_layout->FieldName(field);
}

std::vector<int> ConsolidationEngine::GetOriginalAbstracts(int fieldIndex) const
{
    return guarded(QStringLiteral("GetOriginalAbstracts"), HelpRule::IfNoHelpFile, 10049, [&] {
        // Patient fields answer the patient rows and tumor fields the tumor rows. Anything else, 0
        // and Temp fields included, raises 2226.
        if (fieldIndex >= 1 && fieldIndex <= m_fieldCount) {
            if (m_layout->IsPatientField(fieldIndex))
                return m_patientRows;
            if (m_layout->IsTumorField(fieldIndex))
                return m_tumorRows;
        }
        throw EngineError::raised(2226, QStringLiteral("GetOriginalAbstracts"),
                                  QStringLiteral("Not a patient or tumor field."), 10049);
    });
}

// --- Log grid ----------------------------------------------------------------------------

LogGrid ConsolidationEngine::FreshGrid(int fieldIndex) const
{
    LogGrid g;
    const int lastRow = int(m_valueGrid.size()) - 1; // L
    // A row per value row plus one: value row r shows at log row r + 1, row 1 holds titles and row
    // 0 sits above them.
    const size_t rows = size_t(lastRow + 2);
    if (m_spareLogs.empty()) {
        g.cells.assign(rows, std::vector<Variant>(5));
    } else {
        // Each cell is written once below: the ones not set here are emptied here.
        g.cells = std::move(m_spareLogs.back().cells);
        m_spareLogs.pop_back();
        g.cells.resize(rows);
        for (size_t r = 0; r < rows; ++r) {
            std::vector<Variant>& row = g.cells[r];
            row.resize(5);
            for (size_t c = 0; c < 5; ++c)
                if (!row[c].isEmpty() && (r == 0 || (r >= 2 && c != 0 && c != 2)))
                    row[c] = Variant();
        }
    }
    auto& titles = g.cells[1];
    titles[0] = Variant(QStringLiteral("Abstract"));
    titles[1] = Variant(QStringLiteral("Chosen"));
    titles[2] = Variant(FieldTitle(fieldIndex));
    titles[3] = Variant(QStringLiteral("Comment"));
    titles[4] = Variant(QStringLiteral("Click for Help"));

    // Log row 2 exists only when lastRow is at least 1, since there are lastRow + 2 rows.
    if (lastRow >= 1) {
        g.cells[2][0] = ExistingLabel(fieldIndex);
        g.cells[2][2] = Value(kExistingRow, fieldIndex);
    }
    // Without AbsRefID in the layout (index 0 or less), labels show no id.
    const int absRef = IndexOfName(QStringLiteral("AbsRefID"));
    // Every field's log labels the abstract rows alike: each label is made once per run (again
    // only should the AbsRefID it shows have changed).
    if (m_rowLabels.size() < size_t(lastRow + 1))
        m_rowLabels.resize(size_t(lastRow + 1));
    for (int r = 2; r <= lastRow; ++r) {
        const Variant id = absRef > 0 ? Value(r, absRef) : Variant();
        std::optional<std::pair<Variant, Variant>>& cached = m_rowLabels[size_t(r)];
        // A row other than kIncomingRow with AbsRefID 57 reads r - 2, a line break, then 57.
        if (!cached || !(cached->first == id)) {
            const QString label = r == kIncomingRow ? QStringLiteral("Incoming") : QString::number(r - 2);
            cached.emplace(id, Variant(label + kCrLf + (absRef > 0 ? vb::textOf(id) : QString())));
        }
        g.cells[size_t(r + 1)][0] = cached->second;
        g.cells[size_t(r + 1)][2] = Value(r, fieldIndex);
    }
    return g;
}

Variant ConsolidationEngine::ExistingLabel(int fieldIndex) const
{
    // Made once per run for the tumour fields and once for the patient fields (again only should
    // the key it shows have changed).
    Variant key;
    // kind 0 is neither field type, 1 a tumor field keyed by m_linkedTumorMedRefId, 2 a patient
    // field keyed by the existing row's PatientID.
    int kind = 0;
    if (fieldIndex <= m_fieldCount) {
        if (m_layout->IsTumorField(fieldIndex)) {
            kind = 1;
            key = Variant(static_cast<int>(m_linkedTumorMedRefId));
        } else if (m_layout->IsPatientField(fieldIndex)) {
            kind = 2;
            const int pid = IndexOfName(QStringLiteral("PatientID"));
            key = pid > 0 ? Value(kExistingRow, pid) : Variant();
        }
    }
    std::optional<std::pair<Variant, Variant>>& cached = m_existingLabels[size_t(kind)];
    // Tumor key 12 gives "Existing", a line break, then "M=12".
    if (!cached || !(cached->first == key)) {
        QString existing = QStringLiteral("Existing");
        if (kind == 1)
            existing += kCrLf + QStringLiteral("M=") + QString::number(m_linkedTumorMedRefId);
        else if (kind == 2)
            existing += kCrLf + QStringLiteral("P=") + vb::textOf(key);
        cached.emplace(key, Variant(existing));
    }
    return cached->second;
}

LogGrid& ConsolidationEngine::AddLogField(int fieldIndex, const QString& matchFieldName, int insertAt,
                                          int* matchFieldIndex)
{
    try {
        FieldState& f = Field(fieldIndex);
        if (!f.fieldLog)
            f.fieldLog = FreshGrid(fieldIndex);
        LogGrid& g = *f.fieldLog;
        // An empty matchFieldName, or one already titled in the log, returns the log unchanged.
        if (matchFieldName.isEmpty() || findTitle(g, matchFieldName) >= 0)
            return g;
        // By default the new column goes two past the Chosen column.
        if (insertAt == -1)
            insertAt = g.chosenColumn + 2;
        // The caller may pass a cached index; -1 there is looked up and written back so the next
        // call skips the lookup.
        int matchIndex = matchFieldIndex ? *matchFieldIndex : -1;
        if (matchIndex == -1) {
            matchIndex = IndexOfName(matchFieldName);
            if (matchFieldIndex)
                *matchFieldIndex = matchIndex;
        }
        // insertAt may equal columnCount, which appends at the end; column 0 is never a target.
        if (insertAt < 1 || insertAt > g.columnCount() || matchIndex < 1 || matchIndex > m_fieldCount + 3)
            throw AppError(9, QString(), QStringLiteral("Subscript out of range"));
        // Row 0 gets Empty, row 1 the title and log row r the match field's value at value row r -
        // 1, the shift FreshGrid uses.
        for (size_t r = 0; r < g.cells.size(); ++r) {
            Variant cell;
            if (r == 1)
                cell = Variant(matchFieldName);
            else if (r >= 2)
                cell = Value(int(r) - 1, matchIndex);
            g.cells[r].insert(g.cells[r].begin() + insertAt, cell);
        }
        // Markers at or past the insertion point move right so they still name their columns.
        for (int* c : {&g.abstractColumn, &g.chosenColumn, &g.commentColumn, &g.helpColumn})
            if (*c >= insertAt)
                ++*c;
        return g;
    } catch (...) {
        // Every error, including the ones raised above, is passed on as AddLogField's with help
        // code 10047.
        throw passOnCurrent(QStringLiteral("AddLogField"), HelpRule::IfNoHelpFile, 10047);
    }
}

void ConsolidationEngine::AddLog(int fieldIndex, int row, int& column, const Variant& logText, std::int32_t helpCode,
                                 const QString& matchFieldName)
{
    try {
        FieldState& f = Field(fieldIndex);
        // Written in place once every check has passed; a new log is kept only then.
        std::optional<LogGrid> fresh;
        if (!f.fieldLog)
            fresh = FreshGrid(fieldIndex);
        LogGrid& g = f.fieldLog ? *f.fieldLog : *fresh;
        // Row -1 is the log's row 0; value row n is log row n + 1.
        const int r = row == -1 ? 0 : row + 1;
        // column is in and out: -1 asks for the column titled matchFieldName, or 0 without one,
        // and the found column goes back to the caller.
        if (column == -1) {
            if (matchFieldName.isEmpty()) {
                column = 0;
            } else {
                column = findTitle(g, matchFieldName);
                if (column < 0) {
                    column = -1;
                    throw EngineError::raised(1553, QStringLiteral("AddLog"), QStringLiteral("Invalid MatchFieldName."),
                                              10047);
                }
            }
        }
        if (r < 0 || r >= g.rowCount())
            throw EngineError::raised(1236, QStringLiteral("AddLog"), QStringLiteral("Invalid log Row."), 10047);
        if (column < 0 || column >= g.columnCount())
            throw EngineError::raised(1237, QStringLiteral("AddLog"), QStringLiteral("Invalid log column."), 10047);
        // Text and help code land in the same row, and the help cell gathers every code.
        appendText(g.cells[size_t(r)][size_t(column)], logText);
        appendHelp(g.cells[size_t(r)][size_t(g.helpColumn)], helpCode);
        // A new log is kept only after the writes succeed, so a failing call leaves the field with
        // no log.
        if (fresh)
            f.fieldLog = std::move(*fresh);
    } catch (...) {
        throw passOnCurrent(QStringLiteral("AddLog"), HelpRule::IfNoContext, 10047);
    }
}

void ConsolidationEngine::AddLogFromMatch(int fieldIndex, const Variant& matchValue, const QString& matchFieldName,
                                          int column, const Variant& logText, std::int32_t helpCode,
                                          std::vector<int>& rows)
{
    try {
        FieldState& f = Field(fieldIndex);
        // Written in place once every check has passed; a new log is kept only then.
        std::optional<LogGrid> fresh;
        if (!f.fieldLog)
            fresh = FreshGrid(fieldIndex);
        LogGrid& g = f.fieldLog ? *f.fieldLog : *fresh;
        // Column, match title and every row are checked before any write, so a bad row leaves the
        // log untouched.
        if (column < 0 || column >= g.columnCount())
            throw EngineError::raised(1322, QStringLiteral("AddLogFromMatch"), QStringLiteral("Invalid log column."),
                                      10040);
        const int match = findTitle(g, matchFieldName);
        if (match < 0)
            throw EngineError::raised(1331, QStringLiteral("AddLogFromMatch"),
                                      QStringLiteral("Invalid MatchFieldName."), 10040);
        // An empty list is filled with the field's candidate rows, and the caller sees them.
        if (rows.empty())
            rows = f.candidateRows;
        for (int v : rows)
            if (v + 1 < 0 || v + 1 >= g.rowCount())
                throw AppError(9, QString(), QStringLiteral("Subscript out of range"));
        for (int v : rows) {
            const int r = v + 1;
            const Variant& cell = g.cells[size_t(r)][size_t(match)];
            // Null on either side never matches; otherwise the texts compare ignoring case.
            if (cell.isNull() || matchValue.isNull())
                continue;
            if (vb::textOf(cell).compare(vb::textOf(matchValue), Qt::CaseInsensitive) != 0)
                continue;
            appendText(g.cells[size_t(r)][size_t(column)], logText);
            appendHelp(g.cells[size_t(r)][size_t(g.helpColumn)], helpCode);
        }
        if (fresh)
            f.fieldLog = std::move(*fresh);
    } catch (...) {
        throw passOnCurrent(QStringLiteral("AddLogFromMatch"), HelpRule::IfNoContext, 10047);
    }
}

int ConsolidationEngine::CommentColumn(int fieldIndex) const
{
    const auto& log = Field(fieldIndex).fieldLog;
    // Without a log, the default LogGrid's columns answer.
    return log ? log->commentColumn : LogGrid{}.commentColumn;
}

int ConsolidationEngine::ChosenColumn(int fieldIndex) const
{
    const auto& log = Field(fieldIndex).fieldLog;
    return log ? log->chosenColumn : LogGrid{}.chosenColumn;
}

void ConsolidationEngine::LogComment(int fieldIndex, int row, const Variant& text, std::int32_t helpCode)
{
    // A copy, so AddLog's write-back to column stays local.
    int column = CommentColumn(fieldIndex);
    AddLog(fieldIndex, row, column, text, helpCode);
}

void ConsolidationEngine::LogChosen(int fieldIndex, int row, const Variant& text, std::int32_t helpCode)
{
    int column = ChosenColumn(fieldIndex);
    AddLog(fieldIndex, row, column, text, helpCode);
}

// --- Dispatch ----------------------------------------------------------------------------

bool ConsolidationEngine::RunDirective(const QString& fieldName, const QString& directiveName,
                                       std::optional<QStringList>& parameters)
{
    try {
        const DirectiveTable::Keyword* k = m_directives.Find(directiveName);
        // KnownOverUnknown is recognised by keyword before the proc check, so it needs no
        // procedure in the table.
        if (k && k->keyword == QLatin1String("KnownOverUnknown"))
            return KnownOverUnknown(fieldName);
        if (!k || !k->proc)
            throw EngineError::raised(623, QStringLiteral("RunDirective"),
                                      QStringLiteral("Invalid Directive: ") + directiveName, 6);
        DirectiveCall call{fieldName, parameters, k->flag};
        // The directive's result goes back to RunFieldRules, where false stops the remaining
        // directives.
        return k->proc(*this, call);
    } catch (...) {
        // Passed on with no method name and help code 6.
        throw passOnCurrent(QString(), HelpRule::IfNoContext, 6);
    }
}

bool ConsolidationEngine::KnownOverUnknown(const QString& fieldName)
{
    const int f = IndexOfName(fieldName);
    // Copied before EliminateUnknowns may shrink the candidates, so the fallback below still sees
    // every row.
    const std::vector<int> starting = Field(f).candidateRows;
    EliminateUnknowns(f, true);
    // Some known value remains, so later directives run.
    if (!Field(f).candidateRows.empty())
        return true;
    LogComment(f, kFieldLine, Variant(QStringLiteral("Everything was unknown.")), 9);
    if (starting.empty())
        throw AppError(9, QString(), QStringLiteral("Subscript out of range"));
    // Takes the first non-Null value, else the first row's; a value with non-empty text then
    // replaces it. Starting values Null, "", "99" choose "" and then "99", logged as selected.
    Variant chosen = Value(starting.front(), f);
    for (int r : starting) {
        if (!Value(r, f).isNull()) {
            chosen = Value(r, f);
            break;
        }
    }
    Chosen(f) = chosen;
    for (int r : starting) {
        const Variant& v = Value(r, f);
        if (!v.isNull() && !vb::textOf(v).isEmpty()) {
            Chosen(f) = v;
            LogComment(f, kFieldLine,
                       Variant(QStringLiteral("Selected ") + vb::textOf(v) + QStringLiteral(" over other unknowns.")), 9);
            break;
        }
    }
    // false ends the directives for this field with its value chosen here.
    Field(f).disposition = Variant(GetFieldDisposition(f));
    return false;
}

void ConsolidationEngine::EliminateUnknowns(int fieldIndex, bool logEliminations)
{
    try {
        // Works on a copy: rows judged Unknown or DateYearUnknown become kEmptyEntry, and
        // candidateRows changes only if one was removed. Unknown months and days stay candidates.
        std::vector<int> rows = Field(fieldIndex).candidateRows;
        if (rows.empty())
            return;
        for (int& r : rows) {
            const int cls = IsUnknown(Value(r, fieldIndex), fieldIndex);
            if (cls == Unknown || cls == DateYearUnknown) {
                if (logEliminations)
                    LogComment(fieldIndex, r, Variant(QStringLiteral("Eliminated unknown value")), 9);
                r = kEmptyEntry;
            }
        }
        int removed = 0;
        std::vector<int> kept = CleanupEmpties(rows, removed);
        if (removed > 0)
            Field(fieldIndex).candidateRows = std::move(kept);
    } catch (...) {
        throw passOnCurrent(QStringLiteral("EliminateUnknowns"), HelpRule::IfNoContext, 9);
    }
}

// {2, kEmptyEntry, 4} gives {2, 4} with removedCount 1.
std::vector<int> ConsolidationEngine::CleanupEmpties(const std::vector<int>& list, int& removedCount)
{
    std::vector<int> out;
    out.reserve(list.size());
    for (int r : list)
        if (r != kEmptyEntry)
            out.push_back(r);
    removedCount = int(list.size() - out.size());
    return out;
}

// --- Value tests and counting ------------------------------------------------------------

int ConsolidationEngine::IsUnknown(const Variant& value, int fieldIndex) const
{
    try {
        // -1 judges the value as a date, with no codes.
        if (fieldIndex == -1)
            return ClassifyValue(value, true, QString(), false);
        // Temp fields are judged by the LastName field's type and codes.
        if (fieldIndex > m_fieldCount)
            fieldIndex = IndexOfName(QStringLiteral("LastName"));
        // A field missing from the layout is judged without codes and not as a date.
        if (fieldIndex < 1)
            return ClassifyValue(value, false, QString(), false);
        // Date fields are those of data type "D"; their codes still count once no date rule
        // applies.
        return ClassifyValue(value, m_layout->DataType(fieldIndex) == QLatin1String("D"),
                             m_layout->UnknownValues(fieldIndex), true);
    } catch (...) {
        throw passOnCurrent(QStringLiteral("IsUnknown"), HelpRule::IfNoContext, 9);
    }
}

Variant ConsolidationEngine::UnknownValue(int fieldIndex) const
{
    try {
        return UnknownValueFor(m_layout->PromptKind(fieldIndex), m_layout->FieldLength(fieldIndex));
    } catch (...) {
        throw passOnCurrent(QStringLiteral("UnknownValue"), HelpRule::IfNoContext, 9);
    }
}

OrderedDictionary ConsolidationEngine::CountUniques(int fieldIndex, const std::vector<int>& rows,
                                                    const QString& groupFieldName, OrderedDictionary* groups)
{
    OrderedDictionary counts;
    OrderedDictionary ownGroups;
    // Without groups from the caller, a local dictionary takes the pairs and is thrown away.
    CountUniquesInto(fieldIndex, rows, counts, groupFieldName, groups ? groups : &ownGroups);
    return counts;
}

OrderedDictionary& ConsolidationEngine::CountUniquesInto(int fieldIndex, const std::vector<int>& rows,
                                                         OrderedDictionary& counts, const QString& groupFieldName,
                                                         OrderedDictionary* groups)
{
    try {
        // CountUniques always passes a dictionary, so only direct callers of CountUniquesInto can
        // hit this.
        if (!groupFieldName.isEmpty() && !groups)
            throw EngineError::raised(
                1598, QStringLiteral("CountUniques"),
                QStringLiteral("Expected to be passed an ExistingValueGroupDictionary when accumulating counts by Group."),
                10049);
        // An empty list has always failed here (it is not a list); callers rely on that.
        if (rows.empty())
            throw AppError(13, QString(), QStringLiteral("Type mismatch"));
        std::vector<Variant> values;
        values.reserve(rows.size());
        for (int r : rows)
            values.push_back(Value(r, fieldIndex));
        if (groupFieldName.isEmpty())
            return CountValues(values, counts);
        const int g = IndexOfName(groupFieldName);
        std::vector<Variant> groupValues;
        groupValues.reserve(rows.size());
        // Without the group field in the layout, every group is Empty.
        for (int r : rows)
            groupValues.push_back(g > 0 ? Value(r, g) : Variant());
        return CountValueGroups(values, groupValues, counts, *groups);
    } catch (...) {
        throw passOnCurrent(QStringLiteral("CountUniques"), HelpRule::IfNoContext, 9);
    }
}

// --- Disposition ---------------------------------------------------------------------------

int ConsolidationEngine::GetFieldDisposition(int fieldIndex)
{
    // Judged from the disposition so far, the chosen value and the existing value.
    return FieldDispositionFor(Field(fieldIndex).disposition, Value(kChosenRow, fieldIndex),
                               Value(kExistingRow, fieldIndex));
}

// --- Field rule run ------------------------------------------------------------------------

void ConsolidationEngine::RunFieldRules(const QString& fieldName, const QString& directivesText)
{
    // clearFiller runs on every way out of RunFieldRules, return or exception alike.
    struct FillerReset {
        ConsolidationEngine* e;
        ~FillerReset() { e->clearFiller(); }
    } reset{this};
    try {
        std::vector<Directive> list = ParseDirectiveString(directivesText);
        const int f = IndexOfName(fieldName);
        Field(f).directiveText = Variant(directivesText);
        // MostCompleteAddressByDate, in any letter case, turns off both same-value shortcuts.
        bool addressMode = false;
        for (const Directive& d : list)
            if (d.name.toUpper() == QLatin1String("MOSTCOMPLETEADDRESSBYDATE"))
                addressMode = true;

        // Whether CountUniques would count one value: every value Null, or none Null and all the
        // same trimmed text ignoring case. Rows it would refuse go to it for its error.
        auto oneValue = [&](const std::vector<int>& rows) {
            for (int r : rows)
                if (r < 0 || r > lastRow())
                    return CountUniques(f, rows).count() == 1;
            if (rows.empty())
                return CountUniques(f, rows).count() == 1;
            // The first row decides: all must be Null, or all must share its trimmed, case-folded
            // text; " C50" and "c50 " pass, Null beside "C50" does not.
            const bool null = Value(rows.front(), f).isNull();
            const QString key = null ? QString() : vb::trim(vb::cstr(Value(rows.front(), f))).toCaseFolded();
            for (int r : rows) {
                const Variant& v = Value(r, f);
                if (v.isNull() != null || (!null && vb::trim(vb::cstr(v)).toCaseFolded() != key))
                    return false;
            }
            return true;
        };
        auto sameValues = [&](const QString& text) {
            const std::vector<int> rows = Field(f).candidateRows;
            if (!oneValue(rows))
                return false;
            // The first candidate's value is chosen as stored, untrimmed.
            Chosen(f) = Value(rows.front(), f);
            LogComment(f, kFieldLine, Variant(text), 43);
            Field(f).disposition = Variant(GetFieldDisposition(f));
            return true;
        };

        // Settled before any directive; the directives are skipped.
        if (!addressMode && sameValues(QStringLiteral("All values were the same.")))
            return;
        for (Directive& d : list)
            if (!RunDirective(fieldName, d.name, d.parameters))
                return;
        // Tried again once the directives have narrowed the candidates.
        if (!addressMode && sameValues(QStringLiteral("All remaining values were the same.")))
            return;
        const Variant& disp = Field(f).disposition;
        // Any disposition but the number 2 ends in manual review, logged with help code 3.
        if (!(vb::isNumeric(disp) && !disp.isEmpty() && vb::cdbl(disp) == 2)) {
            LogComment(f, kFieldLine, Variant(QStringLiteral("Manual review because directives unable to consolidate.")),
                       3);
            Field(f).disposition = Variant(int(ManualReviewField));
        }
    } catch (...) {
        throw passOnCurrent(QStringLiteral("RunFieldRules"), HelpRule::IfNoContext, 6);
    }
}

} // namespace quendle::fennick
