#include "setup/lib/RegistrySetup.h"

#include "setup/lib/DeliveredData.h"

#include "platform/config/IniFile.h"
#include "platform/config/PrivateFiles.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Identifier.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/security/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QRegularExpression>

#include <limits>

static void initSchemaResources()
{
    Q_INIT_RESOURCE(schema);
    Q_INIT_RESOURCE(fennick_scripts);
}

namespace quendle::setup {

namespace {

[[noreturn]] void failSetup(const QString& text)
{
    throw AppError(-1, "QuendleSetup", text);
}

struct DatabaseSpec {
    const char* key;    // role in Quendle.ini
    const char* file;   // SQLite file under mdbs/
    const char* suffix; // PostgreSQL database name suffix
    const char* schema; // schema file
};

const DatabaseSpec kDatabases[] = {
    {"Main", "quendle.sqlite", "main", "main.sql"},
    {"Control", "control.sqlite", "control", "control.sql"},
    {"Catvals", "catvals.sqlite", "catvals", "catvals.sql"},
    {"Fennick", "fennick.sqlite", "linkage", "linkage.sql"},
};

// Writes a file of the registry, readable by its owner only.
void writePrivateFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(config::kPrivateFilePermissions) ||
        out.write(bytes) != bytes.size() || !out.commit())
        failSetup("Could not write " + path);
}

// What one set-up made, removed again when it fails: its files, then its folders, innermost
// first and only while empty. Nothing that existed before is touched.
struct MadeItems {
    QStringList folders; // outermost first
    QStringList files;
    QStringList databaseFiles; // with their journal files

    void remove() const
    {
        for (const QString& f : files)
            QFile::remove(f);
        for (const QString& f : databaseFiles)
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                QFile::remove(f + QLatin1String(suffix));
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            QDir().rmdir(*it);
    }
};

QString withDatabase(const QString& server, const QString& database)
{
    QStringList kept;
    for (const QString& part : server.split(';', Qt::SkipEmptyParts)) {
        const QString key = part.section('=', 0, 0).trimmed();
        if (key.compare("Database", Qt::CaseInsensitive) != 0)
            kept << part.trimmed();
    }
    kept << "Database=" + database;
    return kept.join(';');
}

// The server connection the set-up administers from: the one given, in the database "postgres"
// when it names none (libpq would otherwise look for a database named like the user).
QString serverConnection(const QString& server)
{
    if (!db::ConnectionString(server).value({"Database", "Initial Catalog"}).isEmpty())
        return server;
    return withDatabase(server, "postgres");
}

} // namespace

QString schemaFile(const QString& fileName)
{
    initSchemaResources();
    QFile f(":/schema/" + fileName);
    if (!f.open(QIODevice::ReadOnly))
        failSetup("The schema file " + fileName + " is missing from the program.");
    return QString::fromUtf8(f.readAll());
}

void applySchema(db::Connection& connection, const QString& fileName)
{
    connection.executeScript(connection.dialect().expandSchema(schemaFile(fileName)));
}

void createMainDatabase(db::Connection& connection, const QString& adminPassword)
{
    const QString problem = adminPasswordProblem(adminPassword);
    if (!problem.isEmpty())
        failSetup(problem);
    db::atomically(connection, [&] {
        applySchema(connection, "main.sql");
        applySchema(connection, "main-rows.sql");
        connection.execute("INSERT INTO ADMINPASS (ADMINPASS) VALUES (?)", {security::hashPassword(adminPassword)});
    });
}

void createLinkageDatabase(db::Connection& connection, const QString& customLogicPath)
{
    db::atomically(connection, [&] {
        applySchema(connection, "linkage.sql");
        applySchema(connection, "linkage-rows.sql");
        connection.execute("UPDATE tblAppParms SET strParameter = ? WHERE strKeyWord = 'FnkCustomLogicPath'",
                           {customLogicPath});
    });
}

QByteArray defaultCustomLogicScript()
{
    initSchemaResources();
    QFile f(":/scripts/default.lua");
    if (!f.open(QIODevice::ReadOnly))
        failSetup("The custom logic script default.lua is missing from the program.");
    return f.readAll();
}

QStringList registryFolders()
{
    return {"mdbs", "edits", "EDITS", "PRINT", "IMPORTS", "Extracts", "EXPORTS"};
}

