/*
 * Turns a stored extract definition into a fixed-width record file of selected tumours.
 * ExtractFieldList reads the definition's item numbers and looks each one up in the record layout.
 * BuildSelection turns those fields and an ExtractRequest into a SELECT joining two patient and
 * two tumour tables, with bound values and a copy that shows them. RecordBuilder maps each result
 * column to its record positions once, then renders every streamed row.
 * ExtractEngine::ExtractCases wraps run, which counts the selection, asks whether to go on,
 * streams rows into the file and passes the file, the exchange details and the extract.sql writer
 * to CommitExchange with a transaction opened beforehand; any AppError on that path ends the run
 * with a message box.
 */
#include "main/extracts/ExtractEngine.h"

#include "main/core/Configuration.h"
#include "main/core/DateHelpers.h"
#include "main/core/FieldHelpers.h"
#include "main/core/NextId.h"
#include "main/extracts/ExchangeLog.h"
#include "main/extracts/RecordFile.h"
#include "main/extracts/SelectionText.h"
#include "platform/config/PrivateFiles.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace quendle::extracts {

namespace {

// Caption of every message box and AppError raised here.
const QString kTitle = QStringLiteral("Quendle");
// Marker meaning no restriction: a county list holding only this value selects every county, and
// run sets both diagnosis dates to it when either is empty, which BuildSelection then reads as no
// date window.
const QString kAllMark = QStringLiteral("***");

// Every failure in the extract chain goes through here, so ExtractCases can catch one exception
// type and show its number and description.
[[noreturn]] void fail(int number, const QString& description)
{
    throw AppError(number, kTitle, description);
}

// Treatment items the national call for data leaves blank for tumours diagnosed before 2003.
constexpr std::array<int, 11> kTreatmentItemsFrom2003{1290, 1292, 1294, 1340, 1380, 1390,
                                                       1400, 1410, 1420, 1570, 3250};
// In the kVoskCallForData extract a stored "4" for this item is written as "0".
constexpr int kVitalStatusItem = 1760;
// Items numbered from here up get no place in the record at all unless request.stateRequestorItems
// is set.
constexpr int kFirstStateRequestorItem = 9001;
// The state/requestor area of the record, left blank in an exchange without those items.
constexpr int kRequestorAreaFirst = 1447;
// Both bounds are inclusive and are compared with a field's starting column, not its item number.
constexpr int kRequestorAreaLast = 1946;


// Qualified column for the n-th table of a kind: ("Patients", 1, "DxCounty") gives
// "Patients.DxCounty" and ("Patients", 2, "DxCounty") gives "Patients_2.DxCounty", matching the
// table names in the FROM clause.
QString tableColumn(const QString& base, int number, const QString& fieldName)
{
    return (number > 1 ? base + u'_' + QString::number(number) : base) + u'.' + fieldName;
}

// The name a selected column is found by: the part after the table.
QString columnName(const QString& column)
{
    // Example: " MedicalSum.MedRefID " gives "MEDREFID"; trimming and upper-casing let
    // RecordBuilder match padded key columns and field names whatever their case.
    return column.section(u'.', -1).trimmed().toUpper();
}

// Maps the record type letter to the kind NAACCRInfo::RecordLength takes: "I" gives 3, "C" gives
// 2, anything else, "A" included, gives 1; the match is case-sensitive.
int kindOfRecordType(const QString& recordType)
{
    if (recordType == u"I")
        return 3;
    if (recordType == u"C")
        return 2;
    return 1;
}

} // namespace

QString ExtractSelection::statement() const
{
    // The executed statement: where carries '?' marks that pair by position with params.
    return QStringLiteral("SELECT ") + columns.join(u',') + from + where + orderBy;
}

QString ExtractSelection::shownStatement() const
{
    // Same statement with the values written into the text; it is only saved to the selection
    // file, never executed.
    return QStringLiteral("SELECT ") + columns.join(u',') + from + shownWhere + orderBy;
}

