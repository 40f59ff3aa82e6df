#pragma once

#include "platform/db/RowsAsRead.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace quendle::db {
class Connection;
}
namespace quendle::dataservices {
class DataServices;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::reference {

// A hospital row as the hospital window's boxes show it.
struct HospitalFields {
    QString id;
    QString name;
    QString contact;
    QString phone;
};

// The hospital window's reads and writes of HOSPCODES (validation-code database) and the use
// counts on the registry's abstracts. Adds and changes are written under the "HOS" table lock. A
// change goes only over the hospital's row as the window showed it (for a code typed since, as the
// change's own check read it); an add checks the code and the name again inside its transaction.
class HospitalTable {
public:
    HospitalTable(db::Connection& catvals, db::Connection& main, dataservices::DataServices& services,
                  ui::Prompter& prompter);

    // List entries: the first 50 characters of the name, a tab, the code; ordered by name.
    QStringList entries();
    // The code of an entry: at most 15 characters after its first tab.
    static QString entryCode(const QString& entry);
    // The first entry whose code equals code as a number, or -1.
    static int entryOfCode(const QStringList& entries, const QString& code);

    // The row of a code, whatever its leading zeros; nothing after the message.
    std::optional<HospitalFields> show(const QString& code);
    // Find: the entry whose numeric code equals the ID box's text but for leading zeros; -1 after
    // the message.
    int find(const QStringList& entries, const QString& idText);
    // Add: true when the row was written (its code padded to 15).
    bool add(const HospitalFields& f);
    // Change the name, contact and phone of the row with the code.
    enum class Change {
        Saved,
        NotSaved, // not found, a name another hospital has, or the table lock refused
        Changed,  // another user changed the hospital since it was shown
        Deleted,  // another user deleted it since it was shown
    };
    Change change(const HospitalFields& f);
    // Delete the row unless abstracts use its code; true when deleted.
    bool remove(const QString& code);
    // Abstracts naming the code, with any leading zeros, as reporting, referred-from or
    // referred-to facility.
    std::int64_t countUse(const QString& code);

    static QString padded(const QString& code);

private:
    // The stored form of the code's row (the form given first, then any form with other leading
    // zeros); a null text when there is none.
    QString storedCode(const QString& code);
    // The row of a stored code, as a change is checked on it.
    db::RowsAsRead readRow(const QString& storedForm);

    db::Connection& m_catvals;
    db::Connection& m_main;
    dataservices::DataServices& m_services;
    ui::Prompter& m_prompter;
    // The row the window shows, under its stored code.
    QString m_shownCode;
    db::RowsAsRead m_shown;
};

} // namespace quendle::reference
