#include "platform/config/IniFile.h"
#include "platform/config/PrivateFiles.h"
#include "platform/config/tests/OddFiles.h"
#include "platform/dataservices/ConnectionInfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using quendle::config::IniFile;
using quendle::config::ReadProfileString;

namespace {

const QByteArray kSample =
    "; registry workstation\r\n"
    "[Servers]\r\n"
    "bxRemoteObjects = matcher.example.org \r\n"
    "[RegDB]\r\n"
    "RegDBMode=Client Server\r\n"
    "MainDB=Driver=PostgreSQL;Server=db1;Port=5432;Database=Cases;User=reg\r\n"
    "[ Databases ]\n"
    "Control=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Quendle\\mdbs\\control.mdb\n"
    "Catvals=\"  quoted, with comma  \"\n"
    "Fennick='single'\n"
    "Half=\"open only\n"
    "Percent=100%;a,b\\c\n"
    "Empty=\n"
    "NoEquals\n"
    "Catvals=second copy is ignored\n"
    "[regdb]\n"
    "Other=from a second section of the same name\n";

} // namespace

TEST(IniFile, ReadsValuesWithTheProfileReaderRules)
{
    const IniFile ini = IniFile::fromBytes(kSample);
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char* expected;
    };
    const Case cases[] = {
        {u"Servers", u"bxRemoteObjects", "matcher.example.org"},        // blanks around dropped
        {u"SERVERS", u"BXREMOTEOBJECTS", "matcher.example.org"},        // names in any case
        {u"regdb", u"regdbmode", "Client Server"},
        {u"RegDB", u"MainDB", "Driver=PostgreSQL;Server=db1;Port=5432;Database=Cases;User=reg"},
        {u"Databases", u"Control", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Quendle\\mdbs\\control.mdb"},
        {u"Databases", u"Catvals", "  quoted, with comma  "},            // one pair of quotes removed
        {u"Databases", u"Fennick", "single"},
        {u"Databases", u"Half", "\"open only"},                          // unmatched quote kept
        {u"Databases", u"Percent", "100%;a,b\\c"},                       // verbatim
        {u"Databases", u"Empty", ""},
        {u"Databases", u"NoEquals", ""},
        {u"RegDB", u"Other", "(default)"},                               // first section only
        {u"Missing", u"Key", "(default)"},
        {u"RegDB", u"Missing", "(default)"},
    };
    for (const Case& c : cases) {
        const QString got = ini.readString(QStringView(c.section), QStringView(c.key), "(default)");
        EXPECT_EQ(got, QString::fromUtf8(c.expected))
            << QString::fromUtf16(c.section).toStdString() << "/" << QString::fromUtf16(c.key).toStdString();
    }
}

TEST(IniFile, DefaultLosesTrailingBlanksAndValuesAreCutToTheBuffer)
{
    const IniFile ini = IniFile::fromBytes("[S]\nLong=" + QByteArray(300, 'x') + "\n");
    EXPECT_EQ(ini.readString(u"S", u"Nope", "  Not Available  "), "  Not Available");
    EXPECT_EQ(ini.readString(u"S", u"Long").size(), 254); // a 255-character buffer holds 254 and the end mark
    EXPECT_EQ(ini.readString(u"S", u"Long", {}, 10), "xxxxxxxxx");
    EXPECT_EQ(ini.readString(u"S", u"Nope", "abcdef", 4), "abc");
}

TEST(IniFile, MissingFileGivesDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quendle.ini");
    EXPECT_FALSE(IniFile(path).exists());
    EXPECT_EQ(ReadProfileString(path, u"RegDB", u"RegDBMode", "Not Available"), "Not Available");
    EXPECT_EQ(ReadProfileString(path, u"Databases", u"Fennick"), "");
}

TEST(IniFile, ReadsWindows1252Bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quendle.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Report]\r\nName=Registre du Qu\xE9" "bec\r\n");
    f.close();
    EXPECT_EQ(ReadProfileString(path, u"report", u"name"), QString::fromUtf16(u"Registre du Québec"));
}

