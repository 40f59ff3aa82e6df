#include "platform/config/UserSettings.h"
#include "platform/process/Process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace quendle::process;
using quendle::config::UserSettings;

TEST(Process, StartsWithArgumentsPassedAsTheyAreAndDoesNotWait)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out file.txt");
    // A file name with blanks, quotes and a semicolon reaches the program as one argument.
    const QString odd = "a b;'c\"$(x)";
    Command c{"/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", odd, out}};
    ASSERT_TRUE(StartDetached(c));
    QDeadlineTimer deadline(10000);
    QByteArray got;
    while (!deadline.hasExpired()) {
        QFile f(out);
        if (f.open(QIODevice::ReadOnly) && (got = f.readAll()) == odd.toUtf8())
            break;
        QThread::msleep(20);
    }
    EXPECT_EQ(QString::fromUtf8(got), odd);
}

TEST(Process, AProgramThatCannotStartIsReported)
{
    QString error;
    EXPECT_FALSE(StartDetached(Command{"/nonexistent/editor", {"x"}}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(StartDetached(Command{}, &error));
}

TEST(Process, TextEditorComesFromTheSettingThenThePathThenXdgOpen)
{
    QTemporaryDir dir;
    UserSettings settings(dir.filePath("s.ini"));
    auto none = [](const QString&) { return QString(); };
    auto onlyMousepad = [](const QString& n) { return n == "mousepad" ? "/usr/bin/mousepad" : QString(); };

    Command c = TextEditorCommand(settings, "/reg/PRINT/report.txt", onlyMousepad);
    EXPECT_EQ(c.program, "/usr/bin/mousepad");
    EXPECT_EQ(c.arguments, QStringList{"/reg/PRINT/report.txt"});

    c = TextEditorCommand(settings, "/reg/my file.txt", none);
    EXPECT_EQ(c.program, "xdg-open");
    EXPECT_EQ(c.arguments, QStringList{"/reg/my file.txt"});
    EXPECT_TRUE(TextEditorCommand(settings, "", none).isEmpty());

    settings.SaveSetting("Programs", "TextEditor", "\"/opt/my editor/ed\" --new-window");
    c = TextEditorCommand(settings, "/reg/a;b.txt", none);
    EXPECT_EQ(c.program, "/opt/my editor/ed");
    EXPECT_EQ(c.arguments, (QStringList{"--new-window", "/reg/a;b.txt"}));
    c = TextEditorCommand(settings, "", none);
    EXPECT_EQ(c.arguments, QStringList{"--new-window"});
}
