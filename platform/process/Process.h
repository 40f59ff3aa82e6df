#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace quendle::config {
class UserSettings;
}

namespace quendle::process {

struct Command {
    QString program;
    QStringList arguments;
    bool isEmpty() const { return program.isEmpty(); }
};

// Starts the program with its arguments, each passed as it is (never through a shell), and does
// not wait for it. False when it could not be started; error (when given) then says why.
bool StartDetached(const Command& command, QString* error = nullptr);

// Splits a command text into program and arguments by the quoting rules of QProcess::splitCommand
// (blanks separate, double quotes group); nothing else is interpreted.
Command SplitCommand(const QString& text);

// The per-user setting that names the text editor: section "Programs", key "TextEditor"; its
// value is a command text (SplitCommand), the file to open is added as one more argument.
inline constexpr char16_t kEditorSection[] = u"Programs";
inline constexpr char16_t kEditorKey[] = u"TextEditor";

// Editors looked for on the PATH, in order, when the setting is empty.
QStringList KnownTextEditors();

// The command that opens file (empty: the editor alone) in the text editor:
// 1. the setting, when not blank;
// 2. otherwise the first of KnownTextEditors() that findExecutable finds;
// 3. otherwise xdg-open with the file (no command when there is no file).
// findExecutable defaults to QStandardPaths::findExecutable.
Command TextEditorCommand(const config::UserSettings& settings, const QString& file,
                          const std::function<QString(const QString&)>& findExecutable = {});

} // namespace quendle::process
