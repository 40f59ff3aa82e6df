/*
 * Turns one staging-library table into a CollabTable for the lookup grid, and supplies the pick
 * rules behind that grid. LoadCollabTable asks the library for the schema, row count, name and a
 * dash-separated column pattern. It then builds the headers, reads each cell, and reads the notes
 * and footnotes, checking every count against the 16-bit range. CollabPicker receives the grid's
 * click, selection, double-click and Enter events. A code containing '-' goes through AskInRange's
 * prompt, any other code is handed back through CollabHandBack, and m_close ends the window.
 */
#include "main/staging/CollabLookup.h"

#include "platform/error/AppError.h"
#include "platform/staging/StagingLibrary.h"
#include "platform/ui/Prompter.h"

#include <limits>

namespace quendle::staging {

namespace {

// Raises error number 6 with the text Overflow; both the row-count check and small end through it.
[[noreturn]] void overflow()
{
    throw AppError(6, QStringLiteral("CollabLookup"), QStringLiteral("Overflow"));
}

// Narrows a count or running sum to int only when it fits a signed 16-bit value: 32767 passes,
// while 32768 or -32769 raise overflow.
int small(std::int64_t v)
{
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        overflow();
    return int(v);
}

} // namespace

CollabTable LoadCollabTable(StagingLibrary& library, const QString& site, const QString& histology, int table,
                            const QString& heading)
{
    CollabTable t;
    t.schema = library.schemaNumber(site, histology);
    const std::int32_t rows = library.numberOfRows(t.schema, table);
    // The row count must lie in 0..32766, so 32767 is refused here, although small would accept
    // it.
    if (rows < 0 || rows >= std::numeric_limits<std::int16_t>::max())
        overflow();
    t.schemaName = library.schemaName(t.schema).trimmed();
    const QString pattern = library.tablePattern(t.schema, table);
    // No pattern: the library knows no such table (or no schema) for the site and histology.
    if (pattern.trimmed().isEmpty()) {
        const QString item = heading.isEmpty() ? "table " + QString::number(table) : "'" + heading + "'";
        if (t.schemaName.isEmpty())
            throw CollabTableMissing{"Cannot get the lookup since there is no schema for Primary Site '" + site +
                                     "' and Histology Type '" + histology + "'."};
        throw CollabTableMissing{"Cannot get the lookup since the schema '" + t.schemaName + "' has no table for " +
                                 item + "."};
    }
    // The pattern holds three dash-separated numbers: the first places the description column
    // right after it, and all three add up to the column count. For "1-1-2" the description is
    // grid column 2 of 4. A missing or non-numeric part raises a type mismatch.
    const QStringList parts = pattern.split('-');
    int sum = 0;
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        const int n = parts.value(k).trimmed().toShort(&ok);
        if (!ok)
            throw AppError(errnum::TypeMismatch, QStringLiteral("CollabLookup"), QStringLiteral("Type mismatch"));
        if (k == 0)
            t.descriptionColumn = n + 1;
        // The sum is checked after each addition, so a total beyond 16 bits raises before columns
        // is set.
        sum = small(std::int64_t(sum) + n);
    }
    t.columns = sum;
    t.heading = heading.isEmpty() ? "Table " + QString::number(table) : heading;
    for (int c = 1; c <= t.columns; ++c)
        t.headers << (c == t.descriptionColumn ? QStringLiteral("DESCRIPTION") : QStringLiteral("CODE"));
    // Rows are read from 1 up to rows. With zero rows, cells stays empty while headers, notes and
    // footnotes are still filled.
    for (int r = 1; r <= rows; ++r) {
        QStringList cells;
        // With the description in column 2 of 4, grid column 1 reads code column 1, and grid
        // columns 3 and 4 read code columns 2 and 3.
        for (int c = 1; c <= t.columns; ++c) {
            QString text;
            if (c == t.descriptionColumn) {
                // A nonzero answer means no text, and the cell is cleared. Line feeds become CR
                // LF; fill turns them back into plain line feeds for display.
                if (library.descriptionString(t.schema, table, r, &text) == 0)
                    text = text.trimmed().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).trimmed();
                else
                    text.clear();
            } else if (library.codeString(t.schema, table, r, c == 1 ? 1 : c - 1, &text) != 0) {
                text.clear();
            }
            cells << text;
        }
        t.cells.push_back(cells);
    }
    // Both counts pass through small before any note is read, so a count outside 16 bits raises
    // first.
    const int notes = small(library.numberOfNotes(t.schema, table));
    const int footnotes = small(library.numberOfFootnotes(t.schema, table));
    for (int k = 1; k <= notes; ++k)
        t.notes << library.tableNote(t.schema, table, k);
    for (int k = 1; k <= footnotes; ++k)
        t.footnotes << library.tableFootnote(t.schema, table, k);
    return t;
}

std::optional<QString> AskInRange(ui::Prompter& prompter, const QString& code)
{
    // Bounds are compared as text: for "10-20", "15" is accepted, "9" is refused (it sorts after
    // "20"), and "100" is accepted. Without a second part, high is empty, so only an empty answer
    // ends the loop.
    const QStringList parts = code.split('-');
    const QString low = parts.value(0);
    const QString high = parts.value(1);
    for (;;) {
        // Cancel (no value) and an empty answer both become empty text and end the prompt with
        // nothing.
        const QString answer =
            prompter.inputBox("Please select a value in the range " + code, QStringLiteral("Tallowin")).value_or(QString());
        if (answer.isEmpty())
            return std::nullopt;
        if (answer >= low && answer <= high)
            return answer;
    }
}

// A range code prompts, and hands back and confirms only an answered value. Either way it closes
// the window and returns true. A plain code is only set into the value box, leaving confirmation
// to the calling event.
bool CollabPicker::pick(const QString& code)
{
    if (code.contains('-')) {
        // Without an answer the field keeps its value: an empty one would be committed as a code.
        const std::optional<QString> answer = AskInRange(m_prompter, code);
        if (m_handBack && answer) {
            m_handBack.setItem(*answer);
            m_handBack.confirm();
        }
        m_close();
        return true;
    }
    if (m_handBack)
        m_handBack.setItem(code);
    return false;
}

// Rows below 1 (the header, or no current row) pick nothing.
void CollabPicker::click(int row, const QString& code)
{
    if (row >= 1)
        pick(code);
}

// A moved selection picks only when there is a hand-back; a read-only caller just browses.
void CollabPicker::selectionChanged(int row, const QString& code)
{
    if (m_handBack)
        click(row, code);
}

// Confirms whatever the preceding click already set, then closes.
void CollabPicker::doubleClick()
{
    if (m_handBack)
        m_handBack.confirm();
    m_close();
}

// Without a hand-back, Enter only closes. A range has already been confirmed and closed by pick,
// hence the early return. A plain code has been set by pick and is confirmed here.
void CollabPicker::enter(int row, const QString& code)
{
    if (!m_handBack) {
        m_close();
        return;
    }
    if (row >= 1 && pick(code))
        return;
    m_handBack.confirm();
    m_close();
}

} // namespace quendle::staging
