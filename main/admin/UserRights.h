#pragma once

#include <QString>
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

namespace quendle::admin {

// The five rights of a user as the rights window shows them.
struct RightBoxes {
    bool admin = false;
    bool consolidator = false; // LINKER
    bool editor = false;
    bool viewer = false;
    bool tableEditor = false;
    bool operator==(const RightBoxes&) const = default;
};

enum class RightBox { Admin, Consolidator, Editor, Viewer, TableEditor };

// A box changed by the administrator: Consolidator implies Editor, Editor implies Viewer; a box
// another checked box implies cannot be cleared. Loading a user's rows never goes through here.
RightBoxes ApplyRightClick(RightBoxes boxes, RightBox changed, bool checked);

// The rights window's reads and its save.
class UserRights {
public:
    UserRights(db::Connection& main, dataservices::DataServices& services, ui::Prompter& prompter);

    // The user's rights, or nothing after "Unable to locate user ID '...'".
    std::optional<RightBoxes> load(const QString& userId);
    // Writes the five columns under the "USR" lock; true after "Authorization level(s) ... set.".
    // An empty userId is "no user selected".
    bool save(const QString& userId, const QString& name, const RightBoxes& boxes);

private:
    db::Connection& m_main;
    dataservices::DataServices& m_services;
    ui::Prompter& m_prompter;
};

} // namespace quendle::admin
