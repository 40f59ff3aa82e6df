#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::extracts {

// The built-in extracts.
enum BuiltInExtract : int {
    kVoskCallForData = 1,
    kTypeI = 2,
    kCustomized = 3,
    kNAACCRCallForData = 4,
    kInterstateExchange = 5,
};

// What a parameter dialog asks of one built-in extract.
struct ExtractRequest {
    int extractId = 0;
    QString regType;
    QString registryId;
    QString dxDateFrom; // yyyymmdd; both become "***" when either is empty
    QString dxDateTo;
    QString state;      // compared with the tumour's state at diagnosis (id 5: the receiving state)
    QStringList counties; // county codes; empty (or "***") means every county
    QString countyNames;  // for the summary report
    QString recordType;   // "A", "C" or "I"
    // A condition the dialog builds from its own choices (never from typed text), or empty.
    QString reportableWhere;
    QString fileName;     // ids 1, 4 and 5: a bare name in the Extracts folder; 2 and 3: a full path
    bool unknownDay = false;
    bool unknownMonth = false;
    bool unknownYear = false;
    bool stateRequestorItems = false;
    // The interstate exchange (id 5) only.
    QString updatedSince = QStringLiteral("__/__/____"); // mm/dd/yyyy as typed, or the empty mask
    QString sendingState; // the chosen entry of the sending-state list; its first two characters
};

// One item of an extract, with its place in the record and the tables that hold it.
struct ExtractField {
    int itemNumber = 0;
    QString fieldName;
    QString justification;
    int columnStart = 0;
    int fieldLength = 0;
    QString prompting;
    bool patientFlag = false;
    bool tumorFlag = false;
    int patientTable = 0;
    int tumorTable = 0;
};

// The selection of an extract: the statement run (values bound to its '?' marks) and the same
// statement with the values written in, as the selection file shows it.
struct ExtractSelection {
    QStringList columns;
    QString from;
    QString where;          // with '?' marks
    QString shownWhere;     // with the values quoted
    QVariantList params;
    QString orderBy;

    QString countStatement() const { return QStringLiteral("SELECT count(*) ") + from + where; }
    QString statement() const;
    QString shownStatement() const;
};

// The fields of an extract, in the order its definition rows were stored, from the record
// layout. Throws AppError for an item the layout does not hold.
std::vector<ExtractField> ExtractFieldList(db::Connection& main, const dataobjects::NAACCRInfo& layout, int extractId);

// The columns, tables, conditions and order of an extract's selection. Throws AppError for a
// date or county that is not a plain code.
ExtractSelection BuildSelection(const std::vector<ExtractField>& fields, const ExtractRequest& request);

// The record of one selected row: blanks of the record length, each field placed at its columns.
class RecordBuilder {
public:
    RecordBuilder(const std::vector<ExtractField>& fields, const ExtractRequest& request,
                  const dataobjects::NAACCRInfo& layout, const QStringList& resultColumns);
    // values: the selected row, in the order of resultColumns.
    QString build(const QVariantList& values) const;

private:
    struct Placed {
        const ExtractField* field = nullptr;
        int column = -1;    // in the row; -1 for a constant or no value
        QString constant;   // the value of a field outside the case tables
        bool blank = false; // left blank by the extract's rules
        bool treatmentBefore2003 = false;
    };
    std::vector<Placed> m_placed;
    const ExtractRequest& m_request;
    int m_length = 0;
    int m_dxDateColumn = -1;
    int m_versionStart = 0;
    int m_recordTypeStart = 0;
    int m_registryIdStart = 0;
    QString m_version;
};

// ExtractCases: builds the field list and the selection, counts it and asks to go on, writes one
// record per selected tumour to the extract file, logs an interstate exchange, saves the
// selection file, says where both are and hands over to the extract's summary report. Reports
// its own outcome; a cancelled or failed run leaves no extract file, selection file or log row.
class ExtractEngine {
public:
    struct Hooks {
        // The wait box: a label and a bar from 0 to 100; hidden when the label is empty.
        std::function<void(const QString& label, int percent)> progress;
        // The summary report of ids 1, 4 and 5 after a written extract, over the selection that
        // chose its records; count is the number of records written.
        std::function<void(const ExtractRequest& request, const ExtractSelection& selection, std::int64_t count)>
            summaryReport;
        // The next value of a BaseIDs counter (defaults to the program's counter routine).
        std::function<std::int64_t(const QString& name)> nextId;
    };

    ExtractEngine(ui::Prompter& prompter, db::Connection& main, const dataobjects::NAACCRInfo& layout,
                  QString programFolder, Hooks hooks = {});

    // True when the extract file was written.
    bool ExtractCases(ExtractRequest& request);

    // The folder of the extract files of ids 1, 4 and 5 and of the selection file.
    QString extractsFolder() const;

private:
    bool run(ExtractRequest& request);
    void progress(const QString& label, int percent) const;

    ui::Prompter& m_prompter;
    db::Connection& m_main;
    const dataobjects::NAACCRInfo& m_layout;
    QString m_programFolder;
    Hooks m_hooks;
};

inline constexpr char16_t kNoFieldsMessage[] = u"Could not find any fields to extract for this Extract Type.";
inline constexpr char16_t kNoRecordsMessage[] =
    u"Your selection criteria did not select any records. Please try a different selection criteria.";

} // namespace quendle::extracts
