/*
 * Runs the extract wizard's statements through a read-only executor and turns their rows into
 * output lines. ExecuteSQL accepts only text that begins with SELECT. It reads the statement,
 * capped by a LIMIT around it when a row limit is given. For a full run it also counts the rows
 * and asks whether to go on. ExtractToFile and Preview both call it first and then walk m_result.
 * OutputRecords is built once per run from the selected entries, the result and the layout, and
 * then gives one line or one list of values for each current row. Because its constructor looks up
 * columns in the result, it can only be built after a successful read.
 */
#include "main/adhoc/WizardRun.h"

#include "main/adhoc/RecordsetWriter.h"
#include "main/adhoc/WizardQuery.h"
#include "main/core/DateHelpers.h"
#include "main/core/FieldHelpers.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/NulText.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QFileInfo>

namespace quendle::adhoc {

namespace {

// Caption of the program's own message boxes and the source named in the AppErrors raised here.
const QString kQuendle = QStringLiteral("Quendle");

// The wizard's caption as a QString, made from the shared char16_t constant on each call.
QString wizardTitle()
{
    return QString::fromUtf16(kWizardTitle);
}

// The statement read for at most maxRows rows: the executor refuses a larger result rather
// than cutting it, so the limit goes into the statement.
QString limited(const QString& sql, int maxRows)
{
    // The user's statement becomes a sub-query under the limit, for example "SELECT * FROM (SELECT
    // a FROM T) LIMIT 100" for "SELECT a FROM T;" and 100.
    return OverStatement(QStringLiteral("*"), sql, QStringLiteral(" LIMIT ") + QString::number(maxRows));
}

// The layout record kind that RecordLength takes for each NAACCR format (A 1, C 2, I 3). Delimited
// and fixed width give 0, which callers read as "no fixed-length record".
int recordKind(OutputFormat format)
{
    switch (format) {
    case OutputFormat::TypeA:
        return 1;
    case OutputFormat::TypeC:
        return 2;
    case OutputFormat::TypeI:
        return 3;
    default:
        return 0;
    }
}

// The letter written into column 1 of a NAACCR record and into any RECTYPE field; empty for the
// delimited and fixed-width formats.
QString typeLetter(OutputFormat format)
{
    switch (format) {
    case OutputFormat::TypeA:
        return QStringLiteral("A");
    case OutputFormat::TypeI:
        return QStringLiteral("I");
    case OutputFormat::TypeC:
        return QStringLiteral("C");
    default:
        return {};
    }
}

} // namespace

// 30 minutes (30 × 60,000 ms), five million rows and 4 GiB (4 shifted left by 30 bits) of result.
db::ReadOnlyExecutor::Limits ExtractLimits()
{
    db::ReadOnlyExecutor::Limits limits;
    limits.timeoutMs = 30 * 60'000;
    limits.maxRows = 5'000'000;
    limits.maxResultBytes = qint64(4) << 30;
    return limits;
}

OutputRecords::OutputRecords(const db::Recordset& result, const QStringList& selected, const WizardOutput& output,
                             const dataobjects::NAACCRInfo& layout)
    : m_layout(&layout)
    , m_output(output)
    , m_typeLetter(typeLetter(output.format))
{
    // m_length stays 0 for delimited and fixed width, so record() starts those lines empty instead
    // of padded.
    const int kind = recordKind(output.format);
    m_length = kind ? layout.RecordLength(kind) : 0;
    // Only the version's first character is kept; it stays null when the layout has no version,
    // and record() then leaves column 19 as it is.
    if (!layout.Version().isEmpty())
        m_version = layout.Version().at(0);
    // "tab" in any letter case becomes a tab character; any other text, even several characters,
    // is used as typed.
    m_delimiter = output.delimiter.toUpper() == u"TAB" ? QStringLiteral("\t") : output.delimiter;
    for (const QString& entry : selected) {
        OutputField f;
        f.name = FieldEntry::Name(entry);
        f.justification = FieldEntry::Justification(entry);
        f.longText = FieldEntry::IsLongText(entry);
        // The layout places the field, whatever columns the entry carries; an entry's own stand
        // only for a name the layout does not hold.
        const int index = layout.IndexOfField(f.name);
        f.start = index > 0 ? layout.FieldStart(index) : FieldEntry::Start(entry);
        f.length = index > 0 ? layout.FieldLength(index) : FieldEntry::Length(entry);
        // A field the layout gives no columns (MedRefID, Status1, NAMEX) still has its place on a
        // fixed-width line: as wide as its column can hold, the same on every line.
        if (index > 0 && f.length <= 0 && !f.longText)
            f.length = dataobjects::caseColumnWidth(layout, index);
        // A long text has no column of its own: its slot is its layout index, and every long text
        // reads the one Remarks column, which is looked up once.
        if (f.longText) {
            f.textSlot = index;
            if (f.textSlot < 0 || f.textSlot >= int(m_texts.size()))
                throw AppError(errnum::SubscriptOutOfRange, kQuendle, QStringLiteral("Subscript out of range"));
            if (m_remarksColumn < 0)
                m_remarksColumn = result.fieldIndex(QStringLiteral("Remarks"));
            if (m_remarksColumn < 0)
                throw AppError(errnum::ItemNotFound, kQuendle, QStringLiteral("Item cannot be found in the collection: Remarks"));
        } else {
            // A missing column throws here, before ExtractToFile creates its file, so a statement
            // that does not select a chosen field writes nothing.
            f.column = result.fieldIndex(f.name);
            if (f.column < 0)
                throw AppError(errnum::ItemNotFound, kQuendle,
                               QStringLiteral("Item cannot be found in the collection: %1").arg(f.name));
        }
        m_fields.push_back(std::move(f));
    }
}

// Every slot is emptied first, so a row with fewer texts does not keep the texts of the row
// before. With no long text selected this does nothing.
void OutputRecords::splitRemarks(const db::Recordset& row)
{
    if (m_remarksColumn < 0)
        return;
    m_texts.fill(QString());
    m_layout->SplitTextFields(ValueText(row.value(m_remarksColumn)), m_texts);
}

// One value per selected field in selection order, as read: long texts from their split slot, the
// others without justification or date conversion.
QStringList OutputRecords::storedValues(const db::Recordset& row)
{
    splitRemarks(row);
    QStringList values;
    values.reserve(qsizetype(m_fields.size()));
    for (const OutputField& f : m_fields)
        values << (f.longText ? m_texts[size_t(f.textSlot)] : ValueText(row.value(f.column)));
    return values;
}

// Delimited lines trim each value and quote it, e.g. "12 " and "AB" with "," give '12','AB'.
// Fixed-width lines pad or cut each value to its width. NAACCR lines start as m_length spaces and
// each field overwrites its own columns.
QString OutputRecords::record(const db::Recordset& row)
{
    const bool naaccr = recordKind(m_output.format) != 0;
    QString out = naaccr ? QString(qsizetype(m_length), u' ') : QString();
    splitRemarks(row);
    bool first = true;
    for (const OutputField& f : m_fields) {
        QString value;
        if (f.longText) {
            value = m_texts[size_t(f.textSlot)];
        } else {
            value = core::strJustify(ValueText(row.value(f.column)), f.justification, f.length);
            // Date fields are justified first and then converted with ConvertDate's "N" form.
            if (f.justification == u"D")
                value = core::ConvertDate(value, QStringLiteral("N"));
        }
        // RECTYPE always holds the type letter, whatever the row stores; in delimited and
        // fixed-width output that letter is empty.
        if (f.name.compare(u"RECTYPE", Qt::CaseInsensitive) == 0)
            value = m_typeLetter;
        switch (m_output.format) {
        case OutputFormat::Delimited:
            if (!first)
                out += m_delimiter;
            out += u'\'' + value.trimmed() + u'\'';
            break;
        case OutputFormat::FixedWidth:
            // Exactly the field's width: a longer value would shift every later column.
            out += value.leftJustified(f.length, u' ', true);
            break;
        default:
            // Exactly the field's columns: a longer value would overwrite the fields after it. A
            // field the layout gives no columns has no place in the record.
            if (f.start >= 1 && f.length >= 1 && f.start <= m_length) {
                // The field is cut at the record's end. For example, with m_length 100, start 95
                // and length 10, n is min(10, 6) = 6, so columns 95–100 are replaced.
                const int n = std::min(f.length, m_length - f.start + 1);
                out.replace(f.start - 1, n, value.leftJustified(n, u' ', true));
            }
            break;
        }
        first = false;
    }
    // Written after the fields, so the type letter in column 1 and the version in column 19 win
    // over any field placed there.
    if (naaccr) {
        if (m_length >= 1)
            out[0] = m_typeLetter.at(0);
        if (m_length >= 19 && !m_version.isNull())
            out[18] = m_version;
    }
    return out;
}

WizardRun::WizardRun(ui::Prompter& prompter, db::Connection& main, const dataobjects::NAACCRInfo& layout,
                     db::ReadOnlyExecutor::Limits limits)
    : m_prompter(prompter)
    , m_main(main)
    , m_layout(layout)
    , m_limits(limits)
{
}

// Each read uses a fresh executor under m_limits, after refuseNul has checked the text. A positive
// maxRows puts the limit into the statement.
db::Recordset WizardRun::read(const QString& sql, int maxRows)
{
    db::refuseNul(sql);
    db::ReadOnlyExecutor reader(m_main, m_limits);
    return reader.run(maxRows > 0 ? limited(sql, maxRows) : sql);
}

bool WizardRun::ExecuteSQL(const QString& sql, int maxRows)
{
    // The test is case-sensitive and allows no leading space: " SELECT" or "select" is refused.
    if (!sql.startsWith(u"SELECT")) {
        m_prompter.msgBox(QStringLiteral("Only SELECT statements are allowed."), ui::Buttons::OK,
                          ui::Icon::Information, kQuendle);
        return false;
    }
    try {
        // Declared inside the try block, so the guard is gone before the catch shows its message.
        ui::HourglassGuard hourglass; // gone before a failure's message
        m_result.close();
        m_result = read(sql, maxRows);
        // Only a full run counts. The count feeds the question and ExtractToFile's percentages;
        // limited runs leave m_recordCount as it was.
        if (maxRows == 0) {
            db::Recordset counted = read(CountStatement(sql), 0);
            m_recordCount = counted.eof() ? 0 : counted.integer(counted.fieldName(0));
            hourglass.end();
            return m_prompter.msgBox(QString::number(m_recordCount) +
                                         QStringLiteral(" records were selected for output. Do you want to proceed?"),
                                     ui::Buttons::YesNo, ui::Icon::None, kQuendle) == ui::Answer::Yes;
        }
    } catch (const AppError& e) {
        // A non-negative number gets a leading space (3021 gives " 3021"); a negative one is shown
        // as it is.
        const QString number = (e.number() >= 0 ? QStringLiteral(" ") : QString()) + QString::number(e.number());
        m_prompter.msgBox(QStringLiteral("Error in executing SQL\r\nError No: ") + number +
                              QStringLiteral("\r\nError Description: ") + e.description(),
                          ui::Buttons::OK, ui::Icon::None, wizardTitle());
        return false;
    }
    return true;
}

// Order of steps: delimiter, run and count with the proceed question, file name, overwrite
// question, and only then the writing with progress.
bool WizardRun::ExtractToFile(const QString& sql, const QStringList& selected, WizardOutput output, bool savedExtract,
                              const std::function<bool(int)>& progress)
{
    // A delimited file always has its delimiter: one not given yet (a definition saved without
    // it) is asked for.
    if (output.format == OutputFormat::Delimited && output.delimiter.isEmpty()) {
        // A cancelled input box gives no value, which is treated as an empty delimiter and refused
        // below.
        output.delimiter = m_prompter.inputBox(QString::fromUtf16(kDelimiterPrompt), wizardTitle()).value_or(QString());
        if (output.delimiter.isEmpty()) {
            m_prompter.msgBox(QString::fromUtf16(kNoDelimiter), ui::Buttons::OK, ui::Icon::None, wizardTitle());
            return false;
        }
    }
    if (!ExecuteSQL(sql, 0))
        return false;
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("All (*.*)");
    request.confirmOverwrite = false; // asked below, in the program's words
    const QString path = m_prompter.saveFileName(request);
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path) &&
        m_prompter.msgBox(path + QStringLiteral(" already exists. Overwrite it?"), ui::Buttons::YesNo, ui::Icon::None,
                          kQuendle) != ui::Answer::Yes)
        return false;
    bool written = false;
    try {
        // Every question is answered: the writing begins.
        OutputRecords records(m_result, selected, output, m_layout);
        WholeFile file(path); // dropped unwritten unless whole
        qint64 row = 0;
        // progress(0) is called before any row, so an early false cancels with nothing written.
        bool going = !progress || progress(0);
        for (; going && !m_result.eof(); m_result.moveNext()) {
            ++row;
            // For example, with 400 counted rows row 3 gives 0 and row 200 gives 50. More rows
            // than counted stay at 100, and a count of 0 shows 0 throughout.
            const int percent = m_recordCount > 0 ? int(std::min<qint64>(100, row * 100 / m_recordCount)) : 0;
            going = !progress || progress(percent);
            if (going)
                file.writeLine(records.record(m_result));
        }
        // Only a loop that was never cancelled commits. Otherwise the WholeFile is dropped when it
        // leaves scope, and the message below reports the cancel.
        if (going) {
            file.commit();
            written = true;
        }
    } catch (const AppError& e) {
        m_prompter.msgBox(QStringLiteral("Error while extracting records.\r\nError Description:") + e.description(),
                          ui::Buttons::OK, ui::Icon::Critical, kQuendle);
        return false;
    }
    if (!written) {
        m_prompter.msgBox(QStringLiteral("The extract was cancelled. Nothing was written to ") + path + u'.',
                          ui::Buttons::OK, ui::Icon::Information, wizardTitle());
        return false;
    }
    QString done = QStringLiteral("Extraction complete! All the selected records have been extracted to ") + path;
    // The save hint is added only for an extract that is not run from a saved definition.
    if (!savedExtract)
        done += QStringLiteral("\r\nYou may save the query by selecting 'Save..' from the File menu.");
    m_prompter.msgBox(done, ui::Buttons::OK, ui::Icon::None, wizardTitle());
    return true;
}

