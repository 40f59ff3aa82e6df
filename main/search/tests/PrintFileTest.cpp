/*
 * Tests the print text. It covers wrapping at 65 characters, prompt-and-value lines and notes
 * lines, and code labels looked up in a validation table cache. It also checks the golden text of
 * patient and tumour summaries and of abstracts. Finally it checks that writePrintFile replaces an
 * older longer file with CRLF lines and mode 0600, and throws AppError when the directory is
 * missing.
 */
#include "main/lookups/ValidationTables.h"
#include "main/search/PrintFile.h"
#include "main/search/tests/PrintCaseFixture.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "testsupport/FileModes.h"
#include "testsupport/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::search;
using dataobjects::testkit::LayoutBuilder;

namespace {

TEST(PrintFileLines, WrappingRule)
{
    // Exactly fills the 65-character width, so it prints unbroken.
    const QString a65(65, u'a');
    const struct {
        QString text;
        int indent;
        QStringList lines;
    } cases[] = {
        {"Sex: 1", 6, {"Sex: 1"}},
        {a65, 6, {a65}},
        {a65 + "b", 6, {a65 + "-", "      b"}},
        {a65 + " b", 6, {a65, "       b"}},
        // Continuation pieces of 65 - indent characters, each marked where it cuts a word.
        {a65 + QString(60, u'b') + "cc", 6, {a65 + "-", "      " + QString(59, u'b') + "-", "      bcc"}},
        {a65 + QString(59, u'b') + " c", 6, {a65 + "-", "      " + QString(59, u'b'), "       c"}},
        // An indent that leaves no room still moves on one character at a time.
        {a65 + "xy", 70, {a65 + "-", QString(70, u' ') + "x-", QString(70, u' ') + "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapPrintLine(c.text, c.indent), c.lines) << c.text.toStdString();
}

TEST(PrintFileLines, FieldAndNotesLines)
{
    // Prompts are trimmed and joined to values by ": ".
    EXPECT_EQ(printFieldLines(" Sex ", QString("2")), QStringList{"Sex: 2"});
    // A missing or empty value prints as "***", while a blank value trims away to the bare prompt.
    EXPECT_EQ(printFieldLines("Sex", std::nullopt), QStringList{"Sex: ***"});
    EXPECT_EQ(printFieldLines("Sex", QString("")), QStringList{"Sex: ***"});
    EXPECT_EQ(printFieldLines("Sex", QString("   ")), QStringList{"Sex:"});
    // "Name: " is 6 characters, so 59 x's fill the 65 columns before the hyphen. The continuation
    // starts one column right of the value, at column 7.
    EXPECT_EQ(printFieldLines("Name", QString(60, u'x') + "yz"),
              (QStringList{"Name: " + QString(59, u'x') + "-", "       xyz"}));
    EXPECT_EQ(printNotesLines(std::nullopt), QStringList{"[ NOTES ]:"});
    // The line is trimmed only at its end: the note's leading spaces remain, and a missing note
    // leaves "[ NOTES ]:".
    EXPECT_EQ(printNotesLines(QString("  seen twice  ")), QStringList{"[ NOTES ]:   seen twice"});
}

TEST(PrintFileLines, CategoryValues)
{
    // A hand-built cache: table 0 serves item 220 over rows 1 to 3, and two of those rows share
    // code "2".
    core::ValidationTableCache cache;
    cache.TableCount = 1;
    cache.TableItemNo[0] = 220;
    cache.TableFirstRow[0] = 1;
    cache.TableRowCount[0] = 3;
    cache.RowCode[1] = "1";
    cache.RowLabel[1] = "Male";
    cache.RowCode[2] = "2";
    cache.RowLabel[2] = "Female";
    cache.RowCode[3] = "2";
    cache.RowLabel[3] = "Female (later row)";
    // The value is trimmed before lookup. When codes repeat, the later row's label wins.
    EXPECT_EQ(CategoryValue(220, " 1 ", cache), " (Male)");
    EXPECT_EQ(CategoryValue(220, "2", cache), " (Female (later row))");
    // An unknown code or an item with no table gives an empty string.
    EXPECT_EQ(CategoryValue(220, "7", cache), "");
    EXPECT_EQ(CategoryValue(160, "1", cache), "");
    EXPECT_EQ(CategoryValue(220, "01", cache), ""); // codes of other tables are compared as they stand

    // The reporting facility: its code with any leading zeros names it.
    cache.TableCount = 2;
    cache.TableItemNo[1] = 540;
    cache.TableName[1] = "HOSPCODES";
    // The facility table's rows compare after leading zeros are dropped. So "0000000101" matches
    // "101", "0000000102" matches "000000000000102", and all zeros matches "0". "1010" does not
    // match "101".
    cache.TableFirstRow[1] = 4;
    cache.TableRowCount[1] = 3;
    cache.RowCode[4] = "101";
    cache.RowLabel[4] = "Imported Hospital";
    cache.RowCode[5] = "000000000000102";
    cache.RowLabel[5] = "Added Hospital";
    cache.RowCode[6] = "0";
    cache.RowLabel[6] = "Zero Clinic";
    EXPECT_EQ(CategoryValue(540, "0000000101", cache), " (Imported Hospital)");
    EXPECT_EQ(CategoryValue(540, "0000000102", cache), " (Added Hospital)");
    EXPECT_EQ(CategoryValue(540, "0000000000", cache), " (Zero Clinic)");
    EXPECT_EQ(CategoryValue(540, "1010", cache), "");
}

class PrintFileTest : public quendle::search::testing::PrintCaseDb {};

TEST_P(PrintFileTest, CaseSummaries)
{
    // Patient 57 and all of its tumours, printed as one patient summary followed by a tumour
    // summary for each.
    auto patient = factory->GetPatient(57);
    auto tumors = factory->GetTumors(-1, 57);
    FormatSummaries(tumors.get(), patient.get(), layout->FieldCount(), sink());
    // Fields print in layout order. The date shows as MM/DD/YYYY, the long street wraps under its
    // value, and each summary ends with a blank line and an END marker.
    const QStringList golden{
        "Patient Summary",
        "Name: SMITH,ANN  -  Case ID: 57",
        "",
        "Name--Last: SMITH",
        "Date of Birth: 01/31/1965",
        "Addr at DX--No & Street: 1234 NORTH MAIN STREET APARTMENT 56 BUIL-",
        "                          DING C REAR ENTRANCE",
        "NAMEX: SMITH,ANN",
        "[ NOTES ]: moved away",
        "",
        ">>> END OF Patient Summary <<<",
        "Tumor Summary for SMITH,ANN  -  Case ID: 57",
        "Tumor Sequence: 00  -  Primary Site: C509",
        "",
        "Sequence Number--Central: 00",
        "Primary Site: C509",
        "[ NOTES ]:",
        "",
        ">>> END OF Tumor Summary <<<",
        "Tumor Summary for SMITH,ANN  -  Case ID: 57",
        "Tumor Sequence: 01  -  Primary Site: ",
        "",
        "Sequence Number--Central: 01",
        "Primary Site: ***",
        "[ NOTES ]:",
        "",
        ">>> END OF Tumor Summary <<<",
    };
    EXPECT_EQ(lines, golden);

    // A tumour printed without its patient: no name in its heading.
    lines.clear();
    // Tumour 2 alone, with no patient: its heading's name is blank, but the case id still comes
    // from the tumour's patient.
    auto one = factory->GetTumors(2, -1);
    FormatSummaries(one.get(), nullptr, layout->FieldCount(), sink());
    EXPECT_EQ(lines.value(0), "Tumor Summary for   -  Case ID: 57");
}

TEST_P(PrintFileTest, AbstractsAndTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Brixabst.PRT");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A longer earlier file shows that the new print truncates rather than overwrites in place.
    old.write("an earlier printout that is much longer than the new one ................................");
    old.close();
    dataobjects::Criteria both;
    // Both abstracts, in id order, so the filed one prints first.
    both.conditions.push_back({"AbsRefID", dataobjects::Criterion::Op::In, {}, QVariantList{101, 102}});
    both.orderBy << "AbsRefID";
    auto abstracts = factory->GetAbstracts(-1, -1, -1, both);
    std::vector<int> progress;
    {
        // Even under the usual umask the file is created readable by its owner only.
        const testsupport::UsualUmask umask;
        writePrintFile(path, [&](const PrintLineSink& s) {
            FormatAbstracts(*abstracts, layout->FieldCount(), s, [&](int p) { progress.push_back(p); });
        });
    }
    // One step per abstract, 0 then 50, reaching 100, and a final 100 at the end.
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100, 100}));
    EXPECT_EQ(testsupport::modeOf(path), 0600u);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every positioned field prints for each abstract, "***" where it holds no value. The heading
    // gives the abstract id, tumour sequence and hospital id.
    const QByteArray golden = "Name: SMITH,ANN  -  Case ID: 57\r\n"
                              "Abstract ID: 101  -  Tumor Sequence: 00  -  Hospital ID: 0000000012\r\n"
                              "\r\n"
                              "Text--Remarks: ***\r\n"
                              "RECTYPE: ***\r\n"
                              "NAACCRRecVer: ***\r\n"
                              "Name--Last: SMITH\r\n"
                              "Date of Birth: ***\r\n"
                              "Sequence Number--Central: 00\r\n"
                              "Primary Site: ***\r\n"
                              "Reporting Facility: 0000000012\r\n"
                              "Addr at DX--No & Street: 1234 NORTH MAIN STREET APARTMENT 56 BUIL-\r\n"
                              "                          DING C REAR ENTRANCE\r\n"
                              "\r\n"
                              ">>> END OF ABSTRACT <<<\r\n"
                              // Not filed in a case: the name alone.
                              "Name: DOE,JOHN\r\n"
                              "Abstract ID: 102  -  Tumor Sequence:   -  Hospital ID: \r\n"
                              "\r\n"
                              "Text--Remarks: ***\r\n"
                              "RECTYPE: ***\r\n"
                              "NAACCRRecVer: ***\r\n"
                              "Name--Last: ***\r\n"
                              "Date of Birth: ***\r\n"
                              "Sequence Number--Central: ***\r\n"
                              "Primary Site: ***\r\n"
                              "Reporting Facility: ***\r\n"
                              "Addr at DX--No & Street: ***\r\n"
                              "\r\n"
                              ">>> END OF ABSTRACT <<<\r\n";
    EXPECT_EQ(QString::fromLatin1(f.readAll()), QString::fromLatin1(golden));

    // A missing directory raises AppError rather than creating it.
    EXPECT_THROW(writePrintFile(dir.filePath("missing/Brixabst.PRT"), [](const PrintLineSink&) {}), AppError);
}

QUENDLE_DB_TEST(PrintFileTest);

} // namespace
