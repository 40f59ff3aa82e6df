/*
 * Builds the text lines of project list widgets from PROJECTS in one of six modes. For modes 5 and
 * 10, one aggregate query over ABSTRACTS adds a count for every project. ProjectLines returns the
 * lines; LoadProjects puts them into a QListWidget, with each line's item data stored under
 * Qt::UserRole, and turns failures into a message box.
 */
#include "main/projects/ProjectLists.h"

#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/projects/ProjectStore.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QHash>
#include <QListWidget>
#include <QSqlQuery>
#include <QStringList>

namespace quendle::projects {

namespace {

// The pending counts of all twenty projects in one pass over ABSTRACTS.
QHash<std::int64_t, qint64> projectCounts(db::Connection& conn, const QString& where, const QVariantList& params)
{
    // One SUM is built per flag column, for example "SUM(CASE WHEN PROJECT3 = -1 THEN 1 ELSE 0
    // END)". Result column i belongs to project i+1.
    QStringList sums;
    for (int n = 1; n <= kProjectCount; ++n)
        sums << "SUM(CASE WHEN " + ProjectColumn(n) + " = -1 THEN 1 ELSE 0 END)";
    core::TickActivity();
    QSqlQuery q = conn.exec("SELECT " + sums.join(", ") + " FROM ABSTRACTS WHERE " + where, params);
    QHash<std::int64_t, qint64> counts;
    // With no result row the hash stays empty, and counts.value later gives 0 for every project.
    if (q.next())
        for (int n = 1; n <= kProjectCount; ++n)
            counts.insert(n, q.value(n - 1).toLongLong());
    return counts;
}

} // namespace

std::vector<ProjectLine> ProjectLines(const ProjectListRequest& r)
{
    auto& conn = *core::coreState().gconMain;
    QString sql = "SELECT PROJECTID, PROJECTNAME, PROJECTTYPE FROM PROJECTS";
    QVariantList params;
    // Without a type there is no ORDER BY, so rows come in the database's order.
    if (r.type) {
        sql += " WHERE PROJECTTYPE = ?";
        params << qint64(*r.type);
        sql += r.byPriority ? " ORDER BY PROJECTPRIORITY" : " ORDER BY PROJECTID";
    }
    QHash<std::int64_t, qint64> counts;
    // Mode 5 counts abstracts with STATUS2 above 0 or STATUS1 of 99; mode 10 counts STATUS1 of 99
    // or at least pendingBound.
    if (r.mode == 5)
        counts = projectCounts(conn, "(STATUS2 > 0 OR STATUS1 = 99)", {});
    else if (r.mode == 10)
        counts = projectCounts(conn, "(STATUS1 = 99 OR STATUS1 >= ?)", {r.pendingBound});
    core::TickActivity();
    QSqlQuery q = conn.exec(sql, params);
    std::vector<ProjectLine> lines;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const QString name = q.value(1).toString();
        const QString type = q.value(2).toString();
        const QString idText = QString::number(id);
        // Built for every row, but used only by modes 5 and 10. For other modes the hash is empty,
        // giving "0 Abstract(s)".
        const QString count = QString::number(counts.value(id)) + " Abstract(s)";
        switch (r.mode) {
        case 1:
            lines.push_back({name + "\t" + idText + "\t" + type, id});
            break;
        case 2:
            lines.push_back({name, id});
            break;
        case 3:
            // abstractFlags is indexed by project ID and only IDs 1..5 are checked: flags[2] == -1
            // lists project 2.
            if (id >= 1 && id <= 5 && r.abstractFlags[std::size_t(id)] == -1)
                lines.push_back({name, id});
            break;
        case 4:
            // Mode 4 stores the project type, not the ID, as item data.
            lines.push_back({name + "\t" + idText + "\t" + type, q.value(2).toLongLong()});
            break;
        case 5:
            lines.push_back({name + "\t" + count, id});
            break;
        case 10:
            lines.push_back({idText + "\t" + name + "\t" + count, id});
            break;
        default:
            // Thrown only when a row comes back, so an empty table gives an empty list for any
            // mode.
            throw AppError(errnum::InvalidProcedureCall, QStringLiteral("LoadProjects"), QStringLiteral("Invalid procedure call or argument"));
        }
    }
    return lines;
}

void LoadProjects(QListWidget* list, const ProjectListRequest& request)
{
    list->clear();
    core::SetListTabStops(list, {48, 72});
    try {
        for (const auto& l : ProjectLines(request)) {
            // Constructing the item with the list as parent appends it to the list.
            auto* item = new QListWidgetItem(l.text, list);
            item->setData(Qt::UserRole, qint64(l.itemData));
        }
    } catch (const AppError& e) {
        const auto& c = core::coreState().gconMain;
        // Errors recorded on the connection take precedence over the AppError's own description.
        const QString detail = c && !c->errors().isEmpty()
                                   ? "ADO Error(s): \r\n" + core::FormatAdoErrors()
                                   : "Error: " + e.description() + "(" + QString::number(e.number()) + ")";
        ui::prompter().msgBox("Error occurred in LoadProjects.\r\n" + detail, ui::Buttons::OK, ui::Icon::Critical,
                              "Quendle");
    }
}

} // namespace quendle::projects