std::optional<PreviewGrid> WizardRun::Preview(const QString& sql, const QStringList& selected)
{
    // A blank or whitespace-only statement is refused before the notice and the run.
    if (sql.trimmed().isEmpty()) {
        m_prompter.msgBox(QStringLiteral("No SQL Statement to execute."), ui::Buttons::OK, ui::Icon::None, kQuendle);
        return std::nullopt;
    }
    m_prompter.msgBox(QStringLiteral("Extract preview will only show the first %1 of the selected records.")
                          .arg(kPreviewRows),
                      ui::Buttons::OK, ui::Icon::Information, kQuendle);
    // The limit goes into the statement, so at most kPreviewRows rows are read; the loop below
    // also stops at that count.
    if (!ExecuteSQL(sql, kPreviewRows))
        return std::nullopt;
    ui::HourglassGuard hourglass;
    try {
        PreviewGrid grid;
        for (const QString& entry : selected)
            grid.heads << entry.left(50).leftJustified(50, u' ');
        // A default WizardOutput is enough here, because storedValues uses no format, delimiter or
        // record length.
        OutputRecords values(m_result, selected, WizardOutput{}, m_layout);
        for (; !m_result.eof() && grid.rows.size() < kPreviewRows; m_result.moveNext())
            grid.rows << values.storedValues(m_result);
        return grid;
    } catch (const AppError& e) {
        m_prompter.msgBox(e.description() + u'(' + QString::number(e.number()) + u')', ui::Buttons::OK,
                          ui::Icon::Critical, kQuendle);
        return std::nullopt;
    }
}

} // namespace quendle::adhoc
