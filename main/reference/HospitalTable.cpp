#include "main/reference/HospitalTable.h"

#include "main/admin/AdminAccess.h"
#include "main/core/Rights.h"
#include "main/reference/FixedRecordFile.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QSqlQuery>

namespace quendle::reference {

namespace {
const QString kTitle = QStringLiteral("Hospitals");

// One facility's code is stored with more or fewer leading zeros (the abstracts' ten digits, the
// file import's number, this window's fifteen digits): codes that differ only in them are one.
const QString kSameCode = db::Dialect::withoutLeadingZeros(QStringLiteral("value")) + QStringLiteral(" = ?");

QString codeKey(const QString& code)
{
    return db::Dialect::codeWithoutLeadingZeros(code);
}

// The table's uniqueness refused a row (SQLite constraint codes, PostgreSQL SQLSTATE 23505).
bool isDuplicateKey(const db::Connection& c)
{
    for (const auto& e : c.errors())
        if (e.sqlState == u"23505" || e.nativeError == 19 || e.nativeError == 1555 || e.nativeError == 2067)
            return true;
    return false;
}

} // namespace

HospitalTable::HospitalTable(db::Connection& catvals, db::Connection& main, dataservices::DataServices& services,
                             ui::Prompter& prompter)
    : m_catvals(catvals), m_main(main), m_services(services), m_prompter(prompter)
{
}

QString HospitalTable::padded(const QString& code)
{
    return (QStringLiteral("000000000000000") + code.trimmed()).right(15);
}

QString HospitalTable::storedCode(const QString& code)
{
    // The form as given first, then any other form of the code.
    QSqlQuery q = m_catvals.exec("SELECT value FROM HOSPCODES WHERE " + kSameCode +
                                     " ORDER BY CASE WHEN value = ? THEN 0 ELSE 1 END, value",
                                 {codeKey(code), code});
    return q.next() ? q.value(0).toString() : QString();
}

QStringList HospitalTable::entries()
{
    core::TickActivity();
    QStringList out;
    QSqlQuery q = m_catvals.exec("SELECT value, label FROM HOSPCODES ORDER BY " + m_catvals.dialect().orderTerm("label"));
    while (q.next())
        out << q.value(1).toString().left(50) + "\t" + q.value(0).toString();
    out.sort();
    return out;
}

QString HospitalTable::entryCode(const QString& entry)
{
    const int tab = entry.indexOf(u'\t');
    return tab < 0 ? QString() : entry.mid(tab + 1, 15);
}

int HospitalTable::entryOfCode(const QStringList& entries, const QString& code)
{
    const auto wanted = RoundedWholeNumber(code.trimmed());
    if (!wanted)
        return -1;
    for (int i = 0; i < entries.size(); ++i) {
        const QString c = entryCode(entries[i]).trimmed();
        if (!c.contains(u'.') && RoundedWholeNumber(c) == wanted)
            return i;
    }
    return -1;
}

std::optional<HospitalFields> HospitalTable::show(const QString& code)
{
    core::TickActivity();
    db::Recordset rs = db::Recordset::open(m_catvals,
                                           "SELECT value, label, ContactName, Phone FROM HOSPCODES WHERE " + kSameCode +
                                               " ORDER BY CASE WHEN value = ? THEN 0 ELSE 1 END, value",
                                           {codeKey(code), code});
    if (rs.eof()) {
        m_prompter.msgBox(QStringLiteral("Unable to locate Hospital ID.  Name change cancelled."), ui::Buttons::OK,
                          ui::Icon::Critical, kTitle);
        return std::nullopt;
    }
    HospitalFields f{rs.text("value"), rs.text("label"), rs.text("ContactName"), rs.text("Phone")};
    core::TickActivity();
    return f;
}

int HospitalTable::find(const QStringList& entries, const QString& idText)
{
    const QString typed = idText.trimmed();
    if (typed.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("Hospital code is missing.  Only hospital code search can be performed."),
                          ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return -1;
    }
    for (int i = 0; i < entries.size(); ++i) {
        const QString c = entryCode(entries[i]).trimmed();
        if (IsPlainNumber(c) && codeKey(c) == codeKey(typed))
            return i;
    }
    m_prompter.msgBox("Unable to find Hospital ID: " + idText, ui::Buttons::OK, ui::Icon::Information,
                      QStringLiteral("Find Hospital"));
    return -1;
}

bool HospitalTable::add(const HospitalFields& f)
{
    const QString code = f.id.trimmed();
    const QString name = f.name.trimmed();
    if (code.isEmpty() || name.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("Missing Name or ID."), ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return false;
    }
    core::TickActivity();
    if (m_catvals.count("SELECT 1 FROM HOSPCODES WHERE " + kSameCode, {codeKey(code)}) > 0) {
        m_prompter.msgBox(QStringLiteral("Hospital ID already exists."), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Add Hospital"));
        return false;
    }
    const QString duplicate = QStringLiteral("Error: Duplicate value in hospital code or hospital name, try it again with the new value");
    admin::TableLock lock(m_services, QStringLiteral("HOS"));
    if (!lock.granted())
        return false;
    // Checked again under the lock; names are unique without regard to letter case.
    if (m_catvals.count("SELECT 1 FROM HOSPCODES WHERE " + kSameCode + " OR UPPER(label) = UPPER(?)",
                        {codeKey(code), name}) > 0) {
        m_prompter.msgBox(duplicate, ui::Buttons::OK, ui::Icon::Critical);
        return false;
    }
    try {
        m_catvals.execute("INSERT INTO HOSPCODES (value, label, ContactName, Phone) VALUES (?, ?, ?, ?)",
                          {padded(code), name, db::textValue(f.contact), db::textValue(f.phone)});
    } catch (const AppError& e) {
        m_prompter.msgBox(isDuplicateKey(m_catvals) ? duplicate
                                                    : "Error: " + QString::number(e.number()) + " - " + e.description(),
                          ui::Buttons::OK, ui::Icon::Critical);
        return false;
    }
    core::TickActivity();
    return true;
}

bool HospitalTable::change(const HospitalFields& f)
{
    const QString title = QStringLiteral("Change Hospital Name");
    core::TickActivity();
    const QString code = storedCode(f.id.trimmed());
    if (code.isNull()) {
        m_prompter.msgBox(QStringLiteral("Unable to locate Hospital ID.  Name change cancelled."), ui::Buttons::OK,
                          ui::Icon::Critical, title);
        return false;
    }
    admin::TableLock lock(m_services, QStringLiteral("HOS"));
    if (!lock.granted())
        return false;
    const QString name = f.name.trimmed();
    if (m_catvals.count("SELECT 1 FROM HOSPCODES WHERE value <> ? AND UPPER(label) = UPPER(?)", {code, name}) > 0) {
        m_prompter.msgBox(QStringLiteral("Error: Duplicate value in hospital code or hospital name, try it again with the new value"),
                          ui::Buttons::OK, ui::Icon::Critical);
        return false;
    }
    if (m_catvals.execute("UPDATE HOSPCODES SET label = ?, ContactName = ?, Phone = ? WHERE value = ?",
                          {name, db::textValue(f.contact), db::textValue(f.phone), code}) == 0) {
        m_prompter.msgBox(QStringLiteral("Unable to locate Hospital ID.  Name change cancelled."), ui::Buttons::OK,
                          ui::Icon::Critical, title);
        return false;
    }
    return true;
}

std::int64_t HospitalTable::countUse(const QString& code)
{
    core::TickActivity();
    using db::Dialect;
    const QString key = codeKey(code);
    const qint64 reporting =
        m_main.count("SELECT 1 FROM ABSTRACTS WHERE " + Dialect::withoutLeadingZeros("REPHOSP") + " = ?", {key});
    const qint64 referred =
        m_main.count("SELECT 1 FROM ABSTRACTS_2 WHERE " + Dialect::withoutLeadingZeros("HosRefFrom") + " = ? OR " +
                         Dialect::withoutLeadingZeros("HosRefTo") + " = ?",
                     {key, key});
    return reporting + referred;
}

bool HospitalTable::remove(const QString& code)
{
    const QString title = QStringLiteral("Delete Hospital");
    const auto lockedMessage = [&] {
        m_prompter.msgBox(QStringLiteral("System is currently locked by another user.  Please try again."),
                          ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Database Operation"));
    };
    QString name;
    QString storedForm;
    bool found = false;
    try {
        core::TickActivity();
        storedForm = storedCode(code);
        if (!storedForm.isNull()) {
            db::Recordset rs =
                db::Recordset::open(m_catvals, "SELECT label FROM HOSPCODES WHERE value = ?", {storedForm});
            found = !rs.eof();
            if (found)
                name = rs.text("label");
        }
    } catch (const AppError&) {
        lockedMessage();
    }
    if (!found) {
        m_prompter.msgBox("Unable to locate Hospital ID " + code + ".  Delete cancelled.", ui::Buttons::OK,
                          ui::Icon::Critical, title);
        return false;
    }
    try {
        const std::int64_t uses = countUse(code);
        if (uses > 0) {
            m_prompter.msgBox("Hospital ID " + code + ", " + name + " occurs in abstracts " + QString::number(uses) +
                                  " time(s).  Delete canceled.",
                              ui::Buttons::OK, ui::Icon::Critical, title);
            return false;
        }
        m_catvals.execute("DELETE FROM HOSPCODES WHERE value = ?", {storedForm});
    } catch (const AppError&) {
        lockedMessage();
        return false;
    }
    core::TickActivity();
    return true;
}

} // namespace quendle::reference
