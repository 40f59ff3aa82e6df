#include "platform/db/ReadOnlyExecutor.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Identifier.h"
#include "platform/error/AppError.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTime>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace quendle::db {

namespace {

[[noreturn]] void refuse(const QString& text)
{
    throw AppError(int(kGenericError), "Quendle", text);
}

[[noreturn]] void fail(Engine engine, const QString& text)
{
    throw AppError(int(kGenericError), engineName(engine), text);
}

bool isHiddenColumn(const QString& table, const QString& column)
{
    return column.compare("ADMINPASS", Qt::CaseInsensitive) == 0 ||
           (column.compare("PASSWORD", Qt::CaseInsensitive) == 0 && table.compare("USERS", Qt::CaseInsensitive) == 0);
}

QString tooLongText(int ms)
{
    return QString("The query ran longer than %1 seconds and was stopped.").arg(ms / 1000.0);
}

[[noreturn]] void cancelled()
{
    throw AppError(ReadOnlyExecutor::kCancelled, "Quendle", "The query was cancelled.");
}

// How often a waiting run asks whether to go on.
constexpr int kPollMs = 50;

// Counts the rows and bytes of a result against the limits.
struct ResultBudget {
    const ReadOnlyExecutor::Limits& limits;
    qint64 bytes = 0;
    int rows = 0;

    // Empty when the row fits, else the message.
    QString add(qint64 rowBytes)
    {
        if (++rows > limits.maxRows)
            return QString("The query returns more than %1 rows; narrow it down.").arg(limits.maxRows);
        bytes += rowBytes;
        if (bytes > limits.maxResultBytes)
            return QString("The query's result is larger than %1 MB; narrow it down.").arg(limits.maxResultBytes >> 20);
        return {};
    }
};

// --- SQLite -----------------------------------------------------------------------------------

// Functions a query may call: SQLite's core, date, aggregate, window, math and JSON functions.
// Everything else (fts3_tokenizer, load_extension, sqlite_* introspection, ...) is refused.
const QSet<QString>& allowedSqliteFunctions()
{
    static const QSet<QString> names = {
        // core
        "abs", "char", "coalesce", "concat", "concat_ws", "format", "glob", "hex", "ifnull", "iif", "instr", "length",
        "like", "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif", "octet_length", "printf", "quote",
        "random", "randomblob", "replace", "round", "rtrim", "sign", "soundex", "substr", "substring", "trim",
        "typeof", "unhex", "unicode", "unlikely", "upper", "zeroblob",
        // date and time
        "date", "time", "datetime", "julianday", "unixepoch", "strftime", "timediff", "current_date", "current_time",
        "current_timestamp",
        // aggregate and window
        "avg", "count", "group_concat", "string_agg", "sum", "total", "row_number", "rank", "dense_rank",
        "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value", "last_value", "nth_value",
        // math
        "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos", "cosh", "degrees", "exp",
        "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow", "power", "radians", "sin", "sinh", "sqrt", "tan",
        "tanh", "trunc",
        // JSON
        "json", "json_array", "json_array_length", "json_extract", "json_insert", "json_object", "json_patch",
        "json_quote", "json_remove", "json_replace", "json_set", "json_type", "json_valid", "json_group_array",
        "json_group_object", "->", "->>"};
    return names;
}

} // namespace

struct ReadOnlyExecutor::Backend {
    virtual ~Backend() = default;
    virtual Recordset run(const QString& sql, const QVariantList& params, const CancelRequested& cancelRequested) = 0;
};

namespace {

using CancelRequested = ReadOnlyExecutor::CancelRequested;

// Where a query's rows go as they are read.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void fields(const QStringList& names) = 0;
    virtual void row(QVector<QVariant>&& values) = 0;
};

