#pragma once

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
    // author's. The definition row and its fields are written together. True when saved.
    bool Save(ExtractDefinition definition);
    // Delete: the author (or anyone, for a definition without author) after a question.
    bool Delete(const QString& name);

private:
    // The registry stores delimiters (a registry made before them does not).
    bool storesDelimiters() const;

    ui::Prompter& m_prompter;
    db::Connection& m_main;
    QString m_userId;
    NextId m_nextId;
};

} // namespace quendle::adhoc
