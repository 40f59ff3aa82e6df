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
namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

class TrelkaLibrary;

// The result of an edit run: the number of messages as the engine counted them (0: no edit
// errors), or nothing when the run failed. A failed run never counts as passed. gEditMessages
// holds those the engine kept: no more than the first 400 of each engine run.
using EditRunResult = std::optional<std::int32_t>;

// Runs the loaded edit set (glngEditSetHandle with glngEditFlags) over one record text in the
// program's layout and collects the engine's messages into gEditMessages. The record's field
// options are re-applied first (as LoadEditsRecord applies them). A failure (an engine status, a missing
// export) ends the run: the messages read so far stay, and the result is empty.
// The alternate layout's record is blanked and then holds altText (an abstract's record text) when
// one is given.
EditRunResult RunEditSet(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, const QString& text,
                         const QString& altText = {});
// On the program-wide engine and gobjLayout.
EditRunResult RunEditSet(const QString& text);

// Prepares the engine for a record: the main record blank, every field of the main layout
// skipped (8) and of the alternate layout cleared (0), then the main layout's fields that the
// program's positioned fields cover run again (0) and the prostate field is marked (4). With
// writeFields the record held in gstrEditsRecord is written field by field. A run writes the
// whole text instead, its dates converted as the engine's date conversion does (the record's
// MMDDYYYY into the engine's own form; see EngineDateForms.h) so that the date edits read them.
void LoadEditsRecord(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, const QString& mainLayout,
                     const QString& altLayout, bool writeFields = true);

// Runs over the current abstract of the record object (its record text as the factory makes it:
// long texts and project ids included). Only the front of the text that the run reads is built,
// and gstrEditsRecord holds that front.
EditRunResult RunAbstractEdits(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout,
                               const dataobjects::RecordObjectFactory& factory, const dataobjects::Abstracts& abstracts);
EditRunResult RunAbstractEdits(const dataobjects::Abstracts& abstracts);
// Runs over the consolidated record of the current patient and tumour, built as far as the run
// reads it; the incoming abstract, when given, goes into the alternate layout's record so that
// edits compare it with the consolidation.
EditRunResult RunConsolidatedEdits(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout,
                                   const dataobjects::RecordObjectFactory& factory, const dataobjects::Patient& patient,
                                   const dataobjects::Tumor& tumor, const dataobjects::Abstracts* incoming = nullptr);
EditRunResult RunConsolidatedEdits(const dataobjects::Patient& patient, const dataobjects::Tumor& tumor,
                                   const dataobjects::Abstracts* incoming = nullptr);

// ---- Single-field edits: the check of one new value before it goes into a grid ----

// Runs the single-field edits of the loaded edit set for the field at the layout index, over its
// value in the record text. The field's columns go into the engine's main record (a date through
// the engine's date conversion); then, for each main-layout field overlapping it that is the only
// field of some edit, those edits run (the set's run options, never "all edits of the field").
// The messages of every run are gathered into gEditMessages, so that an error of one run is not
// lost behind the next. Which fields have such edits comes from an index of the set made at its
// first check. A field without such edits runs nothing and gives 0; empty when the engine failed.
EditRunResult RunSingleFieldEdits(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, int fieldIndex,
                                  const QString& record);

// When no edit set is loaded: loads the default configuration for the slot kind ("A" the abstract
// one, any other the consolidated one), or says that none has been selected. True when an edit
// set is loaded afterwards.
bool LoadEditsConfig(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, const QString& slotKind);

// The value panel's check on the program-wide engine, layout and configuration.
struct SingleFieldCheck {
    bool ran = false;          // false: no edits could run (engine not started, no configuration)
    std::int32_t messages = 0; // the messages in gEditMessages
};
// Raises AppError when the engine fails: a failed check never lets a value pass.
SingleFieldCheck editsRunSingle(int fieldIndex, const QString& record, const QString& slotKind);

// The decimal number at the front of a text, blanks skipped ("123)" gives 123); 0 when none.
std::int32_t LeadingNumber(const QString& text);

} // namespace quendle::edits
