/*
 * Starts the edits engine and builds the cached tables that runs use. InitEdits clears the cached
 * plan, index and applied options, opens the metafile and allocates the main, date and alternate
 * records. It then copies the main layout's fields and the edit-set names into 1-based arrays and
 * reads the default configuration names from preferences. LoadEditSetInfo fills gEditEntries for
 * the current edit-set handle. recordFieldPlan turns a program layout into a cached plan and
 * depends on gLayoutFields having been loaded first, as SetFieldOptions does.
 */
#include "main/edits/EditsStartup.h"

#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/ProgramHooks.h"
#include "main/core/Rights.h"
#include "main/edits/EditState.h"
#include "main/edits/EngineDateForms.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <exception>

namespace quendle::edits {

namespace {

// EE_Init: the metafile cannot be opened.
constexpr std::int32_t kMetafileNotOpened = 710;

// A non-zero engine status of a step that must succeed.
struct StepFailed {};

void check(std::int32_t status)
{
    // Any non-zero status jumps to InitEdits' StepFailed handler, which shows a generic failure
    // with number 0.
    if (status != 0)
        throw StepFailed{};
}

void showInitFailure(ui::Prompter& prompter, const QString& description, int number)
{
    prompter.msgBox(QStringLiteral("Error Initializing Edits metafile.\n") + description + QStringLiteral("(") +
                        QString::number(number) + QStringLiteral(")"),
                    ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
}

void showNotInitialized(ui::Prompter& prompter, const QString& text)
{
    prompter.msgBox(text, ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("EDITS not initialized!"));
}

// The ConfigName of the first row of a default-mark query, or "" when there is none.
QString firstConfigName(QSqlQuery& query)
{
    // Only the first row counts; a null ConfigName gives an empty name, as no row does.
    if (!query.next())
        return {};
    const QVariant name = query.value(QStringLiteral("ConfigName"));
    return name.isNull() ? QString() : name.toString();
}

} // namespace

void LoadLayoutFields(TrelkaLibrary& engine, const QString& layout)
{
    EditState& state = editState();
    std::int32_t count = 0;
    const std::int32_t status = engine.GetRecordLayoutInit(layout, &count);
    // A failed walk or an empty layout still leaves a zeroed slot 1, which layoutFieldsUpperBound
    // reports as 1, the "no fields" mark that SetFieldOptions and recordFieldPlan check.
    if (status != 0 || count < 1) {
        state.gLayoutFields.assign(2, LayoutField{});
        return;
    }
    state.gLayoutFields.assign(static_cast<std::size_t>(count) + 1, LayoutField{});
    // Slot 0 stays unused; each GetRecordLayoutField call takes no index and fills the next field
    // after the init, so i only picks the slot.
    for (std::int32_t i = 1; i <= count; ++i) {
        TrelkaLibrary::LayoutFieldInfo info;
        engine.GetRecordLayoutField(&info);
        LayoutField& f = state.gLayoutFields[static_cast<std::size_t>(i)];
        f.LocalNumber = info.localNumber;
        f.StartColumn = static_cast<std::int16_t>(info.start);
        f.Length = static_cast<std::int16_t>(info.length);
        f.FieldHandle = static_cast<std::int16_t>(info.handle);
    }
}

bool InitEdits(ui::Prompter& prompter, TrelkaLibrary& engine, const QString& metafile, const QString& layout)
{
    EditState& state = editState();
    // Clearing these forces plan, index and applied options to be rebuilt for the new engine
    // session; gLayoutFields keeps only slot 0 until LoadLayoutFields refills it.
    state.gEditMessages.assign(1, EditMessage{});
    state.gLayoutFields.assign(1, LayoutField{});
    state.gRecordFieldPlan = RecordFieldPlan{};
    state.gSingleFieldIndex = SingleFieldIndex{};
    state.gAppliedFieldOptions = AppliedFieldOptions{};
    try {
        const std::int32_t opened = engine.Init(metafile, nullptr);
        // Only status 710 gets a message; any other failing Init status answers false silently.
        if (opened != 0) {
            if (opened == kMetafileNotOpened)
                showNotInitialized(prompter, QStringLiteral("Could not find ") + metafile);
            return false;
        }
        // The layout must be bound to the main record before its fields are walked, and the first
        // failing required step jumps to the StepFailed handler.
        check(engine.AllocRecord(kMainRecordSize, &state.glngMainRecord));
        check(engine.InitRecordLayout(state.glngMainRecord, layout));
        LoadLayoutFields(engine, layout);
        check(engine.SetRecord(state.glngMainRecord, 32));
        check(engine.AllocRecord(kDateRecordSize, &state.glngDateRecord));
        check(engine.UpdateRecord(state.glngDateRecord, QByteArray(kDefaultDateBounds)));
        // The alternate layout gets a record of its own, so that edits reading it find its fields
        // (blank unless a run fills it). A metafile without that layout leaves it unbound.
        state.glngAltRecord = -1;
        const QString altLayout = core::coreState().gstrAltEditsLayout;
        std::int32_t alt = -1;
        // These steps are not checked: any failing alloc, layout bind or set leaves glngAltRecord
        // at -1.
        if (!altLayout.isEmpty() && engine.AllocRecord(kMainRecordSize, &alt) == 0) {
            if (engine.InitRecordLayout(alt, altLayout) == 0 && engine.SetRecord(alt, 32) == 0)
                state.glngAltRecord = alt;
        }

        std::int32_t count = 0;
        // The count's status is ignored and a negative count clamps to 0, leaving only slot 0.
        engine.GetEditSetCount(&count);
        count = std::max(count, 0);
        QStringList names;
        names.reserve(count + 1);
        names << QString();
        state.gstrEditSetName = QString::fromLatin1(kDefaultEditSetName);
        for (std::int32_t i = 1; i <= count; ++i) {
            QString name;
            engine.GetEditSetName(i, &name);
            names << TrimAtNull(name).trimmed();
        }
        state.gstrEditSetNames = names;
        // When gconMain is unset this throws AppError, which lands in the handler below and makes
        // InitEdits answer false after the engine is already set up.
        LoadDefaultConfigs();
        return true;
    } catch (const StepFailed&) {
        showInitFailure(prompter, QString(), 0);
    } catch (const AppError& e) {
        if (e.number() == errnum::FileNotFound)
            showNotInitialized(prompter, QStringLiteral("Could not find Trelkaxx.DLL"));
        else
            showInitFailure(prompter, e.description(), e.number());
    } catch (const std::exception& e) {
        showInitFailure(prompter, QString::fromLocal8Bit(e.what()), 0);
    }
    return false;
}

bool InitEdits()
{
    const core::CoreState& s = core::coreState();
    return InitEdits(ui::prompter(), trelkaLibrary(), s.gstrEditsMetafile, s.gstrEditsLayout);
}

void LoadDefaultConfigs(db::Connection& main)
{
    EditState& state = editState();
    core::TickActivity();
    {
        QSqlQuery abstracts = main.exec(QStringLiteral("SELECT * FROM preferences WHERE BxAbstractDefault <> 0"));
        // The column is looked up by name, so a preferences table without it gives a setting of 0
        // instead of failing.
        const QString csColumn = core::FindFieldName(abstracts.record(), QStringLiteral("CSCalculation"));
        const bool hasRow = abstracts.next();
        state.gstrAbstractConfig =
            hasRow && !abstracts.value(QStringLiteral("ConfigName")).isNull()
                ? abstracts.value(QStringLiteral("ConfigName")).toString()
                : QString();
        // Without a default abstract configuration there is no setting to read: none is in force.
        state.giCSCalculation =
            hasRow && !csColumn.isEmpty() ? static_cast<std::int16_t>(abstracts.value(csColumn).toInt()) : 0;
    }
    QSqlQuery consolidated = main.exec(QStringLiteral("SELECT * FROM preferences WHERE BxConsolidatedDefault <>0;"));
    state.gstrConsolidatedConfig = firstConfigName(consolidated);
}

void LoadDefaultConfigs()
{
    const auto main = core::coreState().gconMain;
    if (!main)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("LoadDefaultConfigs"),
                       QStringLiteral("Object variable or With block variable not set"));
    LoadDefaultConfigs(*main);
}

std::int32_t LoadEditSetInfo(TrelkaLibrary& engine)
{
    EditState& state = editState();
    std::int32_t count = 0;
    // The count's status is ignored; below 1 the function returns before touching gEditEntries, so
    // a previous set's entries stay.
    engine.GetEditSetInfo(state.glngEditSetHandle, &count);
    state.glngEditCount = count;
    if (count < 1) {
        state.glngEditCount = 0;
        return 0;
    }
    state.gEditEntries.assign(static_cast<std::size_t>(count) + 1, EditEntry{});
    for (std::int32_t p = 1; p <= count; ++p) {
        TrelkaLibrary::EditInfo info;
        // Engine positions are 0-based and entries 1-based, so entry p reads engine edit p - 1 and
        // keeps that index in Position; Option and AppliedOption both start at the engine's
        // option.
        engine.GetEditInfoEx(state.glngEditSetHandle, p - 1, &info);
        EditEntry& e = state.gEditEntries[static_cast<std::size_t>(p)];
        e.EditName = TrimAtNull(info.name);
        e.FieldCount = info.fields;
        e.ResultFlags = info.status;
        e.Option = info.options;
        e.AppliedOption = info.options;
        e.Position = static_cast<std::int16_t>(p - 1);
        e.Extra1 = info.errors;
        e.Extra2 = info.warnings;
        e.Extra3 = info.skips;
    }
    return count;
}

void SetFieldOptions(TrelkaLibrary& engine, std::int32_t start, std::int32_t length)
{
    const EditState& state = editState();
    // With the "no fields" mark nothing is cleared and the prostate field is not marked either.
    if (state.layoutFieldsUpperBound() == 1)
        return;
    for (std::size_t i = 1; i < state.gLayoutFields.size(); ++i) {
        const LayoutField& f = state.gLayoutFields[i];
        // Overlap of [StartColumn, StartColumn+Length) with [start, start+length): a field at 10
        // of length 5 meets start 14 of length 3, but not start 15.
        if (f.StartColumn + f.Length > start && f.StartColumn < start + length)
            engine.FieldOptions(f.FieldHandle, 0);
    }
    // Set after the loop, so the prostate path field ends with option 4 even when the loop cleared
    // it to 0.
    engine.FieldOptions(engine.FieldHandle(QString::fromLatin1(kProstatePathField), QStringLiteral("S"), QString()),
                        4);
}

namespace {

// Where the engine keeps each date of the plan, from its main layout's fields. A date of a form
// written here goes into the record itself; all go through the engine's conversion when one of
// them cannot be placed, or when one that the engine converts shares columns with another (each
// write must keep its order).
void placeRecordDates(TrelkaLibrary& engine, RecordFieldPlan& plan)
{
    if (plan.dates.empty())
        return;
    struct Place {
        std::int32_t start, length;
        QString type;
    };
    QHash<std::int32_t, Place> byHandle;
    std::int32_t count = 0;
    // A failing field read ends the walk, and the handles not yet read stay out of the map.
    if (engine.GetRecordLayoutInit(core::coreState().gstrEditsLayout, &count) == 0) {
        for (std::int32_t i = 0; i < count; ++i) {
            TrelkaLibrary::LayoutFieldInfo info;
            if (engine.GetRecordLayoutField(&info) != 0)
                break;
            byHandle.insert(info.handle, {info.start, info.length, info.type});
        }
    }
    bool placed = true;
    for (RecordFieldPlan::Field& f : plan.dates) {
        const auto p = byHandle.constFind(f.dateHandle);
        // One date missing from the map sends every date through the engine's conversion.
        if (p == byHandle.cend()) {
            placed = false;
            break;
        }
        f.at = p->start;
        f.width = p->length;
        // Written into the record only when inside 1..kMainRecordSize and the type is D plus a
        // writable form: type "D8" at 100 with width 8 gets form '8', while 5995 with width 8 ends
        // at 6002 and keeps form 0.
        const bool inRecord = f.at >= 1 && f.width >= 1 && f.at + f.width - 1 <= kMainRecordSize;
        const QString& type = p->type;
        if (inRecord && type.size() == 2 && type.at(0).toUpper() == u'D' && writesDateForm(type.at(1).toLatin1()))
            f.form = type.at(1).toLatin1();
    }
    auto overlap = [](const RecordFieldPlan::Field& a, const RecordFieldPlan::Field& b) {
        return a.at < b.at + b.width && b.at < a.at + a.width;
    };
    // An engine-converted date overlapping a record-written one turns every date into an engine
    // conversion.
    for (const RecordFieldPlan::Field& e : plan.dates)
        for (const RecordFieldPlan::Field& t : plan.dates)
            if (placed && e.form == 0 && t.form != 0 && overlap(e, t))
                placed = false;
    for (RecordFieldPlan::Field& f : plan.dates) {
        if (!placed)
            f.form = 0;
        // recordDatesEnd is the highest last column of the record-written dates: dates at 100
        // width 8 and 200 width 10 give 209.
        if (f.form != 0)
            plan.recordDatesEnd = std::max(plan.recordDatesEnd, f.at + f.width - 1);
        else
            plan.engineDates = true;
    }
}

} // namespace

const RecordFieldPlan& recordFieldPlan(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout)
{
    EditState& state = editState();
    // The cache holds while the same layout object keeps its field count; InitEdits clears it on
    // each engine start.
    if (state.gRecordFieldPlan.layout == &layout && state.gRecordFieldPlan.layoutFieldCount == layout.FieldCount())
        return state.gRecordFieldPlan;
    // Made aside and kept only when whole: an engine call that fails leaves no plan behind.
    RecordFieldPlan plan;
    // runLength grows past the record size only for a date reaching beyond it: a date at 5995 of
    // length 10 gives 6004.
    plan.runLength = kMainRecordSize;
    const bool hasFields = state.layoutFieldsUpperBound() != 1;
    std::vector<bool> overlapped(state.gLayoutFields.size(), false);
    for (int i = 1; i <= layout.FieldCount(); ++i) {
        const std::int32_t start = layout.FieldStart(i);
        const std::int32_t length = layout.FieldLength(i);
        // Only the first field at a column sets its item number, as in FieldNumberByColumn,
        // zero-length fields included.
        if (!plan.itemByColumn.contains(start))
            plan.itemByColumn.insert(start, static_cast<std::int16_t>(layout.ItemNumber(i)));
        if (length <= 0)
            continue;
        RecordFieldPlan::Field field{start, length, -1};
        if (layout.DataType(i) == u"D")
            field.dateHandle =
                engine.FieldHandle(layout.FieldTitle(i), QStringLiteral("S"), core::coreState().gstrEditsLayout);
        plan.fields.push_back(field);
        // A date field whose looked-up handle is below 0 is kept among the fields but left out of
        // the dates.
        if (field.dateHandle >= 0) {
            plan.dates.push_back(field);
            plan.runLength = std::max(plan.runLength, start + length - 1);
        }
        if (!hasFields)
            continue;
        // Once the engine layout has fields, any positioned field sets markProstate; overlapped
        // marks each gLayoutFields slot that such a field meets, so runHandles lists every
        // overlapping engine field once, in slot order.
        plan.markProstate = true;
        for (std::size_t f = 1; f < state.gLayoutFields.size(); ++f) {
            const LayoutField& lf = state.gLayoutFields[f];
            if (lf.StartColumn + lf.Length > start && lf.StartColumn < start + length)
                overlapped[f] = true;
        }
    }
    for (std::size_t f = 1; f < overlapped.size(); ++f)
        if (overlapped[f])
            plan.runHandles.push_back(state.gLayoutFields[f].FieldHandle);
    if (plan.markProstate)
        plan.prostateHandle =
            engine.FieldHandle(QString::fromLatin1(kProstatePathField), QStringLiteral("S"), QString());
    placeRecordDates(engine, plan);
    plan.layout = &layout;
    plan.layoutFieldCount = layout.FieldCount();
    // The applied options point at the previous plan and its calls, so they are reset with it.
    state.gRecordFieldPlan = std::move(plan);
    state.gAppliedFieldOptions = AppliedFieldOptions{};
    return state.gRecordFieldPlan;
}

std::int16_t FieldNumberByColumn(const dataobjects::NAACCRInfo& layout, std::int32_t column)
{
    for (int i = 1; i <= layout.FieldCount(); ++i)
        if (layout.FieldStart(i) == column)
            return static_cast<std::int16_t>(layout.ItemNumber(i));
    return 0;
}

std::int16_t FieldNumberByColumn(std::int32_t column)
{
    const auto& layout = core::coreState().gobjLayout;
    return layout ? FieldNumberByColumn(*layout, column) : std::int16_t(0);
}

QString ReplaceText(const QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return text;
    QString result = text;
    // Text "aXa", find "a", replacement "ab": the last a is replaced first, giving "aXab", then
    // the first, giving "abXab"; the inserted b's are never searched.
    qsizetype from = result.size();
    // Each search looks only in front of the occurrence just replaced.
    while (from >= find.size()) {
        const qsizetype at = result.lastIndexOf(find, from - find.size());
        if (at < 0)
            break;
        result.replace(at, find.size(), replacement);
        from = at;
    }
    return result;
}

std::int32_t LastInStr(const QString& text, const QString& find)
{
    if (find.isEmpty() || text.isEmpty())
        return 0;
    // lastIndexOf answers -1 when absent, so adding 1 gives 0 then and a 1-based position
    // otherwise: "abcb" and "b" give 4.
    return static_cast<std::int32_t>(text.lastIndexOf(find) + 1);
}

void installProgramHooks()
{
    core::ProgramHooks& hooks = core::programHooks();
    // The hooks use the parameterless forms, so they run on the program-wide engine, prompter and
    // gconMain.
    hooks.InitEdits = [] { return InitEdits(); };
    hooks.LoadDefaultConfigs = [] { LoadDefaultConfigs(); };
}

} // namespace quendle::edits
