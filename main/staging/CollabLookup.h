#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::ui {
class Prompter;
}

namespace quendle::staging {

class StagingLibrary;

// One schema table as the lookup shows it.
struct CollabTable {
    int schema = 0;
    QString schemaName;
    QString heading;
    int columns = 0;
    int descriptionColumn = 0; // grid column, from 1
    QStringList headers;       // "CODE" / "DESCRIPTION" per grid column
    std::vector<QStringList> cells; // per data row, one text per grid column
    QStringList notes;
    QStringList footnotes;
};

// Raised when the library has no such table for the site and histology (it gives no table
// pattern): the lookup refuses in plain words. text: the refusal shown.
struct CollabTableMissing {
    QString text;
};

// Reads table `table` of the schema the library chooses for site and histology. Grid column 1
// asks the library for code column 1, every later code column c for c - 1; a cell whose call
// does not answer 0 stays empty. Descriptions are trimmed with line feeds as CR LF. The heading
// is "Table <n>" when none is given. Raises CollabTableMissing when the library gives no pattern
// for the table, and AppError for a pattern part that is no 16-bit number, a row count of 32767
// or more, or counts beyond 16 bits.
CollabTable LoadCollabTable(StagingLibrary& library, const QString& site, const QString& histology, int table,
                            const QString& heading);

// The range prompt of a code "low-high": asks "Please select a value in the range <code>"
// (title "Tallowin") until the answer lies between the bounds, compared as text. The answer, or
// nothing when the prompt ends without one (Cancel or an empty answer).
std::optional<QString> AskInRange(ui::Prompter& prompter, const QString& code);

// How a pick reaches the caller: set the value box, press its Ok. Empty for a caller that only
// reads (the view window).
struct CollabHandBack {
    std::function<void(const QString& code)> setItem;
    std::function<void()> confirm;
    explicit operator bool() const { return bool(setItem); }
};

// The pick rules of the lookup grid; close() closes the lookup window.
class CollabPicker {
public:
    CollabPicker(ui::Prompter& prompter, CollabHandBack handBack, std::function<void()> close)
        : m_prompter(prompter), m_handBack(std::move(handBack)), m_close(std::move(close))
    {
    }
    // row: the current grid row (0 the header); code: the first column's text of that row.
    void click(int row, const QString& code);
    void selectionChanged(int row, const QString& code);
    void doubleClick();
    void enter(int row, const QString& code);

private:
    // True when the code was a range (the prompt confirmed and closed already).
    bool pick(const QString& code);

    ui::Prompter& m_prompter;
    CollabHandBack m_handBack;
    std::function<void()> m_close;
};

} // namespace quendle::staging
