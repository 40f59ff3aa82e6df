#pragma once

#include "main/fieldgrid/FieldGrid.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QListWidget;

namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// Columns of a field grid: one row per data-dictionary field after the header row.
namespace FieldGridColumn {
inline constexpr int Name = 0;     // the field name
inline constexpr int Value = 1;    // the value, filled by the grid's loader
inline constexpr int Item = 2;     // the NAACCR item number (hidden)
inline constexpr int Index = 3;    // the dictionary index (hidden)
inline constexpr int Changed = 4;  // "0", "1" once edited (hidden)
inline constexpr int Marked = 5;   // "", "X" on a selected row (hidden)
inline constexpr int Count = 6;
} // namespace FieldGridColumn

// Columns of the comparison window's matched and unmatched grids.
namespace CompareGridColumn {
inline constexpr int Name = 0;
inline constexpr int FirstValue = 1;
inline constexpr int SecondValue = 2;
inline constexpr int Title = 3;
inline constexpr int Item = 4;
inline constexpr int Count = 5;
} // namespace CompareGridColumn

inline constexpr int kFieldNameColWidth = 1500;
inline constexpr int kFieldValueColWidth = 1500;
inline constexpr int kHiddenColWidth = 1;
inline constexpr char16_t kFieldTitleHeader[] = u" [ Field Title ]";
inline constexpr char16_t kFieldValueHeader[] = u" [ Field Value ]";

// The entries 0 to 500 of the custom display (one per dictionary index).
inline constexpr int kMaxFieldInView = 500;

// The program-wide grid slots of the case windows. The case windows set them; the grid
// helpers read them. Slots are numbered 1 to 3 (entry 0 unused).
struct GridState {
    std::array<QString, 4> gstrGridType;   // "P", "M" or "A" per slot
    std::array<QString, 4> gstrGridKey;    // PatientID, SeqNumCentr or AbsRefID per slot
    int giSelectedGrid = 0;
    int giActiveCaseForm = 0;              // 1 update case, 2 pending abstracts, 3 view case
    std::array<bool, kMaxFieldInView + 1> gblnFieldInView{}; // the custom display, by dictionary index
};

GridState& gridState();
void resetGridState();

// A case window whose field grids FindInGrids hands a found row to. The windows register
// themselves while they are loaded (SetCaseGridWindow).
class CaseGridWindow {
public:
    virtual ~CaseGridWindow() = default;
    // The mouse-down handling of the window's grid of that name, with button, shift and
    // position all 0: the grid and its current row become the window's current field.
    virtual void GridMouseDown(const QString& gridName) = 0;
    // Hides the detail panel pnlDetail (the update-case window).
    virtual void HideDetailPanel() {}
};

// Registers the window of a case form (1 update case, 2 pending abstracts); nullptr when it
// closes.
void SetCaseGridWindow(int caseForm, CaseGridWindow* window);
CaseGridWindow* caseGridWindow(int caseForm);

// Rows read by one SELECT: column names and nullable texts.
struct RowSet {
    QStringList columns;
    std::vector<std::vector<std::optional<QString>>> rows;
};

// What the grid helpers need of a database: one SELECT with bound values. Failures raise
// AppError.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual RowSet select(const QString& sql, const QVariantList& params) = 0;
};

// Whether a field of the dictionary belongs in a field grid of the given kind.
inline bool IsGridPromptKind(const QString& kind)
{
    static const QStringList kinds{QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("N"),
                                   QStringLiteral("#"), QStringLiteral("M"), QStringLiteral("F")};
    return kinds.contains(kind);
}

// Sets up the empty six-column field grid of header row and one row per field that passes:
// - the kind test (inKind(i)),
// - the custom display (gblnFieldInView(i)) unless allFields,
// - a prompting code S, T, N, #, M or F.
// fieldCount is the layout's field count; each row gets the name, item number, index, "0"
// and "". Values (column 1) start empty.
void SetUpFieldGrid(FieldGrid& grid, bool allFields, int fieldCount, const std::function<bool(int)>& inKind,
                    const std::function<QString(int)>& promptKind, const std::function<QString(int)>& fieldName,
                    const std::function<QString(int)>& itemNumber);

// The field grids of the tumour and patient fields, over any dictionary with FieldCount,
// IsTumorField, IsPatientField, PromptKind, FieldName and ItemNumber (NAACCRInfo).
template <class Dictionary>
void FillTumorFieldGrid(FieldGrid& grid, bool allFields, const Dictionary& info)
{
    SetUpFieldGrid(
        grid, allFields, static_cast<int>(info.FieldCount()), [&](int i) { return bool(info.IsTumorField(i)); },
        [&](int i) { return QString(info.PromptKind(i)); }, [&](int i) { return QString(info.FieldName(i)); },
        [&](int i) { return QString::number(info.ItemNumber(i)); });
}