// Runs one query on SQLite; it runs inside the query program (see SqliteProgramReader).
class SqliteReader {
public:
    SqliteReader(const QString& path, const ReadOnlyExecutor::Limits& limits) : m_limits(limits)
    {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            fail(Engine::SQLite, "Could not find file '" + path + "'.");
        const QByteArray file = QFile::encodeName(path);
        const int rc = sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            fail(Engine::SQLite, msg);
        }
        sqlite3_busy_timeout(m_db, 5000);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // Bounds on what one query can make: value length (randomblob, zeroblob, printf widths,
        // group_concat), statement length, no attached databases.
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, limits.maxValueBytes);
        sqlite3_limit(m_db, SQLITE_LIMIT_SQL_LENGTH, 1'000'000);
        sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(m_db, SQLITE_LIMIT_WORKER_THREADS, 0);
        // Sorting and recursion spill to temporary files beyond a small cache.
        sqlite3_exec(m_db, "PRAGMA query_only = 1; PRAGMA cache_size = -8192; PRAGMA temp_store = FILE", nullptr,
                     nullptr, nullptr);
        sqlite3_set_authorizer(m_db, &SqliteReader::authorize, this);
        sqlite3_progress_handler(m_db, 1000, &SqliteReader::progress, this);
    }

    ~SqliteReader() { sqlite3_close_v2(m_db); }
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;

    void run(const QString& sql, const QVariantList& params, RowSink& sink)
    {
        loadTableNames();
        m_denied.clear();
        m_clock.start();
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), 0, &stmt, &tail);
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{stmt};
        if (rc != SQLITE_OK)
            failWith(rc);
        if (!stmt)
            refuse("The query is empty.");
        // Whatever follows the first statement is compiled only to see that nothing is there.
        sqlite3_stmt* next = nullptr;
        rc = sqlite3_prepare_v3(m_db, tail, int(text.constData() + text.size() - tail), 0, &next, nullptr);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next)
            refuse("Only one statement can be run at a time.");
        if (!sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0)
            refuse("Only a query that reads rows can be run here.");
        bind(stmt, params);

        QStringList fields;
        const int columns = sqlite3_column_count(stmt);
        for (int i = 0; i < columns; ++i)
            fields << QString::fromUtf8(sqlite3_column_name(stmt, i));
        sink.fields(fields);
        ResultBudget budget{m_limits};
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVector<QVariant> row(columns);
            qint64 bytes = 0;
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER: row[i] = qint64(sqlite3_column_int64(stmt, i)); break;
                case SQLITE_FLOAT: row[i] = sqlite3_column_double(stmt, i); break;
                case SQLITE_TEXT: {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    const int n = sqlite3_column_bytes(stmt, i);
                    row[i] = QString::fromUtf8(p, n);
                    bytes += n;
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
                    const int n = sqlite3_column_bytes(stmt, i);
                    row[i] = QByteArray(p, n);
                    bytes += n;
                    break;
                }
                default: break; // Null
                }
                bytes += 8;
            }
            if (const QString over = budget.add(bytes); !over.isEmpty())
                refuse(over);
            sink.row(std::move(row));
        }
        if (rc != SQLITE_DONE)
            failWith(rc);
    }

