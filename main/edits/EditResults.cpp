/*
 * Builds the results window's view of the last edit run from the shared edit state: the message
 * list, the selected message's label and field lines, and the jump from a field to the case
 * editor's grids. Filling the list selects message 0. Showing a message selects its first field,
 * which searches a grid. Shown fields' item numbers go into the shared giMessageFieldNumbers,
 * which FieldClicked reads, so a click answers for the message last shown.
 */
#include "main/edits/EditResults.h"

#include "main/edits/EditRun.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/GridHelpers.h"

namespace quendle::edits {

void EditResults::FillEditResults()
{
    m_items.clear();
    m_fields.clear();
    m_selected = -1;
    m_selectedField = -1;
    m_label.clear();
    const EditState& s = editState();
    // Entry 0 is the blank message a run puts first, so list position p shows message p + 1.
    for (std::size_t i = 1; i < s.gEditMessages.size(); ++i)
        m_items << s.gEditMessages[i].Text;
    if (!m_items.isEmpty())
        SelectEditMessage(0);
}

void EditResults::SelectEditMessage(int position)
{
    if (position < 0 || position >= m_items.size())
        return;
    m_selected = position;
    ShowEditMessage(position + 1);
}

void EditResults::ShowEditMessage(int i)
{
    EditState& s = editState();
    // The list may be older than the last run: a position the run has no message for shows
    // nothing.
    if (i < 1 || static_cast<std::size_t>(i) >= s.gEditMessages.size())
        return;
    const EditMessage& m = s.gEditMessages[static_cast<std::size_t>(i)];
    // A label shows the name as written (no mnemonic to escape).
    m_label = m.TypeLabel + QStringLiteral("  ") + m.EditName;
    m_fields.clear();
    m_selectedField = -1;
    s.giMessageFieldNumbers.clear();
    qsizetype from = 0;
    for (std::int32_t k = 1; k <= m.FieldCount; ++k) {
        // Each field entry is "number\0name = value\r\n": "120\0Site = C50\r\n" gives item 120 and
        // the line "Site = C50". Fewer entries than FieldCount end the loop early.
        const qsizetype nul = m.FieldText.indexOf(QChar(u'\0'), from);
        if (nul < 0)
            break;
        qsizetype end = m.FieldText.indexOf(QStringLiteral("\r\n"), nul + 1);
        if (end < 0)
            end = m.FieldText.size();
        s.giMessageFieldNumbers.push_back(
            static_cast<std::int16_t>(LeadingNumber(m.FieldText.mid(from, nul - from))));
        m_fields << m.FieldText.mid(nul + 1, end - nul - 1);
        // Steps past the CRLF; after an entry without one, from lies beyond the text and the next
        // search finds no NUL.
        from = end + 2;
    }
    m_selected = i - 1;
    if (!m_fields.isEmpty())
        FieldClicked(0);
}

bool EditResults::FieldClicked(int position)
{
    const EditState& s = editState();
    if (position < 0 || static_cast<std::size_t>(position) >= s.giMessageFieldNumbers.size())
        return false;
    m_selectedField = position;
    if (!m_grids)
        return false;
    core::GridState& grids = core::gridState();
    grids.giActiveCaseForm = 1;
    const int slot = grids.giSelectedGrid;
    if (slot < 1 || slot > 3)
        return false;
    core::FieldGrid* grid = m_grids(slot);
    if (!grid)
        return false;
    const QString item = QString::number(s.giMessageFieldNumbers[static_cast<std::size_t>(position)]);
    const QString kind = grids.gstrGridType[static_cast<std::size_t>(slot)];
    if (kind == u"A")
        return core::FindInGrids(*grid, item);
    if (kind != u"M" && kind != u"P")
        return false;
    if (core::FindInGrids(*grid, item))
        return true;
    // The other kind of a consolidated record: patient fields for a tumour grid and back.
    const QString other = kind == u"M" ? QStringLiteral("P") : QStringLiteral("M");
    // When no slot holds the other kind, or that slot has no grid, the first grid is searched
    // again.
    core::FieldGrid* second = grid;
    for (int g = 1; g <= 3; ++g) {
        if (grids.gstrGridType[static_cast<std::size_t>(g)] == other) {
            if (core::FieldGrid* found = m_grids(g))
                second = found;
            break;
        }
    }
    return core::FindInGrids(*second, item);
}

} // namespace quendle::edits
