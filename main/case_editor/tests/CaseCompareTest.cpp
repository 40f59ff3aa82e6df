/*
 * Tests the field comparison between two case grids. RunComparison sorts rows by layout index into
 * matched and unmatched grids and a list of titles blank on both sides, with headings and a title.
 * The results then become file lines, pages of at most 61 lines under four blank ones, a
 * Windows-1252 CR LF print file compared with a golden copy, and a print job on a recording
 * surface. The print tests cover the long-job guard while printing, the text's column, font and
 * paper, and the refusal shown for a missing printer, an empty file or a failing job.
 */
#include "main/case_editor/CaseCompare.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/print/RecordingPrintSurface.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/FileModes.h"
#include "testsupport/SourcePath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace quendle::case_editor {
namespace {

namespace C = core::FieldGridColumn;

dataobjects::NAACCRInfo compareLayout()
{
    return dataobjects::testkit::LayoutBuilder()
        .field(1010, "Alpha", 4).title("Alpha Title")
        .field(1020, "Beta", 4).title("Beta Title")
        .field(1030, "Gamma", 4).title("Gamma Title")
        .field(1040, "Delta", 4).title("Delta Title")
        .field(1050, "Eps", 4).title("Eps Title")
        .build();
}

const dataobjects::NAACCRInfo& layout()
{
    // The layout is built once and kept, so every grid in these tests finds the same indexes.
    static const auto info = compareLayout();
    return info;
}

// A field grid of (n, value) rows for the fields of item 1000 + 10 n (n = 6: an index no grid has).
core::FieldGrid fieldGrid(const QString& name, const std::vector<std::pair<int, QString>>& rows)
{
    core::FieldGrid g(name, 1, C::Count, 1, 1);
    for (const auto& [n, value] : rows) {
        const int item = 1000 + 10 * n;
        // For example n = 3 gives item 1030 and Gamma's index, while n = 6 gives index 499, which
        // no layout field has.
        const int index = n == 6 ? 499 : layout().IndexOfItem(item);
        g.addRow({QStringLiteral("F%1").arg(n), value, QString::number(item), QString::number(index), "0", ""});
    }
    return g;
}

struct Compared {
    // The two grids are declared before result, so they exist when result is built over them.
    core::FieldGrid unmatched{"grdUnMatch", 1, 5, 0, 0};
    core::FieldGrid matched{"grdmatch", 1, 5, 0, 0};
    CompareResult result{unmatched, matched, {}, {}};
};

TEST(CaseCompare, SortsFieldsIntoGroupsByIndex)
{
    const auto& info = layout();
    // Grid B in another order; index 5 only in B, index 4 only in A.
    const auto a = fieldGrid("GridNum1", {{1, " 12"}, {2, "abc"}, {3, ""}, {4, "x"}, {6, "  "}});
    const auto b = fieldGrid("GridNum2", {{5, "only"}, {3, " "}, {2, "ABC"}, {1, "12 "}});
    Compared c;
    std::vector<int> progress;
    RunComparison({CompareOpener::UpdateCase, {&a, 1, "Patient"}, {&b, 2, "Tumor 01"}, 7}, info, c.result,
                  [&](int p) { progress.push_back(p); });
    // Row 0 of each grid is its heading, so two rows means the heading plus one field.
    ASSERT_EQ(c.matched.rows(), 2);
    EXPECT_EQ(c.matched.text(1, 0), "Alpha");
    EXPECT_EQ(c.matched.text(1, 1), "12");
    EXPECT_EQ(c.matched.text(1, 3), "Alpha Title");
    EXPECT_EQ(c.matched.text(1, 4), "1010");
    ASSERT_EQ(c.unmatched.rows(), 2);
    EXPECT_EQ(c.unmatched.text(1, 1), "abc");
    EXPECT_EQ(c.unmatched.text(1, 2), "ABC");
    EXPECT_EQ(c.result.missing, QStringList{"Gamma Title"});
    EXPECT_EQ(c.matched.text(0, 1), " G1 - [Field Value]");
    EXPECT_EQ(c.matched.text(0, 2), " G2 - [Field Value]");
    EXPECT_EQ(c.unmatched.fixedRows(), 1);
    EXPECT_EQ(c.result.title, "Comparison between Patient and Tumor 01");
    EXPECT_EQ(progress.back(), 100);
}

// When the matched group is empty the grid keeps only its heading row with no fixed rows, and the
// pending grid's heading has no G number.
TEST(CaseCompare, EmptyGroupKeepsHeadingOnlyAndPendingHeading)
{
    const auto& info = layout();
    const auto a = fieldGrid("grdPending", {{1, "1"}});
    const auto b = fieldGrid("GridNum3", {{1, "1"}});
    Compared c;
    RunComparison({CompareOpener::Pending, {&a, 0, "Pending"}, {&b, 3, "Abs"}, 9}, info, c.result);
    EXPECT_EQ(c.unmatched.rows(), 1);
    EXPECT_EQ(c.unmatched.fixedRows(), 0);
    EXPECT_EQ(c.unmatched.text(0, 1), " [ Pending Grid ] ");
    EXPECT_EQ(c.unmatched.text(0, 2), " G3 - [Field Value]");
    // The file lines carry the case ID and name the groups that are empty.
    const QStringList lines = CompareFileLines(c.result, CompareOpener::Pending, 9);
    EXPECT_EQ(lines.first(), "Comparison between Pending and Abs  [Case ID: 9]");
    EXPECT_TRUE(lines.contains("    [ No unmatched fields.]"));
    EXPECT_TRUE(lines.contains("    [ No missing fields.]"));
}

TEST(CaseCompare, PrintFileMatchesGolden)
{
    const auto& info = layout();
    const auto a = fieldGrid("GridNum1", {{1, "12"}, {2, "abc"}, {3, ""}, {4, "Ä"}});
    const auto b = fieldGrid("GridNum3", {{1, "12"}, {2, "abd"}, {3, ""}, {4, "é"}});
    Compared c;
    RunComparison({CompareOpener::ViewCase, {&a, 1, "Patient: 5"}, {&b, 3, "Abs#: 88, H: 0001"}, 5}, info, c.result);
    QTemporaryDir dir;
    // The global app path points into the temporary directory so CompareFilePath lands there. It
    // is cleared at the end because the state outlives the test.
    core::coreState().gstrAppPath = dir.path();
    const QString path = CompareFilePath();
    EXPECT_TRUE(path.endsWith("/PRINT/COMPARE.PRT"));
    {
        // With the usual umask in force, the 0600 check below shows the mode comes from
        // WriteCompareFile and not from the environment.
        const testsupport::UsualUmask umask;
        WriteCompareFile(path, CompareFileLines(c.result, CompareOpener::ViewCase, 5));
    }
    EXPECT_EQ(testsupport::modeOf(path), 0600u);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QFile golden(testsupport::sourcePath("main/case_editor/tests/golden/compare.prt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The golden file is kept in UTF-8 with LF ends; the print file is Windows-1252 with CR LF.
    QString expected = QString::fromUtf8(golden.readAll());
    // The Ä and é rows make the encoding check meaningful, since both characters encode
    // differently in UTF-8 and Windows-1252.
    expected.replace("\n", "\r\n");
    EXPECT_EQ(bytes, text::EncodeWindows1252(expected));
    core::coreState().gstrAppPath.clear();
}

TEST(CaseCompare, PagesHoldFourBlankLinesAndAtMost61FileLines)
{
    struct Case {
        int lines;
        std::vector<int> pageSizes;
    };
    // Each page is four blank lines plus up to 61 text lines. So 61 lines fill one page of 65, 62
    // lines spill one line onto a second page of 5, and 0 lines give no page.
    for (const Case& k : {Case{0, {}}, Case{1, {5}}, Case{61, {65}}, Case{62, {65, 5}}, Case{122, {65, 65}},
                          Case{123, {65, 65, 5}}}) {
        QStringList lines;
        for (int i = 0; i < k.lines; ++i)
            lines << QStringLiteral("  line %1 ").arg(i);
        const auto pages = CompareFilePages(lines);
        ASSERT_EQ(pages.size(), qsizetype(k.pageSizes.size())) << k.lines;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].size(), k.pageSizes[p]) << k.lines;
            EXPECT_EQ(pages[p].mid(0, 4), QStringList(4, QString()));
        }
        if (!pages.isEmpty()) {
            EXPECT_EQ(pages[0][4], "line 0");
        }
    }
}

