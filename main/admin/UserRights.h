#pragma once

#include "platform/db/RowsAsRead.h"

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

    // The user's rights, kept as read for the save, or nothing after "Unable to locate user ID
    // '...'" (the rights read before stay kept).
    std::optional<RightBoxes> load(const QString& userId);

    enum class Saved {
        Written,    // after "Authorization level(s) ... are set."
        NotWritten, // no user shown, or the "USR" lock refused: the boxes stay for another try
        Changed,    // another user changed the rights since they were shown: nothing written
        Gone,       // the user is no longer there: nothing written
    };
    // Writes the five columns under the "USR" lock, only over the rights as load read them. An
    // empty userId, or one whose rights were not loaded, is "no user selected".
    Saved save(const QString& userId, const QString& name, const RightBoxes& boxes);

private:
    db::Connection& m_main;
    dataservices::DataServices& m_services;
    ui::Prompter& m_prompter;
    QString m_loadedId;
    db::RowsAsRead m_asRead;
};

} // namespace quendle::admin
