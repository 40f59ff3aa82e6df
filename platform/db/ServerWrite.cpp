#include "platform/db/ServerWrite.h"

#include <QLocale>
#include <QSqlDriver>
#include <libpq-fe.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace quendle::db {

namespace {

PGconn* serverConnection(const QSqlDatabase& database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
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
        const double d = v.toDouble();
        if (std::isnan(d))
            return QByteArray("NaN");
        if (std::isinf(d))
            return QByteArray(d > 0 ? "Infinity" : "-Infinity");
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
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

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

} // namespace

ServerWrite writeWithValues(const QSqlDatabase& database, const QString& sql, const QVariantList& params, int& rows,
                            QSqlError& error)
{
    PGconn* conn = serverConnection(database);
    // Busy with a result Qt's driver is still reading, or broken: left to the driver.
    if (!conn || PQtransactionStatus(conn) == PQTRANS_ACTIVE || PQtransactionStatus(conn) == PQTRANS_UNKNOWN)
        return ServerWrite::NotHere;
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
    const Result result(
        PQexecParams(conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        error = serverError(conn, result.get());
        return ServerWrite::Failed;
    }
    rows = QByteArray(PQcmdTuples(result.get())).toInt();
    return ServerWrite::Done;
}

} // namespace quendle::db
