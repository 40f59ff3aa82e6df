#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quendle::db {
class Connection;
class RowsAsRead;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::search {

// One stored output column of the case search (SearchOutputColumns), in Sequence order.
struct OutputColumnRow {
    QString fieldName;
    int width = 500; // twips
    int sequence = 0;
};

// Every stored output column, in Sequence order (one set for all users).
std::vector<OutputColumnRow> readOutputColumns(db::Connection& main);
// Reads SearchOutputColumns whole; a failure (AppError) is raised, so that the columns window
// opens only on a table it can read.
void checkOutputColumnsReadable(db::Connection& main);

// The select lists and joins of the two search queries when output columns are configured.
// Every field is a layout field with a plain name; each is read from the table its dictionary
// row places it in. A field on no patient table (or no abstract table) gives three blanks
// under its name, so that both queries keep one column per field.
struct OutputColumnLists {
    QStringList fields;      // the configured field names, in order
    std::vector<int> widths; // their stored widths, in order
    QString patientColumns;  // "Patients.X, '   ' AS Y, ..."
    QString patientFrom;     // "FROM PATIENTS [JOIN Patients_2 ...] WHERE "
    QString abstractColumns;
    QString abstractFrom;    // "FROM ABSTRACTS [JOIN ...] WHERE ABSTRACTS.STATUS1 < 100 AND "
};
// Raises an AppError when a field is not in the layout or its name is not a plain identifier.
OutputColumnLists BuildOutputColumnLists(const std::vector<OutputColumnRow>& rows, const dataobjects::NAACCRInfo& layout);

// A header of the result list.
struct ResultHeader {
    QString text;
    int width = 0; // twips
    bool alignRight = false;
    bool operator==(const ResultHeader&) const = default;
};

// The headers over configured columns: "ID" (a tenth of the list's width), "Type" (a sixth),
// then per field its title ("Name", 1500 wide, for NAMEX; a date's title marked with 50 blanks
// and "D"), its stored width, right-aligned for "Y" codes.
std::vector<ResultHeader> AddConfiguredColumnHeaders(const OutputColumnLists& lists, const dataobjects::NAACCRInfo& layout,
                                                     int listWidth);
// The five headers of the default list.
std::vector<ResultHeader> defaultResultHeaders(int listWidth);

// The columns window's list: the configured fields first, checked, in their order, then every
// other candidate (a field of a patient table with an item number below 9999, other than 20)
// unchecked, in dictionary order.
struct ColumnChoice {
    QString fieldName;
    bool checked = false;
    bool operator==(const ColumnChoice&) const = default;
};
// stored, when given, receives the stored columns as the list was made from them.
std::vector<ColumnChoice> loadColumnChoices(db::Connection& main, const dataobjects::NAACCRInfo& layout,
                                            db::RowsAsRead* stored = nullptr);
// The stored columns as the columns window reads them: their names and places (the widths are the
// search list's, rewritten at every search, and no choice of the window).
db::RowsAsRead readStoredColumns(db::Connection& main);

// Replaces the stored columns with the checked choices (Sequence = place in the list, width
// 500), in one transaction, only over the stored columns as the window read them: false, with
// nothing written, when another user saved other columns since.
bool saveColumnChoices(db::Connection& main, const std::vector<ColumnChoice>& choices, const QString& logonUserId,
                       const db::RowsAsRead& stored);

// Writes the widths of the result list's columns from the third onward onto the stored rows
// by position (the first row takes the third column's width). Failures are passed over.
void SaveOutputColumns(db::Connection& main, const std::vector<int>& headerWidths);

} // namespace quendle::search

namespace quendle::search {

// The columns window's list and its two move buttons. A move swaps the highlighted entry with
// its neighbour (text and check mark) and follows it. A button pressed at its end of the list
// disables itself and moves nothing; only a press of the other button enables it again.
class ColumnChoiceList {
public:
    explicit ColumnChoiceList(std::vector<ColumnChoice> choices = {}) : m_choices(std::move(choices)) {}

    const std::vector<ColumnChoice>& choices() const { return m_choices; }
    int highlighted() const { return m_highlighted; }
    bool upEnabled() const { return m_upEnabled; }
    bool downEnabled() const { return m_downEnabled; }

    void highlight(int index) { m_highlighted = index; }
    void setChecked(int index, bool checked);
    // Without a highlighted entry nothing moves and the buttons stay as they are.
    void moveUp();
    void moveDown();

private:
    std::vector<ColumnChoice> m_choices;
    int m_highlighted = -1;
    bool m_upEnabled = true;
    bool m_downEnabled = true;
};

} // namespace quendle::search
