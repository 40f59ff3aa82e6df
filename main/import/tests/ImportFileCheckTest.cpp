/*
 * Tests the two checks run on a file before it is imported: CheckImportFile for NAACCR abstract
 * files against the version "A", and CheckFile for the special D, M and H files. Each table row
 * writes its bytes to a new file in the temporary folder and runs the check. A passing row
 * compares the facts found: record count, framing, type, project flag and, for NAACCR files, their
 * display texts. A refused row compares the title, the message's start and its fixed ending.
 * Framing is 1 for records without line ends and 2 for records ending in CR LF.
 */
#include "main/import/ImportFileCheck.h"

#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::import;

namespace {

// Records of 40 characters: type at 1, version at 2, project ids at 3-22.
class FileCheckTest : public ::testing::Test {
protected:
    dataobjects::NAACCRInfo layout =
        dataobjects::testkit::LayoutBuilder().field(9100, "AbsRefID", 10).recordLengths(40, 36, 35).build();
    QTemporaryDir dir;

    // Worked example: record("A") gives "AA", then 20 spaces, then 18 dots, 40 characters in all.
    // leftJustified only pads and never cuts, so a projects text longer than 20 characters would
    // make a longer record.
    static QString record(const QString& type, const QString& projects = {}, const QString& version = "A")
    {
        return (type + version + projects.leftJustified(20, ' ')).leftJustified(40, '.');
    }
    QString write(const QByteArray& bytes)
    {
        // The counter is static, so it keeps counting across tests. Every call therefore writes
        // file1, file2 and so on, and never overwrites a file written earlier.
        static int n = 0;
        const QString path = dir.filePath(QString("file%1").arg(++n));
        dataobjects::testkit::writeRecordFile(path, bytes);
        return path;
    }
};

struct CheckCase {
    const char* name;
    QByteArray bytes;
    QString refusal;        // the message's start; empty: passes
    // The loops choose between pass and refusal by whether title is empty. For a passing row,
    // refusal is left empty.
    QString title;
    std::int32_t count = 0;
    int framing = 0;
    QString type;
    bool projects = false;
};

// Frames the record texts into one byte array; crlf chooses whether a CR LF follows each record.
QByteArray recs(const QStringList& r, bool crlf)
{
    return dataobjects::testkit::frameRecords(r, crlf);
}

TEST_F(FileCheckTest, NaaccrFileCheckTable)
{
    const QString a = record("A");
    // "a 7 among the project ids" puts "000000070" at positions 3-22, which is enough to set the
    // project flag; twenty zeros are not. chopped(2) removes the last CR LF, so the last record
    // comes up short and the file fails the length check. An empty file has no version letter,
    // which is why its message shows an empty version between "number" and "in".
    const std::vector<CheckCase> cases = {
        {"three records without line ends", recs({a, a, a}, false), {}, {}, 3, 1, "A"},
        {"three records with CR LF", recs({a, a, a}, true), {}, {}, 3, 2, "A"},
        {"lower-case type passes upper-cased", recs({record("i")}, true), {}, {}, 1, 2, "I"},
        {"type C measured by the A length", recs({record("C"), record("C")}, false), {}, {}, 2, 1, "C"},
        {"a 7 among the project ids", recs({record("A", "000000070")}, true), {}, {}, 1, 2, "A", true},
        {"zeros only are no project ids", recs({record("A", "00000000000000000000")}, true), {}, {}, 1, 2, "A"},
        {"wrong version", recs({record("A", {}, "B")}, true), "Invalid version number B in ", "Import", 0, 0, {}},
        {"lower-case version", recs({record("A", {}, "a")}, true), "Invalid version number a in ", "Import", 0, 0, {}},
        {"bad type letter", recs({record("X")}, true), "", "Import", 0, 0, {}},
        {"type I of its own length", QByteArray("IA").append(QByteArray(33, 0x2e)).append("\r\n"), "", "Import", 0, 0, {}},
        {"last record without CR LF", recs({a, a}, true).chopped(2), "", "Import", 0, 0, {}},
        {"LF alone after a record", (a + "\n" + a + "\n").toLatin1(), "", "Import", 0, 0, {}},
        {"empty file", QByteArray(), "Invalid version number  in ", "Import", 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        // "A" is the version every record's second character must equal.
        const FileFacts f = CheckImportFile(path, layout, "A");
        if (c.title.isEmpty()) {
            ASSERT_FALSE(f.refused) << f.message.toStdString();
            EXPECT_EQ(f.totalRecords, c.count);
            EXPECT_EQ(f.framing, c.framing);
            // The display texts carry padding: the type and total end in a space ("A ", "3 "),
            // while Yes and No start with one.
            EXPECT_EQ(f.typeText(), c.type + " ");
            EXPECT_EQ(f.totalText(), QString::number(c.count) + " ");
            EXPECT_EQ(f.crlfText(), c.framing == 2 ? " Yes" : " No");
            EXPECT_EQ(f.projectText(), c.projects ? " Yes" : " No");
        } else {
            EXPECT_TRUE(f.refused);
            EXPECT_EQ(f.title, c.title);
            EXPECT_TRUE(f.message.startsWith(c.refusal)) << f.message.toStdString();
            EXPECT_TRUE(f.message.endsWith("Can not import this file.")) << f.message.toStdString();
        }
    }
    // The table gives an empty start for these two refusals, so their particular endings are
    // checked here instead.
    const FileFacts bad = CheckImportFile(write(recs({record("X")}, true)), layout, "A");
    EXPECT_TRUE(bad.message.endsWith(" does not identify a valid NAACCR record type (A,I, or C).  Can not import this file."));
    const FileFacts shortFile = CheckImportFile(write(recs({a, a}, true).chopped(2)), layout, "A");
    EXPECT_TRUE(shortFile.message.endsWith(" has wrong length for record size.  Can not import this file."));
}

// A missing file is refused before any record is read, with its own message, the title "Quendle
// Import" and the Information icon, not the "Import" title used for refusals of a file's contents.
TEST_F(FileCheckTest, AMissingFileIsNamedUnderItsOwnTitle)
{
    const QString path = dir.filePath("nothing");
    const FileFacts f = CheckImportFile(path, layout, "A");
    EXPECT_TRUE(f.refused);
    EXPECT_EQ(f.message, path + " does not exist. Please select another file for import.");
    EXPECT_EQ(f.title, "Quendle Import");
    EXPECT_EQ(f.icon, ui::Icon::Information);
}

TEST_F(FileCheckTest, SpecialFileCheckTable)
{
    const std::vector<CheckCase> cases = {
        {"three D records without line ends", recs({record("D"), record("D"), record("D")}, false), {}, {}, 3, 1, "D"},
        {"M records with CR LF", recs({record("M"), record("M")}, true), {}, {}, 2, 2, "M"},
        {"one record without a line end", recs({record("H")}, false), {}, {}, 1, 1, "H"},
        {"later letters are not read", recs({record("D"), record("M"), record("H")}, true), {}, {}, 3, 2, "D"},
        {"a 3 among the project ids", recs({record("H", "  3")}, true), {}, {}, 1, 2, "H", true},
        {"lower-case d", recs({record("d")}, true), "Invalid import type identifier 'd' in ", "Import", 0, 0, {}},
        {"empty file", QByteArray(), "Invalid import type identifier ' ' in ", "Import", 0, 0, {}},
        {"last record without CR LF", recs({record("D"), record("D")}, true).chopped(2), "", "Import", 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // CheckFile takes no version, and only the first record's letter sets the type ("later
        // letters are not read").
        const FileFacts f = CheckFile(write(c.bytes), layout);
        if (c.title.isEmpty()) {
            ASSERT_FALSE(f.refused) << f.message.toStdString();
            EXPECT_EQ(f.totalRecords, c.count);
            EXPECT_EQ(f.framing, c.framing);
            EXPECT_EQ(f.type, c.type);
            EXPECT_EQ(f.projectIds, c.projects);
        } else {
            EXPECT_TRUE(f.refused);
            EXPECT_EQ(f.title, c.title);
            EXPECT_TRUE(f.message.startsWith(c.refusal)) << f.message.toStdString();
            EXPECT_TRUE(f.message.endsWith("This file can not be imported.")) << f.message.toStdString();
        }
    }
    const QString gone = dir.filePath("gone");
    // A path that cannot be opened ends in "File import terminated.", not in the usual "can not be
    // imported" ending.
    EXPECT_EQ(CheckFile(gone, layout).message, "Unable to open " + gone + ".  File import terminated.");
    EXPECT_EQ(SpecialTypeDescription("M"), "Tumor Summary Import");
}

} // namespace
