#include "main/edits/EditConfigStore.h"

#include "main/core/CoreState.h"
#include "main/core/DateHelpers.h"
#include "main/core/Rights.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::edits {

namespace {

// Booleans of the old schema: -1 true, 0 false.
QVariant flag(bool on)
{
    return on ? -1 : 0;
}

bool isSet(const db::Recordset& rs, const QString& column)
{
    return rs.integer(column, 0) != 0;
}

db::Connection& mainConnection()
{
    const auto& main = core::coreState().gconMain;
    if (!main)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("Quendle"), QStringLiteral("Object variable or With block variable not set"));
    return *main;
}

// A bound in the eight characters of its place in the date record.
QByteArray boundText(const QString& bound)
{
    return bound.left(8).leftJustified(8, u' ').toLatin1();
}

// A bound as it is stored, MMDDYYYY: the shown form MM/DD/YYYY is converted; a bound still in
// the stored form (a configuration saved without the window's boxes) is kept, not cut apart.
QString storedBound(const QString& bound)
{
    const QString trimmed = bound.trimmed();
    if (!trimmed.contains(u'/'))
        return trimmed;
    return core::ConvertDate(trimmed, QStringLiteral("F"));
}

void showLoadFailure(ui::Prompter& prompter, const QString& set, std::int32_t status, std::int32_t loadStatus)
{
    prompter.msgBox(QStringLiteral("Error loading ") + set + QStringLiteral(", ") + QString::number(status) +
                        QStringLiteral(", ") + QString::number(loadStatus),
                    ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("FillConfig"));
}

// The built-in defaults over the metafile's first edit set.
bool fillDefaults(ui::Prompter& prompter, TrelkaLibrary& engine)
{
    EditState& s = editState();
    s.gstrConfigName = QString::fromLatin1(kUntitledConfig);
    s.gstrLowerBDt = QStringLiteral("01011973");
    s.gstrUpperDXDt = QStringLiteral("12312001");
    s.gstrUpperFUDt = QStringLiteral("12312001");
    s.gstrDisplayName = QString::fromLatin1(kAllFieldsDisplay);
    s.gstrEditSetName = s.editSetCount() >= 1 ? s.gstrEditSetNames.at(1) : QString();
    std::int32_t handle = 0, loadStatus = 0;
    const std::int32_t status = engine.LoadEditSet(&handle, s.gstrEditSetName, &loadStatus, 1);
    if (status != 0) {
        showLoadFailure(prompter, s.gstrEditSetName, status, loadStatus);
        return false;
    }
    s.glngEditSetHandle = handle;
    s.gblnDefaultConfig = false;
    LoadEditSetInfo(engine);
    s.glngEditSetIndex = static_cast<std::int32_t>(s.gstrEditSetNames.indexOf(s.gstrEditSetName, 1)) - 1;
    s.gblnRunOnOpen = s.gblnRunSingle = s.gblnRunMulti = s.gblnRunOnMove = s.gblnRunOnSave = true;
    s.glngEditFlags = 0;
    return true;
}

} // namespace

std::int32_t ExceptionOption(bool suppress, bool skipEmpty, bool skipFail, bool suppressWarn)
{
    if (suppress)
        return kOptionSuppressed;
    return (skipFail ? 2 : 0) + (skipEmpty ? 1 : 0) + (suppressWarn ? 128 : 0);
}

