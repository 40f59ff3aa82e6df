/*
 * Loads, saves and removes edit configurations, each stored as one preferences row plus its
 * EditConfigExceptions rows. Data moves between the database, the edit state and the Trelka
 * engine. FillConfig reads a configuration through ReadConfigAsRead, copies its columns into the
 * edit state, loads its edit set into the engine and applies the per-edit options; it keeps what
 * it read in gConfigAsRead. SaveConfigAs and RemoveConfig write inside db::atomically, and
 * recheckConfig first compares the stored rows with that earlier read, so a change since then
 * yields Changed or Gone and nothing is written. gEditEntries and gEditExceptions are indexed from
 * 1, and slot 0 is unused.
 */
#include "main/edits/EditConfigStore.h"

#include "main/core/CoreState.h"
#include "main/core/DateHelpers.h"
#include "main/core/Rights.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::edits {

namespace {

// Booleans of the old schema: -1 true, 0 false.
QVariant flag(bool on)
{
    // isSet reads any nonzero value as on, so both -1 and the masked flag values written by a save
    // read back as true.
    return on ? -1 : 0;
}

// The columns of a configuration's row that a save writes, and so what it is checked on.
enum ConfigColumn {
    // The order must match the SELECT list of kConfigRow, since these values index the columns of
    // a fetched row.
    ConfigId, ConfigNameColumn, ApplyTo, BxAbstractDefault, BxConsolidatedDefault, DisplayName, SkipFail, SkipEmpty,
    SuppressWarn, RunOnOpen, RunSingle, RunMulti, RunOnMove, RunOnSave, EditSetName, LowerBDt, UpperDXDt, UpperFUDt,
};
const QString kConfigRow = QStringLiteral(
    "SELECT configid, ConfigName, ApplyTo, BxAbstractDefault, BxConsolidatedDefault, DisplayName, SkipFail, SkipEmpty, "
    "SuppressWarn, RunOnOpen, RunSingle, RunMulti, RunOnMove, RunOnSave, EditSetName, LowerBDt, UpperDXDt, UpperFUDt "
    "FROM preferences WHERE ConfigName = ?");
// These index the columns of kExceptionRows in the same way and must follow its SELECT order.
enum ExceptionColumn { ExEditName, ExNoSkip, ExSuppress, ExSkipEmpty, ExSkipFail, ExSuppressWarn };
const QString kExceptionRows = QStringLiteral(
    "SELECT EditName, noskip, suppress, SkipEmpty, SkipFail, SuppressWarn FROM EditConfigExceptions "
    "WHERE configid = ? ORDER BY EditName");

QString textAt(const QVariantList& row, int column)
{
    const QVariant& v = row.at(column);
    // A Null column reads as an empty string.
    return v.isNull() ? QString() : v.toString();
}

// A switch that holds Null reads as off.
bool isSet(const QVariantList& row, int column)
{
    const QVariant& v = row.at(column);
    return !v.isNull() && v.toLongLong() != 0;
}

db::Connection& mainConnection()
{
    const auto& main = core::coreState().gconMain;
    // An unset gconMain raises an AppError rather than being dereferenced.
    if (!main)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("Quendle"), QStringLiteral("Object variable or With block variable not set"));
    return *main;
}

// A bound in the eight characters of its place in the date record.
QByteArray boundText(const QString& bound)
{
    // Padded with blanks or cut to exactly 8 characters; for example, "0101197" becomes "0101197
    // ". Three bounds placed together make the 24 characters of the date record.
    return bound.left(8).leftJustified(8, u' ').toLatin1();
}

// A bound as it is stored, MMDDYYYY: the shown form MM/DD/YYYY is converted; a bound still in
// the stored form (a configuration saved without the window's boxes) is kept, not cut apart.
QString storedBound(const QString& bound)
{
    const QString trimmed = bound.trimmed();
    // For example, "01011973" is kept as it is, while "01/01/1973" goes through ConvertDate.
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
    // gstrEditSetNames is read from position 1; when there is no edit set, an empty name is passed
    // to the engine.
    s.gstrEditSetName = s.editSetCount() >= 1 ? s.gstrEditSetNames.at(1) : QString();
    std::int32_t handle = 0, loadStatus = 0;
    const std::int32_t status = engine.LoadEditSet(&handle, s.gstrEditSetName, &loadStatus, 1);
    if (status != 0) {
        showLoadFailure(prompter, s.gstrEditSetName, status, loadStatus);
        return false;
    }
    s.glngEditSetHandle = handle;
    s.gblnDefaultConfig = false;
    // Called only after the new handle has been stored in the edit state.
    LoadEditSetInfo(engine);
    // indexOf starts at 1, and subtracting 1 gives a zero-based index; a set found at position 1
    // gives 0.
    s.glngEditSetIndex = static_cast<std::int32_t>(s.gstrEditSetNames.indexOf(s.gstrEditSetName, 1)) - 1;
    // The defaults turn every run switch on and set the flags to 0 (no skips, warnings shown).
    s.gblnRunOnOpen = s.gblnRunSingle = s.gblnRunMulti = s.gblnRunOnMove = s.gblnRunOnSave = true;
    s.glngEditFlags = 0;
    return true;
}

} // namespace