std::vector<ExtractField> ExtractFieldList(db::Connection& main, const dataobjects::NAACCRInfo& layout, int extractId)
{
    std::vector<ExtractField> fields;
    // Ordering by ExtractFieldID keeps the definition order, which becomes the column order of the
    // selection and the placing order in the record.
    db::Recordset rows = db::Recordset::open(
        main, QStringLiteral("SELECT Field FROM ExtractFields WHERE ExtractId = ? ORDER BY ExtractFieldID"),
        {extractId}, db::CursorKind::ForwardOnly);
    for (; !rows.eof(); rows.moveNext()) {
        if (rows.isNull(QStringLiteral("Field")))
            fail(errnum::InvalidUseOfNull, QStringLiteral("Invalid use of Null: an extract field without an item number."));
        const int item = int(rows.integer(QStringLiteral("Field")));
        const int index = layout.IndexOfItem(item);
        // A known item has a positive index; zero or less ends the whole extract rather than
        // skipping the item.
        if (index <= 0)
            fail(errnum::NoCurrentRecord, QStringLiteral("The record layout has no item %1.").arg(item));
        const dataobjects::LayoutRow& row = layout.Row(index);
        ExtractField f;
        f.itemNumber = item;
        f.fieldName = row.fieldName;
        f.justification = row.justification;
        f.columnStart = row.columnStart;
        f.fieldLength = row.fieldLength;
        f.prompting = row.prompting;
        f.patientFlag = row.patGrid;
        f.tumorFlag = row.medGrid;
        // Key fields are forced to table 1 so they are read from the first table of their kind; a
        // field with both a patient and a tumour table yields two columns.
        if (row.patTable != 0)
            f.patientTable = row.fieldName.toUpper() == u"PATIENTID" ? 1 : row.patTable;
        if (row.medTable != 0)
            f.tumorTable = row.fieldName.toUpper() == u"MEDREFID" ? 1 : row.medTable;
        fields.push_back(std::move(f));
    }
    return fields;
}

ExtractSelection BuildSelection(const std::vector<ExtractField>& fields, const ExtractRequest& request)
{
    ExtractSelection s;
    for (const ExtractField& f : fields) {
        // Only the first two tables of each kind are joined.
        if (f.patientTable > 2 || f.tumorTable > 2)
            fail(errnum::ItemNotFound, QStringLiteral("The item %1 (%2) lies in a table the extract does not read.")
                           .arg(f.itemNumber)
                           .arg(f.fieldName));
        if (f.patientTable > 0)
            s.columns << tableColumn(QStringLiteral("Patients"), f.patientTable, f.fieldName);
        if (f.tumorTable > 0)
            s.columns << tableColumn(QStringLiteral("MedicalSum"), f.tumorTable, f.fieldName);
    }
    // With no usable field the selection stays empty, FROM and WHERE included; run checks columns
    // before using any of it.
    if (s.columns.isEmpty())
        return s;
    // The two exchange key columns go last so run finds them at the final two positions; their
    // padding does no harm because columnName trims.
    if (request.extractId == kInterstateExchange)
        s.columns << QStringLiteral(" Patients.PatientID") << QStringLiteral(" MedicalSum.MedRefID ");

    // All four tables are joined even when no field reads the second ones, so the join conditions
    // below always apply.
    s.from = QStringLiteral(" FROM patients, patients_2, medicalsum, medicalsum_2");
    // Fixed SQL goes through text(), request values through value(); bound, shown and params are
    // taken below as where, shownWhere and params.
    SelectionText w;
    w.text(QStringLiteral(" WHERE patients.patientid = patients_2.patientid AND medicalsum.medrefid = "
                          "medicalsum_2.medrefid AND patients.patientid = medicalsum.patientid"));
    // Example: counties {} or {"***"} select every county; {"***", "001"} fails the marker test
    // and filters on both codes.
    const bool allCounties =
        request.counties.isEmpty() || (request.counties.size() == 1 && request.counties.front() == kAllMark);
    if (!allCounties) {
        w.text(QStringLiteral(" AND DxCounty IN ("));
        for (qsizetype i = 0; i < request.counties.size(); ++i) {
            if (i > 0)
                w.text(QStringLiteral(", "));
            w.value(request.counties[i]);
        }
        w.text(QStringLiteral(")"));
    }
    if (request.extractId == kInterstateExchange) {
        // When no date comes back, no updated-since filter is added.
        const QString date = UpdatedSinceDate(request.updatedSince);
        if (!date.isEmpty()) {
            // A tumour qualifies when either its own row or its patient's row changed on or after
            // the date.
            w.text(QStringLiteral(" AND (Medicalsum_2.DateTumUpdated >= "));
            w.value(date);
            w.text(QStringLiteral(" OR Patients_2.DatePtUpdated >= "));
            w.value(date);
            w.text(QStringLiteral(")"));
        }
        // A blank item is stored as Null, '' or blanks alike.
        w.text(QStringLiteral(" AND (") + db::Dialect::isBlank(QStringLiteral("Medicalsum.FupUnusual")) +
               QStringLiteral(" OR Medicalsum.FupUnusual = '0')"));
    }
    w.text(QStringLiteral(" AND medicalsum.DxState = "));
    w.value(request.state);
    // The window is added only when both dates are set and the start is not "***"; run has already
    // turned an empty date into "***", so that case also means no window.
    if (!request.dxDateFrom.isEmpty() && !request.dxDateTo.isEmpty() && request.dxDateFrom != kAllMark)
        AppendDxDateWindow(w, QStringLiteral("medicalsum.DxDate"), request.dxDateFrom, request.dxDateTo, request.unknownDay,
                           request.unknownMonth, request.unknownYear);
    // Pasted in as SQL text, not bound as a value.
    if (!request.reportableWhere.isEmpty())
        w.text(QStringLiteral(" AND ") + request.reportableWhere);
    s.where = w.bound;
    s.shownWhere = w.shown;
    s.params = w.params;
    // Sorted by patient, then by sequence number, so each patient's tumours come out together and
    // in order.
    s.orderBy = QStringLiteral(" ORDER BY medicalsum.patientid, medicalsum.SEQNUMCENTR");
    return s;
}

