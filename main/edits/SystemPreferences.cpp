/*
 * Drives the System Preferences window over the shared EditState. open, New and Open load a
 * configuration through FillConfig and copy it into form through FillForm. UpdateAll pushes form
 * back into the engine's date record, the run flags and each edit's options before Save, SaveAs
 * and Close act. saveAsking repeats SaveConfigAs until the configuration is saved or the user
 * declines a conflict with another user. gblnConfigChanged marks unsaved changes: FillForm clears
 * it, and chooseEditSet, SetDefault, Remove and markChanged set it. A dialog callback that is
 * empty is skipped.
 */
#include "main/edits/SystemPreferences.h"

#include "main/core/CoreState.h"
#include "main/core/DateHelpers.h"
#include "main/edits/EditConfigStore.h"
#include "main/edits/ConfigDialogs.h"
#include "main/edits/EditRun.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <algorithm>

namespace quendle::edits {

namespace {

const QString kTitle = QStringLiteral("System Preferences");

// A bound as the box shows it: MMDDYYYY gets its slashes; anything else stays as it is.
QString shownBound(const QString& bound)
{
    // The bound is trimmed first. Exactly eight digits ABCDEFGH become AB/CD/EFGH, and a blank or
    // already slashed text is returned trimmed.
    const QString t = bound.trimmed();
    if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return t.left(2) + u'/' + t.mid(2, 2) + u'/' + t.mid(4);
    return t;
}

void call(const std::function<void()>& dialog)
{
    if (dialog)
        dialog();
}

} // namespace

QByteArray DateRecordText(const QString& lower, const QString& upperDx, const QString& upperFu)
{
    // Builds three 8-byte slots at offsets 0, 8 and 16, then a NUL, for 25 bytes in all. A
    // converted bound shorter than 8 leaves its slot's trailing spaces in place.
    QByteArray text(24, ' ');
    int at = 0;
    for (const QString& box : {lower, upperDx, upperFu}) {
        const QByteArray bound = core::ConvertDate(box, QStringLiteral("F")).left(8).toLatin1();
        text.replace(at, bound.size(), bound);
        at += 8;
    }
    text.append('\0');
    return text;
}

SystemPreferences::SystemPreferences(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, Dialogs d)
    : dialogs(std::move(d)), m_prompter(prompter), m_engine(engine), m_main(main)
{
}

bool SystemPreferences::open()
{
    EditState& s = editState();
    // When FillConfig fails, the form is left as it was.
    if (!FillConfig(m_prompter, m_engine, m_main, s.gstrAbstractConfig))
        return false;
    // Slot 0 of the set names is dropped.
    form.editSets = s.gstrEditSetNames.mid(1);
    // The checkbox shows the reverse of the core's time-out-off flag.
    form.timeOutOn = !core::coreState().gblnTimeOutOff;
    FillForm();
    return true;
}

void SystemPreferences::setTitle()
{
    form.title = kTitle + QStringLiteral(": ") + editState().gstrConfigName;
}

void SystemPreferences::FillForm()
{
    EditState& s = editState();
    // An apply-to value other than "A" or "C" leaves both boxes unchecked.
    form.abstracts = s.gstrApplyTo == u"A";
    form.consolidated = s.gstrApplyTo == u"C";
    // An unnamed configuration shows as kUntitledConfig, which Save then sends to SaveAs.
    if (s.gstrConfigName.isEmpty())
        s.gstrConfigName = QString::fromLatin1(kUntitledConfig);
    setTitle();
    form.lowerBDt = shownBound(s.gstrLowerBDt);
    form.upperDXDt = shownBound(s.gstrUpperDXDt);
    form.upperFUDt = shownBound(s.gstrUpperFUDt);
    form.editSetIndex = s.glngEditSetIndex;
    form.skipEmpty = (s.glngEditFlags & 1) != 0;
    form.skipFail = (s.glngEditFlags & 2) != 0;
    form.suppressWarn = (s.glngEditFlags & 128) != 0;
    form.setDefaultChecked = s.gblnDefaultConfig;
    // Loading the form does not count as a change.
    s.gblnConfigChanged = false;
}

void SystemPreferences::UpdateAll()
{
    EditState& s = editState();
    m_engine.UpdateRecord(s.glngDateRecord, DateRecordText(form.lowerBDt, form.upperDXDt, form.upperFUDt));
    // The state keeps the bounds as the boxes show them, with slashes; only the engine record gets
    // the converted text.
    s.gstrLowerBDt = form.lowerBDt;
    s.gstrUpperDXDt = form.upperDXDt;
    s.gstrUpperFUDt = form.upperFUDt;
    // Uses the same bits 1, 2 and 128 that FillForm reads back.
    s.glngEditFlags = (form.skipEmpty ? 1 : 0) + (form.skipFail ? 2 : 0) + (form.suppressWarn ? 128 : 0);
    for (std::int32_t i = 1; i <= s.glngEditCount && i < static_cast<std::int32_t>(s.gEditEntries.size()); ++i) {
        EditEntry& entry = s.gEditEntries[static_cast<std::size_t>(i)];
        // Positions are renumbered from 0 in list order: entry i gets position i - 1.
        entry.Position = static_cast<std::int16_t>(i - 1);
        std::int32_t option = entry.Option;
        m_engine.EditOptions(s.glngEditSetHandle, entry.Position, &option);
        // AppliedOption is taken from entry.Option, not from the local copy handed to the engine.
        entry.AppliedOption = entry.Option;
    }
}

void SystemPreferences::chooseEditSet(int index)
{
    EditState& s = editState();
    // Choosing the set already loaded, or an index outside the list, changes nothing.
    if (index == s.glngEditSetIndex || index < 0 || index >= form.editSets.size())
        return;
    const QString name = form.editSets.at(index).trimmed();
    // The set is loaded before anything changes: a set the engine refuses leaves the loaded one.
    std::int32_t handle = 0, loadStatus = 0;
    const std::int32_t status = m_engine.LoadEditSet(&handle, name, &loadStatus, 1);
    if (status != 0)
        throw AppError(status, kTitle,
                       QStringLiteral("The edit set ") + name + QStringLiteral(" could not be loaded (") +
                           QString::number(loadStatus) + u')');
    // Called before gEditEntries is reloaded. Its count is shown as the number of edits of the
    // last set that had options, and gEditExceptions is read afterwards for those options.
    const std::int32_t setAside = MkEditExcept();
    s.gstrEditSetName = name;
    s.glngEditSetHandle = handle;
    s.glngEditSetIndex = index;
    form.editSetIndex = index;
    // When LoadEditSetInfo returns 0, only the unused slot 0 remains, so the new set shows no
    // edits.
    if (LoadEditSetInfo(m_engine) == 0)
        s.gEditEntries.assign(1, EditEntry{});
    if (setAside > 0 &&
        m_prompter.msgBox(QStringLiteral("The last edit set had options specified for ") + QString::number(setAside) +
                              QStringLiteral(" edit(s).\n\nDo you want to apply those options to the same edits (if "
                                             "present) in this edit set?"),
                          ui::Buttons::YesNo, ui::Icon::Question, kTitle) == ui::Answer::Yes) {
        std::int32_t copied = 0;
        // Matches by edit name and counts every matching entry. Slot 0 of both lists is skipped.
        for (std::size_t x = 1; x < s.gEditExceptions.size(); ++x) {
            const EditException& ex = s.gEditExceptions[x];
            for (std::size_t e = 1; e < s.gEditEntries.size(); ++e) {
                if (s.gEditEntries[e].EditName == ex.EditName) {
                    s.gEditEntries[e].Option = ex.Option;
                    ++copied;
                }
            }
        }
        m_prompter.msgBox(QStringLiteral("Options from previous edits applied to ") + QString::number(copied) +
                              QStringLiteral(" edit(s) in current edit set."),
                          ui::Buttons::OKCancel, ui::Icon::Information, kTitle);
    }
    // Set whether or not the options were carried over.
    s.gblnConfigChanged = true;
}

std::optional<QString> SystemPreferences::DateProblem(const QString& text)
{
    // Expects the MM/DD/YYYY positions: the month in characters 0 and 1, the day in 3 and 4. The
    // year and the day's fit to its month are not checked.
    if (text.size() < 10)
        return QStringLiteral("All eight digits are required: MM/DD/YYYY.");
    const std::int32_t month = LeadingNumber(text.left(2));
    if (month < 1 || month > 12)
        return QStringLiteral("Month (MM) is out of range: MM/DD/YYYY.");
    const std::int32_t day = LeadingNumber(text.mid(3, 2));
    if (day < 1 || day > 31)
        return QStringLiteral("Day (DD) is out of range: MM/DD/YYYY.");
    return std::nullopt;
}

QString SystemPreferences::DateBoxTitle(DateBox box)
{
    switch (box) {
    case DateBox::Lower: return QStringLiteral("Lower Bound Date");
    case DateBox::UpperDX: return QStringLiteral("Upper Bound Diagnosis Date");
    // UpperFU, and any value outside the enum, gets the follow-up title.
    case DateBox::UpperFU: break;
    }
    return QStringLiteral("Upper Bound Follow-Up Date");
}

bool SystemPreferences::checkDate(DateBox box, const QString& text)
{
    const std::optional<QString> problem = DateProblem(text);
    if (!problem)
        return true;
    m_prompter.msgBox(*problem, ui::Buttons::OK, ui::Icon::None, DateBoxTitle(box));
    return false;
}

void SystemPreferences::New()
{
    // The result of FillConfig is not checked. The name is cleared, and FillForm then shows it as
    // untitled.
    FillConfig(m_prompter, m_engine, m_main, QString());
    editState().gstrConfigName.clear();
    FillForm();
}

void SystemPreferences::Open()
{
    EditState& s = editState();
    const QString current = s.gstrConfigName;
    // The marker lets a name left unchanged by the chooser be read as a cancel, as an empty name
    // is.
    s.gstrConfigName = QString::fromLatin1(kOpenMarker);
    call(dialogs.chooseConfig);
    if (s.gstrConfigName == QLatin1String(kOpenMarker) || s.gstrConfigName.isEmpty()) {
        s.gstrConfigName = current;
        return;
    }
    // If the chosen configuration fails to load, the previous name comes back.
    if (FillConfig(m_prompter, m_engine, m_main, s.gstrConfigName))
        FillForm();
    else
        s.gstrConfigName = current;
}

bool SystemPreferences::datesPass()
{
    // Stops at the first bad box, so only one message is shown.
    return checkDate(DateBox::Lower, form.lowerBDt) && checkDate(DateBox::UpperDX, form.upperDXDt) &&
           checkDate(DateBox::UpperFU, form.upperFUDt);
}

bool SystemPreferences::Save()
{
    EditState& s = editState();
    // Cleared so that Close reads only this save's result.
    m_refused = false;
    if (!datesPass())
        return false;
    // The form's settings are what the user saves: they reach the edit state first.
    UpdateAll();
    // An untitled configuration goes through SaveAs, which checks the dates and runs UpdateAll
    // again.
    if (s.gstrConfigName == QLatin1String(kUntitledConfig))
        return SaveAs();
    // replace is true because this saves over the configuration loaded under that name.
    return saveAsking(s.gstrConfigName, SaveChoices{form.abstracts, form.timeOutOn}, true) == SaveOutcome::Saved;
}

SaveOutcome SystemPreferences::saveAsking(const QString& name, const SaveChoices& choices, bool replace)
{
    m_refused = false;
    // Repeats until the configuration is saved or the user declines. NameTaken retries with
    // replace set, and Changed retries against the stored version just read.
    for (;;) {
        const SaveOutcome outcome = SaveConfigAs(m_main, name, choices, replace);
        switch (outcome) {
        case SaveOutcome::Saved:
            return outcome;
        case SaveOutcome::NameTaken:
            // Saved under the name by another user since the chooser's list was read: asked again,
            // now that the write is undone.
            if (!AskReplaceConfig(m_prompter, name))
                return outcome;
            replace = true;
            break;
        case SaveOutcome::Changed: {
            // Asked over the configuration as it is now; Yes writes only over that.
            ConfigAsRead now = ReadConfigAsRead(m_main, name);
            if (m_prompter.msgBox(name + QStringLiteral("\nThis configuration was changed by another user since it "
                                                        "was loaded.\nDo you want to replace it?"),
                                  ui::Buttons::YesNo, ui::Icon::Exclamation, kTitle) != ui::Answer::Yes)
                return outcome;
            editState().gConfigAsRead = std::move(now);
            break;
        }
        case SaveOutcome::Gone:
            m_prompter.msgBox(name + QStringLiteral("\nThis configuration was deleted by another user since it was "
                                                    "loaded.\nNothing was saved."),
                              ui::Buttons::OK, ui::Icon::Exclamation, kTitle);
            // Told so, the clerk may save it again: it is then stored anew.
            editState().gConfigAsRead = ReadConfigAsRead(m_main, name);
            // Set only for Gone, which tells Close to keep the window open.
            m_refused = true;
            return outcome;
        }
    }
}

bool SystemPreferences::SaveAs()
{
    EditState& s = editState();
    m_refused = false;
    if (!datesPass())
        return false;
    UpdateAll();
    const QString current = s.gstrConfigName;
    const bool wasDefault = s.gblnDefaultConfig;
    // Cleared before the chooser, then read back afterwards as the replace flag passed to
    // saveAsking.
    s.gblnReplaceConfig = false;
    call(dialogs.chooseConfig);
    bool saved = false;
    // An empty name after the chooser means it was cancelled; saved stays false.
    if (s.gstrConfigName.isEmpty()) {
        s.gstrConfigName = current;
    } else {
        try {
            saved = saveAsking(s.gstrConfigName, SaveChoices{form.abstracts, form.timeOutOn}, s.gblnReplaceConfig) ==
                    SaveOutcome::Saved;
            if (!saved) {
                s.gstrConfigName = current;
                s.gblnDefaultConfig = wasDefault;
            }
        } catch (...) {
            // A failed save leaves the window on the configuration it showed.
            s.gstrConfigName = current;
            s.gblnDefaultConfig = wasDefault;
            setTitle();
            throw;
        }
    }
    // The checkbox follows the state whether or not the save went through.
    form.setDefaultChecked = s.gblnDefaultConfig;
    setTitle();
    return saved;
}

void SystemPreferences::SetDefault()
{
    EditState& s = editState();
    form.setDefaultChecked = true;
    s.gblnDefaultConfig = true;
    s.gblnConfigChanged = true;
}

void SystemPreferences::Remove()
{
    call(dialogs.removeConfig);
    EditState& s = editState();
    // The checkbox is refreshed from the state after the remove dialog, and the configuration
    // counts as changed.
    form.setDefaultChecked = s.gblnDefaultConfig;
    s.gblnConfigChanged = true;
    setTitle();
}

void SystemPreferences::IndividualEdits()
{
    call(dialogs.individualEdits);
}

bool SystemPreferences::Close()
{
    // A date box that is not a date keeps the window open: its text cannot reach the engine.
    if (!datesPass())
        return false;
    // The form reaches the engine before the check, even when the window then closes without
    // saving.
    UpdateAll();
    const EditState& s = editState();
    if (!s.gblnConfigChanged)
        return true;
    switch (m_prompter.msgBox(s.gstrConfigName +
                                  QStringLiteral("\n\nConfiguration has not been saved.\nDo you wish to save it now?"),
                              ui::Buttons::YesNoCancel, ui::Icon::Exclamation, QStringLiteral("Save configuration?"))) {
    case ui::Answer::Cancel:
        // Cancel keeps the window open, and No closes it without saving.
        return false;
    case ui::Answer::Yes:
        // A save refused for another user's removal keeps the window and the edits on screen.
        return Save() || !m_refused;
    default:
        return true;
    }
}

void SystemPreferences::markChanged()
{
    editState().gblnConfigChanged = true;
}

bool SystemPreferences::changed() const
{
    return editState().gblnConfigChanged;
}

} // namespace quendle::edits
