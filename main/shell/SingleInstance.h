#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace quendle::core {

// One running Quendle per user and program folder. The first instance takes the name with a
// lock file and listens on a local socket of that name; a later start asks it to bring its
// window to the front and then ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key: names the lock file and the socket; every instance of one user and program folder
    // must use the same. A key that is not a full path is taken in the user's runtime folder.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The default key: the application title, the user and the program folder's canonical path
    // (a symbolic link to the folder gives the same key).
    static QString defaultKey(const QString& programFolder);

    enum class Start {
        First,        // this instance is the first: it holds the name and listens
        OtherRunning, // a first instance answered and was asked to show itself; end now
        Failed,       // the name could not be taken nor the holder reached; see errorString()
    };
    // ActivatePrevInstance.
    Start activatePrevInstance(int timeoutMs = 1000);
    const QString& errorString() const { return m_error; }

    // The socket's full name and the lock file's path.
    const QString& serverName() const { return m_serverName; }
    QString lockFilePath() const { return m_serverName + QStringLiteral(".lock"); }

    // Runs between the first look for a running instance and taking the name (tests race a
    // second start into that gap).
    void setBeforeTakingName(std::function<void()> hook) { m_beforeTakingName = std::move(hook); }

    // The window raised when a later start asks (the logon window, then the main window).
    void setWindow(QWidget* window) { m_window = window; }

    // Restores a window from an icon and brings it to the front.
    static void raiseWindow(QWidget* window);

signals:
    void activationRequested();

private:
    bool askRunning(int timeoutMs) const;
    void onConnection();

    QString m_serverName;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
    std::function<void()> m_beforeTakingName;
};

} // namespace quendle::core
