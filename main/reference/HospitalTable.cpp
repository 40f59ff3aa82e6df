/*
 * Maintains HOSPCODES for the Hospitals window. It lists entries as "name<tab>code", finds, shows,
 * adds, changes and deletes rows, and before a delete counts the code's uses in the abstracts
 * tables of the main connection. Codes are matched on their form without leading zeros; when
 * several stored forms match, the one equal to the typed text comes first. show() remembers the
 * row it displayed in m_shownCode and m_shown, so change() can recheck that row under the table
 * lock and refuse if another user changed or deleted it. add and change hold the "HOS" admin lock
 * and then lock the table inside a transaction before checking for duplicates.
 */
#include "main/reference/HospitalTable.h"

#include "main/admin/AdminAccess.h"
#include "main/core/Rights.h"
#include "main/reference/FixedRecordFile.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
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

// The row of one stored code, in the columns the window shows.
const QString kRowOfStoredCode = QStringLiteral("SELECT value, label, ContactName, Phone FROM HOSPCODES WHERE value = ?");

// The table's uniqueness refused a row (SQLite constraint codes, PostgreSQL SQLSTATE 23505).
bool isDuplicateKey(const db::Connection& c)
{
    // Scans every error recorded on the connection, not only the last one.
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

// Left-pads to 15 characters with zeros, so "123" becomes "000000000000123". right(15) keeps only
// the last 15 characters of a longer code.
QString HospitalTable::padded(const QString& code)
{
    return (QStringLiteral("000000000000000") + code.trimmed()).right(15);
}

// Returns the form actually stored, for example "0000000123" when "123" is typed. It returns a
// null string when no row matches, and change and remove test for that with isNull.
QString HospitalTable::storedCode(const QString& code)
{
    // The form as given first, then any other form of the code.
    QSqlQuery q = m_catvals.exec("SELECT value FROM HOSPCODES WHERE " + kSameCode +
                                     " ORDER BY CASE WHEN value = ? THEN 0 ELSE 1 END, value",
                                 {codeKey(code), code});
    return q.next() ? q.value(0).toString() : QString();
}

// Each label is cut to 50 characters. The list is sorted again in memory, so its order follows the
// whole "label<tab>code" strings rather than the database collation.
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
    // Takes at most 15 characters after the first tab; an entry with no tab gives a null string.
    return tab < 0 ? QString() : entry.mid(tab + 1, 15);
}

// Compares codes as numbers, so "00123" finds the entry for "123". Entry codes with a decimal
// point are skipped, and a typed code that is not a plain number gives -1.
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

db::RowsAsRead HospitalTable::readRow(const QString& storedForm)
{
    return db::RowsAsRead::read(m_catvals, kRowOfStoredCode, {storedForm});
}

