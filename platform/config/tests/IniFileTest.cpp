#include "platform/config/IniFile.h"
#include "platform/dataservices/ConnectionInfo.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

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
