#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

struct EditState;

// The grid of the Individual Edit Configuration window: one row per edit of the loaded set, one
// "Yes" column per option. Columns 1 (use the set's options), 2 (suppress) and 6 (no skips) each
// stand alone in a row; the starred columns 3 to 5 (skip empty, skip failed, suppress warnings)
// combine. Rows and columns count from 1, as the grid's fixed row and column take 0.
class IndividualEditGrid {
public:
    static constexpr int kFirstOption = 1;
    static constexpr int kLastOption = 6;

    // The rows of the edits in gEditEntries, each cell "Yes" when the edit's option meets the
    // column's condition.
    void load(const EditState& state);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const QString& editName(int row) const { return m_rows.at(static_cast<std::size_t>(row - 1)).name; }
    bool yes(int row, int column) const;
    // The number of "Yes" cells of an option column.
    int total(int column) const;
    // The column's title lines, ending with the line break and "(" total ")".
    QString title(int column) const;
    // The first column's title (its last line carries "Column Totals --->").
    static QString nameTitle();

    // The double-click on a cell: toggles it and keeps the row's options consistent; marks the
    // configuration changed.
    void toggle(EditState& state, int row, int column);

    // The option value a row stands for; 0 when it holds no "Yes" (not a valid choice: see apply).
    std::int32_t rowOption(int row, bool* valid = nullptr) const;
    // OK: every edit's Option becomes its row's value; a row without a "Yes" is reported and gets
    // the set's options.
    void apply(ui::Prompter& prompter, EditState& state) const;

    // The panel above the grid: the set, its number of edits and its run options.
    static QString panelText(const EditState& state);

private:
    struct Row {
        QString name;
        std::array<bool, kLastOption + 1> yes{};
    };
    std::vector<Row> m_rows;
};

} // namespace quendle::edits
