/*
 * Builds the lists behind the configuration dialogs and checks what the clerk types in them
 * against those lists. ReadStoredConfigs reads every preferences row's name and default marks in
 * configid order. ConfigEntry adds a mark to each name, SortEntries orders the entries, and
 * EntryName turns an entry back into its bare name. Each chooser's activate fills entries and
 * selected, and its ok or remove checks the typed name against those entries, so activate must run
 * first. Results go back through the edit state, mostly gstrConfigName.
 */
#include "main/edits/ConfigDialogs.h"

#include "main/core/Rights.h"
#include "main/edits/EditConfigStore.h"
#include "main/edits/EditState.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Prompter.h"

#include <algorithm>

namespace quendle::edits {

namespace {

// Fills a sorted list and selects the loaded configuration's entry; false when there are none.
bool fillSorted(const std::vector<StoredConfig>& configs, MarkStyle style, const QString& loaded, QStringList& entries,
                int& selected)
{
    // Cleared before the empty check, so an empty table leaves no stale entries or selection
    // behind.
    entries.clear();
    selected = -1;
    if (configs.empty())
        return false;
    for (const StoredConfig& c : configs)
        entries << ConfigEntry(c, style);
    SortEntries(entries);
    // Compared by bare name, so the mark does not matter; the last match wins, and selected stays
    // -1 when the loaded name is not listed.
    for (int i = 0; i < entries.size(); ++i)
        if (EntryName(entries.at(i)) == loaded)
            selected = i;
    return true;
}

bool listed(const QStringList& entries, const QString& name)
{
    // Matches on the name without its mark, exactly and with letter case counted.
    return std::any_of(entries.begin(), entries.end(), [&](const QString& e) { return EntryName(e) == name; });
}

} // namespace

std::vector<StoredConfig> ReadStoredConfigs(db::Connection& main)
{
    core::TickActivity();
    std::vector<StoredConfig> configs;
    db::Recordset rs = db::Recordset::open(
        main, QStringLiteral("SELECT ConfigName, BxAbstractDefault, BxConsolidatedDefault FROM preferences ORDER BY configid"),
        {}, db::CursorKind::ForwardOnly);
    // Any nonzero value counts as a mark, so the old schema's -1 reads as true.
    for (; !rs.eof(); rs.moveNext())
        configs.push_back(StoredConfig{rs.text(QStringLiteral("ConfigName")),
                                       rs.integer(QStringLiteral("BxAbstractDefault"), 0) != 0,
                                       rs.integer(QStringLiteral("BxConsolidatedDefault"), 0) != 0});
    return configs;
}

QString ConfigEntry(const StoredConfig& config, MarkStyle style)
{
    // A row with neither mark is listed under its bare name in both styles.
    if (!config.abstractDefault && !config.consolidatedDefault)
        return config.name;
    if (style == MarkStyle::Star)
        return config.name + u'*';
    // The consolidated mark wins when both are set; for example "Main" with both gives "Main
    // *Consolidated".
    return config.name + (config.consolidatedDefault ? QStringLiteral(" *Consolidated") : QStringLiteral(" *Abstracts"));
}

QString EntryName(const QString& entry)
{
    // For example, "Main *Consolidated" has its star at 5, so left gives "Main " and the chop
    // gives "Main"; "Main*" gives "Main". Only one trailing blank is removed.
    const qsizetype star = entry.indexOf(u'*');
    if (star < 0)
        return entry;
    QString name = entry.left(star);
    if (name.endsWith(u' '))
        name.chop(1);
    return name;
}

void SortEntries(QStringList& entries)
{
    // The stable sort keeps the configid order of entries that differ only in letter case.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void SaveConfigChooser::activate(db::Connection& main)
{
    EditState& s = editState();
    // The marker is consumed here and cleared, so in open mode the name box does not show it.
    openMode = s.gstrConfigName == QLatin1String(kOpenMarker);
    if (openMode) {
        s.gstrConfigName.clear();
        title = QStringLiteral("Open Configuration");
        makeDefaultVisible = false;
    } else {
        title = QStringLiteral("Save Configuration As");
        makeDefaultVisible = true;
        makeDefault = s.gblnDefaultConfig;
    }
    // With no configurations the name box keeps its text.
    if (fillSorted(ReadStoredConfigs(main), MarkStyle::Named, s.gstrConfigName, entries, selected))
        nameText = s.gstrConfigName;
}

bool SaveConfigChooser::ok(ui::Prompter& prompter, const QString& typed, bool makeDefaultTicked)
{
    EditState& s = editState();
    if (typed.isEmpty()) {
        prompter.msgBox(QStringLiteral("Configuration name cannot be blank."), ui::Buttons::OK, ui::Icon::Exclamation, title);
        return false;
    }
    if (typed.contains(u'*')) {
        prompter.msgBox(QStringLiteral("Configuration name cannot contain asterisks."), ui::Buttons::OK,
                        ui::Icon::Exclamation, title);
        return false;
    }
    // The loaded name never counts as found, so saving over it asks no replace question. In open
    // mode, activate has cleared gstrConfigName, so found only tells whether the name is listed.
    const bool found = typed != s.gstrConfigName && listed(entries, typed);
    if (openMode) {
        if (!found) {
            prompter.msgBox(typed + QStringLiteral("\nConfiguration name not found!"), ui::Buttons::OK,
                            ui::Icon::Exclamation, title);
            return false;
        }
        s.gstrConfigName = typed;
        return true;
    }
    // A No answer keeps the dialog open with nothing in the edit state changed.
    if (found && !AskReplaceConfig(prompter, typed))
        return false;
    makeDefault = makeDefaultTicked;
    s.gblnDefaultConfig = makeDefaultTicked;
    // This uses listed without leaving out the loaded name, so a save over the loaded
    // configuration still counts as a replace.
    s.gblnReplaceConfig = listed(entries, typed);
    s.gstrConfigName = typed;
    return true;
}

bool AskReplaceConfig(ui::Prompter& prompter, const QString& name)
{
    return prompter.msgBox(name + QStringLiteral("\nThis configuration already exists.\nDo you want to replace it?"),
                           ui::Buttons::YesNo, ui::Icon::Exclamation,
                           QStringLiteral("Save Configuration As")) == ui::Answer::Yes;
}

void SaveConfigChooser::cancel()
{
    // An empty gstrConfigName is how the caller learns that the dialog was cancelled.
    editState().gstrConfigName.clear();
}

void RemoveConfigChooser::activate(db::Connection& main)
{
    const EditState& s = editState();
    if (fillSorted(ReadStoredConfigs(main), MarkStyle::Star, s.gstrConfigName, entries, selected))
        nameText = s.gstrConfigName;
}

bool RemoveConfigChooser::remove(ui::Prompter& prompter, db::Connection& main, const QString& typed)
{
    const QString title = QStringLiteral("Remove Configuration");
    if (!listed(entries, typed)) {
        prompter.msgBox(typed + QStringLiteral("\nConfiguration name not found!"), ui::Buttons::OK,
                        ui::Icon::Exclamation, title);
        return false;
    }
    const EditState& s = editState();
    QString question = typed + QStringLiteral("\n\n");
    // This is only a warning; an active configuration can still be removed.
    if (typed == s.gstrAbstractConfig || typed == s.gstrConsolidatedConfig)
        question += QStringLiteral("Active Configuration Selected!\n");
    question += QStringLiteral("Do you want to delete this configuration ?");
    // Deleted only as it stood when the question was asked.
    const ConfigAsRead asRead = ReadConfigAsRead(main, typed);
    // The question is asked after the read, so what a Yes deletes is what existed when it was
    // asked.
    if (prompter.msgBox(question, ui::Buttons::YesNo, ui::Icon::Exclamation, title) != ui::Answer::Yes)
        return false;
    // Gone and Changed show their message but still return true, so the dialog closes as it does
    // after a removal.
    switch (RemoveConfig(main, asRead)) {
    case RemoveOutcome::Removed:
        break;
    case RemoveOutcome::Gone:
        prompter.msgBox(QStringLiteral("Configuration ") + typed + QStringLiteral(" not found!"), ui::Buttons::OK,
                        ui::Icon::Exclamation, title);
        break;
    case RemoveOutcome::Changed:
        prompter.msgBox(typed + QStringLiteral("\nThis configuration was changed by another user since it was "
                                               "chosen.\nNothing was deleted."),
                        ui::Buttons::OK, ui::Icon::Exclamation, title);
        break;
    }
    return true;
}

void ChooseActiveConfig(const QString& gridKind, const QString& entry)
{
    if (entry.isEmpty())
        return;
    EditState& s = editState();
    // EntryName strips the mark, and trimming drops any blanks left around the name.
    const QString name = EntryName(entry).trimmed();
    const QString kind = gridKind.trimmed();
    // Any other grid kind returns before gstrConfigName is touched.
    if (kind == u"M" || kind == u"P")
        s.gstrConsolidatedConfig = name;
    else if (kind == u"A")
        s.gstrAbstractConfig = name;
    else
        return;
    s.gstrConfigName = name;
}

} // namespace quendle::edits
