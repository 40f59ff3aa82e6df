#include "platform/process/Process.h"

#include "platform/config/UserSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace quendle::process {

bool StartDetached(const Command& command, QString* error)
{
    if (command.isEmpty()) {
        if (error)
            *error = QStringLiteral("No program to start.");
        return false;
    }
    QProcess p;
    p.setProgram(command.program);
    p.setArguments(command.arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    if (p.startDetached())
        return true;
    if (error)
        *error = QStringLiteral("Could not start %1: %2").arg(command.program, p.errorString());
    return false;
}

Command SplitCommand(const QString& text)
{
    QStringList parts = QProcess::splitCommand(text);
    if (parts.isEmpty())
        return {};
    Command c;
    c.program = parts.takeFirst();
    c.arguments = parts;
    return c;
}

QStringList KnownTextEditors()
{
    return {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"),
            QStringLiteral("kwrite"), QStringLiteral("mousepad"), QStringLiteral("xed"),
            QStringLiteral("pluma"), QStringLiteral("leafpad")};
}

Command TextEditorCommand(const config::UserSettings& settings, const QString& file,
                          const std::function<QString(const QString&)>& findExecutable)
{
    auto find = findExecutable ? findExecutable
                               : [](const QString& name) { return QStandardPaths::findExecutable(name); };
    Command c = SplitCommand(settings.GetSetting(QString::fromUtf16(kEditorSection),
                                                 QString::fromUtf16(kEditorKey)).trimmed());
    if (c.isEmpty()) {
        for (const QString& name : KnownTextEditors()) {
            const QString found = find(name);
            if (!found.isEmpty()) {
                c.program = found;
                break;
            }
        }
    }
    if (c.isEmpty()) {
        if (file.isEmpty())
            return {};
        c.program = QStringLiteral("xdg-open");
    }
    if (!file.isEmpty())
        c.arguments << file;
    return c;
}

} // namespace quendle::process
