#pragma once

#include "platform/db/RowsAsRead.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::edits {

// The record text of the last run. A run over the record objects hands the engine bytes made
// without the text; the text is decoded from them only when asked for (Windows-1252 gives it
// back whole, as such a run keeps to texts that the code page holds).
class EditsRecordText {
public:
    EditsRecordText& operator=(const QString& text)
    {
        m_text = text;
        m_bytes.clear();
        m_pending = false;
        return *this;
    }
    void setBytes(const QByteArray& bytes)
    {
        m_bytes = bytes;
        m_pending = true;
    }
    const QString& text() const;
    operator const QString&() const { return text(); }
    qsizetype size() const { return m_pending ? m_bytes.size() : m_text.size(); }
    friend bool operator==(const EditsRecordText& a, const QString& b) { return a.text() == b; }

private:
    mutable QString m_text;
    mutable QByteArray m_bytes;
    mutable bool m_pending = false;
};

// One edit of the loaded edit set.
struct EditEntry {
    QString EditName;
    std::int32_t FieldCount = 0;
    std::int32_t Option = 0;
    std::int32_t AppliedOption = 0;
    std::int16_t Position = 0;
    std::int32_t ResultFlags = 0;
    std::int32_t Extra1 = 0;
    std::int32_t Extra2 = 0;
    std::int32_t Extra3 = 0;
};

// One message of an edit run.
struct EditMessage {
    QString EditName;
    std::int32_t EditPosition = 0;
    std::int32_t EditSetHandle = 0;
    QString TypeLabel;
    QString Text;
    QString FieldText;
    std::int32_t FieldCount = 0;
};

// One field of the engine's main record layout.
struct LayoutField {
    std::int32_t LocalNumber = 0;
    std::int16_t StartColumn = 0;
    std::int16_t Length = 0;
    std::int16_t FieldHandle = 0;
};

// One per-edit option to be stored with a configuration.
struct EditException {
    QString EditName;
    std::int16_t Option = 0;
};

// What every run gives the engine for the program's layout, found once per layout and engine
// start: the main-layout fields that some positioned field of the program's layout overlaps (the
// union of SetFieldOptions over those fields), the marked field, the date fields' engine
// handles, and the item number of the first field starting at each column. Re-applying it costs
// one engine call per field instead of a scan of the layout per field.
struct RecordFieldPlan {
    const dataobjects::NAACCRInfo* layout = nullptr;
    std::int32_t layoutFieldCount = -1;
    std::vector<std::int32_t> runHandles;
    bool markProstate = false;
    std::int32_t prostateHandle = -1;
    struct Field {
        std::int32_t start = 0;
        std::int32_t length = 0;
        std::int32_t dateHandle = -1; // the engine's field for a date, written with "D8"
        // For a date the run writes into the record itself: the engine field's columns and
        // stored form (see EngineDateForms.h); form 0 leaves the date to the engine's conversion.
        std::int32_t at = 0;
        std::int32_t width = 0;
        char form = 0;
    };
    std::vector<Field> fields; // positioned fields, in index order
    std::vector<Field> dates;  // those of them that are dates, in the same order
    // The end column of the dates written into the record (0: none), and whether any date goes
    // through the engine's conversion.
    std::int32_t recordDatesEnd = 0;
    bool engineDates = false;
    // The front of a record text that a run reads: the engine's record and every date.
    std::int32_t runLength = 0;
    QHash<std::int32_t, std::int16_t> itemByColumn;
};
// Which engine fields a change of one program field runs the single-field edits of, for the
// loaded edit set: per layout index of a positioned program field, the field's columns and date
// handle, every main-layout field overlapping it (their options are cleared before the run) and,
// of those, the ones that are the only field of some edit of the set. Made once per loaded edit
// set, so that a check of one value costs a hash look-up and the runs themselves.
struct SingleFieldIndex {
    const dataobjects::NAACCRInfo* layout = nullptr;
    std::int32_t editSet = 0;
    QString editSetName;
    struct Entry {
        RecordFieldPlan::Field field;
        std::vector<std::int32_t> overlapHandles;
        std::vector<std::int32_t> runLocals;
    };
    QHash<std::int32_t, Entry> byField; // only fields with at least one single-field edit
};

