/*
 * Builds a DOCTORQUERY lookup from the last-name and ID boxes, capped at kDoctorSearchLimit rows,
 * and turns the rows into display lines plus a status text.
 */
#include "main/reference/DoctorSearch.h"

#include "main/core/Rights.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>

namespace quendle::reference {

DoctorSearchResult SearchDoctors(db::Connection& catvals, const QString& nameText, const QString& idText)
{
    const QString name = nameText.trimmed();
    const QString id = idText.trimmed();
    QStringList conditions;
    QVariantList params;
    // "*" skips both conditions, and so do two empty boxes. When both boxes are filled, the two
    // conditions are joined with AND.
    if (name != u"*") {
        if (!name.isEmpty()) {
            QString pattern = name;
            // Backslash and underscore are escaped before the pattern is wrapped in %. A % the
            // user typed is left unescaped.
            pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'_', QStringLiteral("\\_"));
            conditions << catvals.dialect().likeInsensitive("LASTNAME");
            params << "%" + pattern + "%";
        }
        if (!id.isEmpty()) {
            conditions << QStringLiteral("DOCID = ?");
            params << id;
        }
    }
    QString sql = QStringLiteral("SELECT DOCID, LASTNAME, FIRSTNAME, ADDRESSNAME, SPECIALTY, ADDRESS1 FROM DOCTORQUERY");
    if (!conditions.isEmpty())
        sql += " WHERE " + conditions.join(" AND ");
    core::TickActivity();
    QSqlQuery q = catvals.exec(catvals.dialect().limit(sql, kDoctorSearchLimit), params);
    DoctorSearchResult r;
    while (q.next()) {
        const auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
        const QString first = text(2).trimmed();
        // With no first name, the address name is shown instead; otherwise the display is
        // "LASTNAME, FIRSTNAME", as in "SMITH, ANN".
        const QString shown = first.isEmpty() ? text(3).trimmed() : text(1).trimmed() + ", " + first;
        r.rows.push_back({text(0), shown, text(4), text(5).left(25)});
    }
    const auto n = r.rows.size();
    if (n == 0)
        r.status = QStringLiteral("No doctors found.");
    else if (n == 1)
        r.status = QStringLiteral("1 Doctor found.");
    else if (n >= std::size_t(kDoctorSearchLimit))
        r.status = QStringLiteral("Top 250 doctors found.");
    else
        r.status = QString::number(n) + " doctors found.";
    return r;
}

} // namespace quendle::reference
