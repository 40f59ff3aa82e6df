#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace quendle::dataobjects {
class NAACCRInfo;
class RecordObject;
}
namespace quendle::core {
class FieldGrid;
}
namespace quendle::staging {
class StagingLibrary;
}

namespace quendle::staging {

// The derivation option mask (giCSCalculation): which derivations the registry switched on.
inline constexpr int kComputeSS1977 = 1;
inline constexpr int kComputeSS2000 = 2;
inline constexpr int kComputeAJCC = 4;

// The last derivation's results: codes and display texts in the record's order (ResultCode).
struct CSResultData {
    QString version;
    std::array<QString, 9> codes;
    std::array<QString, 9> texts;
};

// Program-wide state of collaborative staging; tests start from a clean one.
struct StagingState {
    CSResultData CSResult;
    bool gblnCSError = false;
    // The result window's message box, which outlives the window between derivations.
    QString gstrCSMessage;
};
StagingState& stagingState();
void resetStagingState();

inline const QString kPre2004Refusal = QStringLiteral(
    "If Date of Diagnosis is prior to 2004, CS items should be blank; therefore, derived stage cannot be calculated.");
inline const QString kCSErrorsBlanked = QStringLiteral(
    "There were errors in calculating collaborative stage. All the derived collaborative stage fields are blank.");

// Inside a catch block: the error's description directly followed by its number in parentheses.
QString CaughtErrorText();

// The texts of the flag bits of the switched-on derivations, one line (ended by CR LF) each;
// empty when nothing is to be reported.
QString DescribeCSErrors(std::int32_t flags, int mask);

// True when the year (characters 5-8 of a mmddyyyy date) is before 2004 (as text) or 9999.
bool IsPre2004Year(const QString& year);

// Derives the stage of one record text through the library under the option mask: the refusal
// text for a diagnosis before 2004 (or year 9999, or blank), the failure text when the flags
// count as failed, else the empty text. Fills stagingState(); library failures pass on.
QString DeriveCSStage(const QString& record, const dataobjects::NAACCRInfo& layout, int mask, StagingLibrary& library);
// The same with the program's layout, option mask and library.
QString DeriveCSStage(const QString& record);

// The twelve derived items (2940..3050).
bool IsCSItem(int itemNumber);
// A staging input (2800..2930, 522, 400), or 390 when the date's year (characters 5-8) is above 2003.
bool IsCSTriggerItem(int itemNumber, const QString& dateText);

// The derived items in the order the writers take them.
inline constexpr std::array<const char*, 3> kCSFlagItems{"DerivedTNMFlag", "DerivedSS77Flag", "DerivedSS2000Flag"};
inline constexpr std::array<int, 3> kCSFlagMasks{kComputeAJCC, kComputeSS1977, kComputeSS2000};
inline constexpr std::array<const char*, 9> kCSResultItems{"DerivedT",          "DerivedTDescrip", "DerivedN",
                                                           "DerivedNDescrip",   "DerivedM",        "DerivedMDescrip",
                                                           "DerivedStageGroup", "DerivedSS1977",   "DerivedSS2000"};
int ResultMask(int resultIndex);

// Grid writers over one grid slot (rows: column 0 the field name, 1 the value, 4 the change
// mark). The grid is the case editor's, reached through CaseEditorLink; these forms take it
// directly. They raise on failure; the slot forms below trap and report.
void BlankCSFieldsInGrid(core::FieldGrid& grid);
void WriteCSFieldsInGrid(core::FieldGrid& grid, int mask);
// Slot 1, 2 or 3, or 0 for the selected slot: marks the slot changed, then writes. A failure
// shows "Error occurred in blanking out CS fields." / "Error occurred writing the derived values
// to fields." with its description and number.
void BlankCSFields(int slot);
void WriteCSFieldsToGrid(int slot);
// The same over a grid the caller holds (and whose slot it marks changed).
void BlankCSFields(core::FieldGrid& grid);
void WriteCSFieldsToGrid(core::FieldGrid& grid);

// The case editor's steps over one grid slot and its record text (the stored record with the
// slot's grid values over it; empty for a patient slot):
// - F5 on a derived item: a diagnosis year before 2004 or 9999 only shows the refusal; otherwise
//   the stage is derived, its returned text becomes the result window's message and the window
//   is shown (showResult), then the derived items are written, or blanked after a failed
//   derivation with its message. True when a derivation ran.
bool DeriveStageIntoGrid(core::FieldGrid& grid, const QString& record, const std::function<void()>& showResult);
// - before a tumour or abstract slot is saved while a stage input changed: with derive the
//   stage is derived and written, without (a diagnosis before 2004 or unknown) the derived
//   items are blanked. False when the derivation failed (the derived items are then blank).
bool StageGridBeforeSave(core::FieldGrid& grid, const QString& record, bool derive);

// Writes the version items and, after a successful derivation, the derived items into a record
// text, and each value through setField (layout index, value) into the tumour object.
using CSFieldSetter = std::function<void(int layoutIndex, const QString& value)>;
void WriteCSFieldsToBuffer(QString& record, const CSFieldSetter& setField, const dataobjects::NAACCRInfo& layout,
                           int mask);
// The program's form: the program's layout and option mask, into the tumour object.
void WriteCSFieldsToBuffer(QString& record, dataobjects::RecordObject& tumor);

// The linkage and consolidation runs' call: derives the stage of a consolidated record text and,
// unless the derivation failed, writes the results into the text and the tumour object (which
// the caller saves). failed with the failure text after a failed derivation; a diagnosis before
// 2004 is no failure and writes nothing. Library failures pass on.
struct CSStagingOutcome {
    bool failed = false;
    QString errorText;
};
CSStagingOutcome StageConsolidatedRecord(QString& record, dataobjects::RecordObject& tumor);

} // namespace quendle::staging