RecordBuilder::RecordBuilder(const std::vector<ExtractField>& fields, const ExtractRequest& request,
                             const dataobjects::NAACCRInfo& layout, const QStringList& resultColumns)
    : m_request(request)
{
    // Every record starts as this many blanks; build drops any field that would run past this
    // length.
    m_length = layout.RecordLength(kindOfRecordType(request.recordType));
    // Returns the first result column with the name, so a field held in both a patient and a
    // tumour table is read from the patient column, which BuildSelection lists first.
    auto find = [&](const QString& name) {
        const QString wanted = name.trimmed().toUpper();
        for (qsizetype i = 0; i < resultColumns.size(); ++i)
            if (columnName(resultColumns[i]) == wanted)
                return int(i);
        return -1;
    };
    const int id = request.extractId;
    // Each Placed keeps a pointer into fields, so that vector must outlive the builder and stay
    // unchanged.
    for (const ExtractField& f : fields) {
        // A skipped item gets no Placed entry, so its columns stay blank in every record.
        if (f.itemNumber >= kFirstStateRequestorItem && !request.stateRequestorItems)
            continue;
        Placed p;
        p.field = &f;
        const QString name = f.fieldName.trimmed().toUpper();
        // Case-table fields must be in the selection; the four named fields take one fixed value
        // per run, and any other field gets neither and stays blank.
        if (f.patientFlag || f.tumorFlag) {
            p.column = find(f.fieldName);
            if (p.column < 0)
                fail(errnum::ItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                          "name or ordinal: %1.")
                               .arg(f.fieldName));
        } else if (name == u"NAACCRRECVER") {
            p.constant = layout.Version();
        } else if (name == u"REGTYPE") {
            p.constant = request.regType;
        } else if (name == u"REGISTRYID") {
            p.constant = request.registryId;
        } else if (name == u"RECTYPE") {
            p.constant = request.recordType;
        }
        // Interstate exchange without the state/requestor option: every field starting in the
        // requestor area is blanked, even when its value was selected.
        if (id == kInterstateExchange && !request.stateRequestorItems && f.columnStart >= kRequestorAreaFirst &&
            f.columnStart <= kRequestorAreaLast)
            p.blank = true;
        if (id == kNAACCRCallForData && request.recordType.toUpper() == u"I" && name == u"BPCODE")
            p.blank = true;
        if (id == kVoskCallForData &&
            std::find(kTreatmentItemsFrom2003.begin(), kTreatmentItemsFrom2003.end(), f.itemNumber) !=
                kTreatmentItemsFrom2003.end())
            p.treatmentBefore2003 = true;
        m_placed.push_back(std::move(p));
    }
    // The Vosk extract needs every row's diagnosis date to decide the pre-2003 blanking, so a
    // selection without dxdate is an error.
    if (id == kVoskCallForData) {
        m_dxDateColumn = find(QStringLiteral("dxdate"));
        if (m_dxDateColumn < 0)
            fail(errnum::ItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                      "ordinal: dxdate."));
    }
    if (id == kInterstateExchange) {
        m_version = layout.Version();
        m_versionStart = layout.VersionStart();
        m_recordTypeStart = layout.RecordTypeStart();
        const int registry = layout.IndexOfField(QStringLiteral("RegistryID"));
        // Without a RegistryID field the start stays 0, which put in build then ignores.
        m_registryIdStart = registry > 0 ? layout.FieldStart(registry) : 0;
    }
}

