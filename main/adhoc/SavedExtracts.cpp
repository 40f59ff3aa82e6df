/*
 * Stores, lists, loads and deletes named extract-wizard definitions: one row each in ExtractID and
 * their ordered field rows in ExtractFields. read returns a definition together with RowsAsRead
 * snapshots of both row sets. Save and Delete put every question to the user first. Only then do
 * they open a transaction in which recheck compares the snapshots with the rows as they are now,
 * and the write or delete goes ahead only when nothing has changed. A new name is looked for again
 * under a table lock, and new ids come from the NextId callback, skipping the built-in range.
 */
#include "main/adhoc/SavedExtracts.h"

#include "main/core/NextId.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::adhoc {

namespace {

const QString kTitle = QStringLiteral("Quendle");
const QString kWizardTitle = QStringLiteral("Extract Wizard");
// Ids 1 to 9 belong to the built-in extracts: Names lists only ids above this, and write draws
// again whenever a new id falls in 1..9.
constexpr int kLastBuiltInId = 9;
// The column whose presence storesDelimiters checks, compared without regard to case.
const QString kDelimiterColumn = QStringLiteral("Delimiter");

} // namespace

SavedExtracts::SavedExtracts(ui::Prompter& prompter, db::Connection& main, QString userId, NextId nextId)
    : m_prompter(prompter)
    , m_main(main)
    , m_userId(std::move(userId))
    , m_nextId(std::move(nextId))
{
    // With no callback given, ids come from the base counter on the main connection; the lambda
    // captures this, so it always uses the m_main of the object that built it.
    if (!m_nextId)
        m_nextId = [this](const QString& counter) { return core::GetNextBaseIDOn(m_main, counter, {}); };
}

QStringList SavedExtracts::Names()
{
    QStringList names;
    // Built-in extracts are left out by the id filter, and the names come back in ExtractName
    // order.
    db::Recordset rs = db::Recordset::open(
        m_main, QStringLiteral("SELECT ExtractName FROM ExtractID WHERE ExtractID > ? ORDER BY ExtractName"),
        {kLastBuiltInId}, db::CursorKind::ForwardOnly);
    for (; !rs.eof(); rs.moveNext())
        names << rs.text(QStringLiteral("ExtractName"));
    return names;
}

bool SavedExtracts::storesDelimiters() const
{
    // Asks the connection for the table's columns on every call, so a Delimiter column added by
    // write is seen by the next read.
    return m_main.columns(QStringLiteral("ExtractID")).contains(kDelimiterColumn, Qt::CaseInsensitive);
}

std::optional<SavedExtracts::Stored> SavedExtracts::read(const QString& name)
{
    const bool delimiters = storesDelimiters();
    // The order of these columns fixes the indexes 0 to 9 used below; Delimiter is selected only
    // when the table has it, so an older registry can still be read.
    QString columns = QStringLiteral(
        "ExtractID, ExtractName, RecordSource, OutputType, WhereTables, FieldsTables, RowSelection, SQLStmt, editor");
    if (delimiters)
        columns += QStringLiteral(", Delimiter");
    Stored s;
    // s.row keeps the row as read, so that recheck can later compare it with the row as it is
    // then.
    s.row = db::RowsAsRead::read(m_main, QStringLiteral("SELECT %1 FROM ExtractID WHERE ExtractName = ?").arg(columns),
                                 {name});
    // No row has exactly this name: nullopt is returned, and the fields query is never run.
    if (s.row.empty())
        return std::nullopt;
    // A Null column gives an empty string rather than the QVariant's own text.
    const auto text = [&](int column) { return s.row.value(column).isNull() ? QString() : s.row.value(column).toString(); };
    ExtractDefinition& d = s.definition;
    d.id = s.row.value(0).toLongLong();
    d.name = text(1);
    d.recordSource = text(2);
    d.outputType = text(3);
    d.whereTables = text(4);
    d.fieldsTables = text(5);
    d.rowSelection = text(6);
    d.sql = text(7);
    // Trimmed here because Save and Delete compare it with m_userId.
    d.editor = text(8).trimmed();
    if (delimiters)
        d.delimiter = text(9);
    // Fields come back in Seq order, with ties broken by Field; this snapshot is also kept in
    // s.fields for recheck.
    s.fields = db::RowsAsRead::read(
        m_main, QStringLiteral("SELECT Field, OrderBY, Seq FROM ExtractFields WHERE ExtractId = ? ORDER BY Seq, Field"),
        {qint64(d.id)});
    for (const QVariantList& f : s.fields.rows())
        d.fields.push_back({f.at(0).toInt(), f.at(1).isNull() ? 0 : f.at(1).toInt()});
    return s;
}