TEST(IniFile, ReadsUtf8FilesWrittenOnLinux)
{
    const QString name = QString::fromUtf16(u"/home/josé/Registre du Québec €");
    EXPECT_EQ(IniFile::fromBytes("[RegDB]\nMainDB=" + name.toUtf8() + "\n").readString(u"RegDB", u"MainDB"), name);
    EXPECT_EQ(IniFile::fromBytes("\xEF\xBB\xBF[RegDB]\nMainDB=x\n").readString(u"RegDB", u"MainDB"), "x");
    // Windows-1252 bytes that happen not to be valid UTF-8 stay Windows-1252
    EXPECT_EQ(IniFile::fromBytes("[S]\nK=\xC9t\xE9\n").readString(u"S", u"K"), QString::fromUtf16(u"Été"));
}

TEST(ConnectionInfo, ReadsMainDbOfRegDbVerbatim)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quendle.ini");
    quendle::dataservices::ConnectionInfo missing(path);
    EXPECT_EQ(missing.ConnectionString(), "");

    const QString longString = "Driver=SQLite;Database=/data/" + QString(400, 'd') + "/cases.sqlite";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[RegDB]\nmaindb = " + longString + "\n").toLatin1());
    f.close();
    EXPECT_EQ(quendle::dataservices::ConnectionInfo(path).ConnectionString(), longString);
}

// Only a regular file of bounded size is read: a FIFO would block the start for good, a link to
// a device like /dev/zero would never end.
TEST(IniFile, ReadsOnlyRegularFilesOfBoundedSize)
{
    QTemporaryDir dir;
    const OddFiles odd(dir);
    ASSERT_TRUE(odd.made);
    const QString big = dir.filePath("big.ini");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[RegDB]\nMainDB=x\n");
        ASSERT_TRUE(f.resize(quendle::config::kMaxSettingsFileSize + 1));
    }
    const QString folder = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString good = dir.filePath("good.ini");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[RegDB]\nMainDB=x\n");
    }
    const QString linkToGood = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(good, linkToGood));

    struct Case {
        QString path;
        bool read;
        const char* error;
    };
    const Case cases[] = {
        {odd.fifo, false, "not a regular file"},
        {odd.zero, false, "not a regular file"},
        {folder, false, "not a regular file"},
        {big, false, "larger than 1 MB"},
        {dir.filePath("missing.ini"), false, ""},
        {good, true, ""},
        {linkToGood, true, ""}, // a link to a regular file is fine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const IniFile ini(c.path);
        EXPECT_EQ(ini.exists(), c.read);
        EXPECT_EQ(ini.error(), QString(c.error));
        EXPECT_EQ(ini.readString(u"RegDB", u"MainDB", "none"), c.read ? "x" : "none");
        EXPECT_EQ(ReadProfileString(c.path, u"RegDB", u"MainDB", "none"), c.read ? "x" : "none");
    }
}

TEST(PrivateFiles, FoldersAre0700AndFiles0600WhateverTheUmask)
{
    QTemporaryDir dir;
    const mode_t old = ::umask(022);
    QStringList made;
    QString error;
    const bool ok = quendle::config::MakePrivatePath(dir.filePath("a/b/c"), &made, &error);
    const bool fileMade = quendle::config::CreatePrivateFile(dir.filePath("a/b/c/f"), &error);
    const bool again = quendle::config::CreatePrivateFile(dir.filePath("a/b/c/f"));
    ::umask(old);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(made, (QStringList{dir.filePath("a"), dir.filePath("a/b"), dir.filePath("a/b/c")}));
    for (const QString& folder : made) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
    EXPECT_TRUE(fileMade);
    EXPECT_FALSE(again); // an existing file is never taken over
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("a/b/c/f")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Existing folders are neither listed nor changed; a file in the way is an error.
    made.clear();
    EXPECT_TRUE(quendle::config::MakePrivatePath(dir.filePath("a/b"), &made));
    EXPECT_TRUE(made.isEmpty());
    EXPECT_FALSE(quendle::config::MakePrivatePath(dir.filePath("a/b/c/f/g"), &made, &error));
    EXPECT_TRUE(made.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
