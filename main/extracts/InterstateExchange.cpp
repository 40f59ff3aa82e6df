/*
 * Checks the entries of the interstate exchange dialog and sends them either to the consolidated
 * extract engine or to the facility path, which this code also carries out.
 * InterstateParams::Extract stops with a message at the first bad entry. Otherwise it fills an
 * ExtractRequest or a FacilityRequest, and both get one file name from InterstateFileName.
 * FacilityExtract::ExportAbstracts keeps that name inside the Extracts folder, asks before
 * overwriting and shows any AppError as a message. run counts the selection, asks whether to
 * proceed, writes the records with WriteRecordFile and then commits the exchange log under one
 * transaction.
 */
#include "main/extracts/InterstateExchange.h"

#include "main/core/Configuration.h"
#include "main/core/DateHelpers.h"
#include "main/core/NextId.h"
#include "main/extracts/AbstractRecord.h"
#include "main/extracts/ExchangeLog.h"
#include "main/extracts/ExtractParams.h"
#include "main/extracts/RecordFile.h"
#include "main/extracts/SelectionText.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quendle::extracts {

namespace {

const QString kTitle = QStringLiteral("Quendle");

std::optional<QDate> typedDate(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("MM/dd/yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

// Characters 3 and 4 of a yyyymmdd date are the last two digits of its year. So MI, OH, 20180101
// and 20191231 give MIOH1819V10.DAT, while 20180101 to 20181231 gives MIOH18V10.DAT, because the
// second year is added only when the years differ.
QString InterstateFileName(const QString& sendState, const QString& receiveState, const QString& from, const QString& to)
{
    QString name = sendState + receiveState + from.mid(2, 2);
    if (from.left(4) != to.left(4))
        name += to.mid(2, 2);
    return name + QStringLiteral("V10.DAT");
}

InterstateParams::InterstateParams(ui::Prompter& prompter, RunConsolidated consolidated, RunFacility facility)
    : m_prompter(prompter)
    , m_consolidated(std::move(consolidated))
    , m_facility(std::move(facility))
{
}

// Shows text with the given icon and returns false, so each check in Extract can return the result
// directly.
bool InterstateParams::refuse(const QString& text, ui::Icon icon)
{
    m_prompter.msgBox(text, ui::Buttons::OK, icon, kTitle);
    return false;
}

// The checks run in a fixed order and stop at the first failure: both dates, their order, registry
// type and ID, the sending state, then the receiving state. The dates are compared as calendar
// dates before ConvertDate turns them into the yyyymmdd form that both requests carry.
bool InterstateParams::Extract()
{
    const auto from = typedDate(dxDateFrom);
    if (!from)
        return refuse(QStringLiteral("Invalid begin date!"), ui::Icon::Critical);
    const auto to = typedDate(dxDateTo);
    if (!to)
        return refuse(QStringLiteral("Invalid end date!"), ui::Icon::Critical);
    if (*to < *from)
        return refuse(QStringLiteral("Begin date can not be later than end date!"), ui::Icon::Critical);
    const QString begin = core::ConvertDate(dxDateFrom.trimmed(), QStringLiteral("M"));
    const QString end = core::ConvertDate(dxDateTo.trimmed(), QStringLiteral("M"));
    // An empty entry gives an empty code without calling RegistryTypeCode, so the next refusal
    // covers a missing type as well as a missing ID.
    const QString regType = regTypeEntry.isEmpty() ? QString() : RegistryTypeCode(regTypeEntry);
    if (regType.isEmpty() || regId.isEmpty())
        return refuse(QStringLiteral("You must enter a Registry Type and Registry ID"), ui::Icon::None);
    if (sendingEntry.isEmpty())
        return refuse(QStringLiteral("You must select a sending state"), ui::Icon::Information);
    if (receivingEntry.isEmpty())
        return refuse(QStringLiteral("You must select a receiving state"), ui::Icon::Information);
    const QString send = StateCode(sendingEntry);
    const QString receive = StateCode(receivingEntry);
    const QString fileName = InterstateFileName(send, receive, begin, end);
    // On the consolidated path the receiving state is the extract's state, "***" takes every
    // county and records are of type C. The sending state goes as the whole entry, not as its
    // code. Because unknowns holds one value, at most one of the three unknown flags is set.
    if (!facilityRecords) {
        ExtractRequest r;
        r.extractId = kInterstateExchange;
        r.regType = regType;
        r.registryId = regId;
        r.dxDateFrom = begin;
        r.dxDateTo = end;
        r.state = receive;
        r.counties = {QStringLiteral("***")};
        r.countyNames = QStringLiteral("(All Counties)");
        r.recordType = QStringLiteral("C");
        r.fileName = fileName;
        r.unknownDay = unknowns == Unknowns::Day;
        r.unknownMonth = unknowns == Unknowns::Month;
        r.unknownYear = unknowns == Unknowns::Year;
        r.stateRequestorItems = stateRequestorItems;
        r.updatedSince = updatedSince;
        r.sendingState = sendingEntry;
        return m_consolidated(r);
    }
    // On the facility path both state codes go along, together with the whole sending entry;
    // fileName is still the bare name at this point.
    FacilityRequest f;
    f.fileName = fileName;
    f.fromDxDate = begin;
    f.toDxDate = end;
    f.stateReceive = receive;
    f.stateSend = send;
    f.regType = regType;
    f.regId = regId;
    f.unknownDay = unknowns == Unknowns::Day;
    f.unknownMonth = unknowns == Unknowns::Month;
    f.unknownYear = unknowns == Unknowns::Year;
    f.extractLocal = stateRequestorItems;
    f.sendingStateEntry = sendingEntry;
    f.updatedSince = updatedSince;
    return m_facility(f);
}

// When no nextId hook is given, ids come from ProgramNextId over the main connection.
FacilityExtract::FacilityExtract(ui::Prompter& prompter, db::Connection& main, const dataobjects::NAACCRInfo& layout,
                                 QString programFolder, Hooks hooks)
    : m_prompter(prompter)
    , m_main(main)
    , m_layout(layout)
    , m_programFolder(std::move(programFolder))
    , m_hooks(std::move(hooks))
{
    if (!m_hooks.nextId)
        m_hooks.nextId = ProgramNextId(m_main);
}

void FacilityExtract::progress(const QString& label, int percent) const
{
    if (m_hooks.progress)
        m_hooks.progress(label, std::clamp(percent, 0, 100));
}

bool FacilityExtract::ExportAbstracts(FacilityRequest& request)
{
    const QString nameAsPassed = request.fileName.trimmed();
    if (nameAsPassed.isEmpty() || QFileInfo(nameAsPassed).fileName() != nameAsPassed || nameAsPassed == u"..") {
        m_prompter.msgBox(QStringLiteral("The extract file name %1 is not a plain file name.").arg(nameAsPassed),
                          ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return false;
    }
    const QString folder = QDir(m_programFolder).filePath(QString::fromUtf16(core::kExtractsFolder));
    request.fileName = QDir(folder).filePath(nameAsPassed);
    if (QFile::exists(request.fileName)) {
        if (m_prompter.msgBox(QStringLiteral("The extracted abstracts will be put in %1 but the file already exists.\nDo "
                                             "you want to overwrite this file?")
                                  .arg(request.fileName),
                              ui::Buttons::YesNo, ui::Icon::None, kTitle) != ui::Answer::Yes)
            return false;
    }
    // The hourglass lasts for the whole run, and progress is reset whether the run succeeds or
    // fails. Only AppError is caught and shown; other exceptions reach the caller.
    try {
        ui::HourglassGuard hourglass;
        const bool written = run(request, nameAsPassed);
        progress({}, 0);
        return written;
    } catch (const AppError& e) {
        progress({}, 0);
        m_prompter.msgBox(QStringLiteral("Error extracting abstracts.\nError number:%1\nError description: %2")
                              .arg(e.number())
                              .arg(e.description()),
                          ui::Buttons::OK, ui::Icon::None, kTitle);
        return false;
    }
}

// The date window opens with " (" because it is the first term after WHERE, and the condition
// joins the three abstract tables on AbsRefID. The count and the extract share the same bound text
// and parameters, so the count matches what gets written.
bool FacilityExtract::run(FacilityRequest& request, const QString& nameAsPassed)
{
    SelectionText w;
    AppendDxDateWindow(w, QStringLiteral("abstracts.DxDate"), request.fromDxDate, request.toDxDate, request.unknownDay,
                       request.unknownMonth, request.unknownYear, false);
    w.text(QStringLiteral(" AND status1 > 99  AND Abstracts_3.DXState = "));
    w.value(request.stateReceive);
    // A blank item is stored as Null, '' or blanks alike.
    w.text(QStringLiteral(" AND (") + db::Dialect::isBlank(QStringLiteral("Abstracts_3.FupUnusual")) +
           QStringLiteral(" OR Abstracts_3.FupUnusual = '0') AND Abstracts.AbsRefID = Abstracts_3.AbsRefID AND "
                          "Abstracts_2.AbsRefID = Abstracts_3.AbsRefID"));
    // A partly typed updated-since date raises AppError here, and ExportAbstracts shows it. An
    // empty box adds no term.
    if (const QString since = UpdatedSinceDate(request.updatedSince); !since.isEmpty()) {
        w.text(QStringLiteral(" AND Abstracts_3.DateFacUpdated >= "));
        w.value(since);
    }
    const QString from = QStringLiteral(" FROM Abstracts, Abstracts_2, Abstracts_3 WHERE ");
    const qint64 count = m_main.scalar(QStringLiteral("SELECT count(*)") + from + w.bound, w.params).toLongLong();
    if (count == 0) {
        progress({}, 0);
        m_prompter.msgBox(QString::fromUtf16(kNoRecordsMessage), ui::Buttons::OK, ui::Icon::Information, kTitle);
        return false;
    }
    if (m_prompter.msgBox(QString::number(count) + QStringLiteral(" records have been selected for extraction.\nProceed "
                                                                  "with extract?"),
                          ui::Buttons::OKCancel, ui::Icon::None, kTitle) != ui::Answer::OK) {
        progress({}, 0);
        return false;
    }
    progress(QStringLiteral("Selecting Records ..."), 0);
    // Three items are left out of each record, the registry type and ID are overridden with the
    // request's values, and extractLocal decides whether state/requestor items are included.
    AbstractRecordOptions options;
    options.skippedNames = {QStringLiteral("DATEPTUPDATED"), QStringLiteral("DATETUMUPDATED"), QStringLiteral("IHSLINK")};
    options.requestorItems = request.extractLocal;
    options.overrides.insert(QStringLiteral("REGTYPE"), request.regType);
    options.overrides.insert(QStringLiteral("REGISTRYID"), request.regId);
    options.projectFlags = true;
    const AbstractRecordBuilder builder(m_layout, options);
    // keys is the number of record columns, and the three key columns come after them. With 120
    // record columns, MedRefID, PatientID and AbsRefID are at positions 120, 121 and 122 of each
    // row.
    QStringList columns = builder.columns();
    const int keys = int(columns.size());
    columns << QStringLiteral("Abstracts.MedRefID") << QStringLiteral("Abstracts.PatientID")
            << QStringLiteral("Abstracts.AbsRefID");

    // The log, its details and the file stand or fall together.
    db::Transaction log(m_main);
    // Creates the Extracts folder if it is missing, because WriteRecordFile only opens the file.
    QDir().mkpath(QFileInfo(request.fileName).absolutePath());
    progress(QStringLiteral("Extracting Records ..."), 0);
    std::vector<ExchangeDetail> sent;
    QString field;
    // Rows come in AbsRefID order. For each row the three keys are kept as one exchange detail, so
    // there is one detail per line of the file. field is scratch text shared by every build.
    const qint64 written = WriteRecordFile(
        m_main, QStringLiteral("SELECT ") + columns.join(u',') + from + w.bound + QStringLiteral(" ORDER BY Abstracts.AbsRefID"),
        w.params, request.fileName,
        [&](const QVariantList& row) {
            sent.push_back({row.value(keys), row.value(keys + 1), row.value(keys + 2)});
            return builder.build(row, field);
        },
        [&](qint64 i) {
            // The percent counts the records before this one: record 1 of 200 shows 0, record 101
            // shows 50 and the last shows 99.
            progress(QStringLiteral("Extracting record %1 of %2").arg(i).arg(count), int((i - 1) * 100 / count));
        });
    // This is reached only after WriteRecordFile has committed the file. The log row and the
    // details go through the transaction opened above.
    CommitExchange(m_main, log, m_hooks.nextId,
                   ExchangeRun{request.regType, request.regId, request.fromDxDate, request.toDxDate,
                               request.stateReceive, request.sendingStateEntry, QStringLiteral("Facility records")},
                   sent, request.fileName);
    progress({}, 0);
    // The hourglass guard in ExportAbstracts is still alive at this point, so the pointer is set
    // back explicitly before the message.
    ui::ShowDefaultPointer();
    m_prompter.msgBox(QStringLiteral("Extraction complete!\nRecords have been extracted to %1.").arg(request.fileName),
                      ui::Buttons::OK, ui::Icon::Information, kTitle);
    // The report receives the bare name as passed and the number of records that WriteRecordFile
    // returned.
    if (m_hooks.summaryReport)
        m_hooks.summaryReport(request, nameAsPassed, written);
    return true;
}

} // namespace quendle::extracts
