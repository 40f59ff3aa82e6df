/*
 * Compares the Version table's AppVersion with the running program's version, stamps the program's
 * version into that table, and warns when DBVersion is not the required one. CheckVersions uses
 * DatabaseTableExists, and it uses SplitVersion, which reads each part through leadingNumber. Each
 * problem is shown through the given ShowMessage and the check then returns. The exception is a
 * busy-registry error outside the stamp update, which is rethrown for the caller.
 */
#include "main/shell/VersionCheck.h"

#include "main/core/CoreState.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"

#include <QDebug>

namespace quendle::core {

namespace {
// Trims the text, skips one sign and reads digits up to the first non-digit. Reading stops once
// the value reaches 100000000, so it never grows past nine digits. For example, " 05b" gives 5,
// "-12" gives -12 and "x" gives 0.
long leadingNumber(const QString& s)
{
    const QString t = s.trimmed();
    long v = 0;
    int i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    for (; i < t.size() && t[i].isDigit() && v < 100000000; ++i)
        v = v * 10 + t[i].digitValue();
    return t.startsWith('-') ? -v : v;
}
} // namespace

bool DatabaseTableExists(const QString& tableName)
{
    return coreState().gconMain->tableExists(tableName);
}

void SplitVersion(QString& text, long& major, long& minor, long& revision)
{
    const int first = text.indexOf('.');
    const int second = first < 0 ? -1 : text.indexOf('.', first + 1);
    if (second < 0)
        throw AppError(errnum::InvalidProcedureCall, "Quendle", "Invalid procedure call or argument");
    major = leadingNumber(text.left(first));
    minor = leadingNumber(text.mid(first + 1, second - first - 1));
    revision = leadingNumber(text.mid(second + 1));
    text = text.mid(first + 1);
}

void CheckVersions(const ShowMessage& show, const std::array<int, 3>& program)
{
    const auto critical = [&](const QString& text) { show(text, "Quendle", MessageIcon::Critical); };
    try {
        if (!DatabaseTableExists("Version")) {
            critical("Version table not found. Please contact your system administrator to create Version table.");
            return;
        }
        db::Connection& c = *coreState().gconMain;
        db::Recordset rs = db::Recordset::open(c, "SELECT AppVersion, DBVersion FROM version");
        if (rs.eof()) {
            critical("No entries found in Version table. Please contact your system administrator.");
            return;
        }
        // A Null AppVersion goes to the outer catch and is shown there as an error message.
        if (rs.isNull("AppVersion"))
            throw AppError(errnum::InvalidUseOfNull, "Quendle", "Invalid use of Null");
        QString text = rs.text("AppVersion").trimmed();
        long major = 0, minor = 0, revision = 0;
        SplitVersion(text, major, minor, revision);
        const std::array<long, 3> database{major, minor, revision};
        const std::array<long, 3> running{program[0], program[1], program[2]};
        // std::array compares element by element, so {1,5,10} is less than {1,6,0}. Only a newer
        // database stops the check, and in that case nothing is stamped.
        if (database > running) { // part by part
            critical("Registry database is not setup to run this version of application. Please contact your "
                     "System Administrator for upgrade.\nApplication version: " +
                     QString("%1.%2.%3").arg(program[0]).arg(program[1]).arg(program[2]));
            return;
        }
        // Minor and revision are padded to two digits, so {1,6,0} is stamped "1.06.00".
        const QString stamp = QString("%1.%2.%3")
                                  .arg(program[0])
                                  .arg(program[1], 2, 10, QChar('0'))
                                  .arg(program[2], 2, 10, QChar('0'));
        try {
            c.execute("UPDATE Version SET AppVersion = ?", {stamp});
        } catch (const AppError& e) {
            if (!db::isDatabaseBusy(e))
                throw;
            // Another program's write holds the embedded registry: the stamp waits for a later
            // start. The user is told once, plainly, by the first work of theirs it holds up.
            qWarning().noquote() << "The registry database is busy: its version stamp" << stamp
                                 << "is left for a later start.";
        }
        // A Null DBVersion skips this check; any other value is trimmed and compared as text.
        if (!rs.isNull("DBVersion") && rs.text("DBVersion").trimmed() != kRequiredDBVersion)
            critical("Registry database version is not compatible with this version of application. Please contact "
                     "your System Administrator for upgrade.\nRequired DBVersion:" +
                     QString(kRequiredDBVersion));
    } catch (const AppError& e) {
        // A registry busy with another program's write holds up the start, which says so; a server
        // out of reach is no fault of the check: said in plain words, without place or number.
        if (db::isDatabaseBusy(e))
            throw;
        if (db::isConnectionLost(e))
            critical(db::connectionLostText());
        else
            critical("Error occurred in CheckVersions.\nError:" + e.description() + "(" + QString::number(e.number()) +
                     ")");
    }
}

} // namespace quendle::core
