#include "main/adhoc/SavedExtracts.h"

#include "main/core/NextId.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::adhoc {

namespace {

const QString kTitle = QStringLiteral("Quendle");
const QString kWizardTitle = QStringLiteral("Extract Wizard");
constexpr int kLastBuiltInId = 9;
const QString kDelimiterColumn = QStringLiteral("Delimiter");

} // namespace

SavedExtracts::SavedExtracts(ui::Prompter& prompter, db::Connection& main, QString userId, NextId nextId)
    : m_prompter(prompter)
    , m_main(main)
    , m_userId(std::move(userId))
    , m_nextId(std::move(nextId))
{
    if (!m_nextId)
        m_nextId = [this](const QString& counter) { return core::GetNextBaseIDOn(m_main, counter, {}); };
}

QStringList SavedExtracts::Names()
{
    QStringList names;
    db::Recordset rs = db::Recordset::open(
        m_main, QStringLiteral("SELECT ExtractName FROM ExtractID WHERE ExtractID > ? ORDER BY ExtractName"),
        {kLastBuiltInId}, db::CursorKind::ForwardOnly);
    for (; !rs.eof(); rs.moveNext())
        names << rs.text(QStringLiteral("ExtractName"));
    return names;
}

bool SavedExtracts::storesDelimiters() const
{
    return m_main.columns(QStringLiteral("ExtractID")).contains(kDelimiterColumn, Qt::CaseInsensitive);
}

std::optional<ExtractDefinition> SavedExtracts::Load(const QString& name)
{
    const bool delimiters = storesDelimiters();
    QString columns = QStringLiteral(
        "ExtractID, ExtractName, RecordSource, OutputType, WhereTables, FieldsTables, RowSelection, SQLStmt, editor");
    if (delimiters)
        columns += QStringLiteral(", Delimiter");
    db::Recordset rs = db::Recordset::open(
        m_main, QStringLiteral("SELECT %1 FROM ExtractID WHERE ExtractName = ?").arg(columns), {name});
    if (rs.eof())
        return std::nullopt;
    ExtractDefinition d;
    d.id = rs.integer(QStringLiteral("ExtractID"));
    d.name = rs.text(QStringLiteral("ExtractName"));
    d.recordSource = rs.text(QStringLiteral("RecordSource"));
    d.outputType = rs.text(QStringLiteral("OutputType"));
    if (delimiters)
        d.delimiter = rs.text(kDelimiterColumn);
    d.whereTables = rs.text(QStringLiteral("WhereTables"));
    d.fieldsTables = rs.text(QStringLiteral("FieldsTables"));
    d.rowSelection = rs.text(QStringLiteral("RowSelection"));
    d.sql = rs.text(QStringLiteral("SQLStmt"));
    d.editor = rs.text(QStringLiteral("editor")).trimmed();
    db::Recordset fields = db::Recordset::open(
        m_main, QStringLiteral("SELECT Field, OrderBY FROM ExtractFields WHERE ExtractId = ? ORDER BY Seq"), {qint64(d.id)},
        db::CursorKind::ForwardOnly);
    for (; !fields.eof(); fields.moveNext())
        d.fields.push_back({int(fields.integer(QStringLiteral("Field"))), int(fields.integer(QStringLiteral("OrderBY")))});
    return d;
}

