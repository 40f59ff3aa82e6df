#include "platform/db/ServerWrite.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <libpq-fe.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace quendle::db {

namespace {

PGconn* serverConnection(const QSqlDatabase& database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // Qt names the handle's type by the struct behind libpq's typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// The value as the server's text input reads it; nullopt for SQL NULL. A kind of value this
// does not write sets known to false.
std::optional<QByteArray> valueText(const QVariant& v, bool& known)
{
    known = true;
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.metaType().id()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.isNull())
            return std::nullopt;
        return s.toUtf8();
    }
    case QMetaType::Bool:
        return QByteArray(v.toBool() ? "true" : "false");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // Whole numbers only: the driver sends a fraction as a numeric literal, which an integer
        // column rounds, where its text would be refused.
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0) {
            known = false;
            return std::nullopt;
        }
        return QByteArray::number(qint64(d));
    }
    default:
        known = false;
        return std::nullopt;
    }
}

// "?" outside quotes and comments becomes "$1", "$2", ...; the count of markers in count.
QByteArray numberedMarkers(const QString& sql, int& count)
{
    QString out;
    out.reserve(sql.size() + 64);
    count = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++count);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

QSqlError serverError(PGconn* conn, const PGresult* result)
{
    const char* message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(message).trimmed(),
                     QSqlError::StatementError, state ? QString::fromLatin1(state) : QString());
}

// Collects what libpq still holds of the driver's last statement (its closing messages, rows its
// reader left unread), as the driver itself does before each statement; false on a broken link.
bool settled(PGconn* conn)
{
    while (PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
        PGresult* pending = PQgetResult(conn);
        if (!pending)
            break;
        PQclear(pending);
    }
    return PQtransactionStatus(conn) != PQTRANS_UNKNOWN;
}

