/*
 * Reads and writes DOCTORQUERY for the doctor window and checks abstract use before a delete.
 * DoctorTable keeps the identifier and rows of the last find, add or change in m_foundId and
 * m_found. A change is compared against those rows, so another user's edit made between Find and
 * Change is detected instead of overwritten. Adds and changes run under the "DOC" table lock, and
 * an add rechecks the identifier inside its transaction. Before deleting, remove counts the
 * abstracts rows that name the identifier through the physician fields from PhysicianFields.
 */
#include "main/reference/DoctorTable.h"

#include "main/admin/AdminAccess.h"
#include "main/core/Rights.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QMap>
#include <QRegularExpression>

namespace quendle::reference {

namespace {
// Produces one bound value per window column, in DoctorColumns() order, so it lines up with the
// column lists that add and change build from DoctorColumns().
QVariantList valuesOf(const DoctorFields& f)
{
    QVariantList out;
    for (const QString& v : f.values)
        out << db::textValue(v);
    return out;
}

// DOCID, then the eleven columns the window writes (NAMEX is not the window's).
QString doctorRowsSelect()
{
    QStringList columns{QStringLiteral("DOCID")};
    for (const char* c : DoctorColumns())
        columns << QString::fromLatin1(c);
    // Ordering by all eleven columns gives rows that share one DOCID the same order on every read,
    // so two reads can be compared row by row.
    return "SELECT " + columns.join(", ") + " FROM DOCTORQUERY WHERE DOCID = ? ORDER BY " + columns.mid(1).join(", ");
}

DoctorFields fieldsOf(const QVariantList& row)
{
    DoctorFields f;
    f.id = row.at(0).toString();
    for (std::size_t i = 0; i < f.values.size(); ++i)
        f.values[i] = row.at(qsizetype(i) + 1).isNull() ? QString() : row.at(qsizetype(i) + 1).toString();
    return f;
}
} // namespace

const std::array<const char*, 11>& DoctorColumns()
{
    static const std::array<const char*, 11> columns{"LASTNAME", "FIRSTNAME", "ADDRESSNAME", "ADDRESS1", "ADDRESS2", "CITY",
                                                     "STATE",    "ZIPCODE",   "SPECIALTY",   "PRACTICE", "PATHLOC"};
    return columns;
}

std::vector<PhysicianField> PhysicianFields(const dataobjects::NAACCRInfo& layout)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    std::vector<PhysicianField> out;
    for (int i = 1; i <= layout.FieldCount(); ++i) {
        if (layout.PromptKind(i) != u"P")
            continue;
        const QString name = layout.FieldName(i).trimmed();
        const int table = layout.AbstractTableNumber(i);
        // countUse later splices the name into its SQL, so only plain identifiers pass here. The
        // table number must lie between 1 and AbstractTableCount, and field indexes run from 1 to
        // FieldCount inclusive.
        if (plain.match(name).hasMatch() && table >= 1 && table <= layout.AbstractTableCount())
            out.push_back({table, name});
    }
    return out;
}

DoctorTable::DoctorTable(db::Connection& catvals, db::Connection& main, dataservices::DataServices& services,
                         ui::Prompter& prompter, std::vector<PhysicianField> physicianFields)
    : m_catvals(catvals), m_main(main), m_services(services), m_prompter(prompter), m_fields(std::move(physicianFields))
{
}

db::RowsAsRead DoctorTable::readRows(const QString& id)
{
    return db::RowsAsRead::read(m_catvals, doctorRowsSelect(), {id});
}

std::optional<DoctorFields> DoctorTable::found() const
{
    if (m_found.empty())
        return std::nullopt;
    return fieldsOf(m_found.rows().front());
}