class ComparePrint : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const QStringList& lines)
    {
        const QString path = dir.filePath("PRINT/COMPARE.PRT");
        WriteCompareFile(path, lines);
        return path;
    }
    QTemporaryDir dir;
    ui::ScriptedPrompter prompts;
};

// The print lets window events run: it is a long job, which the idle log-out waits for.
TEST_F(ComparePrint, ThePrintIsALongJob)
{
    print::RecordingPrintSurface printer;
    std::optional<bool> atFirstStep;
    // A zero-delay timer fires only when the event loop runs, so atFirstStep is set only if the
    // print lets window events run; it records whether the long-job guard is held at that moment.
    QTimer::singleShot(0, [&] { atFirstStep = core::LongJobGuard::running(); });
    ASSERT_TRUE(PrintCompareFile(prompts, printer, file({"  L0"}), "Courier New"));
    EXPECT_EQ(atFirstStep, true);
    EXPECT_FALSE(core::LongJobGuard::running());
}

TEST_F(ComparePrint, PrintsPagedLinesAtColumnFive)
{
    print::RecordingPrintSurface printer;
    printer.setPrintableArea({11520, 40000}); // tall enough that only the paging breaks pages
    QStringList lines;
    for (int i = 0; i < 62; ++i)
        lines << QStringLiteral("  L%1").arg(i);
    ASSERT_TRUE(PrintCompareFile(prompts, printer, file(lines), "Courier New"));
    ASSERT_EQ(printer.jobs().size(), 1u);
    const auto& pages = printer.jobs()[0].pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].texts().size(), 65);
    EXPECT_EQ(pages[0].texts()[4], "L0");
    // Sixty-two lines give 61 on the first page and only L61, after the four blank lines, on the
    // second.
    EXPECT_EQ(pages[1].texts().mid(4), QStringList{"L61"});
    const auto& piece = pages[0].lines[4].pieces.at(0);
    EXPECT_EQ(piece.x, printer.columnX(5));
    EXPECT_EQ(piece.font.name, "Courier New");
    EXPECT_EQ(piece.font.size, 10);
    EXPECT_EQ(printer.jobPapers().at(0), QPageSize::Letter);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ComparePrint, RefusalsAreShown)
{
    struct Case {
        const char* device;
        bool emptyFile;
        int failAfter;
        QString text;
        const char* title;
    };
    // Three refusals: an empty device name means no printer, an empty file means nothing to print,
    // and the third case sets a failure point of 1 on a two-line file. None of them may leave a
    // recorded job.
    for (const Case& k :
         {Case{"", false, -1, "No printer is installed\n\n" + print::pdfPrinterHint(), ""},
          Case{"P", true, -1, "Nothing to print.  Print cancelled.", "Print Abstract"},
          Case{"P", false, 1, "Default printer is not accepting the job.  Print cancelled.", "Print Comparison"}}) {
        ui::ScriptedPrompter p;
        print::RecordingPrintSurface printer(k.device);
        printer.failAfterTexts(k.failAfter);
        const QString path = file(k.emptyFile ? QStringList{} : QStringList{"a", "b"});
        EXPECT_FALSE(PrintCompareFile(p, printer, path, "Arial")) << k.text.toStdString();
        ASSERT_EQ(p.messages().size(), 1u) << k.text.toStdString();
        EXPECT_EQ(p.messages()[0].text(), k.text);
        EXPECT_TRUE(printer.jobs().empty());
        // The no-printer case gives an empty title, so its title is not checked.
        if (*k.title) {
            EXPECT_EQ(p.messages()[0].title(), k.title);
        }
    }
}

} // namespace
} // namespace quendle::case_editor