std::int32_t ExceptionOption(bool suppress, bool skipEmpty, bool skipFail, bool suppressWarn)
{
    // Suppressed wins over every other flag. Otherwise the bits are summed: skipFail with
    // suppressWarn gives 2 + 128 = 130, and all flags off gives 0, which is kOptionNoSkip.
    if (suppress)
        return kOptionSuppressed;
    return (skipFail ? 2 : 0) + (skipEmpty ? 1 : 0) + (suppressWarn ? 128 : 0);
}

ConfigAsRead ReadConfigAsRead(db::Connection& main, const QString& name)
{
    ConfigAsRead read;
    read.name = name;
    read.row = db::RowsAsRead::read(main, kConfigRow, {db::textValue(name)});
    if (!read.row.empty())
        read.exceptions = db::RowsAsRead::read(main, kExceptionRows, {read.row.value(ConfigId)});
    return read;
}

namespace {

// Inside the transaction that writes: the configuration's rows now, read again and locked.
db::RowsAsRead::Now recheckConfig(db::Connection& main, const ConfigAsRead& read)
{
    const db::RowsAsRead::Now row = read.row.recheck(main);
    // When the configuration row differs, or the earlier read found no row, the row's status alone
    // decides.
    if (row != db::RowsAsRead::Now::AsRead || read.row.empty())
        return row;
    // Exception rows all removed leave the configuration there, changed.
    const db::RowsAsRead::Now exceptions = read.exceptions.recheck(main);
    // Any exception status other than AsRead, Gone included, makes the whole configuration
    // Changed.
    return exceptions == db::RowsAsRead::Now::AsRead ? exceptions : db::RowsAsRead::Now::Changed;
}

} // namespace

