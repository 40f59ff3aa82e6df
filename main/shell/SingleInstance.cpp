#include "main/shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace quendle::core {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");

// The folder's canonical path; for a folder not made yet, its nearest existing parent's
// canonical path followed by the rest.
QString canonicalFolder(const QString& folder)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList rest;
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        rest.prepend(QFileInfo(existing).fileName());
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    rest.prepend(canonical.isEmpty() ? existing : canonical);
    return QDir::cleanPath(rest.join(u'/'));
}

QString lockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::PermissionError: return QStringLiteral("no permission to create it");
    case QLockFile::UnknownError: return QStringLiteral("it could not be created");
    case QLockFile::LockFailedError: return QStringLiteral("another start holds it");
    case QLockFile::NoError: break;
    }
    return {};
}

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    // The user's runtime folder is the user's alone: nobody else can take or fake the name.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    m_serverName = QDir::isAbsolutePath(key) ? key : QDir(folder).filePath(key);
}

SingleInstance::~SingleInstance()
{
    // Stop listening before the lock goes, so that the next holder finds no live socket.
    delete m_server;
}

QString SingleInstance::defaultKey(const QString& programFolder)
{
    const QByteArray who = qgetenv("USER") + '|' + canonicalFolder(programFolder).toUtf8();
    return QStringLiteral("Quendle-") +
           QString::fromLatin1(QCryptographicHash::hash(who, QCryptographicHash::Sha256).toHex().left(16));
}

bool SingleInstance::askRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::Start SingleInstance::activatePrevInstance(int timeoutMs)
{
    m_error.clear();
    if (askRunning(timeoutMs))
        return Start::OtherRunning;
    if (m_beforeTakingName)
        m_beforeTakingName();

    // The lock file decides who may listen: only its holder, so two racing starts cannot both
    // run. A lock left by a process that is gone is taken over; a live holder's never (its
    // age says nothing: the program runs for days).
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    m_lock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    while (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("Quendle could not take the lock file %1: %2.")
                          .arg(QDir::toNativeSeparators(lockFilePath()), lockErrorText(m_lock->error()));
            return Start::Failed;
        }
        // The holder listens right after taking the lock: ask it.
        if (askRunning(100))
            return Start::OtherRunning;
        if (waited.elapsed() > timeoutMs) {
            m_error = QStringLiteral("Quendle is already starting for this data folder but does not answer. "
                                     "Try again in a moment.");
            return Start::Failed;
        }
    }

    // The name is ours now: a socket left by a program that ended without closing can go.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        m_error = QStringLiteral("Quendle could not listen on %1: %2.")
                      .arg(QDir::toNativeSeparators(m_serverName), m_server->errorString());
        delete m_server;
        m_server = nullptr;
        m_lock->unlock();
        return Start::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return Start::First;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains("activate")) {
                raiseWindow(m_window);
                emit activationRequested();
            }
        });
    }
}

void SingleInstance::raiseWindow(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace quendle::core
