#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace quendle::config {
class UserSettings;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// Sub-folders of the program folder, one spelling each.
inline constexpr char16_t kMdbsFolder[] = u"mdbs";
inline constexpr char16_t kEditsFolder[] = u"edits";
inline constexpr char16_t kPrintFolder[] = u"PRINT";
inline constexpr char16_t kImportsFolder[] = u"IMPORTS";
inline constexpr char16_t kExtractsFolder[] = u"Extracts";
inline constexpr char16_t kExportsFolder[] = u"EXPORTS";

// Files of the program folder handled at start-up.
inline constexpr char16_t kTraceFileName[] = u"QndProfile.txt";
inline constexpr char16_t kReportsDatabaseName[] = u"reports.sqlite";   // under mdbs
inline constexpr char16_t kCatvalsDatabaseName[] = u"catvals.sqlite";   // under mdbs
inline constexpr char16_t kHelpFolder[] = u"Brixdocs";
inline constexpr char16_t kHelpFileName[] = u"Brixhelp.HLP";

// Texts of the configuration.
inline constexpr char16_t kNotAvailable[] = u"Not Available";
inline constexpr char16_t kRegistryNameNotFound[] = u"NOT FOUND";
inline constexpr char16_t kNoConnectionStringText[] = u"No database connection string! Exiting ...";

// A sub-folder of the program folder (gstrAppPath), or the file fileName in it.
QString AppSubfolderPath(const char16_t* subfolder, const QString& fileName = {});

// Creates the program folder and its sub-folders when missing, each new one for its owner only
// (0700); false (and why, in error) on failure.
bool CreateProgramFolders(const QString& programFolder, QString* error = nullptr);

// The twenty project flag columns as SQL texts name them.
QString BuildProjectColumns();

// In "Client Server" mode (exact text), the database name of a connection string: the text
// after "database=" (any letter case) up to the next ";". Empty when the mode differs, the key
// is missing, no ";" follows or the name would be empty.
QString DatabaseNameOf(const QString& regDBMode, const QString& connectionString);

// The per-user registry name printed on reports (section "Report", key "RegistryName").
QString ReadRegistryName(const config::UserSettings& settings);
void SaveRegistryName(config::UserSettings& settings, const QString& name);

// The report database a start takes in the mdbs folder: the shared reports.sqlite when no other
// running Quendle holds it, else this workstation's own reports-<host>-<user>.sqlite, so that
// one start never remakes a file another program uses (workstations may share a data folder).
// The file taken is made new, empty and 0600; lock holds it (a lock file beside it) as long as
// the choice lives. Failures are raised.
struct ReportDatabaseChoice {
    QString path;
    std::shared_ptr<QLockFile> lock;
};
ReportDatabaseChoice TakeReportDatabase(const QString& mdbsFolder, const QString& host, const QString& user);

// The report database of this run: the one ReadStartupSettings took for the program folder,
// held until the program ends; before that, mdbs/reports.sqlite of the program folder.
QString ReportDatabaseFile();
// Lets go of the report database this run holds (tests; the program holds it to its end).
void ReleaseReportDatabase();

// The trace file of the program that uses the report database reportDatabaseFile, named as that
// file is: QndProfile.txt for reports.sqlite, QndProfile-<host>-<user>.txt for
// reports-<host>-<user>.sqlite. Workstations sharing the program folder keep their own.
QString TraceFileName(const QString& reportDatabaseFile);
// This run's trace file in the program folder (gstrAppPath), after its report database.
QString TraceFile();

enum class StartupSettingsStatus {
    Ok,
    // No main connection string: the message was shown and the program must end.
    NoConnectionString,
    // A step failed: the message was shown, the later settings stay unset, and the program must
    // end (going on would only add a second, misleading message).
    Failed,
};

// Reads the start-up configuration into the core state: the program folder, the scratch files
// (the report database taken: TakeReportDatabase; this run's trace file deleted, no other
// program's), Quendle.ini of the program folder, the per-user registry name and the main
// connection string. Messages go through prompter.
StartupSettingsStatus ReadStartupSettings(ui::Prompter& prompter, config::UserSettings& settings);
StartupSettingsStatus ReadStartupSettings();

} // namespace quendle::core
