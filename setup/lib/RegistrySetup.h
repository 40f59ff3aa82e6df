#pragma once

#include <QString>
#include <QStringList>

namespace quendle::db {
class Connection;
}

namespace quendle::setup {

// The schema files of the project (setup/schema/*.sql), built into the program.
QString schemaFile(const QString& fileName);
// Runs a schema file on the connection, with the engine's types put in.
void applySchema(db::Connection& connection, const QString& fileName);
// Creates the main registry database's tables and delivered rows, with the administrator's
// password stored as a hash.
void createMainDatabase(db::Connection& connection, const QString& adminPassword);

// Creates the linkage-rules database's tables and delivered rows, with FnkCustomLogicPath set to
// the given custom logic script.
void createLinkageDatabase(db::Connection& connection, const QString& customLogicPath);
// The delivered custom logic script (it registers no routines).
QByteArray defaultCustomLogicScript();

// The sub-folders of a registry data folder.
QStringList registryFolders();

// Checks an administrator's password as the password window accepts it (1 to 7 characters
// once trimmed). Returns an empty text when fine, else the reason.
QString adminPasswordProblem(const QString& password);

struct RegistryOptions {
    QString dataFolder;
    // Empty: SQLite files under mdbs/ ("File Server"). Otherwise a PostgreSQL server connection
    // string (Driver=PostgreSQL;Server=...;Port=...;User=...) on which the databases are made
    // ("Client Server"); a password in it is used but never written to Quendle.ini. Without a
    // Database= key the set-up works from the server's "postgres" database.
    QString postgresServer;
    QString postgresPrefix = "quendle"; // database names: PREFIX_main, PREFIX_control, ...
    QString adminPassword;
    QString setupUserId = "QX9";
};

struct RegistryResult {
    QString iniPath;
    QString mode;
    QString mainConnect;
    QString controlConnect;
    QString catvalsConnect;
    QString fennickConnect;
    QStringList warnings; // steps that failed without spoiling the registry
};

// Makes a registry data folder: its sub-folders (0700), the four databases with their tables and
// delivered rows, and Quendle.ini naming them (files 0600). Refuses a folder that already has
// Quendle.ini or database files. Throws quendle::AppError on failure, after removing what it
// made (never what was there before).
RegistryResult createRegistry(const RegistryOptions& options);

// One value of an INI file as the program reads it (sections and keys without regard to case;
// blanks and one pair of quotes around the value dropped), or empty when missing. Throws
// quendle::AppError when the file is there but cannot be read (not a regular file, too large).
QString iniValue(const QString& iniPath, const QString& section, const QString& key);

// Maintenance: clears every exclusive-use mark of the registry whose Quendle.ini is given (a
// mark left by a program that ended without closing keeps every workstation from starting).
// With clearSignOns, the sign-on marks too, and the case, abstract and table locks. Given
// signOnUserId (with clearSignOns), only that user's marks and locks are cleared, so another
// user's running exclusive job keeps its mark and their cases stay locked; an unknown ID fails
// and clears nothing. Returns the IDs whose marks or locks were cleared.
QStringList clearUserMarks(const QString& iniPath, bool clearSignOns, const QString& signOnUserId = {});

} // namespace quendle::setup
