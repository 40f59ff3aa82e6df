#pragma once

#include "platform/db/RowsAsRead.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::dataservices {
class DataServices;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::reference {

// The doctor window's boxes: DOCID, then the eleven columns it writes.
struct DoctorFields {
    QString id;
    std::array<QString, 11> values; // LASTNAME ... PATHLOC, in DoctorColumns() order
};
const std::array<const char*, 11>& DoctorColumns();

// A physician field: the abstracts table (1 ABSTRACTS, n ABSTRACTS_n) and the column.
struct PhysicianField {
    int table = 1;
    QString column;
};
// The dictionary's items of prompting kind "P"; names that are not plain identifiers are left out.
std::vector<PhysicianField> PhysicianFields(const dataobjects::NAACCRInfo& layout);

// The doctor window's reads and writes of DOCTORQUERY; adds and changes under the "DOC" lock.
// A change goes only over the doctor's rows as Find read them (for an identifier typed since, as
// the change's own check read them); an add checks the identifier again inside its transaction.
class DoctorTable {
public:
    DoctorTable(db::Connection& catvals, db::Connection& main, dataservices::DataServices& services,
                ui::Prompter& prompter, std::vector<PhysicianField> physicianFields);

    // Find: the first row of the identifier, or nothing after the message.
    std::optional<DoctorFields> find(const QString& id);
    bool add(const DoctorFields& f);
    enum class Change {
        Saved,
        NotSaved, // not found, or the table lock refused
        Changed,  // another user changed the doctor since it was found: found() is the row now
        Deleted,  // another user deleted it since it was found
    };
    Change change(const DoctorFields& f);
    // The first row of the doctor as last read here (found, added, changed, or read again after a
    // refused change).
    std::optional<DoctorFields> found() const;
    // Deletes unless a physician field names the identifier; true when deleted.
    bool remove(const QString& id);
    // Abstracts rows naming the identifier: one query per abstracts table.
    std::int64_t countUse(const QString& id);

private:
    // The rows of the identifier, in one order, as a change is checked on them.
    db::RowsAsRead readRows(const QString& id);

    db::Connection& m_catvals;
    db::Connection& m_main;
    dataservices::DataServices& m_services;
    ui::Prompter& m_prompter;
    std::vector<PhysicianField> m_fields;
    QString m_foundId;
    db::RowsAsRead m_found;
};

} // namespace quendle::reference