bool SavedExtracts::Save(ExtractDefinition definition)
{
    if (definition.sql.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("There is no SQL statement to save."), ui::Buttons::OK, ui::Icon::Information, kTitle);
        return false;
    }
    const auto name = m_prompter.inputBox(QStringLiteral("Enter the name for this extract:"), kWizardTitle);
    if (!name || name->isEmpty()) {
        m_prompter.msgBox(QStringLiteral("You must enter a name for this extract."), ui::Buttons::OK, ui::Icon::Information,
                          kTitle);
        return false;
    }
    try {
        // Every question comes before the transaction opens: a write lock is never held while the
        // user reads a box.
        const auto existing = Load(*name);
        if (existing) {
            if (m_prompter.msgBox(*name + QStringLiteral(" has already been defined. Do you want to overwrite the previous "
                                                          "definition?"),
                                  ui::Buttons::YesNo, ui::Icon::None, kWizardTitle) != ui::Answer::Yes)
                return false;
            if (existing->editor != m_userId) {
                m_prompter.msgBox(QStringLiteral("Only the author: %1 of the query can overwrite its definition.\r\nYou must "
                                                 "save this query under a different name.")
                                      .arg(existing->editor),
                                  ui::Buttons::OK, ui::Icon::Information, kTitle);
                return false;
            }
            definition.id = existing->id;
        } else {
            // The built-in extracts keep the ids up to 9: a fresh counter moves past them.
            do {
                definition.id = m_nextId(QStringLiteral("ExtractID"));
            } while (definition.id > 0 && definition.id <= kLastBuiltInId);
            if (definition.id <= 0)
                throw AppError(3251, kTitle, QStringLiteral("No number could be taken for the extract definition."));
        }
        db::Transaction save(m_main);
        // A registry made before delimiters were kept gets their column with its first save.
        if (!storesDelimiters())
            m_main.execute(QStringLiteral("ALTER TABLE ExtractID ADD COLUMN Delimiter TEXT"));
        if (existing)
            m_main.execute(QStringLiteral("DELETE FROM ExtractID WHERE ExtractID = ?"), {qint64(definition.id)});
        m_main.execute(
            QStringLiteral("INSERT INTO ExtractID (ExtractID, ExtractName, RecordSource, OutputType, WhereTables, "
                           "FieldsTables, RowSelection, SQLStmt, editor, Delimiter) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {qint64(definition.id), *name, definition.recordSource, definition.outputType, definition.whereTables,
             definition.fieldsTables, definition.rowSelection, definition.sql, m_userId,
             definition.delimiter.isEmpty() ? QVariant() : QVariant(definition.delimiter)});
        m_main.execute(QStringLiteral("DELETE FROM ExtractFields WHERE ExtractId = ?"), {qint64(definition.id)});
        for (size_t i = 0; i < definition.fields.size(); ++i) {
            const auto& f = definition.fields[i];
            m_main.execute(QStringLiteral("INSERT INTO ExtractFields (ExtractId, Field, Seq, OrderBY) VALUES (?, ?, ?, ?)"),
                           {qint64(definition.id), f.itemNumber, int(i), f.orderBy > 0 ? QVariant(f.orderBy) : QVariant()});
        }
        save.commit();
    } catch (const AppError& e) {
        m_prompter.msgBox(QStringLiteral("Error occurred while saving the extract definition.\r\n%1(%2)")
                              .arg(e.description())
                              .arg(e.number()),
                          ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return false;
    }
    return true;
}

bool SavedExtracts::Delete(const QString& name)
{
    const auto existing = Load(name);
    if (existing && !existing->editor.isEmpty() && existing->editor != m_userId) {
        m_prompter.msgBox(QStringLiteral("Only the author of the query: %1 is allowed to delete it.").arg(existing->editor),
                          ui::Buttons::OK, ui::Icon::Information, kTitle);
        return false;
    }
    if (m_prompter.msgBox(QStringLiteral("Delete %1?").arg(name), ui::Buttons::YesNo, ui::Icon::None, kTitle) != ui::Answer::Yes)
        return false;
    if (!existing) {
        m_prompter.msgBox(QStringLiteral("Extract %1 not found.").arg(name), ui::Buttons::OK, ui::Icon::Information, kTitle);
        return false;
    }
    db::atomically(m_main, [&] {
        m_main.execute(QStringLiteral("DELETE FROM ExtractID WHERE ExtractID = ?"), {qint64(existing->id)});
        m_main.execute(QStringLiteral("DELETE FROM ExtractFields WHERE ExtractId = ?"), {qint64(existing->id)});
    });
    m_prompter.msgBox(QStringLiteral("%1 has been deleted.").arg(name), ui::Buttons::OK, ui::Icon::Information, kTitle);
    return true;
}

} // namespace quendle::adhoc