std::optional<ExtractDefinition> SavedExtracts::Load(const QString& name)
{
    // The snapshots are dropped here; only Save and Delete need them.
    if (auto stored = read(name))
        return std::move(stored->definition);
    return std::nullopt;
}

db::RowsAsRead::Now SavedExtracts::recheck(const Stored& stored)
{
    // The definition row decides first: when it is Changed or Gone, the field rows are not looked
    // at.
    const db::RowsAsRead::Now row = stored.row.recheck(m_main);
    if (row != db::RowsAsRead::Now::AsRead)
        return row;
    // Field rows all removed leave the definition there, changed.
    return stored.fields.recheck(m_main) == db::RowsAsRead::Now::AsRead ? row : db::RowsAsRead::Now::Changed;
}

SavedExtracts::Written SavedExtracts::write(ExtractDefinition& definition, const QString& name,
                                            const std::optional<Stored>& existing)
{
    // Every return before the inserts happens before anything has been written, and only commit at
    // the end keeps the writes.
    db::Transaction save(m_main);
    if (existing) {
        switch (recheck(*existing)) {
        case db::RowsAsRead::Now::AsRead: break;
        case db::RowsAsRead::Now::Changed: return Written::Changed;
        case db::RowsAsRead::Now::Gone: return Written::Gone;
        }
        // An overwrite keeps the stored id, so the replacement rows take the place of the old ones
        // under the same number.
        definition.id = existing->definition.id;
    } else {
        // No other workstation saves a definition beside this one until it is written.
        db::lockTable(m_main, QStringLiteral("ExtractID"));
        if (m_main.count(QStringLiteral("SELECT 1 FROM ExtractID WHERE ExtractName = ?"), {name}) > 0)
            return Written::NameTaken;
        // Drawn here, so that a save refused by its checks uses no number. The built-in extracts
        // keep the ids up to 9: a fresh counter moves past them.
        do {
            // For example, a counter giving 3 is drawn again and 10 is kept; 0 or a negative
            // number ends the loop and is refused below with error 3251.
            definition.id = m_nextId(QStringLiteral("ExtractID"));
        } while (definition.id > 0 && definition.id <= kLastBuiltInId);
        if (definition.id <= 0)
            throw AppError(3251, kTitle, QStringLiteral("No number could be taken for the extract definition."));
    }
    // A registry made before delimiters were kept gets their column with its first save.
    if (!storesDelimiters())
        m_main.execute(QStringLiteral("ALTER TABLE ExtractID ADD COLUMN Delimiter TEXT"));
    // An overwrite deletes the definition row and inserts it again, rather than updating it.
    if (existing)
        m_main.execute(QStringLiteral("DELETE FROM ExtractID WHERE ExtractID = ?"), {qint64(definition.id)});
    // editor is always set to the saving user; an empty delimiter is stored as Null.
    m_main.execute(QStringLiteral("INSERT INTO ExtractID (ExtractID, ExtractName, RecordSource, OutputType, WhereTables, "
                                  "FieldsTables, RowSelection, SQLStmt, editor, Delimiter) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {qint64(definition.id), name, definition.recordSource, definition.outputType, definition.whereTables,
                    definition.fieldsTables, definition.rowSelection, definition.sql, m_userId,
                    definition.delimiter.isEmpty() ? QVariant() : QVariant(definition.delimiter)});
    // Field rows are replaced as a whole. Seq is the vector index, so the order of
    // definition.fields becomes the output order, and an orderBy of 0 is stored as Null.
    m_main.execute(QStringLiteral("DELETE FROM ExtractFields WHERE ExtractId = ?"), {qint64(definition.id)});
    for (size_t i = 0; i < definition.fields.size(); ++i) {
        const auto& f = definition.fields[i];
        m_main.execute(QStringLiteral("INSERT INTO ExtractFields (ExtractId, Field, Seq, OrderBY) VALUES (?, ?, ?, ?)"),
                       {qint64(definition.id), f.itemNumber, int(i), f.orderBy > 0 ? QVariant(f.orderBy) : QVariant()});
    }
    save.commit();
    return Written::Saved;
}