private:
    // The tables and views of the registry; nothing else (virtual tables such as dbstat or
    // sqlite_dbpage, pragma functions) may be read.
    void loadTableNames()
    {
        m_trusted = true;
        m_tables = {"SQLITE_MASTER", "SQLITE_SCHEMA"};
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db,
                               "SELECT upper(name) FROM sqlite_schema WHERE type IN ('table', 'view') "
                               "AND sql NOT LIKE 'CREATE VIRTUAL%' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                               -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                m_tables.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
        }
        const int rc = sqlite3_finalize(s);
        m_trusted = false;
        if (rc != SQLITE_OK)
            failWith(rc);
    }

    void bind(sqlite3_stmt* stmt, const QVariantList& params)
    {
        if (sqlite3_bind_parameter_count(stmt) != params.size())
            refuse(QString("The query has %1 value marks but %2 values were given.")
                       .arg(sqlite3_bind_parameter_count(stmt))
                       .arg(params.size()));
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            const int at = i + 1;
            if (!v.isValid() || v.isNull()) {
                sqlite3_bind_null(stmt, at);
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort: sqlite3_bind_int64(stmt, at, v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: sqlite3_bind_double(stmt, at, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                sqlite3_bind_blob64(stmt, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text64(stmt, at, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
    }

    [[noreturn]] void failWith(int rc) const
    {
        if (!m_denied.isEmpty())
            refuse(m_denied);
        switch (rc & 0xff) {
        case SQLITE_INTERRUPT: refuse(tooLongText(m_limits.timeoutMs));
        case SQLITE_TOOBIG:
            refuse(QString("A value of the query would be longer than %1 MB.").arg(double(m_limits.maxValueBytes) / (1 << 20)));
        case SQLITE_NOMEM: refuse("The query needs more memory than is available.");
        default: break;
        }
        fail(Engine::SQLite, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    static int authorize(void* self, int action, const char* a1, const char* a2, const char* a3, const char*)
    {
        auto* r = static_cast<SqliteReader*>(self);
        if (r->m_trusted)
            return SQLITE_OK;
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE: return SQLITE_OK;
        case SQLITE_READ: {
            const QString table = QString::fromUtf8(a1 ? a1 : "");
            // No database name: a common table expression of the query itself.
            if (a3 && (std::strcmp(a3, "main") != 0 || !r->m_tables.contains(table.toUpper()))) {
                r->m_denied = "The query may not read " + table + ".";
                return SQLITE_DENY;
            }
            return isHiddenColumn(table, QString::fromUtf8(a2 ? a2 : "")) ? SQLITE_IGNORE : SQLITE_OK;
        }
        case SQLITE_FUNCTION:
            if (a2 && allowedSqliteFunctions().contains(QString::fromUtf8(a2).toLower()))
                return SQLITE_OK;
            r->m_denied = QString("The function %1 is not available in queries.").arg(QString::fromUtf8(a2 ? a2 : ""));
            return SQLITE_DENY;
        default: r->m_denied = "Only a query that reads rows can be run here."; return SQLITE_DENY;
        }
    }

    static int progress(void* self)
    {
        auto* r = static_cast<SqliteReader*>(self);
        return r->m_clock.hasExpired(r->m_limits.timeoutMs) ? 1 : 0;
    }

    ReadOnlyExecutor::Limits m_limits;
    sqlite3* m_db = nullptr;
    QSet<QString> m_tables;
    QString m_denied;
    QElapsedTimer m_clock;
    bool m_trusted = false;
};

// --- The query program ------------------------------------------------------------------------
// A function call of SQLite (LIKE over a long text, replace, instr, trim ...) cannot be stopped
// from outside, and the progress handler only runs between the rows of a loop, so a statement
// can run far past any limit inside one row. Each SQLite query therefore runs in a program of
// its own, QuendleQuery beside the running program, which is ended at the time limit or when
// the caller cancels: whatever the statement, the wait is bounded.
//
// The caller writes a request to the program's input and closes it; the program answers with
// frames: the field names, each row, then Done, or an Error frame with the AppError.

constexpr quint32 kProgramMagic = 0x51524431; // "QRD1"
constexpr auto kStreamVersion = QDataStream::Qt_6_0;
constexpr char kProgramName[] = "QuendleQuery";
// The process id of the program that starts the query program, handed over in its environment.
constexpr char kParentVariable[] = "QUENDLE_QUERY_PARENT";
enum Frame : quint8 { kFieldsFrame = 'F', kRowFrame = 'R', kErrorFrame = 'E', kDoneFrame = 'D' };

QString queryProgramPath()
{
    const QString folder = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return QDir(folder).filePath(QString::fromLatin1(kProgramName));
}

class FrameSink final : public RowSink {
public:
    explicit FrameSink(QDataStream& out) : m_out(out) {}
    void fields(const QStringList& names) override { m_out << quint8(kFieldsFrame) << names; }
    void row(QVector<QVariant>&& values) override { m_out << quint8(kRowFrame) << values; }

private:
    QDataStream& m_out;
};

class SqliteProgramReader final : public ReadOnlyExecutor::Backend {
public:
    SqliteProgramReader(const QString& path, const ReadOnlyExecutor::Limits& limits)
        : m_path(path), m_program(queryProgramPath()), m_limits(limits)
    {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            fail(Engine::SQLite, "Could not find file '" + path + "'.");
        if (!QFileInfo(m_program).isExecutable())
            refuse("Queries cannot run: the program " + m_program + " is missing.");
    }

    Recordset run(const QString& sql, const QVariantList& params, const CancelRequested& cancelRequested) override
    {
        QElapsedTimer clock;
        clock.start();
        QProcess program;
        program.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kParentVariable), QString::number(QCoreApplication::applicationPid()));
        program.setProcessEnvironment(environment);
        program.start(m_program, {});
        if (!program.waitForStarted(10'000))
            refuse("Queries cannot run: the program " + m_program + " does not start (" + program.errorString() + ").");
        // Ends the program on every way out but the normal one.
        struct Stop {
            QProcess& p;
            ~Stop()
            {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished(5'000);
                }
            }
        } stop{program};

        QByteArray request;
        {
            QDataStream out(&request, QIODevice::WriteOnly);
            out.setVersion(kStreamVersion);
            out << kProgramMagic << m_path << qint32(m_limits.timeoutMs) << qint32(m_limits.maxRows)
                << qint64(m_limits.maxResultBytes) << qint32(m_limits.maxValueBytes) << sql << params;
        }
        program.write(request);
        program.closeWriteChannel();

        QDataStream in(&program);
        in.setVersion(kStreamVersion);
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        for (;;) {
            // Every whole frame that has arrived.
            for (;;) {
                in.startTransaction();
                quint8 kind = 0;
                in >> kind;
                if (kind == kFieldsFrame) {
                    QStringList names;
                    in >> names;
                    if (!in.commitTransaction())
                        break;
                    fields = names;
                } else if (kind == kRowFrame) {
                    QVector<QVariant> row;
                    in >> row;
                    if (!in.commitTransaction())
                        break;
                    rows.push_back(std::move(row));
                } else if (kind == kErrorFrame) {
                    qint32 number = 0;
                    QString source, description;
                    in >> number >> source >> description;
                    if (!in.commitTransaction())
                        break;
                    throw AppError(number, source, description);
                } else if (kind == kDoneFrame && in.commitTransaction()) {
                    program.waitForFinished(5'000);
                    return Recordset::fromRows(fields, std::move(rows));
                } else {
                    if (in.status() == QDataStream::ReadPastEnd) {
                        in.rollbackTransaction();
                        break;
                    }
                    in.abortTransaction();
                    fail(Engine::SQLite, "The query program gave an answer that cannot be read.");
                }
            }
            if (in.status() == QDataStream::ReadCorruptData)
                fail(Engine::SQLite, "The query program gave an answer that cannot be read.");
            // All it wrote has been read by the time it counts as ended.
            if (program.state() == QProcess::NotRunning)
                fail(Engine::SQLite,
                     QString("The query program ended without an answer (exit code %1).").arg(program.exitCode()));
            const qint64 left = m_limits.timeoutMs - clock.elapsed();
            if (left <= 0)
                refuse(tooLongText(m_limits.timeoutMs));
            if (cancelRequested && cancelRequested())
                cancelled();
            program.waitForReadyRead(int(std::min<qint64>(left, kPollMs)));
        }
    }

private:
    QString m_path;
    QString m_program;
    ReadOnlyExecutor::Limits m_limits;
};

// --- PostgreSQL -------------------------------------------------------------------------------

// '?' marks outside quotes and comments become $1, $2, ...: the extended protocol numbers its
// parameters. Safety does not rest on this: the server takes one statement only, whatever the text.
QString numberedMarks(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    int n = 0;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            const int end = sql.indexOf(c, i + 1);
            const int stop = end < 0 ? int(sql.size()) - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const int end = sql.indexOf('\n', i);
            const int stop = end < 0 ? int(sql.size()) - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const int end = sql.indexOf("*/", i + 2);
            const int stop = end < 0 ? int(sql.size()) - 1 : end + 1;
            out += sql.mid(i, stop - i + 1);
            i = stop;
        } else if (c == '?') {
            out += '$' + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

QVariant postgresValue(const PGresult* r, int row, int column)
{
    if (PQgetisnull(r, row, column))
        return {};
    const char* v = PQgetvalue(r, row, column);
    const int len = PQgetlength(r, row, column);
    switch (PQftype(r, column)) {
    case 16: return QVariant(v[0] == 't');                                            // bool
    case 20: case 26: return QByteArray::fromRawData(v, len).toLongLong();            // int8, oid
    case 21: case 23: return QByteArray::fromRawData(v, len).toInt();                 // int2, int4
    case 700: case 701: case 1700: return QByteArray::fromRawData(v, len).toDouble(); // float4, float8, numeric
    case 1082: return QDate::fromString(QString::fromLatin1(v, len), Qt::ISODate);
    case 1083: return QTime::fromString(QString::fromLatin1(v, len), Qt::ISODate);
    case 1114: case 1184: { // timestamp, timestamptz (the session runs in UTC)
        QString t = QString::fromLatin1(v, len).replace(' ', 'T');
        if (PQftype(r, column) == 1114)
            t += 'Z';
        else if (t.size() > 3 && (t[t.size() - 3] == '+' || t[t.size() - 3] == '-'))
            t += ":00";
        return QDateTime::fromString(t, Qt::ISODate);
    }
    case 17: { // bytea
        size_t n = 0;
        unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(n));
        PQfreemem(data);
        return bytes;
    }
    default: return QString::fromUtf8(v, len);
    }
}

// The server's message without its severity prefix.
QString errorText(const PGresult* r)
{
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    return QString::fromUtf8(primary ? primary : PQresultErrorMessage(r)).trimmed();
}

QByteArray postgresText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? "true" : "false";
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QByteArray: return "\\x" + v.toByteArray().toHex();
    default: return v.toString().toUtf8();
    }
}

class PostgresReader final : public ReadOnlyExecutor::Backend {
public:
    // serverAnswers: raises the ConnectionLost error when the server cannot be reached.
    PostgresReader(const QString& mainConnectionString, const ReadOnlyExecutor::Limits& limits, QString password,
                   std::function<void()> serverAnswers)
        : m_connectionString(ReadOnlyExecutor::readerConnectionString(mainConnectionString)),
          m_password(std::move(password)), m_limits(limits), m_serverAnswers(std::move(serverAnswers))
    {
        open();
    }

    ~PostgresReader() override { PQfinish(m_conn); }

    Recordset run(const QString& sql, const QVariantList& params, const CancelRequested& cancelRequested) override
    {
        m_cancelRequested = cancelRequested;
        m_cancelled = false;
        m_clock.start();
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
            open();
        try {
            command("BEGIN TRANSACTION READ ONLY");
        } catch (const AppError&) {
            if (m_conn)
                throw;
            open(); // the server ended the session since the last query: once more
            command("BEGIN TRANSACTION READ ONLY");
        }
        command(QString("SELECT set_config('statement_timeout', '%1', true), set_config('lock_timeout', '%1', true)")
                    .arg(m_limits.timeoutMs));
        try {
            Recordset rs = runInTransaction(sql, params);
            const bool locked = holdsAdvisoryLocks();
            endTransaction(locked);
            if (locked)
                refuse("Advisory locks are not available to queries.");
            return rs;
        } catch (...) {
            endTransaction(true);
            throw;
        }
    }

private:
    // Signs on; a server out of reach is named as the lost connection it is, not as the reader's
    // sign-on.
    void open()
    {
        try {
            connect();
        } catch (const AppError&) {
            if (m_serverAnswers)
                m_serverAnswers();
            throw;
        }
    }

    // The session is gone (the server ended it, or the link broke): the statement was cut short.
    bool sessionEnded(const QByteArray& state) const
    {
        return !m_conn || PQstatus(m_conn) != CONNECTION_OK || state.startsWith("08") || state.startsWith("57P0");
    }

    // Names the loss plainly; the driver's words go to the log only. The next query signs on again.
    [[noreturn]] static void lost(const QString& driverText)
    {
        qWarning().noquote() << "The server ended the session of the query reader:" << driverText.simplified();
        throw AppError(errnum::ConnectionLost, "Quendle", connectionLostText());
    }

    // A request that could not be sent.
    [[noreturn]] void failSend()
    {
        const QString msg = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        if (sessionEnded({}))
            lost(msg);
        fail(Engine::PostgreSQL, msg);
    }

    void connect()
    {
        PQfinish(m_conn);
        m_conn = nullptr;
        const ConnectionString cs(m_connectionString);
        const QString options = QString("-c default_transaction_read_only=on -c statement_timeout=%1 -c lock_timeout=%1 "
                                        "-c DateStyle=ISO,MDY -c TimeZone=UTC")
                                    .arg(m_limits.timeoutMs);
        const QList<QPair<const char*, QByteArray>> settings = {
            {"host", cs.value({"Server", "Host"}).toUtf8()},
            {"port", cs.value({"Port"}).toUtf8()},
            {"dbname", cs.value({"Database", "Initial Catalog"}).toUtf8()},
            {"user", QByteArray(ReadOnlyExecutor::kReaderRole)},
            {"password", m_password.toUtf8()},
            {"connect_timeout", "20"},
            {"application_name", "Quendle query"},
            {"client_encoding", "UTF8"},
            {"options", options.toUtf8()},
        };
        QVector<const char*> keys, values;
        for (const auto& [key, value] : settings) {
            if (value.isEmpty())
                continue; // libpq's default (a password from the libpq password file)
            keys << key;
            values << value.constData();
        }
        keys << nullptr;
        values << nullptr;
        m_conn = PQconnectdbParams(keys.constData(), values.constData(), 0);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const QString msg = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            PQfinish(m_conn);
            m_conn = nullptr;
            fail(Engine::PostgreSQL,
                 QString("Queries cannot sign on as %1: %2").arg(ReadOnlyExecutor::kReaderRole, msg));
        }
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr); // a query's notices are not shown
        // The account must be able to do no more than read what it was granted.
        PGresult* r = PQexec(m_conn, "SELECT r.rolsuper OR r.rolbypassrls OR r.rolcreaterole OR r.rolcreatedb OR "
                                     "r.rolreplication OR EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid) "
                                     "FROM pg_roles r WHERE r.rolname = session_user");
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 'f';
        PQclear(r);
        if (!ok) {
            PQfinish(m_conn);
            m_conn = nullptr;
            fail(Engine::PostgreSQL, QString("The role %1 may do more than read; queries do not run through it.")
                                         .arg(ReadOnlyExecutor::kReaderRole));
        }
    }

    // Runs a fixed statement of ours; throws on failure.
    void command(const QString& sql)
    {
        PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        const QString msg = errorText(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (PQstatus(m_conn) != CONNECTION_OK) {
                PQfinish(m_conn);
                m_conn = nullptr;
                lost(msg);
            }
            fail(Engine::PostgreSQL, msg);
        }
    }

    [[noreturn]] void failWith(PGresult* r)
    {
        const QByteArray state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const QString msg = errorText(r);
        PQclear(r);
        if (state == "57014") {
            if (m_cancelled)
                cancelled();
            refuse(tooLongText(m_limits.timeoutMs));
        }
        if (state == "42601" && msg.contains("multiple commands"))
            refuse("Only one statement can be run at a time.");
        const QString text = msg.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : msg;
        if (sessionEnded(state))
            lost(text);
        fail(Engine::PostgreSQL, text);
    }

    // The next result of what was sent, waited for while the caller lets the statement go on:
    // Cancel stops it on the server, which then answers with its error. The server's statement
    // timeout acts only between the steps of a function, and some (LIKE over a long text) take
    // long: a server that has not answered shortly after the time limit (or after Cancel)
    // loses the connection, and the statement ends on the server when that function returns.
    PGresult* nextResult()
    {
        while (PQisBusy(m_conn)) {
            if (!m_cancelled && m_cancelRequested && m_cancelRequested()) {
                m_cancelled = true;
                m_cancelClock.start();
                cancel();
            }
            const bool late = m_clock.hasExpired(m_limits.timeoutMs + kServerGraceMs);
            if (late || (m_cancelled && m_cancelClock.hasExpired(kServerGraceMs))) {
                PQfinish(m_conn);
                m_conn = nullptr;
                if (m_cancelled)
                    cancelled();
                refuse(tooLongText(m_limits.timeoutMs));
            }
            pollfd socket{PQsocket(m_conn), POLLIN, 0};
            poll(&socket, 1, kPollMs);
            if (!PQconsumeInput(m_conn))
                break; // PQgetResult tells what happened
        }
        return PQgetResult(m_conn);
    }

    // The one result of a command sent, the rest drained.
    PGresult* onlyResult()
    {
        PGresult* r = nextResult();
        while (PGresult* more = nextResult())
            PQclear(more);
        return r;
    }

    Recordset runInTransaction(const QString& sql, const QVariantList& params)
    {
        const QByteArray text = (params.isEmpty() ? sql : numberedMarks(sql)).toUtf8();
        // Parse (extended protocol): the server refuses a text of more than one statement.
        if (!PQsendPrepare(m_conn, "", text.constData(), 0, nullptr))
            failSend();
        PGresult* r = onlyResult();
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            failWith(r);
        PQclear(r);
        if (!PQsendDescribePrepared(m_conn, ""))
            failSend();
        r = onlyResult();
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            failWith(r);
        if (m_cancelled) // asked for while the statement was being prepared
            cancelled();
        const int columns = PQnfields(r);
        const int marks = PQnparams(r);
        QStringList fields;
        for (int i = 0; i < columns; ++i)
            fields << QString::fromUtf8(PQfname(r, i));
        PQclear(r);
        // Statements that return no rows (SET, COPY, PREPARE, ...) never run.
        if (columns == 0)
            refuse("Only a query that reads rows can be run here.");
        if (marks != params.size())
            refuse(QString("The query has %1 value marks but %2 values were given.").arg(marks).arg(params.size()));

        QList<QByteArray> texts;
        QVector<const char*> values;
        for (const QVariant& v : params) {
            const bool null = !v.isValid() || v.isNull();
            texts << (null ? QByteArray() : postgresText(v));
            values << (null ? nullptr : texts.last().constData());
        }
        if (!PQsendQueryPrepared(m_conn, "", int(values.size()), values.constData(), nullptr, nullptr, 0))
            failSend();
        PQsetSingleRowMode(m_conn); // rows one at a time, so that the limits hold while reading

        QVector<QVector<QVariant>> rows;
        ResultBudget budget{m_limits};
        QString over;
        PGresult* error = nullptr;
        while (PGresult* res = nextResult()) {
            const ExecStatusType status = PQresultStatus(res);
            if (status == PGRES_SINGLE_TUPLE && over.isEmpty() && !error) {
                QVector<QVariant> row(columns);
                qint64 bytes = 0;
                for (int i = 0; i < columns; ++i)
                    bytes += PQgetlength(res, 0, i) + 8;
                over = budget.add(bytes);
                if (over.isEmpty()) {
                    for (int i = 0; i < columns; ++i)
                        row[i] = postgresValue(res, 0, i);
                    rows.push_back(std::move(row));
                } else {
                    cancel();
                }
            } else if (status == PGRES_FATAL_ERROR && !error) {
                error = res;
                continue;
            } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_FATAL_ERROR) {
                // Copy or another exchange a query never starts: drop the connection.
                PQclear(res);
                PQfinish(m_conn);
                m_conn = nullptr;
                refuse("Only a query that reads rows can be run here.");
            }
            PQclear(res);
        }
        if (!over.isEmpty()) {
            PQclear(error);
            refuse(over);
        }
        if (error)
            failWith(error);
        // Rows cut short by a link that broke without a word are not all the rows.
        if (sessionEnded({}))
            lost(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return Recordset::fromRows(fields, std::move(rows));
    }

    void cancel()
    {
        if (PGcancel* c = PQgetCancel(m_conn)) {
            char buffer[256];
            PQcancel(c, buffer, int(sizeof buffer));
            PQfreeCancel(c);
        }
    }

    bool holdsAdvisoryLocks()
    {
        PGresult* r =
            PQexec(m_conn, "SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() LIMIT 1");
        const bool held = PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) > 0;
        PQclear(r);
        return held;
    }

    // Rolls back whatever the statement did; session advisory locks outlive a rollback, so
    // they are released as well when some may be held. A connection left unusable is closed.
    void endTransaction(bool releaseLocks) noexcept
    {
        if (!m_conn)
            return;
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
        PQclear(PQexec(m_conn, "ROLLBACK"));
        if (releaseLocks)
            PQclear(PQexec(m_conn, "SELECT pg_advisory_unlock_all()"));
        if (PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) != PQTRANS_IDLE) {
            PQfinish(m_conn);
            m_conn = nullptr;
        }
    }

    // How long past the time limit the server may take to answer before the connection goes.
    static constexpr int kServerGraceMs = 2'000;

    QString m_connectionString;
    QString m_password;
    ReadOnlyExecutor::Limits m_limits;
    PGconn* m_conn = nullptr;
    std::function<void()> m_serverAnswers;
    CancelRequested m_cancelRequested;
    bool m_cancelled = false;
    QElapsedTimer m_clock;
    QElapsedTimer m_cancelClock;
};

} // namespace

