#include "main/core/Connections.h"

#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/LogonState.h"
#include "platform/config/PrivateFiles.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QDir>
#include <QFile>
#include <QTime>

namespace quendle::core {

namespace {
void closeIfOpen(std::shared_ptr<db::Connection>& c)
{
    if (c && c->isOpen())
        c->close();
}

QFile& traceFile()
{
    static QFile file;
    return file;
}
} // namespace

QString exclusiveUseMessage(const QString& userId)
{
    return "Can not connect to the database since it has been opened for exclusive use by " + userId + ".\n" +
           "Please try again later.\n" + ClearMarksRemedy(MarkKind::ExclusiveUse);
}

OpenOutcome OpenDatabases(const ShowMessage& show)
{
    try {
        if (!OpenMainConnection(show))
            return OpenOutcome::ExclusiveUse;
        OpenControlConnection();
        OpenCatvalsConnection();
        OpenLinkageRulesConnection();
        return OpenOutcome::Opened;
    } catch (const AppError& e) {
        // Another program's write holding the embedded registry is no fault of the databases.
        if (db::isDatabaseBusy(e))
            show(BusyRegistryText(db::HeldUp::Start, QStringLiteral("OpenDatabases"), e.number()), "Quendle",
                 MessageIcon::Critical);
        else
            show("Error trying to open databases.\n" + e.description() + "(" + QString::number(e.number()) + ")",
                 "Quendle", MessageIcon::Critical);
        return OpenOutcome::Failed;
    }
}

bool OpenMainConnection(const ShowMessage& show)
{
    auto& s = coreState();
    closeIfOpen(s.gconMain);
    auto& ds = DataServices();
    ds.setApplicationName("QUENDLE");
    if (s.gstrRegDBMode == "Client Server")
        ds.setClientServer(true);
    s.gconMain = ds.openConnection(s.gstrMainConnect, 0, 20, 0);
    ds.setMainConnection(s.gconMain);
    if (FindExclusiveUser()) {
        show(exclusiveUseMessage(s.gstrExclusiveUser), "Quendle", MessageIcon::Critical);
        s.gconMain->close();
        return false;
    }
    return true;
}

bool OpenControlConnection()
{
    auto& s = coreState();
    closeIfOpen(s.gconControl);
    auto& ds = DataServices();
    ds.setApplicationName("QUENDLE");
    s.gconControl = ds.openConnection(s.gstrControlConnect, 3, 30, 30);
    ds.setControlConnection(s.gconControl);
    return true;
}

bool OpenCatvalsConnection()
{
    auto& s = coreState();
    closeIfOpen(s.gconCatvals);
    DataServices().setApplicationName("QUENDLE");
    s.gconCatvals = DataServices().openConnection(s.gstrCatvalsConnect, 3, 30, 30);
    return true;
}

bool OpenLinkageRulesConnection()
{
    auto& s = coreState();
    if (s.gstrFennickConnect.isEmpty())
        return false;
    closeIfOpen(s.gconLinkageRules);
    DataServices().setApplicationName("QUENDLE");
    s.gconLinkageRules = DataServices().openConnection(s.gstrFennickConnect, 3, 30, 30);
    return true;
}

bool FindExclusiveUser()
{
    auto& s = coreState();
    const QVariant id = s.gconMain->scalar("SELECT userid FROM users WHERE dbexclusiveuse = -1 AND userid <> ?",
                                           {db::textValue(s.gstrLogonUserID)});
    if (!id.isValid())
        return false;
    s.gstrExclusiveUser = id.toString();
    return true;
}

void CloseMainConnection()
{
    auto& s = coreState();
    if (s.gconMain)
        s.gconMain->close();
    s.gconMain.reset();
}

bool MainTransactionOpen()
{
    const auto& main = coreState().gconMain;
    return main && main->isOpen() && main->inTransaction();
}

void AfterMainTransaction(std::function<void()> report)
{
    if (MainTransactionOpen())
        coreState().gconMain->afterTransaction(std::move(report));
    else
        report();
}

void CloseControlConnection()
{
    auto& s = coreState();
    if (s.gconControl)
        s.gconControl->close();
}

void WriteProfileTrace(const QString& text)
{
    QFile& f = traceFile();
    const QString path = TraceFile();
    if (f.isOpen() && f.fileName() != path)
        f.close();
    if (!f.isOpen()) {
        f.setFileName(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append, config::kPrivateFilePermissions))
            throw AppError(errnum::PathFileAccessError, "WriteProfileTrace", "Path/File access error");
    }
    const QByteArray line =
        (text + " ( " + QTime::currentTime().toString("h:mm:ss AP") + " ) " + "\r\n").toLocal8Bit();
    if (f.write(line) != line.size() || !f.flush())
        throw AppError(57, "WriteProfileTrace", "Device I/O error");
}

void CloseProfileTrace()
{
    traceFile().close();
}

} // namespace quendle::core