bool FillConfig(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, const QString& name)
{
    EditState& s = editState();
    core::TickActivity();
    db::Recordset row = db::Recordset::open(main, QStringLiteral("SELECT * FROM preferences WHERE ConfigName = ?"),
                                            {db::textValue(name)});
    if (row.eof())
        return fillDefaults(prompter, engine);

    // The edit set is looked for first, so that a configuration the metafile cannot serve
    // changes nothing: a half-loaded state would pair this name with another set's edits.
    const QString setName = row.text(QStringLiteral("EditSetName"));
    const qsizetype position = s.gstrEditSetNames.indexOf(setName, 1);
    if (position < 1) {
        prompter.msgBox(QStringLiteral("The default edit set ") + setName +
                            QStringLiteral(" could not be found.\nExiting edits..."),
                        ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        return false;
    }

    const QString configName = row.text(QStringLiteral("ConfigName"));
    const QString applyTo = row.text(QStringLiteral("ApplyTo"));
    const bool abstractMark = isSet(row, QStringLiteral("BxAbstractDefault"));
    const bool consolidatedMark = isSet(row, QStringLiteral("BxConsolidatedDefault"));
    if (applyTo == u"A") {
        s.gstrApplyTo = applyTo;
        if (abstractMark && s.gstrAbstractConfig.isEmpty())
            s.gstrAbstractConfig = configName;
    } else if (applyTo == u"C") {
        s.gstrApplyTo = applyTo;
        if (consolidatedMark && s.gstrConsolidatedConfig.isEmpty())
            s.gstrConsolidatedConfig = configName;
    } else {
        s.gstrApplyTo.clear();
    }
    s.gblnDefaultConfig = abstractMark || consolidatedMark;
    s.gstrDisplayName = row.text(QStringLiteral("DisplayName"));
    s.gstrConfigName = configName;
    s.gstrLowerBDt = row.text(QStringLiteral("LowerBDt"));
    s.gstrUpperDXDt = row.text(QStringLiteral("UpperDXDt"));
    s.gstrUpperFUDt = row.text(QStringLiteral("UpperFUDt"));
    engine.UpdateRecord(s.glngDateRecord,
                        boundText(s.gstrLowerBDt) + boundText(s.gstrUpperDXDt) + boundText(s.gstrUpperFUDt));

    s.gstrEditSetName = setName;
    s.glngEditSetIndex = static_cast<std::int32_t>(position) - 1;
    // A switch that holds Null reads as off.
    s.gblnRunOnOpen = isSet(row, QStringLiteral("RunOnOpen"));
    s.gblnRunSingle = isSet(row, QStringLiteral("RunSingle"));
    s.gblnRunMulti = isSet(row, QStringLiteral("RunMulti"));
    s.gblnRunOnMove = isSet(row, QStringLiteral("RunOnMove"));
    s.gblnRunOnSave = isSet(row, QStringLiteral("RunOnSave"));
    s.glngEditFlags = (isSet(row, QStringLiteral("SkipEmpty")) ? 1 : 0) +
                      (isSet(row, QStringLiteral("SkipFail")) ? 2 : 0) +
                      (isSet(row, QStringLiteral("SuppressWarn")) ? 128 : 0);

    std::int32_t handle = 0, loadStatus = 0;
    const std::int32_t status = engine.LoadEditSet(&handle, s.gstrEditSetName, &loadStatus, 1);
    if (status != 0) {
        showLoadFailure(prompter, s.gstrEditSetName, status, loadStatus);
        return fillDefaults(prompter, engine);
    }
    s.glngEditSetHandle = handle;
    LoadEditSetInfo(engine);

    db::Recordset exceptions =
        db::Recordset::open(main, QStringLiteral("SELECT * FROM EditConfigExceptions WHERE configid = ?"),
                            {row.value(QStringLiteral("configid"))}, db::CursorKind::ForwardOnly);
    for (; !exceptions.eof(); exceptions.moveNext()) {
        const QString editName = exceptions.text(QStringLiteral("EditName"));
        const std::int32_t option = ExceptionOption(
            isSet(exceptions, QStringLiteral("suppress")), isSet(exceptions, QStringLiteral("SkipEmpty")),
            isSet(exceptions, QStringLiteral("SkipFail")), isSet(exceptions, QStringLiteral("SuppressWarn")));
        for (std::int32_t e = 1; e <= s.glngEditCount; ++e) {
            EditEntry& entry = s.gEditEntries[static_cast<std::size_t>(e)];
            if (entry.EditName != editName)
                continue;
            entry.Option = option;
            std::int32_t given = option;
            const std::int32_t rc = engine.EditOptions(s.glngEditSetHandle, entry.Position, &given);
            if (rc != 0)
                prompter.msgBox(QStringLiteral("Error (") + QString::number(rc) +
                                    QStringLiteral(") setting option for ") + entry.EditName,
                                ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("FillConfig"));
            else
                entry.AppliedOption = option;
        }
    }
    return true;
}

bool FillConfig(const QString& name)
{
    return FillConfig(ui::prompter(), trelkaLibrary(), mainConnection(), name);
}

std::int32_t MkEditExcept()
{
    EditState& s = editState();
    s.gEditExceptions.assign(1, EditException{});
    for (std::size_t e = 1; e < s.gEditEntries.size(); ++e) {
        const EditEntry& entry = s.gEditEntries[e];
        if (entry.Option != kOptionFollowSet)
            s.gEditExceptions.push_back(EditException{entry.EditName, static_cast<std::int16_t>(entry.Option)});
    }
    return static_cast<std::int32_t>(s.gEditExceptions.size()) - 1;
}

std::int32_t NextConfigID(db::Connection& main)
{
    const QVariant largest = main.scalar(QStringLiteral("SELECT MAX(configid) FROM preferences"));
    return largest.isNull() ? 1 : static_cast<std::int32_t>(largest.toLongLong() + 1);
}

bool SaveConfig(db::Connection& main, const QString& name, const SaveChoices& choices)
{
    return SaveConfigAs(main, name, choices, true) == SaveOutcome::Saved;
}

SaveOutcome SaveConfigAs(db::Connection& main, const QString& name, const SaveChoices& choices, bool replace)
{
    EditState& s = editState();
    core::TickActivity();
    const std::int32_t count = MkEditExcept();
    const bool saved = db::atomically(main, [&] {
        // Looked for here, its row locked as read: a configuration saved under the name since the
        // caller decided is not written over unasked.
        const QVariant found = main.scalar(
            main.dialect().lockingRead(QStringLiteral("SELECT configid FROM preferences WHERE ConfigName = ?")),
            {db::textValue(name)});
        if (!found.isNull() && !replace)
            return false;
        if (s.gblnDefaultConfig) {
            main.execute(choices.abstractRecords
                             ? QStringLiteral("UPDATE preferences SET BxAbstractDefault = 0, BxConsolidatedDefault = 0 "
                                              "WHERE BxAbstractDefault <> 0")
                             : QStringLiteral("UPDATE preferences SET BxConsolidatedDefault = 0, BxAbstractDefault = 0 "
                                              "WHERE BxConsolidatedDefault <> 0"));
        }
        const std::int64_t id = found.isNull() ? NextConfigID(main) : found.toLongLong();
        if (found.isNull())
            main.execute(QStringLiteral("INSERT INTO preferences (configid, ConfigName, QzDefault, DmDefault) "
                                        "VALUES (?, ?, 0, 0)"),
                         {QVariant::fromValue(id), db::textValue(name)});
        const bool abstracts = choices.abstractRecords;
        main.execute(
            QStringLiteral("UPDATE preferences SET BxAbstractDefault = ?, BxConsolidatedDefault = ?, ApplyTo = ?, "
                           "DisplayName = ?, SkipFail = ?, SkipEmpty = ?, SuppressWarn = ?, RunOnOpen = ?, "
                           "RunSingle = ?, RunMulti = ?, RunOnMove = ?, RunOnSave = ?, EditSetName = ?, "
                           "LowerBDt = ?, UpperDXDt = ?, UpperFUDt = ? WHERE configid = ?"),
            {flag(abstracts && s.gblnDefaultConfig), flag(!abstracts && s.gblnDefaultConfig),
             abstracts ? QStringLiteral("A") : QStringLiteral("C"), db::textValue(s.gstrDisplayName),
             s.glngEditFlags & 2, s.glngEditFlags & 1, s.glngEditFlags & 128, flag(s.gblnRunOnOpen),
             flag(s.gblnRunSingle), flag(s.gblnRunMulti), flag(s.gblnRunOnMove), flag(s.gblnRunOnSave),
             db::textValue(s.gstrEditSetName), db::textValue(storedBound(s.gstrLowerBDt)),
             db::textValue(storedBound(s.gstrUpperDXDt)), db::textValue(storedBound(s.gstrUpperFUDt)),
             QVariant::fromValue(id)});
        main.execute(QStringLiteral("DELETE FROM EditConfigExceptions WHERE configid = ?"), {QVariant::fromValue(id)});
        for (std::int32_t e = 1; e <= count; ++e) {
            const EditException& ex = s.gEditExceptions[static_cast<std::size_t>(e)];
            const std::int32_t option = ex.Option;
            const bool combined = option != kOptionNoSkip && option != kOptionSuppressed;
            main.execute(QStringLiteral("INSERT INTO EditConfigExceptions (configid, EditName, noskip, suppress, "
                                        "SkipEmpty, SkipFail, SuppressWarn) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {QVariant::fromValue(id), db::textValue(ex.EditName), flag(option == kOptionNoSkip),
                          flag(option == kOptionSuppressed), flag(combined && (option & 1)),
                          flag(combined && (option & 2)), flag(combined && (option & 128))});
        }
        return true;
    });
    if (!saved)
        return SaveOutcome::NameTaken;
    s.gstrApplyTo = choices.abstractRecords ? QStringLiteral("A") : QStringLiteral("C");
    core::coreState().gblnTimeOutOff = !choices.timeOutOn;
    s.gblnConfigChanged = false;
    return SaveOutcome::Saved;
}

bool SaveConfig(const QString& name, const SaveChoices& choices)
{
    return SaveConfig(mainConnection(), name, choices);
}

bool RemoveConfig(db::Connection& main, const QString& name)
{
    core::TickActivity();
    const bool removed = db::atomically(main, [&] {
        const QVariant id = main.scalar(QStringLiteral("SELECT configid FROM preferences WHERE ConfigName = ?"),
                                        {db::textValue(name)});
        if (id.isNull())
            return false;
        main.execute(QStringLiteral("DELETE FROM preferences WHERE configid = ?"), {id});
        main.execute(QStringLiteral("DELETE FROM EditConfigExceptions WHERE configid = ?"), {id});
        return true;
    });
    EditState& s = editState();
    if (removed && name == s.gstrConfigName) {
        s.gstrConfigName = QString::fromLatin1(kUntitledConfig);
        s.gblnDefaultConfig = false;
    }
    return removed;
}

} // namespace quendle::edits
