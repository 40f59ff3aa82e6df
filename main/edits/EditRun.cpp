#include "main/edits/EditRun.h"

#include "main/core/CoreState.h"
#include "main/core/RecordLayout.h"
#include "main/edits/EditConfigStore.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/EngineDateForms.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/Prompter.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <exception>

namespace quendle::edits {

namespace {

// Buffer sizes the engine fills.
constexpr std::int32_t kMessageTextLength = 255;
constexpr std::int32_t kEditInfoLength = 51;

struct RunFailed {};

void check(std::int32_t status)
{
    if (status != 0)
        throw RunFailed{};
}

const dataobjects::NAACCRInfo& programLayout()
{
    const auto& layout = core::coreState().gobjLayout;
    if (!layout)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("RunEditSet"), QStringLiteral("Object variable or With block variable not set"));
    return *layout;
}

QString typeLabel(const QString& letter)
{
    const QString t = letter.trimmed();
    if (t == u"E")
        return QStringLiteral("Error:   ");
    if (t == u"W")
        return QStringLiteral("Warning: ");
    if (t == u"M")
        return QStringLiteral("Message: ");
    return letter;
}

// The engine's date fields take the program's dates (MMDDYYYY) through its date conversion, so
// that each holds the engine's own date form.
constexpr const char* kRecordDateFormat = "D8";

void writeField(TrelkaLibrary& engine, const RecordFieldPlan::Field& f, const QString& record, std::int32_t main)
{
    const QByteArray value = text::EncodeWindows1252(QStringView(record).mid(f.start - 1, f.length));
    if (f.dateHandle >= 0)
        engine.UpdateField(f.dateHandle, value.constData(), kRecordDateFormat);
    else
        engine.UpdateRecordEx(main, value, f.start, f.length);
}

// Appends the messages the engine kept of its last run to gEditMessages; answers the run's full
// count, those the engine only counted included.
std::int32_t appendMessages(TrelkaLibrary& engine, const RecordFieldPlan& plan)
{
    EditState& s = editState();
    std::int32_t count = 0;
    check(engine.GetMessageCount(&count));
    const std::int32_t kept = TrelkaLibrary::keptMessages(count);
    s.gEditMessages.reserve(s.gEditMessages.size() + static_cast<std::size_t>(kept));
    for (std::int32_t i = 1; i <= kept; ++i) {
        EditMessage m;
        check(engine.GetEditSetHandle(i, &m.EditSetHandle, &m.EditPosition));
        check(engine.GetEditName(m.EditSetHandle, m.EditPosition, &m.EditName));
        QString letter;
        check(engine.GetMessageText(&letter, i, &m.Text, kMessageTextLength));
        letter = TrimAtNull(letter);
        m.EditName = TrimAtNull(m.EditName);
        m.Text = TrimAtNull(m.Text);
        check(engine.GetEditCounts(m.EditSetHandle, m.EditPosition, &m.FieldCount));
        for (std::int32_t k = 1; k <= m.FieldCount; ++k) {
            const QString n = QString::number(k);
            QString column, name, value;
            check(engine.GetEditInfo(m.EditSetHandle, m.EditPosition, QStringLiteral("%C") + n, &column,
                                     kEditInfoLength));
            check(engine.GetEditInfo(m.EditSetHandle, m.EditPosition, QStringLiteral("%F") + n, &name,
                                     kEditInfoLength));
            check(engine.GetEditInfo(m.EditSetHandle, m.EditPosition, QStringLiteral("%V") + n, &value,
                                     kEditInfoLength));
            const std::int32_t start = LeadingNumber(TrimAtNull(column).mid(1));
            m.FieldText += QString::number(plan.itemByColumn.value(start, 0)) + QChar(u'\0') + TrimAtNull(name) +
                           QStringLiteral(" = ") + TrimAtNull(value) + QStringLiteral("\r\n");
        }
        m.TypeLabel = typeLabel(letter);
        s.gEditMessages.push_back(std::move(m));
    }
    return std::max(count, 0);
}

// The bytes of a date's columns in the record (as many as it holds).
QByteArrayView dateValue(const RecordFieldPlan::Field& f, QByteArrayView record)
{
    const qsizetype at = std::min<qsizetype>(f.start - 1, record.size());
    return record.sliced(at, std::min<qsizetype>(f.length, record.size() - at));
}

// The values of the dates that go through the engine's conversion, each its own C text.
void engineDateValues(const RecordFieldPlan& plan, QByteArrayView record, std::vector<QByteArray>& values)
{
    values.clear();
    for (const RecordFieldPlan::Field& f : plan.dates)
        if (f.form == 0)
            values.push_back(dateValue(f, record).toByteArray());
}

// Writes the dates placed in the record (see placeRecordDates) into `front`, the part of the
// record the engine takes, as the engine leaves them after taking it and converting each: every
// value read from the record as it is first; then what follows a NUL blanked (the engine takes a
// record up to its first NUL), the front blank-filled to the dates' end, and the dates written
// in order.
void putRecordDates(const RecordFieldPlan& plan, QByteArrayView record, QByteArray& front)
{
    if (plan.recordDatesEnd == 0)
        return;
    struct Written {
        char bytes[10];
        int count = 0;
    };
    thread_local std::vector<Written> written;
    written.assign(plan.dates.size(), Written{});
    for (std::size_t i = 0; i < plan.dates.size(); ++i) {
        const RecordFieldPlan::Field& f = plan.dates[i];
        if (f.form == 0)
            continue;
        const QByteArrayView value = dateValue(f, record);
        written[i].count = writeRecordDate(f.form, value.data(), static_cast<std::size_t>(value.size()),
                                           written[i].bytes, std::min<int>(f.width, sizeof written[i].bytes));
    }
    char* d = front.data();
    if (char* nul = static_cast<char*>(std::memchr(d, 0, static_cast<std::size_t>(front.size()))))
        std::fill(nul, d + front.size(), ' ');
    if (front.size() < plan.recordDatesEnd) {
        const qsizetype was = front.size();
        front.resize(plan.recordDatesEnd);
        d = front.data();
        std::fill(d + was, d + front.size(), ' ');
    }
    for (std::size_t i = 0; i < plan.dates.size(); ++i)
        if (written[i].count > 0)
            std::memcpy(d + plan.dates[i].at - 1, written[i].bytes, static_cast<std::size_t>(written[i].count));
}

// Every main-layout field skipped (8), every alternate one cleared (0), the main-layout fields
// that the program's fields overlap run again (0), the prostate field marked (4). When nothing
// can have changed the options since the last run put them so, only that run's last effective
// call is repeated (see AppliedFieldOptions).
void applyFieldOptions(TrelkaLibrary& engine, const RecordFieldPlan& plan, AppliedFieldOptions& applied,
                       const QString& mainLayout, const QString& altLayout)
{
    using Call = AppliedFieldOptions::Call;
    if (applied.plan == &plan && applied.layout == plan.layout && applied.layoutFieldCount == plan.layoutFieldCount &&
        applied.changes == TrelkaLibrary::optionsChanges() && applied.mainLayout == mainLayout &&
        applied.altLayout == altLayout) {
        if (applied.lastCall == Call::Layout)
            engine.RecordLayoutOptions(applied.lastLayout, applied.lastOption);
        else if (applied.lastCall == Call::Field)
            engine.FieldOptions(applied.lastField, applied.lastOption);
        applied.changes = TrelkaLibrary::optionsChanges();
        return;
    }
    applied = AppliedFieldOptions{};
    auto layoutCall = [&](const QString& name, std::int32_t option) {
        if (engine.RecordLayoutOptions(name, option) == 0) {
            applied.lastCall = Call::Layout;
            applied.lastLayout = name;
            applied.lastOption = option;
        }
    };
    auto fieldCall = [&](std::int32_t handle, std::int32_t option) {
        if (engine.FieldOptions(handle, option) == 0) {
            applied.lastCall = Call::Field;
            applied.lastField = handle;
            applied.lastOption = option;
        }
    };
    layoutCall(mainLayout, 8);
    layoutCall(altLayout, 0);
    for (const std::int32_t handle : plan.runHandles)
        fieldCall(handle, 0);
    if (plan.markProstate)
        fieldCall(plan.prostateHandle, 4);
    applied.plan = &plan;
    applied.layout = plan.layout;
    applied.layoutFieldCount = plan.layoutFieldCount;
    applied.mainLayout = mainLayout;
    applied.altLayout = altLayout;
    applied.changes = TrelkaLibrary::optionsChanges();
}

// The front of the record a run reads; -1 (the whole text) when the engine cannot say, so that
// the run itself meets the failure and reports it.
int runLength(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout)
{
    try {
        return recordFieldPlan(engine, layout).runLength;
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

std::int32_t LeadingNumber(const QString& text)
{
    std::int64_t value = 0;
    bool any = false;
    for (const QChar c : text) {
        if (c == u' ' && !any)
            continue;
        if (!c.isDigit() || c.unicode() > 127)
            break;
        any = true;
        value = value * 10 + (c.unicode() - u'0');
        if (value > INT32_MAX)
            return 0;
    }
    return static_cast<std::int32_t>(value);
}

void LoadEditsRecord(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, const QString& mainLayout,
                     const QString& altLayout, bool writeFields)
{
    EditState& s = editState();
    const RecordFieldPlan& plan = recordFieldPlan(engine, layout);
    engine.SetRecord(s.glngMainRecord, 32);
    applyFieldOptions(engine, plan, s.gAppliedFieldOptions, mainLayout, altLayout);
    if (!writeFields)
        return;
    for (const RecordFieldPlan::Field& f : plan.fields)
        writeField(engine, f, s.gstrEditsRecord, s.glngMainRecord);
}

namespace {

// The run over a record given as its bytes (Windows-1252), at least as far as the run reads it.
EditRunResult runRecord(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, const QByteArray& record,
                        const QString& altText)
{
    EditState& s = editState();
    try {
        const core::CoreState& core = core::coreState();
        const RecordFieldPlan& plan = recordFieldPlan(engine, layout);
        // The record is taken whole below (the engine blanks it first): only the options are set.
        applyFieldOptions(engine, plan, s.gAppliedFieldOptions, core.gstrEditsLayout, core.gstrAltEditsLayout);
        s.gEditMessages.assign(1, EditMessage{});
        check(engine.ClearAllFlags());
        // The engine keeps no more than its record's size.
        QByteArray front = record.left(kMainRecordSize);
        // The dates go again through the date conversion: here those of the forms written here,
        // into the record before the engine takes it; the engine's own conversion for the rest,
        // on the values as the record holds them.
        std::vector<QByteArray> engineValues;
        if (plan.engineDates)
            engineDateValues(plan, record, engineValues);
        putRecordDates(plan, record, front);
        check(engine.UpdateRecord(s.glngMainRecord, front));
        if (s.glngAltRecord >= 0) {
            check(engine.SetRecord(s.glngAltRecord, 32));
            if (!altText.isEmpty())
                check(engine.UpdateRecord(s.glngAltRecord,
                                          text::EncodeWindows1252(QStringView(altText).left(kMainRecordSize))));
        }
        std::size_t next = 0;
        for (const RecordFieldPlan::Field& f : plan.dates)
            if (f.form == 0)
                engine.UpdateField(f.dateHandle, engineValues[next++].constData(), kRecordDateFormat);
        std::int32_t produced = 0;
        check(engine.RunBatch(s.glngEditSetHandle, s.glngEditFlags, &produced));
        return appendMessages(engine, plan);
    } catch (const RunFailed&) {
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The run over a record the record objects made as bytes; one whose text the bytes cannot give
// back whole runs over the text instead, so that gstrEditsRecord holds it as it is.
template <typename Text>
EditRunResult runRecordBytes(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout,
                             const dataobjects::RecordBytes& record, Text&& text, const QString& altText)
{
    if (!record.exact)
        return RunEditSet(engine, layout, text(), altText);
    editState().gstrEditsRecord.setBytes(record.bytes);
    return runRecord(engine, layout, record.bytes, altText);
}

} // namespace

EditRunResult RunEditSet(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, const QString& text,
                         const QString& altText)
{
    editState().gstrEditsRecord = text;
    // As far as the run reads it (the whole text when the engine cannot say).
    return runRecord(engine, layout, text::EncodeWindows1252(QStringView(text).left(runLength(engine, layout))),
                     altText);
}

EditRunResult RunEditSet(const QString& text)
{
    return RunEditSet(trelkaLibrary(), programLayout(), text);
}

EditRunResult RunAbstractEdits(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout,
                               const dataobjects::RecordObjectFactory& factory, const dataobjects::Abstracts& abstracts)
{
    const int length = runLength(engine, layout);
    return runRecordBytes(engine, layout, factory.AbstractBytes(abstracts, length),
                          [&] { return factory.AbstractBuffer(abstracts, length); }, QString());
}

EditRunResult RunAbstractEdits(const dataobjects::Abstracts& abstracts)
{
    return RunAbstractEdits(trelkaLibrary(), programLayout(), core::RecordFactory(), abstracts);
}

EditRunResult RunConsolidatedEdits(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout,
                                   const dataobjects::RecordObjectFactory& factory, const dataobjects::Patient& patient,
                                   const dataobjects::Tumor& tumor, const dataobjects::Abstracts* incoming)
{
    // The incoming abstract whole: the alternate layout's fields need not lie within the main run's front.
    const int length = runLength(engine, layout);
    return runRecordBytes(engine, layout, factory.ConsolidatedBytes(patient, tumor, length),
                          [&] { return factory.ConsolidatedBuffer(patient, tumor, length); },
                          incoming ? factory.AbstractBuffer(*incoming) : QString());
}

EditRunResult RunConsolidatedEdits(const dataobjects::Patient& patient, const dataobjects::Tumor& tumor,
                                   const dataobjects::Abstracts* incoming)
{
    return RunConsolidatedEdits(trelkaLibrary(), programLayout(), core::RecordFactory(), patient, tumor, incoming);
}

// ---- Single-field edits ----------------------------------------------------------------------

namespace {

// The index of the loaded edit set over the program's layout; engine failures raise RunFailed.
const SingleFieldIndex& singleFieldIndex(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout)
{
    EditState& s = editState();
    SingleFieldIndex& index = s.gSingleFieldIndex;
    if (index.layout == &layout && index.editSet == s.glngEditSetHandle && index.editSetName == s.gstrEditSetName)
        return index;
    // Made aside and kept only when complete: a failure leaves no half index behind.
    index = SingleFieldIndex{};
    SingleFieldIndex built;
    built.layout = &layout;
    built.editSet = s.glngEditSetHandle;
    built.editSetName = s.gstrEditSetName;
    if (s.layoutFieldsUpperBound() == 1 || s.glngEditSetHandle == 0) {
        index = std::move(built);
        return index;
    }
    // The start columns of the fields that are the only field of an edit.
    QSet<std::int32_t> singleStarts;
    std::int32_t edits = 0;
    check(engine.GetEditSetInfo(s.glngEditSetHandle, &edits));
    for (std::int32_t p = 0; p < edits; ++p) {
        std::int32_t fields = 0;
        check(engine.GetEditCounts(s.glngEditSetHandle, p, &fields));
        if (fields != 1)
            continue;
        QString column;
        check(engine.GetEditInfo(s.glngEditSetHandle, p, QStringLiteral("%C1"), &column, kEditInfoLength));
        singleStarts.insert(LeadingNumber(TrimAtNull(column).mid(1)));
    }
    const RecordFieldPlan& plan = recordFieldPlan(engine, layout);
    for (int i = 1; i <= layout.FieldCount(); ++i) {
        const std::int32_t start = layout.FieldStart(i);
        const std::int32_t length = layout.FieldLength(i);
        if (length <= 0)
            continue;
        SingleFieldIndex::Entry entry;
        for (std::size_t f = 1; f < s.gLayoutFields.size(); ++f) {
            const LayoutField& lf = s.gLayoutFields[f];
            if (lf.StartColumn + lf.Length <= start || lf.StartColumn >= start + length)
                continue;
            entry.overlapHandles.push_back(lf.FieldHandle);
            if (singleStarts.contains(lf.StartColumn))
                entry.runLocals.push_back(lf.LocalNumber);
        }
        if (entry.runLocals.empty())
            continue;
        entry.field = {start, length, -1};
        for (const RecordFieldPlan::Field& f : plan.fields)
            if (f.start == start && f.length == length)
                entry.field.dateHandle = f.dateHandle;
        if (layout.DataType(i) != u"D")
            entry.field.dateHandle = -1;
        built.byField.insert(i, std::move(entry));
    }
    index = std::move(built);
    return index;
}

} // namespace

EditRunResult RunSingleFieldEdits(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout, int fieldIndex,
                                  const QString& record)
{
    EditState& s = editState();
    try {
        const SingleFieldIndex& index = singleFieldIndex(engine, layout);
        const auto found = index.byField.constFind(fieldIndex);
        if (found == index.byField.cend())
            return 0;
        const SingleFieldIndex::Entry& entry = *found;
        for (const std::int32_t handle : entry.overlapHandles)
            engine.FieldOptions(handle, 0);
        const RecordFieldPlan& plan = recordFieldPlan(engine, layout);
        if (plan.markProstate)
            engine.FieldOptions(plan.prostateHandle, 4);
        writeField(engine, entry.field, record, s.glngMainRecord);
        check(engine.ClearAllFlags());
        s.gEditMessages.assign(1, EditMessage{});
        // Each run replaces the engine's messages: gather them after every run, so that an error
        // of an earlier field is not lost behind a later one.
        constexpr std::int32_t kAllEditsOfField = 4;
        std::int64_t total = 0;
        for (const std::int32_t local : entry.runLocals) {
            std::int32_t produced = 0;
            check(engine.RunSingle(s.glngEditSetHandle, local, s.glngEditFlags & ~kAllEditsOfField, &produced));
            total += appendMessages(engine, plan);
        }
        return static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
    } catch (const RunFailed&) {
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool LoadEditsConfig(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, const QString& slotKind)
{
    EditState& s = editState();
    if (s.glngEditSetHandle != 0)
        return true;
    const bool abstract = slotKind == u"A";
    const QString name = abstract ? s.gstrAbstractConfig : s.gstrConsolidatedConfig;
    if (name.isEmpty()) {
        prompter.msgBox(abstract ? QStringLiteral("No EDITS configuration has been selected for abstracts.")
                                 : QStringLiteral("No EDITS configuration has been selected for consolidated cases."),
                        ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
        return false;
    }
    FillConfig(prompter, engine, main, name);
    return s.glngEditSetHandle != 0;
}

SingleFieldCheck editsRunSingle(int fieldIndex, const QString& record, const QString& slotKind)
{
    const EditState& s = editState();
    const auto& main = core::coreState().gconMain;
    // The engine did not start (its own message was shown then): the value is not checked.
    if (s.glngMainRecord < 0 || !main)
        return {};
    TrelkaLibrary& engine = trelkaLibrary();
    if (!LoadEditsConfig(ui::prompter(), engine, *main, slotKind))
        return {};
    const EditRunResult result = RunSingleFieldEdits(engine, programLayout(), fieldIndex, record);
    if (!result)
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("editsRunSingle"), QStringLiteral("The edits could not be run on the value."));
    return {true, *result};
}

} // namespace quendle::edits