int ReadOnlyExecutor::serveQueryProgram()
{
    // Ends with the program that started it, and in any case soon after the time limit.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A starter that ended before the signal was armed sends none: the program has a new parent.
    if (const char* parent = std::getenv(kParentVariable); parent && QByteArray(parent).toLongLong() != getppid())
        return 2;
    QFile input, output;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
        !output.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return 2;
    const QByteArray request = input.readAll();
    QDataStream in(request);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    QString path, sql;
    qint32 timeoutMs = 0, maxRows = 0, maxValueBytes = 0;
    qint64 maxResultBytes = 0;
    QVariantList params;
    in >> magic >> path >> timeoutMs >> maxRows >> maxResultBytes >> maxValueBytes >> sql >> params;
    if (in.status() != QDataStream::Ok || magic != kProgramMagic)
        return 2;
    alarm(unsigned(timeoutMs / 1000) + 10);

    Limits limits;
    limits.timeoutMs = timeoutMs;
    limits.maxRows = maxRows;
    limits.maxResultBytes = maxResultBytes;
    limits.maxValueBytes = maxValueBytes;
    QDataStream out(&output);
    out.setVersion(kStreamVersion);
    try {
        SqliteReader reader(path, limits);
        FrameSink sink(out);
        reader.run(sql, params, sink);
        out << quint8(kDoneFrame);
    } catch (const AppError& e) {
        out << quint8(kErrorFrame) << qint32(e.number()) << e.source() << e.description();
    } catch (const std::exception& e) {
        out << quint8(kErrorFrame) << qint32(kGenericError) << QString("Quendle") << QString::fromLocal8Bit(e.what());
    }
    output.flush();
    return 0;
}

