#pragma once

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

// The doctor window's reads and writes of DOCTORQUERY; adds and changes under the "DOC" lock,
// with their checks repeated under it.
class DoctorTable {
public:
    DoctorTable(db::Connection& catvals, db::Connection& main, dataservices::DataServices& services,
                ui::Prompter& prompter, std::vector<PhysicianField> physicianFields);

    // Find: the first row of the identifier, or nothing after the message.
    std::optional<DoctorFields> find(const QString& id);
    bool add(const DoctorFields& f);
    bool change(const DoctorFields& f);
    // Deletes unless a physician field names the identifier; true when deleted.
    bool remove(const QString& id);
    // Abstracts rows naming the identifier: one query per abstracts table.
    std::int64_t countUse(const QString& id);

private:
    db::Connection& m_catvals;
    db::Connection& m_main;
    dataservices::DataServices& m_services;
    ui::Prompter& m_prompter;
    std::vector<PhysicianField> m_fields;
};

} // namespace quendle::reference
