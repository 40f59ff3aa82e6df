#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quendle::testsupport {

// The program's log (qDebug, qWarning, ...) kept while the object lives, one entry a message.
class CapturedLog {
public:
    CapturedLog()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&CapturedLog::keep);
    }
    ~CapturedLog() { qInstallMessageHandler(m_previous); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    QString text() const { return lines().join('\n'); }

private:
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    static void keep(QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; }
    QtMessageHandler m_previous = nullptr;
};

} // namespace quendle::testsupport