bool SavedExtracts::Save(ExtractDefinition definition)
{
    // An empty statement is refused before any name is asked for.
    if (definition.sql.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("There is no SQL statement to save."), ui::Buttons::OK, ui::Icon::Information, kTitle);
        return false;
    }
    const auto name = m_prompter.inputBox(QStringLiteral("Enter the name for this extract:"), kWizardTitle);
    // A cancelled input box (nullopt) and an empty name are treated alike.
    if (!name || name->isEmpty()) {
        m_prompter.msgBox(QStringLiteral("You must enter a name for this extract."), ui::Buttons::OK, ui::Icon::Information,
                          kTitle);
        return false;
    }
    try {
        // The loop repeats only on NameTaken: the name is read again, so the overwrite question is
        // now asked about the definition saved meanwhile.
        for (;;) {
            // Every question comes before the transaction opens: a write lock is never held while
            // the user reads a box.
            const auto existing = read(*name);
            if (existing) {
                if (m_prompter.msgBox(*name + QStringLiteral(" has already been defined. Do you want to overwrite the "
                                                              "previous definition?"),
                                      ui::Buttons::YesNo, ui::Icon::None, kWizardTitle) != ui::Answer::Yes)
                    return false;
                const QString& editor = existing->definition.editor;
                // Unlike Delete, an empty editor also counts as another author here, so such a
                // definition cannot be overwritten.
                if (editor != m_userId) {
                    m_prompter.msgBox(QStringLiteral("Only the author: %1 of the query can overwrite its definition.\r\n"
                                                     "You must save this query under a different name.")
                                          .arg(editor),
                                      ui::Buttons::OK, ui::Icon::Information, kTitle);
                    return false;
                }
            }
            switch (write(definition, *name, existing)) {
            case Written::Saved:
                return true;
            case Written::NameTaken:
                continue; // saved under the name meanwhile: asked about as a definition of the name
            case Written::Changed:
                m_prompter.msgBox(QStringLiteral("%1 was changed by another user since it was read.  Nothing was saved.")
                                      .arg(*name),
                                  ui::Buttons::OK, ui::Icon::Information, kTitle);
                return false;
            case Written::Gone:
                m_prompter.msgBox(QStringLiteral("%1 was deleted by another user since it was read.  Nothing was saved.")
                                      .arg(*name),
                                  ui::Buttons::OK, ui::Icon::Information, kTitle);
                return false;
            }
        }
    } catch (const AppError& e) {
        // For example, a failed id draw shows "No number could be taken for the extract
        // definition.(3251)" under the first line.
        m_prompter.msgBox(QStringLiteral("Error occurred while saving the extract definition.\r\n%1(%2)")
                              .arg(e.description())
                              .arg(e.number()),
                          ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return false;
    }
}

SavedExtracts::Deletion SavedExtracts::Delete(const QString& name)
{
    const auto existing = read(name);
    // This author check comes before the question; a definition with an empty editor may be
    // deleted by anyone.
    if (existing && !existing->definition.editor.isEmpty() && existing->definition.editor != m_userId) {
        m_prompter.msgBox(
            QStringLiteral("Only the author of the query: %1 is allowed to delete it.").arg(existing->definition.editor),
            ui::Buttons::OK, ui::Icon::Information, kTitle);
        return Deletion::NotDeleted;
    }
    if (m_prompter.msgBox(QStringLiteral("Delete %1?").arg(name), ui::Buttons::YesNo, ui::Icon::None, kTitle) != ui::Answer::Yes)
        return Deletion::NotDeleted;
    // The name was not found even before the question was asked; Gone tells the caller to read the
    // list again.
    if (!existing) {
        m_prompter.msgBox(QStringLiteral("Extract %1 not found.").arg(name), ui::Buttons::OK, ui::Icon::Information, kTitle);
        return Deletion::Gone;
    }
    // Only the definition the question was asked on, and only when this delete removes it.
    const db::RowsAsRead::Now now = db::atomically(m_main, [&] {
        // Both deletes run only when recheck finds the row and the fields exactly as they were
        // read; the lambda's result is passed back as now.
        const db::RowsAsRead::Now found = recheck(*existing);
        if (found == db::RowsAsRead::Now::AsRead) {
            m_main.execute(QStringLiteral("DELETE FROM ExtractID WHERE ExtractID = ?"), {qint64(existing->definition.id)});
            m_main.execute(QStringLiteral("DELETE FROM ExtractFields WHERE ExtractId = ?"), {qint64(existing->definition.id)});
        }
        return found;
    });
    switch (now) {
    case db::RowsAsRead::Now::AsRead:
        break;
    case db::RowsAsRead::Now::Changed:
        m_prompter.msgBox(QStringLiteral("%1 was changed by another user since it was read.  Nothing was deleted.").arg(name),
                          ui::Buttons::OK, ui::Icon::Information, kTitle);
        return Deletion::NotDeleted;
    case db::RowsAsRead::Now::Gone:
        m_prompter.msgBox(QStringLiteral("%1 was deleted by another user.").arg(name), ui::Buttons::OK,
                          ui::Icon::Information, kTitle);
        return Deletion::Gone;
    }
    m_prompter.msgBox(QStringLiteral("%1 has been deleted.").arg(name), ui::Buttons::OK, ui::Icon::Information, kTitle);
    return Deletion::Deleted;
}

} // namespace quendle::adhoc
