#include "main/reference/DoctorTable.h"

#include "main/admin/AdminAccess.h"
#include "main/core/Rights.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QMap>
#include <QRegularExpression>

namespace quendle::reference {

namespace {
QVariantList valuesOf(const DoctorFields& f)
{
    QVariantList out;
    for (const QString& v : f.values)
        out << db::textValue(v);
    return out;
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

std::optional<DoctorFields> DoctorTable::find(const QString& idText)
{
    const QString id = idText.trimmed();
    if (id.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("Doctor ID is missing."), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Find Doctor"));
        return std::nullopt;
    }
    core::TickActivity();
    db::Recordset rs = db::Recordset::open(m_catvals, "SELECT * FROM DOCTORQUERY WHERE DOCID = ?", {id});
    if (rs.eof()) {
        m_prompter.msgBox("Doctor ID " + idText + " not found.", ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Find Doctor"));
        return std::nullopt;
    }
    DoctorFields f;
    f.id = rs.text("DOCID");
    for (std::size_t i = 0; i < DoctorColumns().size(); ++i)
        f.values[i] = rs.text(DoctorColumns()[i]);
    return f;
}

bool DoctorTable::add(const DoctorFields& f)
{
    if (f.id.trimmed().isEmpty() || f.values[0].isEmpty() || f.values[1].isEmpty() || f.values[2].isEmpty()) {
        m_prompter.msgBox(QStringLiteral("Missing Name or ID."), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Doctors"));
        return false;
    }
    const QString title = QStringLiteral("Add Doctor");
    const auto exists = [&] { return m_catvals.count("SELECT 1 FROM DOCTORQUERY WHERE DOCID = ?", {f.id}) > 0; };
    core::TickActivity();
    if (exists()) {
        m_prompter.msgBox(QStringLiteral("Doctor already exists."), ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    }
    {
        admin::TableLock lock(m_services, QStringLiteral("DOC"));
        if (!lock.granted())
            return false;
        // Another workstation may have added it between the check and the lock.
        if (exists()) {
            m_prompter.msgBox(QStringLiteral("Doctor already exists."), ui::Buttons::OK, ui::Icon::Critical, title);
            return false;
        }
        QStringList columns{"DOCID"};
        for (const char* c : DoctorColumns())
            columns << c;
        m_catvals.execute("INSERT INTO DOCTORQUERY (" + columns.join(", ") + ") VALUES (" +
                              QStringList(columns.size(), "?").join(", ") + ")",
                          QVariantList{f.id} + valuesOf(f));
        core::TickActivity();
    }
    m_prompter.msgBox(QStringLiteral("New doctor has been successfully added."), ui::Buttons::OK, ui::Icon::Information, title);
    return true;
}

bool DoctorTable::change(const DoctorFields& f)
{
    const QString missing = QStringLiteral("Unable to locate Doctor ID.  Information change cancelled.");
    const QString title = QStringLiteral("Change Doctor Info.");
    core::TickActivity();
    if (m_catvals.count("SELECT 1 FROM DOCTORQUERY WHERE DOCID = ?", {f.id}) == 0) {
        m_prompter.msgBox(missing, ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    }
    {
        admin::TableLock lock(m_services, QStringLiteral("DOC"));
        if (!lock.granted())
            return false;
        QStringList sets;
        for (const char* c : DoctorColumns())
            sets << QString(c) + " = ?";
        // Rows sharing one identifier (a file import can load such) all take the change.
        if (m_catvals.execute("UPDATE DOCTORQUERY SET " + sets.join(", ") + " WHERE DOCID = ?", valuesOf(f) + QVariantList{f.id}) == 0) {
            m_prompter.msgBox(missing, ui::Buttons::OK, ui::Icon::Critical, title);
            return false;
        }
        core::TickActivity();
    }
    m_prompter.msgBox(QStringLiteral("Doctor contents have been successfully updated."), ui::Buttons::OK,
                      ui::Icon::Information, QStringLiteral("Update Doctor"));
    return true;
}

std::int64_t DoctorTable::countUse(const QString& id)
{
    QMap<int, QStringList> byTable;
    for (const PhysicianField& f : m_fields)
        byTable[f.table] << f.column + " = ?";
    std::int64_t total = 0;
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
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
        db::Recordset rs = db::Recordset::open(m_catvals, "SELECT NAMEX FROM DOCTORQUERY WHERE DOCID = ?", {id});
        if (rs.eof()) {
            m_prompter.msgBox("Unable to locate Doctor ID " + id + ".  Delete cancelled.", ui::Buttons::OK,
                              ui::Icon::Critical, title);
            return false;
        }
        const QString name = rs.text("NAMEX");
        rs.close();
        if (countUse(id) > 0) {
            m_prompter.msgBox("Doctor ID " + id + " - " + name + " - is used in some abstracts.  Delete canceled.",
                              ui::Buttons::OK, ui::Icon::Critical, title);
            return false;
        }
        m_catvals.execute("DELETE FROM DOCTORQUERY WHERE DOCID = ?", {id});
    } catch (const AppError&) {
        m_prompter.msgBox(QStringLiteral("System is currently locked by another user.  Please try again."),
                          ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Database Operation"));
        return false;
    }
    m_prompter.msgBox(QStringLiteral("Doctor has been successfully deleted."), ui::Buttons::OK, ui::Icon::Information, title);
    return true;
}

} // namespace quendle::reference