QString adminPasswordProblem(const QString& password)
{
    const QString p = password.trimmed();
    if (p.isEmpty())
        return "The administrator's password may not be empty.";
    if (p.size() > 7)
        return "The administrator's password may have at most 7 characters.";
    return {};
}

RegistryResult createRegistry(const RegistryOptions& options)
{
    if (options.dataFolder.isEmpty())
        failSetup("No data folder given.");
    const QString problem = adminPasswordProblem(options.adminPassword);
    if (!problem.isEmpty())
        failSetup(problem);
    const QDir home(QFileInfo(options.dataFolder).absoluteFilePath());
    if (home.absolutePath().contains(';'))
        failSetup("The data folder's path may not contain ';'.");
    RegistryResult result;
    result.iniPath = home.filePath("Quendle.ini");
    if (QFile::exists(result.iniPath))
        failSetup("The data folder already has a Quendle.ini: " + result.iniPath);
    deliveredDataFolder(); // refuses before anything is made when the data files are missing
    const bool postgres = !options.postgresServer.isEmpty();
    result.mode = postgres ? "Client Server" : "File Server";

    QStringList connectStrings;
    MadeItems made;
    QStringList madeDatabases;
    std::unique_ptr<db::Connection> server;
    try {
        // The folders and files hold patient data and password hashes: the owner's only.
        QString error;
        if (!config::MakePrivatePath(home.absolutePath(), &made.folders, &error))
            failSetup(error);
        for (const QString& sub : registryFolders())
            if (!config::MakePrivatePath(home.filePath(sub), &made.folders, &error))
                failSetup(error);
        // The edits engine's metafile, under the name the layout settings give it.
        const QString metafile = home.filePath("edits/" + editsMetafileName(deliveredDataFolder()));
        const bool metafileExisted = QFileInfo::exists(metafile);
        installEditsMetafile(home.absolutePath(), deliveredDataFolder());
        if (!metafileExisted)
            made.files << metafile;
        QFile::setPermissions(metafile, config::kPrivateFilePermissions);

        if (postgres) {
            server = std::make_unique<db::Connection>();
            server->open(serverConnection(options.postgresServer));
        }
        for (const DatabaseSpec& spec : kDatabases) {
            QString cs;
            db::Connection c;
            if (postgres) {
                const QString name = db::checkedIdentifier(options.postgresPrefix.toLower() + "_" + spec.suffix);
                if (server->scalar("SELECT 1 FROM pg_database WHERE datname = ?", {name}).isValid())
                    failSetup("The database " + name + " already exists on the server.");
                server->createDatabase(name);
                madeDatabases << name;
                c.open(withDatabase(options.postgresServer, name));
                cs = db::ConnectionString::withoutCredentials(withDatabase(options.postgresServer, name),
                                                         db::ConnectionString::Credentials::DropPassword);
            } else {
                const QString path = home.filePath(QString("mdbs/") + spec.file);
                // Made here, 0600, before SQLite opens it: its journal files take its mode.
                if (!config::CreatePrivateFile(path, &error))
                    failSetup(QFileInfo::exists(path) ? "The database file already exists: " + path
                                                      : "Could not make " + path + ": " + error);
                made.databaseFiles << path;
                cs = "Driver=SQLite;Database=" + path;
                c.open(cs);
            }
            if (QString(spec.key) == "Main") {
                createMainDatabase(c, options.adminPassword);
            } else if (QString(spec.key) == "Fennick") {
                // The logic engine's custom logic script, which the linkage-rules database names.
                const QString script = home.filePath("mdbs/FennickLogic.lua");
                if (!QFileInfo::exists(script))
                    made.files << script;
                writePrivateFile(script, defaultCustomLogicScript());
                createLinkageDatabase(c, script);
            } else
                applySchema(c, spec.schema);
            applyDeliveredData(spec.key, c);
            if (postgres) {
                try {
                    db::ReadOnlyExecutor::grantReaderRole(c);
                } catch (const AppError& e) {
                    result.warnings << "The query tool's reader role could not be set up on " + c.databaseName() +
                                           ": " + e.description() +
                                           " (queries written by users cannot run there until it is).";
                }
            }
            c.close();
            connectStrings << cs;
        }
        result.mainConnect = connectStrings[0];
        result.controlConnect = connectStrings[1];
        result.catvalsConnect = connectStrings[2];
        result.fennickConnect = connectStrings[3];

        // Written last: a folder with Quendle.ini is a complete registry.
        QString ini;
        ini += "[RegDB]\n";
        ini += "RegDBMode=" + result.mode + "\n";
        ini += "MainDB=" + result.mainConnect + "\n";
        ini += "\n[Databases]\n";
        ini += "Control=" + result.controlConnect + "\n";
        ini += "Catvals=" + result.catvalsConnect + "\n";
        ini += "Fennick=" + result.fennickConnect + "\n";
        ini += "\n[Logon]\n";
        ini += "SetupUserID=" + options.setupUserId + "\n";
        writePrivateFile(result.iniPath, ini.toUtf8());
    } catch (...) {
        made.remove();
        if (server)
            for (const QString& name : madeDatabases)
                try { server->exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"); } catch (...) {}
        throw;
    }
    return result;
}

QString iniValue(const QString& iniPath, const QString& section, const QString& key)
{
    // Read as the program reads it: only a regular file of bounded size.
    const config::IniFile ini(iniPath);
    if (!ini.error().isEmpty())
        failSetup("Cannot read " + iniPath + ": " + ini.error());
    return ini.readString(section, key, {}, std::numeric_limits<int>::max());
}

QStringList clearUserMarks(const QString& iniPath, bool clearSignOns, const QString& signOnUserId)
{
    if (!QFile::exists(iniPath))
        failSetup("No Quendle.ini at " + iniPath);
    db::Connection c;
    c.open(iniValue(iniPath, "RegDB", "MainDB"));
    const QString user = signOnUserId.trimmed().toUpper();
    return db::atomically(c, [&] {
        QStringList ids;
        auto clear = [&](const QString& column, const QString& where, const QVariantList& params) {
            QSqlQuery q = c.exec("SELECT USERID FROM USERS WHERE " + where, params);
            while (q.next()) {
                const QString id = q.value(0).toString();
                if (!ids.contains(id))
                    ids << id;
            }
            q.finish();
            c.execute("UPDATE USERS SET " + column + " = 0 WHERE " + where, params);
        };
        // The case, abstract and table locks a killed program left: without this every other
        // user meets an empty case window until the administrator unlocks each one.
        auto release = [&](const QString& table, const QString& byColumn, const QString& timeColumn) {
            QString where = byColumn + " IS NOT NULL AND " + byColumn + " <> ''";
            QVariantList params;
            if (!user.isEmpty()) {
                where += " AND UPPER(" + byColumn + ") = ?";
                params << user;
            }
            QSqlQuery q = c.exec("SELECT DISTINCT " + byColumn + " FROM " + table + " WHERE " + where, params);
            while (q.next()) {
                const QString id = q.value(0).toString().trimmed().toUpper();
                if (!ids.contains(id))
                    ids << id;
            }
            q.finish();
            c.execute("UPDATE " + table + " SET " + byColumn + " = NULL, " + timeColumn + " = NULL WHERE " + where,
                      params);
        };
        auto releaseLocks = [&] {
            release("PATIENTS", "CaseLockedBy", "CaseLockedTime");
            release("ABSTRACTS", "AbstractLockedBy", "AbstractLockedT");
            // A table group is held only around one change; a killed program may have left it.
            QString where = "LOCKSTATUS = 'L'";
            QVariantList params;
            if (!user.isEmpty()) {
                where += " AND UPPER(USERID) = ?";
                params << user;
            }
            c.execute("UPDATE LOCKMANAGER SET USERID = NULL, LOCKSTATUS = NULL, LOCKTIME = NULL WHERE " + where,
                      params);
        };
        if (!clearSignOns || user.isEmpty()) {
            clear("DBExclusiveUse", "DBExclusiveUse = -1", {});
            if (clearSignOns) {
                clear("LogonStatus", "LogonStatus = -1", {});
                releaseLocks();
            }
            return ids;
        }
        // One user: only that user's marks; another's exclusive use (a job running) stays.
        if (!c.scalar("SELECT 1 FROM USERS WHERE UPPER(USERID) = ?", {user}).isValid())
            failSetup("No user " + user + " in the registry; no mark was cleared.");
        clear("DBExclusiveUse", "DBExclusiveUse = -1 AND UPPER(USERID) = ?", {user});
        clear("LogonStatus", "LogonStatus = -1 AND UPPER(USERID) = ?", {user});
        releaseLocks();
        return ids;
    });
}

} // namespace quendle::setup
