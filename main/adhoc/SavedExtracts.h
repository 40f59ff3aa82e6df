#pragma once

#include "platform/db/RowsAsRead.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::adhoc {

// A wizard extract kept under a name: its choices, its statement and its fields (item numbers in
// output order, with their place in the order list, 0 when they do not order the output).
struct ExtractDefinition {
    std::int64_t id = 0;
    QString name;
    QString recordSource; // "C" or "A"
    QString outputType;   // "A", "I", "C", "D", or "F" for fixed width
    QString delimiter;    // the delimited format's, as typed; empty for a definition saved without it
    QString whereTables;
    QString fieldsTables;
    QString rowSelection;
    QString sql;
    QString editor;
    struct Field {
        int itemNumber = 0;
        int orderBy = 0;
    };
    std::vector<Field> fields;
};

// The saved definitions of the extract wizard (ids above 9; the built-in extracts keep 1 to 9).
class SavedExtracts {
public:
    using NextId = std::function<std::int64_t(const QString& counter)>;
    SavedExtracts(ui::Prompter& prompter, db::Connection& main, QString userId, NextId nextId = {});

    // Names of the saved definitions, by name.
    QStringList Names();
    std::optional<ExtractDefinition> Load(const QString& name);
    // Save: asks for the name (and whether to overwrite an own definition); refuses another
    // author's. The definition row and its fields are written together, over the definition only
    // as it was read when the question was asked; a new name is looked for again inside the write,
    // and one saved meanwhile is asked about. True when saved.
    bool Save(ExtractDefinition definition);
    // Delete: the author (or anyone, for a definition without author) after a question, only the
    // definition as it was read then.
    enum class Deletion {
        Deleted,
        NotDeleted,
        Gone, // not there (deleted by another user): the list is to be read again
    };
    Deletion Delete(const QString& name);

private:
    // A saved definition as read: what the window gets, and its rows as a write is checked on them.
    struct Stored {
        ExtractDefinition definition;
        db::RowsAsRead row;
        db::RowsAsRead fields;
    };
    std::optional<Stored> read(const QString& name);
    // Inside the transaction that writes: the definition's rows now, read again and locked.
    db::RowsAsRead::Now recheck(const Stored& stored);
    enum class Written { Saved, NameTaken, Changed, Gone };
    Written write(ExtractDefinition& definition, const QString& name, const std::optional<Stored>& existing);
    // The registry stores delimiters (a registry made before them does not).
    bool storesDelimiters() const;

    ui::Prompter& m_prompter;
    db::Connection& m_main;
    QString m_userId;
    NextId m_nextId;
};

} // namespace quendle::adhoc