QString RecordBuilder::build(const QVariantList& values) const
{
    QString record(m_length, u' ');
    // Writes at a 1-based start, cut to width; a short value fills only its own characters and the
    // rest keeps its blanks. Example: start 5, width 3, value "AB" changes record indexes 4 and 5.
    // A span that would run past the record end is skipped whole.
    auto put = [&](int start, int width, const QString& value) {
        if (start < 1 || width <= 0 || start + width - 1 > m_length)
            return;
        const int n = std::min<int>(width, int(value.size()));
        record.replace(start - 1, n, value.left(n));
    };
    bool before2003 = false;
    if (m_dxDateColumn >= 0) {
        const QVariant dx = values.value(m_dxDateColumn);
        // Compares the first four characters as text: "19991231" gives "1999", which is below
        // "2003", so true; a null date leaves the treatment items as they are.
        before2003 = !dx.isNull() && dx.toString().left(4) < u"2003";
    }
    for (const Placed& p : m_placed) {
        const ExtractField& f = *p.field;
        QString value;
        if (p.column >= 0) {
            const QVariant v = values.value(p.column);
            if (!v.isNull())
                value = v.toString();
        } else {
            value = p.constant;
        }
        // Empty values and fields with prompting "X" are written as they stand, without
        // justification or date conversion.
        if (!value.isEmpty() && f.prompting != u"X") {
            value = core::strJustify(value, f.justification, f.fieldLength);
            if (f.justification == u"D")
                value = core::ConvertDate(value, QStringLiteral("N"));
        }
        // Blanking comes after justification, so it always covers the full field length.
        if (p.blank || (p.treatmentBefore2003 && before2003))
            value = QString(f.fieldLength, u' ');
        // Runs on the justified text, so it matches only when that text is exactly "4".
        if (f.itemNumber == kVitalStatusItem && m_request.extractId == kVoskCallForData && value == u"4")
            value = QStringLiteral("0");
        put(f.columnStart, f.fieldLength, value);
    }
    // These writes come after all fields, so version, record type and registry id overwrite
    // whatever a field put at those positions.
    if (m_request.extractId == kInterstateExchange) {
        put(m_versionStart, 1, m_version.left(1));
        put(m_recordTypeStart, 1, m_request.recordType.left(1));
        put(m_registryIdStart, 10, m_request.registryId.left(10));
    }
    return record;
}

