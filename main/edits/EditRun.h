#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quendle::dataobjects {
class NAACCRInfo;
class Abstracts;
class Patient;
class Tumor;
class RecordObjectFactory;
} // namespace quendle::dataobjects

namespace quendle::edits {

class TrelkaLibrary;

// The result of an edit run: the number of messages (0: no edit errors), or nothing when the run
// failed. A failed run never counts as passed.
using EditRunResult = std::optional<std::int32_t>;

// Runs the loaded edit set (glngEditSetHandle with glngEditFlags) over one record text in the
// program's layout and collects the engine's messages into gEditMessages. The record's field
// options are re-applied first (LoadEditsRecord). A failure (an engine status, a missing
// export) ends the run: the messages read so far stay, and the result is empty.
EditRunResult RunEditSet(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, const QString& text);
// On the program-wide engine and gobjLayout.
EditRunResult RunEditSet(const QString& text);

// Prepares the engine for a record: the main record blank, every field of the main layout
// skipped (8) and of the alternate layout cleared (0), then the main layout's fields that the
// program's positioned fields cover run again (0) and the prostate field is marked (4). With
// writeFields the record held in gstrEditsRecord is written field by field. A run writes the
// whole text instead and then its dates, which go through the engine's date conversion (the
// record's MMDDYYYY into the engine's own form) so that the date edits read them.
void LoadEditsRecord(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, const QString& mainLayout,
                     const QString& altLayout, bool writeFields = true);

// Runs over the current abstract of the record object (its record text as the factory makes it:
// long texts and project ids included). Only the front of the text that the run reads is built,
// and gstrEditsRecord holds that front.
EditRunResult RunAbstractEdits(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout,
                               const dataobjects::RecordObjectFactory& factory, const dataobjects::Abstracts& abstracts);
EditRunResult RunAbstractEdits(const dataobjects::Abstracts& abstracts);
// Runs over the consolidated record of the current patient and tumour, built as far as the run
// reads it.
EditRunResult RunConsolidatedEdits(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout,
                                   const dataobjects::RecordObjectFactory& factory, const dataobjects::Patient& patient,
                                   const dataobjects::Tumor& tumor);
EditRunResult RunConsolidatedEdits(const dataobjects::Patient& patient, const dataobjects::Tumor& tumor);

// The decimal number at the front of a text, blanks skipped ("123)" gives 123); 0 when none.
std::int32_t LeadingNumber(const QString& text);

} // namespace quendle::edits
