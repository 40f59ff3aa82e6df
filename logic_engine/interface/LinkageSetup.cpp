// The engine's wiring and its set-up: connection check, custom logic, service messages, the
// diagnosis-date spread and the five master code tables.
#include "logic_engine/interface/AuditWriter.h"
#include "logic_engine/interface/DbRulesData.h"
#include "logic_engine/base/EngineError.h"
#include "logic_engine/interface/ErrorReports.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "platform/customlogic/LuaHost.h"
#include "platform/script/VbError.h"

namespace quendle::fennick {

QString masterLabel(Master m)
{
    switch (m) {
    case Master::Sites: return QStringLiteral("Sites");
    case Master::Histologies: return QStringLiteral("Histologies");
    case Master::Lateralities: return QStringLiteral("Lateralities");
    case Master::Behaviors: return QStringLiteral("Behaviors");
    case Master::ReportingHospitals: return QStringLiteral("ReportingHospitals");
    }
    return {};
}

namespace {
LoggingNotifier g_loggingNotifier;
}

void configureAuditConnection(db::Connection& connection)
{
    if (connection.engine() != db::Engine::SQLite || connection.inTransaction())
        return;
    try {
        connection.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    } catch (const AppError&) {
        // Full syncing stays: slower, never less safe.
    }
}

LinkageEngine::LinkageEngine()
    : m_notifier(&g_loggingNotifier)
    , m_host(std::make_unique<customlogic::LuaHost>())
    , m_masters{MasterTable(masterLabel(Master::Sites)), MasterTable(masterLabel(Master::Histologies)),
                MasterTable(masterLabel(Master::Lateralities)), MasterTable(masterLabel(Master::Behaviors)),
                MasterTable(masterLabel(Master::ReportingHospitals))}
{
}

LinkageEngine::~LinkageEngine() = default;

void LinkageEngine::setNotifier(UserNotifier* notifier)
{
    m_notifier = notifier ? notifier : &g_loggingNotifier;
}

void LinkageEngine::setCustomLogicHost(std::unique_ptr<customlogic::CustomLogicHost> host)
{
    if (m_host)
        m_host->close();
    m_host = std::move(host);
}

void LinkageEngine::SetLinkageRulesConnection(std::shared_ptr<db::Connection> connection)
{
    m_connection = std::move(connection);
    m_audit.reset();
    m_data = m_connection ? std::make_shared<DbRulesData>(m_connection) : nullptr;
}

void LinkageEngine::setRulesData(std::shared_ptr<RulesData> data)
{
    m_audit.reset();
    m_data = std::move(data);
}

RulesData& LinkageEngine::data()
{
    if (!m_data)
        throw AppError(941, QStringLiteral("GetConnection"),
                       QStringLiteral("GetConnection\r\nLinkageRules ADO Connection is nothing."));
    return *m_data;
}

void LinkageEngine::reportSimple(const AppError& e)
{
    if (!agmShowOdbcErrors(e))
        notifier().show(simpleErrorReport(e));
}

void LinkageEngine::reportPlain(const AppError& e)
{
    Notice n;
    n.text = QString::number(e.number()) + QLatin1Char(':') + e.description();
    notifier().show(n);
}

void LinkageEngine::reportEngine(const AppError& e, const QString& procedure)
{
    if (!agmShowOdbcErrors(e))
        showAll(notifier(), engineErrorReport(e, procedure));
}

bool LinkageEngine::fnkInitialize()
{
    if (m_initialized)
        return true;
    try {
        // GetConnection: none set fails; a closed one is opened again.
        if (!m_connection && !m_data)
            data();
        if (m_connection && !m_connection->isOpen()) {
            try {
                m_connection->open(m_connection->connectionString());
            } catch (const AppError& e) {
                throw DriverFailure(e, m_connection->errors());
            }
        }

        if (m_connection)
            configureAuditConnection(*m_connection);

        if (!InitCustomLogic(agmGetAppParm(QStringLiteral("FnkCustomLogicPath")))) {
            Notice n;
            n.text = QStringLiteral("There was a problem initializing the Custom Logic Rules Database.\r\n\r\n"
                                    "Please contact Systems support");
            n.icon = Notice::Icon::Exclamation;
            notifier().show(n);
            return false;
        }

        if (!agmOutOfService())
            agmBroadcast();

        bool allLoaded = true;
        for (Master m : kMasters)
            allLoaded = fnkLoadMasterTables(m) && allLoaded;

        const QString spread = agmGetAppParm(QStringLiteral("DxDateSpread"));
        // A 16-bit count of months as the parameter has always been read.
        m_dxDateSpread = vb::cint(Variant(spread));

        if (!allLoaded)
            return false;
        m_initialized = true;
        return true;
    } catch (const AppError& e) {
        reportEngine(e, QStringLiteral("fnkInitialize"));
        return false;
    }
}

bool LinkageEngine::fnkLoadMasterTables(Master table)
{
    MasterTable& t = master(table);
    try {
        const std::vector<MasterRow> rows = data().masterRows(table);
        if (rows.empty()) {
            t.clear();
            Notice n;
            n.text = QStringLiteral("No data in master table tbl") + t.label();
            n.title = QStringLiteral("fnkLoadMasterTables");
            n.icon = Notice::Icon::Critical;
            notifier().show(n);
            return true;
        }
        t.load(rows);
        return true;
    } catch (const AppError& e) {
        t.clear();
        reportSimple(e);
        return false;
    }
}

int LinkageEngine::findMasterIndex(const QString& code, std::int32_t id, Master table)
{
    try {
        return FindMasterIndex(code, id, master(table));
    } catch (const AppError& e) {
        reportSimple(e);
        return -1;
    }
}

void LinkageEngine::TerminateLinkage()
{
    for (MasterTable& t : m_masters)
        t.clear();
    m_rules.clear();
    m_initialized = false;
}

LinkageEngine& linkageEngine()
{
    static LinkageEngine engine;
    return engine;
}

} // namespace quendle::fennick