ExtractEngine::ExtractEngine(ui::Prompter& prompter, db::Connection& main, const dataobjects::NAACCRInfo& layout,
                             QString programFolder, Hooks hooks)
    : m_prompter(prompter)
    , m_main(main)
    , m_layout(layout)
    , m_programFolder(std::move(programFolder))
    , m_hooks(std::move(hooks))
{
    // With no counter supplied, the program's own BaseIDs counter over the main connection is
    // used.
    if (!m_hooks.nextId)
        m_hooks.nextId = ProgramNextId(m_main);
}

QString ExtractEngine::extractsFolder() const
{
    return QDir(m_programFolder).filePath(QString::fromUtf16(core::kExtractsFolder));
}

void ExtractEngine::progress(const QString& label, int percent) const
{
    // Clamped to 0..100 before it reaches the hook; calls are dropped when no hook is set.
    if (m_hooks.progress)
        m_hooks.progress(label, std::clamp(percent, 0, 100));
}

bool ExtractEngine::ExtractCases(ExtractRequest& request)
{
    // The file name: ids 1, 4 and 5 write into the Extracts folder; the name is a bare name.
    if (request.fileName.trimmed().isEmpty())
        return false;
    const int id = request.extractId;
    if (id == kVoskCallForData || id == kNAACCRCallForData || id == kInterstateExchange) {
        const QString bare = request.fileName.trimmed();
        // QFileInfo::fileName strips any directory part, so a name with a path separator differs
        // from itself and is refused, as are "." and ".."; the file thus stays inside the Extracts
        // folder.
        if (QFileInfo(bare).fileName() != bare || bare == u".." || bare == u".") {
            m_prompter.msgBox(QStringLiteral("The extract file name %1 is not a plain file name.").arg(bare),
                              ui::Buttons::OK, ui::Icon::Critical, kTitle);
            return false;
        }
        // From here on request.fileName is a full path, and the caller's request keeps it.
        request.fileName = QDir(extractsFolder()).filePath(bare);
    }
    progress(QStringLiteral("Building query. Please wait ..."), 0);
    bool written = false;
    try {
        // The hourglass lasts for the whole run; run resets the pointer itself before its final
        // message box.
        ui::HourglassGuard hourglass;
        written = run(request);
    } catch (const AppError& e) {
        progress({}, 0);
        m_prompter.msgBox(QStringLiteral("Errors occurred while extracting records.\nError number = %1\nError "
                                         "Description = %2")
                              .arg(e.number())
                              .arg(e.description()),
                          ui::Buttons::OK, ui::Icon::None, {});
        return false;
    }
    progress({}, 0);
    return written;
}