// A statement whose plan cannot depend on its values or on the tables' figures: inserts of
// given values, reading no table.
bool readsNoTable(const QByteArray& text)
{
    static const QRegularExpression reads(QStringLiteral("\\b(SELECT|FROM|WHERE|UPDATE|DELETE|JOIN)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString statement = QString::fromUtf8(text);
    return statement.contains(QRegularExpression(QStringLiteral("^\\s*(INSERT|WITH)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption)) &&
           !statement.contains(reads);
}

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

} // namespace

bool serverSessionEnded(const QSqlDatabase& database, QString* why)
{
    if (!database.isValid() || database.driverName() != QLatin1String("QPSQL"))
        return false;
    PGconn* conn = serverConnection(database);
    if (!conn)
        return true;
    // Reads what waits on the link without blocking: the server's farewell, then the end of the
    // link, which a second read finds.
    for (int read = 0; read < 2 && PQstatus(conn) == CONNECTION_OK; ++read)
        if (!PQconsumeInput(conn))
            break;
    if (PQstatus(conn) == CONNECTION_OK)
        return false;
    if (why)
        *why = QString::fromUtf8(PQerrorMessage(conn));
    return true;
}

ServerTransaction serverTransaction(const QSqlDatabase& database)
{
    if (!database.isValid() || database.driverName() != QLatin1String("QPSQL"))
        return ServerTransaction::Unknown;
    PGconn* conn = serverConnection(database);
    if (!conn || !settled(conn))
        return ServerTransaction::Unknown;
    switch (PQtransactionStatus(conn)) {
    case PQTRANS_IDLE:
        return ServerTransaction::None;
    case PQTRANS_INTRANS:
        return ServerTransaction::Open;
    case PQTRANS_INERROR:
        return ServerTransaction::Failed;
    default:
        return ServerTransaction::Unknown;
    }
}

ServerWrite writeWithValues(const QSqlDatabase& database, ServerStatements& statements, const QString& sql,
                            const QVariantList& params, int& rows, QSqlError& error)
{
    PGconn* conn = serverConnection(database);
    if (!conn)
        return ServerWrite::NotHere;
    if (!settled(conn))
        return ServerWrite::NotHere; // broken: the driver reports it

    std::vector<std::optional<QByteArray>> texts;
    texts.reserve(params.size());
    for (const QVariant& v : params) {
        bool known = false;
        texts.push_back(valueText(v, known));
        if (!known)
            return ServerWrite::NotHere;
    }
    int markers = 0;
    const QByteArray text = numberedMarkers(sql, markers);
    if (markers != params.size())
        return ServerWrite::NotHere;
    std::vector<const char*> values;
    values.reserve(texts.size());
    for (const auto& t : texts)
        values.push_back(t ? t->constData() : nullptr);
    auto named = statements.m_named.find(text);
    if (named == statements.m_named.end() && statements.m_named.size() >= ServerStatements::kLimit) {
        // The least used lately makes room; a text that comes back is prepared again.
        auto oldest = statements.m_named.begin();
        for (auto it = statements.m_named.begin(); it != statements.m_named.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        const Result freed(PQexec(conn, ("DEALLOCATE " + oldest->name).constData()));
        statements.m_named.erase(oldest);
    }
    const bool fresh = named == statements.m_named.end();
    ServerStatements::Named entry = fresh ? ServerStatements::Named{} : *named;
    if (fresh) {
        // Unique in the process: a name is never met again on a connection that may still hold it.
        static std::atomic<quint64> created{0};
        entry.name = "quendle_w" + QByteArray::number(++created);
        entry.planOnce = statements.customPlans() && readsNoTable(text);
    }
    const int count = int(values.size());

    // One round trip: the statement prepared when new, and run. An insert that reads no table
    // has the one plan whatever its values, so the session's rule of planning each run afresh
    // is lifted around it (a rule set inside a transaction that fails is undone with it).
    const bool pipeline = entry.planOnce && PQenterPipelineMode(conn) == 1;
    std::vector<bool> sent;
    auto send = [&](int ok) { sent.push_back(ok == 1); };
    if (pipeline)
        send(PQsendQueryParams(conn, "SET plan_cache_mode = auto", 0, nullptr, nullptr, nullptr, nullptr, 0));
    const int prepareAt = fresh ? int(sent.size()) : -1;
    if (fresh && pipeline)
        send(PQsendPrepare(conn, entry.name.constData(), text.constData(), count, nullptr));
    const int runAt = int(sent.size());
    if (pipeline) {
        send(PQsendQueryPrepared(conn, entry.name.constData(), count, values.data(), nullptr, nullptr, 0));
        send(PQsendQueryParams(conn, "SET plan_cache_mode = force_custom_plan", 0, nullptr, nullptr, nullptr,
                               nullptr, 0));
        PQpipelineSync(conn);
    }

    std::vector<Result> results;
    if (pipeline) {
        for (std::size_t i = 0; i < sent.size(); ++i) {
            results.emplace_back(sent[i] ? PQgetResult(conn) : nullptr);
            if (sent[i])
                while (PGresult* more = PQgetResult(conn))
                    PQclear(more);
        }
        while (PGresult* r = PQgetResult(conn)) { // the sync point
            const bool synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (synced)
                break;
        }
        PQexitPipelineMode(conn);
    } else {
        if (fresh) {
            results.emplace_back(PQprepare(conn, entry.name.constData(), text.constData(), count, nullptr));
            if (PQresultStatus(results.back().get()) != PGRES_COMMAND_OK) {
                error = serverError(conn, results.back().get());
                return ServerWrite::Failed;
            }
        }
        results.emplace_back(PQexecPrepared(conn, entry.name.constData(), count, values.data(), nullptr, nullptr, 0));
    }
    const int at = pipeline ? runAt : int(results.size()) - 1;
    const bool prepared = !fresh || PQresultStatus(results[std::size_t(pipeline ? prepareAt : 0)].get()) ==
                                        PGRES_COMMAND_OK;
    if (prepared) {
        entry.lastUse = ++statements.m_uses;
        statements.m_named.insert(text, entry);
    }
    // The first refusal is the one to report: what follows it in one round trip was not run.
    for (int i = 0; i <= at; ++i) {
        const ExecStatusType status = PQresultStatus(results[std::size_t(i)].get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            error = serverError(conn, results[std::size_t(i)].get());
            return ServerWrite::Failed;
        }
    }
    rows = QByteArray(PQcmdTuples(results[std::size_t(at)].get())).toInt();
    return ServerWrite::Done;
}

void ServerStatements::release(const QSqlDatabase& database)
{
    if (m_named.isEmpty())
        return;
    PGconn* conn = serverConnection(database);
    // In a failed transaction the server refuses; the statements then stay until the session ends.
    if (conn && settled(conn) && PQtransactionStatus(conn) != PQTRANS_INERROR) {
        QByteArray script;
        for (const Named& n : std::as_const(m_named))
            script += "DEALLOCATE " + n.name + ";";
        const Result done(PQexec(conn, script.constData()));
    }
    m_named.clear();
}

} // namespace quendle::db