std::optional<HospitalFields> HospitalTable::show(const QString& code)
{
    core::TickActivity();
    const db::RowsAsRead rows = db::RowsAsRead::read(
        m_catvals,
        "SELECT value, label, ContactName, Phone FROM HOSPCODES WHERE " + kSameCode +
            " ORDER BY CASE WHEN value = ? THEN 0 ELSE 1 END, value",
        {codeKey(code), code});
    // Clears the remembered row, so a later change() re-reads the code instead of rechecking an
    // old display.
    if (rows.empty()) {
        m_shown = {};
        m_prompter.msgBox(QStringLiteral("Unable to locate Hospital ID.  Name change cancelled."), ui::Buttons::OK,
                          ui::Icon::Critical, kTitle);
        return std::nullopt;
    }
    const QVariantList& row = rows.rows().front();
    m_shownCode = row.at(0).toString();
    // The snapshot is built from the row already read and keyed by its stored form, so change()
    // can recheck it without reading it again.
    m_shown = db::RowsAsRead(kRowOfStoredCode, {m_shownCode}, {row});
    // NULL columns are shown as empty text.
    const auto text = [&](int column) { return row.at(column).isNull() ? QString() : row.at(column).toString(); };
    HospitalFields f{text(0), text(1), text(2), text(3)};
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
        // Only entry codes that are plain numbers are compared, on their form without leading
        // zeros.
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
    // This first check runs without any lock so a plain repeat is refused early; the check inside
    // the transaction is the one that decides.
    if (m_catvals.count("SELECT 1 FROM HOSPCODES WHERE " + kSameCode, {codeKey(code)}) > 0) {
        m_prompter.msgBox(QStringLiteral("Hospital ID already exists."), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Add Hospital"));
        return false;
    }
    const QString duplicate = QStringLiteral("Error: Duplicate value in hospital code or hospital name, try it again with the new value");
    bool taken = false;
    bool refusedByTable = false;
    try {
        admin::TableLock lock(m_services, QStringLiteral("HOS"));
        // When the admin lock is refused, add returns false without a message of its own.
        if (!lock.granted())
            return false;
        // atomically hands back the lambda's result; false means the code or name was already
        // taken.
        taken = !db::atomically(m_catvals, [&] {
            // Checked again where no other workstation can add or rename a hospital until the
            // insert ends; names are unique without regard to letter case.
            db::lockTable(m_catvals, QStringLiteral("HOSPCODES"));
            if (m_catvals.count("SELECT 1 FROM HOSPCODES WHERE " + kSameCode + " OR UPPER(label) = UPPER(?)",
                                {codeKey(code), name}) > 0)
                return false;
            try {
                // New codes are always stored padded to 15 digits.
                m_catvals.execute("INSERT INTO HOSPCODES (value, label, ContactName, Phone) VALUES (?, ?, ?, ?)",
                                  {padded(code), name, db::textValue(f.contact), db::textValue(f.phone)});
            } catch (const AppError&) {
                // Recorded before the rethrow, so the outer catch can show the duplicate message
                // instead of the raw error.
                refusedByTable = isDuplicateKey(m_catvals);
                throw;
            }
            return true;
        });
    } catch (const AppError& e) {
        m_prompter.msgBox(refusedByTable      ? duplicate
                          : db::isPlainFailure(e) ? e.description()
                                                  : "Error: " + QString::number(e.number()) + " - " + e.description(),
                          ui::Buttons::OK, ui::Icon::Critical);
        return false;
    }
    if (taken) {
        m_prompter.msgBox(duplicate, ui::Buttons::OK, ui::Icon::Critical);
        return false;
    }
    core::TickActivity();
    return true;
}

HospitalTable::Change HospitalTable::change(const HospitalFields& f)
{
    const QString title = QStringLiteral("Change Hospital Name");
    const QString duplicate =
        QStringLiteral("Error: Duplicate value in hospital code or hospital name, try it again with the new value");
    core::TickActivity();
    const QString typed = f.id.trimmed();
    // Over the row as the window showed it; a code typed since is read here, as it is now.
    const bool wasShown = !m_shown.empty() && typed == m_shownCode;
    const QString code = wasShown ? m_shownCode : storedCode(typed);
    if (code.isNull()) {
        m_prompter.msgBox(QStringLiteral("Unable to locate Hospital ID.  Name change cancelled."), ui::Buttons::OK,
                          ui::Icon::Critical, title);
        return Change::NotSaved;
    }
    const db::RowsAsRead asRead = wasShown ? m_shown : readRow(code);
    const QString name = f.name.trimmed();
    enum class Outcome { Saved, NameTaken, Changed, Gone } outcome = Outcome::Saved;
    {
        admin::TableLock lock(m_services, QStringLiteral("HOS"));
        if (!lock.granted())
            return Change::NotSaved;
        db::RowsAsRead written;
        db::atomically(m_catvals, [&] {
            // No other workstation gives a hospital this name until the change ends; the table is
            // taken before its row, as every writer of it takes them.
            db::lockTable(m_catvals, QStringLiteral("HOSPCODES"));
            // If the row differs from what was read, or has gone, nothing is written and the
            // outcome is kept for the message after the lock is released.
            switch (asRead.recheck(m_catvals)) {
            case db::RowsAsRead::Now::AsRead: break;
            case db::RowsAsRead::Now::Changed: outcome = Outcome::Changed; return;
            case db::RowsAsRead::Now::Gone: outcome = Outcome::Gone; return;
            }
            // The row's own code is excluded, so a hospital can change only the letter case of its
            // own name.
            if (m_catvals.count("SELECT 1 FROM HOSPCODES WHERE value <> ? AND UPPER(label) = UPPER(?)", {code, name}) > 0) {
                outcome = Outcome::NameTaken;
                return;
            }
            m_catvals.execute("UPDATE HOSPCODES SET label = ?, ContactName = ?, Phone = ? WHERE value = ?",
                              {name, db::textValue(f.contact), db::textValue(f.phone), code});
            // Read inside the transaction, so the new snapshot is exactly what was written.
            written = readRow(code);
        });
        m_shownCode = code;
        // After any other outcome the row is read again, so the next change compares against its
        // present state.
        m_shown = outcome == Outcome::Saved ? written : readRow(code);
    }
    switch (outcome) {
    case Outcome::Saved:
        return Change::Saved;
    case Outcome::NameTaken:
        m_prompter.msgBox(duplicate, ui::Buttons::OK, ui::Icon::Critical);
        return Change::NotSaved;
    case Outcome::Changed:
        m_prompter.msgBox("Hospital ID " + code + " was changed by another user since it was shown.  Nothing was saved.",
                          ui::Buttons::OK, ui::Icon::Critical, title);
        return Change::Changed;
    case Outcome::Gone:
        break;
    }
    m_prompter.msgBox("Hospital ID " + code + " was deleted by another user since it was shown.  Nothing was saved.",
                      ui::Buttons::OK, ui::Icon::Critical, title);
    return Change::Deleted;
}

std::int64_t HospitalTable::countUse(const QString& code)
{
    core::TickActivity();
    using db::Dialect;
    const QString key = codeKey(code);
    // Counts rows in ABSTRACTS where REPHOSP matches and rows in ABSTRACTS_2 where either referral
    // column matches. An ABSTRACTS_2 row matching in both columns counts once.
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
    bool deleted = false;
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
        // A lookup failure leaves found false, so the locked message is followed by the "Unable to
        // locate" one.
        lockedMessage();
    }
    if (!found) {
        m_prompter.msgBox("Unable to locate Hospital ID " + code + ".  Delete cancelled.", ui::Buttons::OK,
                          ui::Icon::Critical, title);
        return false;
    }
    try {
        // The typed code is compared without leading zeros, so every stored form of it is counted.
        const std::int64_t uses = countUse(code);
        if (uses > 0) {
            m_prompter.msgBox("Hospital ID " + code + ", " + name + " occurs in abstracts " + QString::number(uses) +
                                  " time(s).  Delete canceled.",
                              ui::Buttons::OK, ui::Icon::Critical, title);
            return false;
        }
        // Done only by this delete: one another user deleted meanwhile is said so.
        deleted = m_catvals.execute("DELETE FROM HOSPCODES WHERE value = ?", {storedForm}) > 0;
    } catch (const AppError&) {
        lockedMessage();
        return false;
    }
    // A delete that touched no row means another user removed it after the lookup.
    if (!deleted) {
        m_prompter.msgBox("Hospital ID " + code + " was deleted by another user.  Delete cancelled.", ui::Buttons::OK,
                          ui::Icon::Critical, title);
        return false;
    }
    core::TickActivity();
    return true;
}

} // namespace quendle::reference