bool ExtractEngine::run(ExtractRequest& request)
{
    const int id = request.extractId;
    const std::vector<ExtractField> fields = ExtractFieldList(m_main, m_layout, id);
    // Both dates become "***" together, and the caller sees this afterwards because request is a
    // reference.
    if (request.dxDateFrom.isEmpty() || request.dxDateTo.isEmpty()) {
        request.dxDateFrom = kAllMark;
        request.dxDateTo = kAllMark;
    }
    const ExtractSelection selection = BuildSelection(fields, request);
    if (selection.columns.isEmpty()) {
        progress({}, 0);
        m_prompter.msgBox(QString::fromUtf16(kNoFieldsMessage), ui::Buttons::OK, ui::Icon::None, kTitle);
        return false;
    }
    progress(QStringLiteral("Building query. Please wait ..."), 100);
    // The count uses the same FROM, WHERE and parameters as the extract, without the column list
    // and the order.
    const qint64 count = m_main.scalar(selection.countStatement(), selection.params).toLongLong();
    if (count == 0) {
        progress({}, 0);
        m_prompter.msgBox(QString::fromUtf16(kNoRecordsMessage), ui::Buttons::OK, ui::Icon::Information, kTitle);
        return false;
    }
    const ui::Answer go =
        m_prompter.msgBox(QString::number(count) + QStringLiteral(" records have been selected for extraction.\r\nProceed "
                                                                  "with extract?"),
                          ui::Buttons::OKCancel, ui::Icon::None, kTitle);
    if (go != ui::Answer::OK) {
        progress({}, 0);
        return false;
    }

    const bool exchange = id == kInterstateExchange;
    // Only the bare-name extracts write into the Extracts folder, so only they need it created
    // before the file is written.
    if (exchange || id == kVoskCallForData || id == kNAACCRCallForData)
        QDir().mkpath(extractsFolder());
    const RecordBuilder builder(fields, request, m_layout, selection.columns);
    // Opened before the file is written and handed to CommitExchange together with the file and
    // the selection-file writer.
    db::Transaction log(m_main);

    // The connection streams the selection: the exchange details are written once it is read.
    std::vector<ExchangeDetail> sent;
    // These positions mean something only for the exchange, the one case where BuildSelection
    // appends PatientID and MedRefID; other extracts never read them.
    const int patientColumn = int(selection.columns.size()) - 2; // the exchange's two key columns close the list
    const int tumorColumn = int(selection.columns.size()) - 1;
    int shownPercent = -1;
    const qint64 written = WriteRecordFile(
        m_main, selection.statement(), selection.params, request.fileName,
        [&](const QVariantList& row) {
            if (exchange)
                sent.push_back({row.value(tumorColumn), row.value(patientColumn), QVariant()});
            return builder.build(row);
        },
        [&](qint64 n) {
            // Example: with count 250, rows 1 and 2 give 0 percent and row 3 gives 1; reporting
            // only on a change keeps the hook to at most 101 calls.
            const int percent = int(n * 100 / std::max<qint64>(count, 1));
            if (percent != shownPercent) {
                shownPercent = percent;
                progress(QStringLiteral("Extracting record %1 of %2").arg(n).arg(count), percent);
            }
        });
    progress(QStringLiteral("Extracting record %1 of %2").arg(written).arg(count), 100);
    std::optional<ExchangeRun> exchangeRun;
    if (exchange)
        exchangeRun = ExchangeRun{request.regType,
                                  request.registryId,
                                  request.dxDateFrom,
                                  request.dxDateTo,
                                  request.state,
                                  request.sendingState,
                                  QStringLiteral("Consolidated records")};
    // The file, its exchange log and the selection file (the statement with its values, as the
    // records were chosen) stand or fall together.
    const QString selectionFile = QDir(extractsFolder()).filePath(QStringLiteral("extract.sql"));
    CommitExchange(m_main, log, m_hooks.nextId, exchangeRun, sent, request.fileName, [&] {
        // Created again here because ids 2 and 3 skip the earlier mkpath, yet their selection file
        // also goes into the Extracts folder.
        QDir().mkpath(extractsFolder());
        QSaveFile sql(selectionFile);
        // The saved text is the statement with its values written in, encoded as Windows-1252 and
        // ended with CRLF.
        const QByteArray statement = text::EncodeWindows1252(selection.shownStatement()) + "\r\n";
        // QSaveFile replaces extract.sql only on commit, so a short write or a failed commit
        // leaves any earlier file as it was and throws, which ExtractCases reports.
        if (!config::OpenPrivateFile(sql, QIODevice::WriteOnly) || sql.write(statement) != statement.size() ||
            !sql.commit())
            fail(errnum::PathFileAccessError, QStringLiteral("Path/File access error: %1 (%2)").arg(selectionFile, sql.errorString()));
    });
    progress({}, 0);
    // The hourglass from ExtractCases is still up at this point; the pointer is reset so the
    // completion box shows the normal one.
    ui::ShowDefaultPointer();
    m_prompter.msgBox(QStringLiteral("Extraction complete!\r\nRecords have been extracted to %1.\r\nYou will find the "
                                     "corresponding SQL statement used for records selection in %2")
                          .arg(QDir::toNativeSeparators(request.fileName), QDir::toNativeSeparators(selectionFile)),
                      ui::Buttons::OK, ui::Icon::Information, kTitle);
    if (m_hooks.summaryReport && (id == kVoskCallForData || id == kNAACCRCallForData || id == kInterstateExchange))
        m_hooks.summaryReport(request, selection, written);
    return true;
}

} // namespace quendle::extracts