// The field options a run left in force: for which plan and layouts, the engine's count of
// option changes after it, and the last of its option calls that took effect. While nothing
// has changed since, the next run repeats only that call: the options stay as they are, and the
// engine still refreshes its edits' statuses from them, as after the whole series.
struct AppliedFieldOptions {
    const RecordFieldPlan* plan = nullptr;
    const dataobjects::NAACCRInfo* layout = nullptr;
    std::int32_t layoutFieldCount = -1;
    QString mainLayout;
    QString altLayout;
    std::uint64_t changes = 0;
    enum class Call { None, Layout, Field } lastCall = Call::None;
    QString lastLayout;
    std::int32_t lastField = -1;
    std::int32_t lastOption = 0;
};

// The edit set loaded until a configuration names another.
inline constexpr const char* kDefaultEditSetName = "Quendle Demo - Required";

// The program-wide edit state: the engine's two records, the loaded configuration and edit set,
// and the messages of the last run. The arrays keep position 0 unused (index 1 is the first
// entry), except giMessageFieldNumbers, so that every user counts as the engine's callers do.
// A stored configuration as it was read when it was loaded: its preferences row and its exception
// rows. A save under its name writes only over them; no row read means that no configuration was
// stored under the name then.
struct ConfigAsRead {
    QString name;
    db::RowsAsRead row;
    db::RowsAsRead exceptions;
};

struct EditState {
    // Engine records, allocated once by InitEdits and kept for the whole run.
    std::int32_t glngMainRecord = -1;
    std::int32_t glngDateRecord = -1;
    std::int32_t glngAltRecord = -1; // bound to the alternate layout; -1 when the metafile has none

    QString gstrAbstractConfig;
    QString gstrConsolidatedConfig;
    QString gstrConfigName;
    QString gstrApplyTo;
    QString gstrDisplayName;
    // Positions 1 to the number of edit sets; position 0 unused.
    QStringList gstrEditSetNames{QString()};
    QString gstrEditSetName;
    std::int32_t glngEditSetHandle = 0;
    std::int32_t glngEditSetIndex = 0;
    std::int32_t glngEditFlags = 0;
    QString gstrLowerBDt;
    QString gstrUpperDXDt;
    QString gstrUpperFUDt;
    bool gblnRunOnOpen = false;
    bool gblnRunOnSave = false;
    bool gblnRunSingle = false;
    bool gblnRunMulti = false;
    bool gblnRunOnMove = false;
    bool gblnDefaultConfig = false;
    // Set by the save chooser's OK: the name it hands back may replace a configuration stored under
    // it, as the chooser listed one then (its question answered, or the loaded configuration's own).
    // A Save As asks again before it writes over one saved since.
    bool gblnReplaceConfig = false;
    // The loaded configuration as it was read (FillConfig) or last saved here.
    ConfigAsRead gConfigAsRead;
    std::int32_t glngEditCount = 0;
    std::vector<EditEntry> gEditEntries{1};
    std::vector<EditException> gEditExceptions{1};
    std::vector<EditMessage> gEditMessages{1};
    std::vector<std::int16_t> giMessageFieldNumbers;
    std::vector<LayoutField> gLayoutFields{1};
    EditsRecordText gstrEditsRecord;
    bool gblnConfigChanged = false;
    bool gblnConsolidatedEditsReady = false;
    // The collaborative-stage calculation setting (1 SS1977, 2 SS2000, 4 AJCC, summed), as the
    // default abstract configuration gives it.
    std::int16_t giCSCalculation = 0;
    // Made by recordFieldPlan(); cleared when the engine starts.
    RecordFieldPlan gRecordFieldPlan;
    // Made by singleFieldIndex(); cleared when the engine starts.
    SingleFieldIndex gSingleFieldIndex;
    // Kept by the runs; cleared with the plan.
    AppliedFieldOptions gAppliedFieldOptions;

    // Number of edit sets read from the metafile (upper bound of gstrEditSetNames).
    std::int32_t editSetCount() const { return static_cast<std::int32_t>(gstrEditSetNames.size()) - 1; }
    // Upper bound of gLayoutFields; 1 means "no fields".
    std::int32_t layoutFieldsUpperBound() const { return static_cast<std::int32_t>(gLayoutFields.size()) - 1; }
};

EditState& editState();
void resetEditState();

} // namespace quendle::edits