std::optional<DoctorFields> DoctorTable::find(const QString& idText)
{
    const QString id = idText.trimmed();
    if (id.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("Doctor ID is missing."), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Find Doctor"));
        return std::nullopt;
    }
    core::TickActivity();
    // The remembered identifier and rows are replaced even when nothing is found. A later change
    // on this identifier then rereads the rows instead of using older ones.
    m_foundId = id;
    m_found = readRows(id);
    if (m_found.empty()) {
        m_prompter.msgBox("Doctor ID " + idText + " not found.", ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Find Doctor"));
        return std::nullopt;
    }
    return found();
}

bool DoctorTable::add(const DoctorFields& f)
{
    // The identifier, last name, first name and address name (values 0 to 2) are all required.
    if (f.id.trimmed().isEmpty() || f.values[0].isEmpty() || f.values[1].isEmpty() || f.values[2].isEmpty()) {
        m_prompter.msgBox(QStringLiteral("Missing Name or ID."), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Doctors"));
        return false;
    }
    const QString title = QStringLiteral("Add Doctor");
    const QString exists = QStringLiteral("Doctor already exists.");
    const auto taken = [&] { return m_catvals.count("SELECT 1 FROM DOCTORQUERY WHERE DOCID = ?", {f.id}) > 0; };
    core::TickActivity();
    // This first check runs outside the lock to refuse a taken identifier quickly; the check that
    // decides is repeated after the table lock is taken.
    if (taken()) {
        m_prompter.msgBox(exists, ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    }
    bool added = false;
    {
        admin::TableLock lock(m_services, QStringLiteral("DOC"));
        // A refused lock returns false without any message from here.
        if (!lock.granted())
            return false;
        // atomically yields the lambda's result. False means the identifier appeared between the
        // two checks, and the same "already exists" message follows.
        added = db::atomically(m_catvals, [&] {
            // Checked again where no other workstation can add it until the insert ends.
            db::lockTable(m_catvals, QStringLiteral("DOCTORQUERY"));
            if (taken())
                return false;
            QStringList columns{"DOCID"};
            for (const char* c : DoctorColumns())
                columns << c;
            m_catvals.execute("INSERT INTO DOCTORQUERY (" + columns.join(", ") + ") VALUES (" +
                                  QStringList(columns.size(), "?").join(", ") + ")",
                              QVariantList{f.id} + valuesOf(f));
            m_foundId = f.id;
            // The new row becomes the found doctor, so a Change made right after an Add is
            // compared against it.
            m_found = readRows(f.id);
            return true;
        });
        core::TickActivity();
    }
    if (!added) {
        m_prompter.msgBox(exists, ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    }
    m_prompter.msgBox(QStringLiteral("New doctor has been successfully added."), ui::Buttons::OK, ui::Icon::Information, title);
    return true;
}

DoctorTable::Change DoctorTable::change(const DoctorFields& f)
{
    const QString title = QStringLiteral("Change Doctor Info.");
    core::TickActivity();
    // Over the rows as Find read them; an identifier typed since is read here, as it is now.
    const bool wasFound = f.id == m_foundId && !m_found.empty();
    const db::RowsAsRead asRead = wasFound ? m_found : readRows(f.id);
    if (asRead.empty()) {
        m_prompter.msgBox(QStringLiteral("Unable to locate Doctor ID.  Information change cancelled."), ui::Buttons::OK,
                          ui::Icon::Critical, title);
        return Change::NotSaved;
    }
    db::RowsAsRead::Now now = db::RowsAsRead::Now::AsRead;
    {
        admin::TableLock lock(m_services, QStringLiteral("DOC"));
        if (!lock.granted())
            return Change::NotSaved;
        QStringList sets;
        for (const char* c : DoctorColumns())
            sets << QString(c) + " = ?";
        db::RowsAsRead written;
        // writeOver reports whether the stored rows still match asRead. written is used only for
        // an AsRead result; otherwise the rows are read again to show what the other user left.
        now = asRead.writeOver(m_catvals, [&] {
            // Rows sharing one identifier (a file import can load such) all take the change.
            m_catvals.execute("UPDATE DOCTORQUERY SET " + sets.join(", ") + " WHERE DOCID = ?", valuesOf(f) + QVariantList{f.id});
            written = readRows(f.id);
        });
        m_foundId = f.id;
        // After a Changed result, found() returns the other user's version, which the window then
        // shows.
        m_found = now == db::RowsAsRead::Now::AsRead ? written : readRows(f.id);
        core::TickActivity();
    }
    switch (now) {
    case db::RowsAsRead::Now::AsRead:
        break;
    case db::RowsAsRead::Now::Changed:
        m_prompter.msgBox("Doctor ID " + f.id + " was changed by another user since it was found.  Nothing was saved.",
                          ui::Buttons::OK, ui::Icon::Critical, title);
        return Change::Changed;
    case db::RowsAsRead::Now::Gone:
        m_prompter.msgBox("Doctor ID " + f.id + " was deleted by another user since it was found.  Nothing was saved.",
                          ui::Buttons::OK, ui::Icon::Critical, title);
        return Change::Deleted;
    }
    m_prompter.msgBox(QStringLiteral("Doctor contents have been successfully updated."), ui::Buttons::OK,
                      ui::Icon::Information, QStringLiteral("Update Doctor"));
    return Change::Saved;
}

std::int64_t DoctorTable::countUse(const QString& id)
{
    QMap<int, QStringList> byTable;
    for (const PhysicianField& f : m_fields)
        byTable[f.table] << f.column + " = ?";
    std::int64_t total = 0;
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
        // Table 1 has no suffix; table n is named ABSTRACTS_n.
        const QString table = it.key() == 1 ? QStringLiteral("ABSTRACTS") : "ABSTRACTS_" + QString::number(it.key());
        core::TickActivity();
        total += m_main.count("SELECT 1 FROM " + table + " WHERE " + it.value().join(" OR "),
                              QVariantList(it.value().size(), id));
    }
    return total;
}

bool DoctorTable::remove(const QString& id)
{
    const QString title = QStringLiteral("Delete Doctor");
    try {
        core::TickActivity();
        // NAMEX is read only for the in-use message. No row means the doctor is already gone.
        db::Recordset rs = db::Recordset::open(m_catvals, "SELECT NAMEX FROM DOCTORQUERY WHERE DOCID = ?", {id});
        if (rs.eof()) {
            m_prompter.msgBox("Unable to locate Doctor ID " + id + ".  Delete cancelled.", ui::Buttons::OK,
                              ui::Icon::Critical, title);
            return false;
        }
        const QString name = rs.text("NAMEX");
        rs.close();
        // The count runs on m_main, while the doctor rows come from m_catvals.
        if (countUse(id) > 0) {
            m_prompter.msgBox("Doctor ID " + id + " - " + name + " - is used in some abstracts.  Delete canceled.",
                              ui::Buttons::OK, ui::Icon::Critical, title);
            return false;
        }
        // Done only by this delete: one another user deleted meanwhile is said so.
        if (m_catvals.execute("DELETE FROM DOCTORQUERY WHERE DOCID = ?", {id}) == 0) {
            m_prompter.msgBox("Doctor ID " + id + " was deleted by another user.  Delete cancelled.", ui::Buttons::OK,
                              ui::Icon::Critical, title);
            return false;
        }
    } catch (const AppError&) {
        m_prompter.msgBox(QStringLiteral("System is currently locked by another user.  Please try again."),
                          ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Database Operation"));
        return false;
    }
    m_prompter.msgBox(QStringLiteral("Doctor has been successfully deleted."), ui::Buttons::OK, ui::Icon::Information, title);
    return true;
}

} // namespace quendle::reference
