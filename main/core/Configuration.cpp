#include "main/core/Configuration.h"

#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Random.h"
#include "platform/config/IniFile.h"
#include "platform/config/PrivateFiles.h"
#include "platform/config/ProgramFolder.h"
#include "platform/config/UserSettings.h"
#include "platform/dataservices/ConnectionInfo.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSysInfo>
#include <QUuid>

#include <unistd.h>

namespace quendle::core {

namespace {

QString str(const char16_t* s)
{
    return QString::fromUtf16(s);
}

const QString kSource = QStringLiteral("ReadStartupSettings");

void removeIfExists(const QString& path)
{
    QFile f(path);
    if (f.exists() && !f.remove())
        throw AppError(errnum::PathFileAccessError, kSource,
                       QStringLiteral("Path/File access error: %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

// A new, empty SQLite database file; an old one and its journal files go first, so that nothing
// of the previous run is picked up.
void recreateEmptyDatabase(const QString& path)
{
    const QFileInfo info(path);
    if (!info.dir().exists())
        throw AppError(errnum::PathNotFound, kSource,
                       QStringLiteral("Path not found: %1").arg(QDir::toNativeSeparators(info.absolutePath())));
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        removeIfExists(path + QLatin1String(suffix));

    // Made by hand first so that it is the owner's only; SQLite gives its journal files the
    // database file's mode.
    QString failure;
    if (!config::CreatePrivateFile(path, &failure))
        throw AppError(errnum::PathFileAccessError, kSource,
                       QStringLiteral("Path/File access error: %1: %2").arg(QDir::toNativeSeparators(path), failure));
    const QString connection = QStringLiteral("quendle-new-db-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            failure = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw AppError(errnum::PathFileAccessError, kSource,
                       QStringLiteral("Path/File access error: %1: %2").arg(QDir::toNativeSeparators(path), failure));
}

// The report database this run holds (its lock ends with the program).
ReportDatabaseChoice& heldReportDatabase()
{
    static ReportDatabaseChoice held;
    return held;
}

// A name part a file name can carry: letters, digits, '.', '_' and '-' only.
QString fileNamePart(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'.' || c == u'_' || c == u'-' ? c : QChar(u'_');
    return out.isEmpty() ? QStringLiteral("workstation") : out;
}

} // namespace

ReportDatabaseChoice TakeReportDatabase(const QString& mdbsFolder, const QString& host, const QString& user)
{
    const QDir mdbs(mdbsFolder);
    if (!mdbs.exists())
        throw AppError(errnum::PathNotFound, kSource,
                       QStringLiteral("Path not found: %1").arg(QDir::toNativeSeparators(mdbs.absolutePath())));
    const QString own = QStringLiteral("reports-%1-%2.sqlite").arg(fileNamePart(host), fileNamePart(user));
    for (const QString& name : {str(kReportsDatabaseName), own}) {
        const QString path = mdbs.filePath(name);
        // A lock whose file went with its folder has nothing left to release.
        std::shared_ptr<QLockFile> lock(new QLockFile(path + QStringLiteral(".lock")), [](QLockFile* l) {
            if (QFile::exists(l->fileName()))
                delete l;
        });
        // Held by a program on another host, a lock never goes stale by age: that program may
        // still be running a report. One left by a program of this host that died is taken over.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            QFile::setPermissions(path + QStringLiteral(".lock"), QFile::ReadOwner | QFile::WriteOwner);
            recreateEmptyDatabase(path);
            return {path, lock};
        }
        if (lock->error() != QLockFile::LockFailedError)
            throw AppError(errnum::PathFileAccessError, kSource,
                           QStringLiteral("Path/File access error: %1: the lock file cannot be made")
                               .arg(QDir::toNativeSeparators(path + QStringLiteral(".lock"))));
    }
    throw AppError(errnum::PathFileAccessError, kSource,
                   QStringLiteral("Path/File access error: %1: another running Quendle uses it")
                       .arg(QDir::toNativeSeparators(mdbs.filePath(own))));
}

QString ReportDatabaseFile()
{
    const QString shared = config::ProgramPath({str(kMdbsFolder), str(kReportsDatabaseName)});
    const ReportDatabaseChoice& held = heldReportDatabase();
    // Only a choice made for this program folder counts.
    if (held.lock && QFileInfo(held.path).absolutePath() == QFileInfo(shared).absolutePath())
        return held.path;
    return shared;
}

void ReleaseReportDatabase()
{
    heldReportDatabase() = {};
}

QString TraceFileName(const QString& reportDatabaseFile)
{
    static const QString prefix = QStringLiteral("reports-");
    static const QString suffix = QStringLiteral(".sqlite");
    const QString name = QFileInfo(reportDatabaseFile).fileName();
    if (name.size() > prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix))
        return QStringLiteral("QndProfile-") + name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()) +
            QStringLiteral(".txt");
    return str(kTraceFileName);
}

QString TraceFile()
{
    return QDir(coreState().gstrAppPath).filePath(TraceFileName(ReportDatabaseFile()));
}

QString AppSubfolderPath(const char16_t* subfolder, const QString& fileName)
{
    const QString folder = QDir(coreState().gstrAppPath).filePath(str(subfolder));
    return fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
}

bool CreateProgramFolders(const QString& programFolder, QString* error)
{
    const QDir dir(programFolder);
    const char16_t* subs[] = {kMdbsFolder, kEditsFolder, kPrintFolder, kImportsFolder, kExtractsFolder, kExportsFolder};
    if (!config::MakePrivatePath(programFolder, nullptr, error))
        return false;
    for (const char16_t* sub : subs) {
        if (!config::MakePrivatePath(dir.filePath(str(sub)), nullptr, error))
            return false;
    }
    return true;
}

QString BuildProjectColumns()
{
    return QStringLiteral(" Project1, Project2, Project3, Project4, Project5,") +
           QStringLiteral("project6, Project7, Project8, Project9, Project10, ") +
           QStringLiteral("project11, Project12, Project13, Project14, Project15, ") +
           QStringLiteral("project16, Project17, Project18, Project19, Project20 ");
}

QString DatabaseNameOf(const QString& regDBMode, const QString& connectionString)
{
    if (regDBMode != u"Client Server")
        return {};
    static const QString key = QStringLiteral("database=");
    const qsizetype at = connectionString.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    const qsizetype end = connectionString.indexOf(u';', start);
    if (end < 0)
        return {};
    return connectionString.mid(start, end - start);
}

QString ReadRegistryName(const config::UserSettings& settings)
{
    return settings.GetSetting(QStringLiteral("Report"), QStringLiteral("RegistryName"), str(kRegistryNameNotFound));
}

void SaveRegistryName(config::UserSettings& settings, const QString& name)
{
    settings.SaveSetting(QStringLiteral("Report"), QStringLiteral("RegistryName"), name);
    settings.sync();
}

StartupSettingsStatus ReadStartupSettings(ui::Prompter& prompter, config::UserSettings& settings)
{
    CoreState& st = coreState();
    try {
        StoreAppPath();
        const QDir app(st.gstrAppPath);

        // A new start of this program lets go of the file it held before choosing again.
        ReleaseReportDatabase();
        QString user = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
        if (user.isEmpty())
            user = QStringLiteral("uid%1").arg(::getuid());
        heldReportDatabase() = TakeReportDatabase(app.filePath(str(kMdbsFolder)), QSysInfo::machineHostName(), user);
        // Only the trace file of the report database taken: another program's stays.
        removeIfExists(app.filePath(TraceFileName(heldReportDatabase().path)));

        st.gstrProjectColumns = BuildProjectColumns();

        const QString iniPath = app.filePath(str(config::kIniFileName));
        const config::IniFile ini(iniPath);
        if (!ini.error().isEmpty())
            throw AppError(errnum::PathFileAccessError, kSource,
                           QStringLiteral("Path/File access error: %1: %2").arg(QDir::toNativeSeparators(iniPath), ini.error()));
        const QString notAvailable = str(kNotAvailable);

        st.gstrRemoteObjectsHost = TrimBlanks(ini.readString(u"Servers", u"bxRemoteObjects", notAvailable));
        if (st.gstrRemoteObjectsHost == notAvailable)
            st.gstrRemoteObjectsHost.clear();
        st.gstrRegDBMode = TrimBlanks(ini.readString(u"RegDB", u"RegDBMode", notAvailable));
        if (!settings.error().isEmpty())
            throw AppError(errnum::PathFileAccessError, kSource, QStringLiteral("Path/File access error: ") + settings.error());
        st.gstrRegistryName = ReadRegistryName(settings);
        st.gstrCatvalsPath = ini.readString(u"Databases", u"Catvals", notAvailable);
        st.gstrFennickConnect = ini.readString(u"Databases", u"Fennick");

        ui::ShowDefaultPointer();
        st.gstrMainConnect = dataservices::ConnectionInfo(iniPath).ConnectionString();
        if (st.gstrMainConnect.isEmpty()) {
            prompter.msgBox(str(kNoConnectionStringText), ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
            return StartupSettingsStatus::NoConnectionString;
        }
        ui::ShowHourglass();

        const QString name = DatabaseNameOf(st.gstrRegDBMode, st.gstrMainConnect);
        if (!name.isEmpty())
            st.gstrDatabaseName = name;

        st.gstrControlConnect = ini.readString(u"Databases", u"Control");
        st.gstrCatvalsConnect = ini.readString(u"Databases", u"Catvals");

        if (TrimBlanks(st.gstrCatvalsPath).toUpper() == u"NOT AVAILABLE")
            st.gstrCatvalsPath = app.filePath(str(kMdbsFolder) + u'/' + str(kCatvalsDatabaseName));

        st.gstrHelpFile = app.filePath(str(kHelpFolder) + u'/' + str(kHelpFileName));
        ui::HelpService::setHelpFile(st.gstrHelpFile);

        Randomize();
        st.gblnTimeOutOff = true;
        return StartupSettingsStatus::Ok;
    } catch (const AppError& e) {
        ui::ShowDefaultPointer();
        prompter.msgBox(e.description() + u'(' + QString::number(e.number()) + u')', ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Quendle"));
        return StartupSettingsStatus::Failed;
    }
}

StartupSettingsStatus ReadStartupSettings()
{
    return ReadStartupSettings(ui::prompter(), config::userSettings());
}

} // namespace quendle::core
