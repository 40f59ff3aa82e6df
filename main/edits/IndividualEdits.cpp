/*
 * Backs the individual edit configuration grid. load turns each edit's Option value into six
 * yes/no cells through meets, and toggle changes those cells under the column rules. rowOption and
 * apply then turn each row back into an Option value stored in gEditEntries. Rows count from 1
 * here, and gEditEntries is read from index 1, so row r belongs to gEditEntries[r]. Columns
 * outside 1 to 6 throw out_of_range, and rows outside 1 to rowCount throw through vector::at.
 */
#include "main/edits/IndividualEdits.h"

#include "main/edits/EditConfigStore.h"
#include "main/edits/EditState.h"
#include "platform/ui/Prompter.h"

#include <stdexcept>

namespace quendle::edits {

namespace {

// Indexed by column; entry 0 belongs to the name column and stays empty.
const char* const kTitles[] = {
    "",
    "Use\r\nEdit Set\r\nOptions\r\n",
    "\r\nSuppress\r\nEdit\r\n",
    "\r\nSkip\r\nEmpty*\r\n",
    "\r\nSkip\r\n Fail*\r\n",
    "\r\nSuppress\r\nWarning*\r\n",
    "\r\nNo\r\nSkips\r\n",
};

// Columns 3 to 5 test bits 1, 2 and 128, the same bits panelText names as SKIPEMPTY, SKIPFAIL and
// SUPPRESSWARN. Column 6 needs an exact match with kOptionNoSkip, while the other columns test
// bits, so one loaded option can make several cells Yes.
bool meets(std::int32_t option, int column)
{
    switch (column) {
    case 1: return (option & kOptionFollowSet) != 0;
    case 2: return (option & kOptionSuppressed) != 0;
    case 3: return (option & 1) != 0;
    case 4: return (option & 2) != 0;
    case 5: return (option & 128) != 0;
    case 6: return option == kOptionNoSkip;
    default: return false;
    }
}

void checkColumn(int column)
{
    if (column < IndividualEditGrid::kFirstOption || column > IndividualEditGrid::kLastOption)
        throw std::out_of_range("option column");
}

} // namespace

void IndividualEditGrid::load(const EditState& state)
{
    m_rows.clear();
    // Stops at glngEditCount or at the end of gEditEntries, whichever comes first. Slot 0 is never
    // read.
    for (std::int32_t i = 1; i <= state.glngEditCount && i < static_cast<std::int32_t>(state.gEditEntries.size()); ++i) {
        const EditEntry& entry = state.gEditEntries[static_cast<std::size_t>(i)];
        Row row;
        row.name = entry.EditName;
        for (int c = kFirstOption; c <= kLastOption; ++c)
            row.yes[static_cast<std::size_t>(c)] = meets(entry.Option, c);
        m_rows.push_back(row);
    }
}

bool IndividualEditGrid::yes(int row, int column) const
{
    checkColumn(column);
    // Row 1 is m_rows[0].
    return m_rows.at(static_cast<std::size_t>(row - 1)).yes[static_cast<std::size_t>(column)];
}

int IndividualEditGrid::total(int column) const
{
    checkColumn(column);
    int n = 0;
    for (const Row& row : m_rows)
        n += row.yes[static_cast<std::size_t>(column)] ? 1 : 0;
    return n;
}

QString IndividualEditGrid::title(int column) const
{
    checkColumn(column);
    return QString::fromLatin1(kTitles[column]) + u'(' + QString::number(total(column)) + u')';
}

QString IndividualEditGrid::nameTitle()
{
    return QStringLiteral("Edit Name\r\n(Displayed in order of execution)\r\n\r\n") + QString(62, u' ') +
           QStringLiteral("Column Totals --->");
}

void IndividualEditGrid::toggle(EditState& state, int row, int column)
{
    checkColumn(column);
    // The change mark is set only after the column check, so a bad column leaves the state
    // untouched.
    state.gblnConfigChanged = true;
    auto& cells = m_rows.at(static_cast<std::size_t>(row - 1)).yes;
    auto& cell = cells[static_cast<std::size_t>(column)];
    cell = !cell;
    // Clearing a row's last Yes sets column 1 again, so a toggle never leaves a row empty.
    if (!cell) {
        bool any = false;
        for (int c = kFirstOption; c <= kLastOption; ++c)
            any = any || cells[static_cast<std::size_t>(c)];
        if (!any)
            cells[1] = true;
        return;
    }
    // Turning on a starred column keeps the other starred cells. With column 3 already Yes,
    // toggling 4 leaves 3 and 4 Yes, and rowOption gives 1 + 2 = 3.
    if (column >= 3 && column <= 5) {
        cells[1] = cells[2] = cells[6] = false;
    } else {
        // Columns 1, 2 and 6 stand alone.
        for (int c = kFirstOption; c <= kLastOption; ++c)
            cells[static_cast<std::size_t>(c)] = c == column;
    }
}

std::int32_t IndividualEditGrid::rowOption(int row, bool* valid) const
{
    const auto& cells = m_rows.at(static_cast<std::size_t>(row - 1)).yes;
    if (valid)
        *valid = true;
    // Precedence is column 6, then 2, then 1, and only then the starred sum. Cells 3 and 5 give 1
    // + 128 = 129.
    if (cells[6])
        return kOptionNoSkip;
    if (cells[2])
        return kOptionSuppressed;
    if (cells[1])
        return kOptionFollowSet;
    const std::int32_t sum = (cells[3] ? 1 : 0) + (cells[4] ? 2 : 0) + (cells[5] ? 128 : 0);
    // Only a row with no Yes at all is invalid; its sum is 0.
    if (valid)
        *valid = sum != 0;
    return sum;
}

void IndividualEditGrid::apply(ui::Prompter& prompter, EditState& state) const
{
    for (int row = 1; row <= rowCount(); ++row) {
        bool valid = true;
        std::int32_t option = rowOption(row, &valid);
        if (!valid) {
            prompter.msgBox(QStringLiteral("Error in ") + editName(row) + QStringLiteral(", changed to EE_EDSETOPTION"),
                            ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Error in Edit Options"));
            option = kOptionFollowSet;
        }
        // Rows beyond gEditEntries are skipped, and the invalid-row message has already been shown
        // for them.
        if (static_cast<std::size_t>(row) < state.gEditEntries.size())
            state.gEditEntries[static_cast<std::size_t>(row)].Option = option;
    }
}

QString IndividualEditGrid::panelText(const EditState& state)
{
    QString text = QStringLiteral("Edit Set: ") + state.gstrEditSetName + QStringLiteral(" (") +
                   QString::number(state.glngEditCount) + QStringLiteral(" Edits)");
    // The Options line appears only when some flag bit is set. Only bits 1, 2 and 128 are named
    // there, each followed by a space.
    if (state.glngEditFlags != 0) {
        text += QStringLiteral("\r\nOptions: ");
        if (state.glngEditFlags & 1)
            text += QStringLiteral("SKIPEMPTY ");
        if (state.glngEditFlags & 2)
            text += QStringLiteral("SKIPFAIL ");
        if (state.glngEditFlags & 128)
            text += QStringLiteral("SUPPRESSWARN ");
    }
    return text + QStringLiteral("\r\n(Double Click on an edit cell to change an option for that edit)");
}

} // namespace quendle::edits
