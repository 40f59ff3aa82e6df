#include "main/adhoc/QueryTool.h"

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QFile>
#include <QStringDecoder>

namespace quendle::adhoc {

namespace {

// A statement file larger than this is not a statement.
constexpr qint64 kMaxStatementFileBytes = 1 << 20;

QString statementText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? text::DecodeWindows1252(bytes) : text;
}

} // namespace

QString QueryRefusal(const QString& sql)
{
    const QString upper = sql.toUpper();
    if (!upper.contains(u"SELECT") || upper.contains(u"UPDATE ") || upper.contains(u"DELETE "))
        return QString::fromUtf16(kSelectOnly);
    if (upper.contains(u" INTO "))
        return QString::fromUtf16(kNoUpdates);
    return {};
}

QueryTool::QueryTool(ui::Prompter& prompter, std::shared_ptr<db::Connection> connection,
                     std::shared_ptr<const dataobjects::NAACCRInfo> layout)
    : m_prompter(prompter)
    , m_connection(std::move(connection))
    , m_layout(std::move(layout))
{
}

void QueryTool::showFailure(const AppError& e, const QString& title)
{
    ui::ShowDefaultPointer();
    m_prompter.msgBox(e.description() + u'(' + QString::number(e.number()) + u')', ui::Buttons::OK,
                      ui::Icon::Critical, title);
}

bool QueryTool::Run(const QString& sql)
{
    const QString title = QString::fromUtf16(kQueryToolTitle);
    if (const QString refusal = QueryRefusal(sql); !refusal.isEmpty()) {
        m_prompter.msgBox(refusal, ui::Buttons::OK, ui::Icon::Information, title);
        return false;
    }
    m_status = QStringLiteral("Executing ...");
    try {
        ui::HourglassGuard hourglass; // gone before a failure's message
        if (!m_connection)
            throw AppError(errnum::ConnectionUnusable, QStringLiteral("Quendle"),
                           QStringLiteral("The connection cannot be used to perform this operation. It is either "
                                          "closed or invalid in this context."));
        bxRecordset reader;
        reader.OpenRecordset(sql, *m_connection, m_cancelRequested);
        m_result = std::make_shared<const db::Recordset>(std::move(reader.recordset()));
        m_hasResult = true;
        m_recordSource = sql;
    } catch (const AppError& e) {
        if (e.number() == db::ReadOnlyExecutor::kCancelled) {
            m_status = QStringLiteral("Cancelled");
            return false;
        }
        showFailure(e, title);
        return false;
    }
    m_status = QStringLiteral("Finished!");
    return true;
}

std::optional<QString> QueryTool::Open()
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Open;
    request.filter = QStringLiteral("SQL Files (*.sql *.SQL);;All Files (*)");
    const QString path = m_prompter.openFileName(request);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    QString problem;
    if (!file.open(QIODevice::ReadOnly))
        problem = file.errorString();
    else if (file.size() > kMaxStatementFileBytes)
        problem = QStringLiteral("the file is too large to hold one statement");
    if (!problem.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("Could not open %1: %2").arg(path, problem), ui::Buttons::OK,
                          ui::Icon::Critical, QString::fromUtf16(kQueryToolTitle));
        return std::nullopt;
    }
    const QString text = statementText(file.readAll());
    m_caption += u'-' + path;
    return text;
}

bool QueryTool::SetColumns()
{
    try {
        m_columns = SeedColumns(*m_result, m_layout.get());
    } catch (const AppError& e) {
        showFailure(e, QString::fromUtf16(kQueryToolTitle));
        return false;
    }
    return true;
}

bool QueryTool::Save(const QString& fileName, SaveLayout layout, const QString& delimiterOrRecordType)
{
    try {
        ui::HourglassGuard hourglass; // gone before a failure's message
        if (!m_hasResult || !m_connection)
            throw AppError(errnum::ObjectClosed, QStringLiteral("Quendle"), QStringLiteral("There is no query result to save."));
        if (fileName.trimmed().isEmpty())
            throw AppError(errnum::PathFileAccessError, QStringLiteral("Quendle"), QStringLiteral("Enter the name of the file to write."));
        bxRecordset records;
        records.OpenRecordset(m_recordSource, *m_connection, m_cancelRequested);
        if (layout == SaveLayout::FixedColumns && !ColumnsFitResult(m_columns, records.recordset()))
            m_columns = SeedColumns(records.recordset(), m_layout.get());
        records.SaveToFile(fileName, int(layout), delimiterOrRecordType, m_columns, m_layout.get());
    } catch (const AppError& e) {
        if (e.number() == db::ReadOnlyExecutor::kCancelled)
            return false;
        // The NAACCR layout's own message stands alone, as users know it.
        if (e.description() == QString::fromUtf16(kNAACCRSaveError)) {
            m_prompter.msgBox(e.description(), ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        } else {
            showFailure(e, QStringLiteral("Save As"));
        }
        return false;
    }
    return true;
}

} // namespace quendle::adhoc
