#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

namespace quendle::core {

// One running Quendle per user and program folder. The first instance listens on a local
// socket; a later start asks it to bring its window to the front and then ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key: names the socket; every instance of one user and program folder must use the same.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The default key: the application title, the user and the program folder.
    static QString defaultKey(const QString& programFolder);

    // ActivatePrevInstance: true when a first instance answered (it was asked to show its
    // window; this instance must end now). False: this instance is the first and now listens.
    bool activatePrevInstance(int timeoutMs = 1000);

    // The window raised when a later start asks (the logon window, then the main window).
    void setWindow(QWidget* window) { m_window = window; }

    // Restores a window from an icon and brings it to the front.
    static void raiseWindow(QWidget* window);

signals:
    void activationRequested();

private:
    void onConnection();

    QString m_key;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
};

} // namespace quendle::core