ReadOnlyExecutor::ReadOnlyExecutor(Connection& connection) : ReadOnlyExecutor(connection, Limits{}) {}

ReadOnlyExecutor::ReadOnlyExecutor(Connection& connection, Limits limits, QString readerPassword)
{
    if (!connection.isOpen())
        fail(connection.engine(), "The database is not open.");
    if (connection.engine() == Engine::SQLite) {
        m_backend = std::make_unique<SqliteProgramReader>(connection.databaseName(), limits);
        return;
    }
    // Whether the server answers is asked on the program's own connection.
    m_backend = std::make_unique<PostgresReader>(connection.connectionString(), limits, std::move(readerPassword),
                                                 [&connection] { connection.scalar("SELECT 1"); });
}

ReadOnlyExecutor::~ReadOnlyExecutor() = default;

Recordset ReadOnlyExecutor::run(const QString& sql, const QVariantList& params, const CancelRequested& cancelRequested)
{
    return m_backend->run(sql, params, cancelRequested);
}

QString ReadOnlyExecutor::readerConnectionString(const QString& mainConnectionString)
{
    QString kept = ConnectionString::withoutCredentials(mainConnectionString, ConnectionString::Credentials::DropAll);
    return (kept.isEmpty() ? kept : kept + ';') + "User=" + kReaderRole;
}

