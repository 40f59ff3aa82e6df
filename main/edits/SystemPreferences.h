#pragma once

#include "main/edits/EditConfigStore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

class TrelkaLibrary;

// What the System Preferences window's controls show: the window mirrors it, and hands the
// user's input back before each command.
struct PreferencesForm {
    QString title;
    QStringList editSets;  // in metafile order
    int editSetIndex = -1; // 0-based
    bool skipEmpty = false;
    bool skipFail = false;
    bool suppressWarn = false;
    bool abstracts = false;
    bool consolidated = false;
    // The date boxes, as shown: MM/DD/YYYY.
    QString lowerBDt;
    QString upperDXDt;
    QString upperFUDt;
    bool timeOutOn = false;
    bool setDefaultChecked = false;
};

// The three date boxes, in order.
enum class DateBox { Lower, UpperDX, UpperFU };

// The logic of the System Preferences window over the program-wide edit state: the opening,
// the edit-set choice, the date checks, and the File menu's commands. The dialogs it opens are
// given as functions that hand their result back through the edit state, so that every flow can
// run without windows.
class SystemPreferences {
public:
    struct Dialogs {
        std::function<void()> chooseConfig;    // the save dialog, open mode when gstrConfigName is the open marker
        std::function<void()> removeConfig;    // the removal dialog
        std::function<void()> individualEdits; // the individual edit configuration
    };

    SystemPreferences(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, Dialogs dialogs);

    // The opening: the active abstract configuration loaded, the edit sets listed, the time-out
    // switch shown. False when the configuration could not be loaded (its message shown).
    bool open();
    // Shows the edit state in the form; the configuration counts as unchanged afterwards.
    void FillForm();
    // Moves the form's settings into the edit state and the engine.
    void UpdateAll();

    // A new choice in the edit-set list (0-based).
    void chooseEditSet(int index);
    // The message of a date box's text, or nothing when it passes.
    static std::optional<QString> DateProblem(const QString& text);
    static QString DateBoxTitle(DateBox box);
    // Checks a date box that loses the focus: false after showing its message.
    bool checkDate(DateBox box, const QString& text);

    void New();
    void Open();
    // Save and Save As: true when the configuration was saved.
    bool Save();
    bool SaveAs();
    void SetDefault();
    void Remove();
    void IndividualEdits();
    // Close and Exit: true when the window may unload.
    bool Close();

    // A change the user made in the form.
    void markChanged();
    bool changed() const;

    PreferencesForm form;
    Dialogs dialogs;

private:
    void setTitle();
    // Writes under the name; another user's save since is replaced only when the clerk says so
    // (asked once the write is undone), and a removal since is said plainly (m_refused).
    SaveOutcome saveAsking(const QString& name, const SaveChoices& choices, bool replace);
    // The three date boxes checked in order; false after the first one's message.
    bool datesPass();

    ui::Prompter& m_prompter;
    TrelkaLibrary& m_engine;
    db::Connection& m_main;
    bool m_refused = false;
};

// The date record's text of the three bounds as shown (MM/DD/YYYY): 24 characters and a NUL.
QByteArray DateRecordText(const QString& lower, const QString& upperDx, const QString& upperFu);

} // namespace quendle::edits
