#pragma once

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::adhoc {

// The output formats of the wizard's first step, in the order of its options.
enum class OutputFormat : int { TypeA = 0, TypeI = 1, TypeC = 2, Delimited = 3, FixedWidth = 4 };

struct WizardOutput {
    OutputFormat format = OutputFormat::TypeA;
    QString delimiter; // the typed delimiter ("tab" in any case is a tab character)
};

inline constexpr char16_t kWizardTitle[] = u"Extract Wizard";
inline constexpr char16_t kNoDelimiter[] = u"You must specify a character delimeter";
inline constexpr char16_t kDelimiterPrompt[] =
    u"Enter the character delimiter for this extract (Type \"Tab\" for Tab delimiter):";
inline constexpr int kPreviewRows = 100;

// The limits a wizard extract runs under: an extract reads whole tables, so far more rows and
// time than an interactive query gets.
db::ReadOnlyExecutor::Limits ExtractLimits();

// What the output reads of one selected entry, taken once per run: its place in the record
// from the layout, by the field's name.
struct OutputField {
    QString name;
    QString justification;
    int length = 0; // the width it is written with
    bool longText = false;
    int start = 0;     // 0: no place in a NAACCR record
    int column = -1;   // in the result; long texts read Remarks
    int textSlot = -1; // long texts: the slot of the split Remarks
};

// Writes the output records of a result, row by row.
class OutputRecords {
public:
    // Throws AppError when a selected field is not in the result, or a long text has no slot.
    OutputRecords(const db::Recordset& result, const QStringList& selected, const WizardOutput& output,
                  const dataobjects::NAACCRInfo& layout);
    // The record of the result's current row.
    QString record(const db::Recordset& row);
    // The values of the current row as stored (the preview): no justification, no dates.
    QStringList storedValues(const db::Recordset& row);

private:
    void splitRemarks(const db::Recordset& row);

    const dataobjects::NAACCRInfo* m_layout;
    std::vector<OutputField> m_fields;
    WizardOutput m_output;
    QString m_delimiter;
    QString m_typeLetter;
    int m_length = 0;
    QChar m_version;
    int m_remarksColumn = -1;
    dataobjects::TextItems m_texts;
};

// The first rows of a statement as the preview grid shows them.
struct PreviewGrid {
    QStringList heads;           // the first 50 columns of each entry
    QVector<QStringList> rows;
};

// Runs the wizard's statements (always through the read-only executor) and writes its files.
class WizardRun {
public:
    WizardRun(ui::Prompter& prompter, db::Connection& main, const dataobjects::NAACCRInfo& layout,
              db::ReadOnlyExecutor::Limits limits = ExtractLimits());

    // Runs a SELECT statement: maxRows 0 reads all rows, counts them and asks to proceed; 1 or
    // more reads at most that many rows and asks nothing. False when refused, failed (both
    // shown) or declined.
    bool ExecuteSQL(const QString& sql, int maxRows);

    // Runs the statement and writes its rows to a file the user picks, in the output format (a
    // delimited one without its delimiter asks for it first). progress is called once every
    // question is answered, with 0 and then 0..100 per row, and may answer false to cancel, which
    // is said. The file appears only when whole: a failed or cancelled write leaves any older file
    // as it was. True when written.
    bool ExtractToFile(const QString& sql, const QStringList& selected, WizardOutput output, bool savedExtract,
                       const std::function<bool(int)>& progress = {});

    // The first 100 rows of the statement for the preview window; nothing when refused, failed
    // (shown) or empty.
    std::optional<PreviewGrid> Preview(const QString& sql, const QStringList& selected);

    const db::Recordset& result() const { return m_result; }
    qint64 recordCount() const { return m_recordCount; }

private:
    db::Recordset read(const QString& sql, int maxRows);

    ui::Prompter& m_prompter;
    db::Connection& m_main;
    const dataobjects::NAACCRInfo& m_layout;
    db::ReadOnlyExecutor::Limits m_limits;
    db::Recordset m_result;
    qint64 m_recordCount = 0;
};

} // namespace quendle::adhoc