void ReadOnlyExecutor::grantReaderRole(Connection& c)
{
    if (c.engine() != Engine::PostgreSQL)
        return;
    const QString role = kReaderRole;
    // Roles belong to the whole server and several set-ups may run at once: a role made or
    // changed by another session meanwhile is simply tried again.
    c.exec("DO $$ BEGIN\n"
           "  FOR attempt IN 1..50 LOOP\n"
           "    BEGIN\n"
           "      IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + role + "') THEN\n"
           "        CREATE ROLE " + role + " LOGIN NOINHERIT;\n"
           "      ELSIF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + role + "' AND rolcanlogin) THEN\n"
           "        ALTER ROLE " + role + " LOGIN;\n"
           "      END IF;\n"
           "      RETURN;\n"
           "    EXCEPTION WHEN duplicate_object OR unique_violation OR internal_error THEN\n"
           "      PERFORM pg_sleep(0.02 * attempt);\n"
           "    END;\n"
           "  END LOOP;\n"
           "END $$");
    const QVariant wider = c.scalar("SELECT rolsuper OR rolbypassrls OR rolcreaterole OR rolcreatedb OR rolreplication "
                                    "FROM pg_roles WHERE rolname = ?",
                                    {role});
    if (wider.toBool())
        throw AppError(int(kGenericError), "PostgreSQL",
                       "The role " + role + " exists with more rights than reading; it is left as it is.");
    c.exec("GRANT USAGE ON SCHEMA public TO " + role);
    // Only the tables granted here: a view or table made later (which could show a credential
    // column with its owner's rights) stays unreadable until this runs again.
    c.exec("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE SELECT ON TABLES FROM " + role);
    for (const QString& table : c.tables()) {
        if (!isPlainIdentifier(table))
            continue;
        const QStringList columns = c.columns(table);
        QStringList visible;
        for (const QString& col : columns)
            if (!isHiddenColumn(table, col) && isPlainIdentifier(col))
                visible << col;
        // Revoking the table's SELECT also revokes every column grant.
        c.exec("REVOKE SELECT ON " + table + " FROM " + role);
        if (visible.size() == columns.size())
            c.exec("GRANT SELECT ON " + table + " TO " + role);
        else if (!visible.isEmpty())
            c.exec("GRANT SELECT (" + visible.join(", ") + ") ON " + table + " TO " + role);
    }
}

} // namespace quendle::db