bool FillConfig(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, const QString& name)
{
    EditState& s = editState();
    core::TickActivity();
    // What is loaded is what a later save under the name is checked on: one read serves both.
    ConfigAsRead read = ReadConfigAsRead(main, name);
    // With no row, the stored read is cleared, so a later save under this name is not checked
    // against an older configuration.
    if (read.row.empty()) {
        s.gConfigAsRead = ConfigAsRead{};
        return fillDefaults(prompter, engine);
    }
    const QVariantList& row = read.row.rows().front();

    // The edit set is looked for first, so that a configuration the metafile cannot serve
    // changes nothing: a half-loaded state would pair this name with another set's edits.
    const QString setName = textAt(row, EditSetName);
    const qsizetype position = s.gstrEditSetNames.indexOf(setName, 1);
    // indexOf gives -1 when the set is missing, and positions start at 1, so anything below 1
    // means not found; nothing has been changed yet.
    if (position < 1) {
        prompter.msgBox(QStringLiteral("The default edit set ") + setName +
                            QStringLiteral(" could not be found.\nExiting edits..."),
                        ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        return false;
    }

    const QString configName = textAt(row, ConfigNameColumn);
    const QString applyTo = textAt(row, ApplyTo);
    const bool abstractMark = isSet(row, BxAbstractDefault);
    const bool consolidatedMark = isSet(row, BxConsolidatedDefault);
    // Any ApplyTo other than "A" or "C" clears gstrApplyTo.
    if (applyTo == u"A") {
        s.gstrApplyTo = applyTo;
        // A default mark fills the active name only when none is set, so an active configuration
        // already chosen is kept.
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
    s.gstrDisplayName = textAt(row, DisplayName);
    s.gstrConfigName = configName;
    s.gstrLowerBDt = textAt(row, LowerBDt);
    s.gstrUpperDXDt = textAt(row, UpperDXDt);
    s.gstrUpperFUDt = textAt(row, UpperFUDt);
    // The engine's date record takes the three bounds as stored, each padded to 8 characters.
    engine.UpdateRecord(s.glngDateRecord,
                        boundText(s.gstrLowerBDt) + boundText(s.gstrUpperDXDt) + boundText(s.gstrUpperFUDt));

    s.gstrEditSetName = setName;
    s.glngEditSetIndex = static_cast<std::int32_t>(position) - 1;
    s.gblnRunOnOpen = isSet(row, RunOnOpen);
    s.gblnRunSingle = isSet(row, RunSingle);
    s.gblnRunMulti = isSet(row, RunMulti);
    s.gblnRunOnMove = isSet(row, RunOnMove);
    s.gblnRunOnSave = isSet(row, RunOnSave);
    // This uses the same 1/2/128 coding as ExceptionOption and the per-edit options.
    s.glngEditFlags = (isSet(row, SkipEmpty) ? 1 : 0) + (isSet(row, SkipFail) ? 2 : 0) + (isSet(row, SuppressWarn) ? 128 : 0);
    // After the move, read is empty; the loop below reads the exception rows from gConfigAsRead.
    s.gConfigAsRead = std::move(read);

    std::int32_t handle = 0, loadStatus = 0;
    const std::int32_t status = engine.LoadEditSet(&handle, s.gstrEditSetName, &loadStatus, 1);
    if (status != 0) {
        showLoadFailure(prompter, s.gstrEditSetName, status, loadStatus);
        // When the set fails to load, the stored read is cleared and the built-in defaults, named
        // Untitled, replace the half-loaded state.
        s.gConfigAsRead = ConfigAsRead{};
        return fillDefaults(prompter, engine);
    }
    s.glngEditSetHandle = handle;
    LoadEditSetInfo(engine);

    for (const QVariantList& exception : s.gConfigAsRead.exceptions.rows()) {
        const QString editName = textAt(exception, ExEditName);
        const std::int32_t option = ExceptionOption(isSet(exception, ExSuppress), isSet(exception, ExSkipEmpty),
                                                    isSet(exception, ExSkipFail), isSet(exception, ExSuppressWarn));
        // Every entry bearing the edit's name gets the option, so duplicate names all receive it.
        for (std::int32_t e = 1; e <= s.glngEditCount; ++e) {
            EditEntry& entry = s.gEditEntries[static_cast<std::size_t>(e)];
            if (entry.EditName != editName)
                continue;
            entry.Option = option;
            std::int32_t given = option;
            // AppliedOption is set only when the engine accepts the option, so after a failure it
            // can differ from Option.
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
    // Slot 0 is a placeholder that keeps the list indexed from 1.
    s.gEditExceptions.assign(1, EditException{});
    for (std::size_t e = 1; e < s.gEditEntries.size(); ++e) {
        const EditEntry& entry = s.gEditEntries[e];
        if (entry.Option != kOptionFollowSet)
            s.gEditExceptions.push_back(EditException{entry.EditName, static_cast<std::int16_t>(entry.Option)});
    }
    // The count leaves out the placeholder: two collected exceptions give a size of 3 and an
    // answer of 2.
    return static_cast<std::int32_t>(s.gEditExceptions.size()) - 1;
}

std::int32_t NextConfigID(db::Connection& main)
{
    const QVariant largest = main.scalar(QStringLiteral("SELECT MAX(configid) FROM preferences"));
    // MAX over an empty table is Null, which gives 1; a largest id of 7 gives 8.
    return largest.isNull() ? 1 : static_cast<std::int32_t>(largest.toLongLong() + 1);
}

bool SaveConfig(db::Connection& main, const QString& name, const SaveChoices& choices)
{
    // Because replace is true, NameTaken cannot arise here; Changed and Gone both come back as
    // false.
    return SaveConfigAs(main, name, choices, true) == SaveOutcome::Saved;
}

SaveOutcome SaveConfigAs(db::Connection& main, const QString& name, const SaveChoices& choices, bool replace)
{
    EditState& s = editState();
    core::TickActivity();
    // Exceptions are gathered from gEditEntries before the transaction and read by the insert loop
    // below.
    const std::int32_t count = MkEditExcept();
    // The loaded configuration's own name: written only over it as it was read.
    const bool overLoaded = name == s.gConfigAsRead.name;
    SaveOutcome outcome = SaveOutcome::Saved;
    ConfigAsRead written;
    db::atomically(main, [&] {
        // A configuration may be added under the name: none is added beside this save's look.
        db::lockTable(main, QStringLiteral("preferences"));
        if (overLoaded) {
            // An early return leaves the lambda before any write, with outcome telling the caller
            // why.
            switch (recheckConfig(main, s.gConfigAsRead)) {
            case db::RowsAsRead::Now::AsRead: break;
            case db::RowsAsRead::Now::Changed: outcome = SaveOutcome::Changed; return;
            case db::RowsAsRead::Now::Gone: outcome = SaveOutcome::Gone; return;
            }
        }
        // Looked for here, its row locked as read: a configuration saved under the name since the
        // caller decided is not written over unasked.
        const auto named =
            db::readLocked(main, QStringLiteral("SELECT configid FROM preferences WHERE ConfigName = ?"),
                           {db::textValue(name)});
        const QVariant found = named.empty() ? QVariant() : named.front().value(0);
        // A row found under the name is written over only when replace is set or the name is the
        // loaded configuration's.
        if (!found.isNull() && !replace && !overLoaded) {
            outcome = SaveOutcome::NameTaken;
            return;
        }
        if (s.gblnDefaultConfig) {
            // Clears both marks on every row holding the chosen kind's mark, so after this save
            // only the saved row holds that kind's mark.
            main.execute(choices.abstractRecords
                             ? QStringLiteral("UPDATE preferences SET BxAbstractDefault = 0, BxConsolidatedDefault = 0 "
                                              "WHERE BxAbstractDefault <> 0")
                             : QStringLiteral("UPDATE preferences SET BxConsolidatedDefault = 0, BxAbstractDefault = 0 "
                                              "WHERE BxConsolidatedDefault <> 0"));
        }
        const std::int64_t id = found.isNull() ? NextConfigID(main) : found.toLongLong();
        // A new row gets only its id, its name and zeros for QzDefault and DmDefault; the UPDATE
        // that follows fills in the rest.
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
        // The exception rows are replaced as a whole: all are deleted, then each collected
        // exception is inserted again.
        main.execute(QStringLiteral("DELETE FROM EditConfigExceptions WHERE configid = ?"), {QVariant::fromValue(id)});
        for (std::int32_t e = 1; e <= count; ++e) {
            const EditException& ex = s.gEditExceptions[static_cast<std::size_t>(e)];
            const std::int32_t option = ex.Option;
            // Options 0 and 8 set only noskip or suppress; any other option is split into its
            // bits, so 130 sets SkipFail and SuppressWarn.
            const bool combined = option != kOptionNoSkip && option != kOptionSuppressed;
            main.execute(QStringLiteral("INSERT INTO EditConfigExceptions (configid, EditName, noskip, suppress, "
                                        "SkipEmpty, SkipFail, SuppressWarn) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {QVariant::fromValue(id), db::textValue(ex.EditName), flag(option == kOptionNoSkip),
                          flag(option == kOptionSuppressed), flag(combined && (option & 1)),
                          flag(combined && (option & 2)), flag(combined && (option & 128))});
        }
        // What is saved is what the next save is checked on.
        written = ReadConfigAsRead(main, name);
    });
    // On any outcome other than Saved, the edit state is left as it was.
    if (outcome != SaveOutcome::Saved)
        return outcome;
    s.gConfigAsRead = std::move(written);
    s.gstrApplyTo = choices.abstractRecords ? QStringLiteral("A") : QStringLiteral("C");
    // The time-out switch is stored inverted: Turn ON Time Out sets gblnTimeOutOff to false.
    core::coreState().gblnTimeOutOff = !choices.timeOutOn;
    s.gblnConfigChanged = false;
    return SaveOutcome::Saved;
}

bool SaveConfig(const QString& name, const SaveChoices& choices)
{
    return SaveConfig(mainConnection(), name, choices);
}

RemoveOutcome RemoveConfig(db::Connection& main, const ConfigAsRead& asRead)
{
    // A configuration that was never found when read counts as Gone, and no transaction is opened.
    if (asRead.row.empty())
        return RemoveOutcome::Gone;
    core::TickActivity();
    const auto now = db::atomically(main, [&] {
        const db::RowsAsRead::Now found = recheckConfig(main, asRead);
        if (found != db::RowsAsRead::Now::AsRead)
            return found;
        const QVariant id = asRead.row.value(ConfigId);
        main.execute(QStringLiteral("DELETE FROM preferences WHERE configid = ?"), {id});
        // Both deletes sit in the same transaction, so the configuration row and its exception
        // rows go together.
        main.execute(QStringLiteral("DELETE FROM EditConfigExceptions WHERE configid = ?"), {id});
        return found;
    });
    if (now != db::RowsAsRead::Now::AsRead)
        return now == db::RowsAsRead::Now::Gone ? RemoveOutcome::Gone : RemoveOutcome::Changed;
    EditState& s = editState();
    // Only the loaded configuration's own name is reset; gstrAbstractConfig and
    // gstrConsolidatedConfig are left untouched.
    if (asRead.name == s.gstrConfigName) {
        s.gstrConfigName = QString::fromLatin1(kUntitledConfig);
        s.gblnDefaultConfig = false;
        s.gConfigAsRead = ConfigAsRead{};
    }
    return RemoveOutcome::Removed;
}

} // namespace quendle::edits
