#include "platform/config/PrivateFiles.h"
#include "testsupport/FileModes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quendle;
using testsupport::modeOf;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void makeFile(const QString& path, const QByteArray& bytes, QFile::Permissions mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    ASSERT_TRUE(QFile::setPermissions(path, mode));
}

// The mode of the file being written (a QSaveFile's temporary file may have no name).
mode_t modeWhileOpen(const QFileDevice& f)
{
    struct stat st {};
    return ::fstat(f.handle(), &st) == 0 ? st.st_mode & 07777 : 0;
}

constexpr QFile::Permissions kShared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

} // namespace

// Under the usual umask a file the program writes, new or replaced, plain or saved whole, ends
// up readable by its owner only; the mode holds from the moment data can be written.
TEST(PrivateOutput, FilesTheProgramWritesAreTheOwnersOnly)
{
    QTemporaryDir dir;
    const testsupport::UsualUmask umask;
    struct Case {
        const char* what;
        bool existing;
        std::function<bool(const QString& path, mode_t& modeWhileWriting)> write;
        QByteArray expected;
    };
    const auto plain = [](QIODevice::OpenMode mode) {
        return [mode](const QString& path, mode_t& during) {
            QFile f(path);
            if (!config::OpenPrivateFile(f, mode))
                return false;
            during = modeWhileOpen(f);
            return f.write("new") == 3;
        };
    };
    const auto whole = [](const QString& path, mode_t& during) {
        QSaveFile f(path);
        if (!config::OpenPrivateFile(f, QIODevice::WriteOnly))
            return false;
        during = modeWhileOpen(f); // the temporary file that becomes the target at the commit
        return f.write("new") == 3 && f.commit();
    };
    const Case cases[] = {
        {"a new file", false, plain(QIODevice::WriteOnly), "new"},
        {"a file truncated", true, plain(QIODevice::WriteOnly | QIODevice::Truncate), "new"},
        {"a file appended to", true, plain(QIODevice::WriteOnly | QIODevice::Append), "oldnew"},
        {"a new file saved whole", false, whole, "new"},
        {"a file replaced whole", true, whole, "new"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString("out%1.txt").arg(++k));
        if (c.existing)
            makeFile(path, "old", kShared);
        mode_t during = 0;
        ASSERT_TRUE(c.write(path, during));
        EXPECT_EQ(during, 0600u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(contents(path), c.expected);
    }
}

TEST(PrivateOutput, ASaveNeverCommittedLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("never.txt");
    {
        QSaveFile f(path);
        ASSERT_TRUE(config::OpenPrivateFile(f, QIODevice::WriteOnly));
        f.write("half");
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A replaced file that is never committed keeps its data.
    makeFile(path, "old", kShared);
    {
        QSaveFile f(path);
        ASSERT_TRUE(config::OpenPrivateFile(f, QIODevice::WriteOnly));
        f.write("half");
        f.cancelWriting();
        EXPECT_FALSE(f.commit());
    }
    EXPECT_EQ(contents(path), "old");
}

TEST(PrivateOutput, WhatCannotBeOpenedIsToldAndNothingElseChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString folder = dir.filePath("folder");
    const mode_t before = modeOf(folder);
    QFile plain(folder);
    EXPECT_FALSE(config::OpenPrivateFile(plain, QIODevice::WriteOnly));
    EXPECT_FALSE(plain.errorString().isEmpty());
    QSaveFile whole(folder);
    EXPECT_FALSE(config::OpenPrivateFile(whole, QIODevice::WriteOnly));
    EXPECT_FALSE(whole.errorString().isEmpty());
    EXPECT_EQ(modeOf(folder), before); // a folder in the way is not made 0600

    QFile missing(dir.filePath("no/such/folder/file.txt"));
    EXPECT_FALSE(config::OpenPrivateFile(missing, QIODevice::WriteOnly));
    QSaveFile missingWhole(dir.filePath("no/such/folder/file.txt"));
    EXPECT_FALSE(config::OpenPrivateFile(missingWhole, QIODevice::WriteOnly));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
}

TEST(PrivateOutput, AFileAWriterOpensByNameIsMadePrivateFirst)
{
    QTemporaryDir dir;
    const testsupport::UsualUmask umask;
    const QString fresh = dir.filePath("fresh.pdf");
    config::PreparePrivateFile(fresh);
    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_EQ(contents(fresh), "");

    const QString old = dir.filePath("old.pdf");
    makeFile(old, "old", kShared);
    config::PreparePrivateFile(old);
    EXPECT_EQ(modeOf(old), 0600u);
    EXPECT_EQ(contents(old), "old"); // the writer truncates it itself

    const mode_t before = modeOf(dir.path());
    config::PreparePrivateFile(dir.path());
    EXPECT_EQ(modeOf(dir.path()), before);
}