template <class Dictionary>
void FillPatientFieldGrid(FieldGrid& grid, bool allFields, const Dictionary& info)
{
    SetUpFieldGrid(
        grid, allFields, static_cast<int>(info.FieldCount()), [&](int i) { return bool(info.IsPatientField(i)); },
        [&](int i) { return QString(info.PromptKind(i)); }, [&](int i) { return QString(info.FieldName(i)); },
        [&](int i) { return QString::number(info.ItemNumber(i)); });
}

// What the comparison needs of the dictionary, by index.
struct CompareFieldInfo {
    std::function<QString(int)> fieldName;
    std::function<QString(int)> fieldTitle;
    std::function<QString(int)> itemNumber;
};

// Compares two field grids row by row (the dictionary index in column 3, the trimmed value in
// column 1): fields of the first grid that the second lacks are skipped; two empty values add
// the field's title to missing; otherwise a row goes to unmatched (values differ, letter case
// counts) or matched. progress gets the percentage done after each row of the first grid.
void LoadCompareGrid(const FieldGrid& first, const FieldGrid& second, FieldGrid& matched, FieldGrid& unmatched,
                     QStringList& missing, const CompareFieldInfo& info,
                     const std::function<void(int percent)>& progress = {});

template <class Dictionary>
void LoadCompareGrid(const FieldGrid& first, const FieldGrid& second, FieldGrid& matched, FieldGrid& unmatched,
                     QStringList& missing, const Dictionary& dictionary,
                     const std::function<void(int percent)>& progress = {})
{
    const CompareFieldInfo info{[&](int i) { return QString(dictionary.FieldName(i)); },
                                [&](int i) { return QString(dictionary.FieldTitle(i)); },
                                [&](int i) { return QString::number(dictionary.ItemNumber(i)); }};
    LoadCompareGrid(first, second, matched, unmatched, missing, info, progress);
}

// Finds the row whose item number (column 2) equals itemNumber, scrolls it to the top, makes it
// current and selected, then hands it to the active case window's handling of that grid
// (gridState().giActiveCaseForm). False when not found (the grid is left on its last row).
// Failures inside are passed over.
bool FindInGrids(FieldGrid& grid, const QString& itemNumber);

// Marks rows for copying ("X" in column 5) by shift state: 0 only row, 1 anchor to row, 2 toggles
// row, other states change nothing; then paints column 1 of every row in the selection or the
// normal colours and makes row current. Failures are shown in a message box.
void SelectRows(FieldGrid& grid, int shift, int row, int anchorRow, ui::Prompter& prompter);
void SelectRows(FieldGrid& grid, int shift, int row, int anchorRow);

// Column 1 of every field row in the given colours; the current row is kept.
void SetGridRowColors(FieldGrid& grid, std::uint32_t backColor, std::uint32_t foreColor);
// Column 1 of every field row in the grid's own colours; the current row ends on the last row.
void ResetGridColors(FieldGrid& grid);

// Where the overlay (the detail panel) stands, in twips from its parent, and whether it shows.
struct OverlayPlace {
    int top = 0;
    int left = 0;
    bool visible = false;
};

// Scrolls the grid down until the current row shows whole (or cannot move further), then moves
// the overlay down by the row's position and right by column 1's position and shows it.
// Nothing for a grid of fewer than two rows. One failing step is passed over; a second one
// reaches the caller.
void ScrollGridRowIntoView(FieldGrid& grid, OverlayPlace& overlay);

// One column, one row, current cell (0, 0), an empty text.
void ClearGrid(FieldGrid& grid);

// Takes over a grid loaded aside into one a window shows: contents, widths, alignments and
// colours, told to the shown grid's observer as one change.
void AdoptGrid(const FieldGrid& from, FieldGrid& to);

// Moves the selected item of source into target at position (-1: none); see the custom
// display's lists. Item data is the item's Qt::UserRole value.
void MoveListItem(QListWidget* source, QListWidget* target, int position);

// Whether two grid slots may be compared; refusals are shown (title "Interchange").
bool CheckComparison(int firstSlot, int secondSlot, const QString& firstType, const QString& secondType,
                     ui::Prompter& prompter);
bool CheckComparison(int firstSlot, int secondSlot, const QString& firstType, const QString& secondType);

// Whether values may be copied from the source slot into the target slot; refusals are shown
// (title "Interchange"). An abstract copied into a tumour summary it is not attached to asks
// first. The abstract's sequence number is read through db; a failure reaches the caller.
bool CheckInterchange(int sourceSlot, int targetSlot, const QString& sourceType, const QString& targetType,
                      RowSource& db, ui::Prompter& prompter);

} // namespace quendle::core
