/*
 * Drives PrintRecords and PrintFileToPrinter against a scripted prompter and a recording print
 * surface. A failed lookup must refuse with a critical message before the print file exists or any
 * job starts. A case with its abstracts prints as two jobs. Each status arrives while a long job
 * is running. A written file is paginated with repeated headings and page numbers. Printer
 * failures and empty files are reported.
 */
#include "main/core/ActionGuard.h"
#include "main/search/PrintCase.h"
#include "main/search/tests/PrintCaseFixture.h"
#include "platform/print/RecordingPrintSurface.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::search;

namespace {

class PrintCaseTest : public quendle::search::testing::PrintCaseDb {
protected:
    // Passes the layout's field count and a status callback that records each status and whether a
    // long job was running when it arrived. The second callback slot is left empty. Returns
    // PrintRecords' success flag.
    bool run(PrintType type, const QString& id, bool includeAbstracts = true)
    {
        return PrintRecords(prompter, *factory, printer, {type, id, includeAbstracts}, path, layout->FieldCount(),
                            {[this](const QString& s) {
                                 statuses << s;
                                 asJob.push_back(core::LongJobGuard::running());
                             },
                             {}});
    }
    QTemporaryDir dir;
    // The file lives in a temporary directory, so each test can check whether the print created
    // it.
    QString path = dir.filePath("Brixabst.PRT");
    ui::ScriptedPrompter prompter;
    print::RecordingPrintSurface printer;
    QStringList statuses;
    std::vector<bool> asJob; // at each status
};

TEST_P(PrintCaseTest, LookupsRefuseBeforeAnythingIsWritten)
{
    // Patient 60 has no tumour. Patient 61 has tumour 9 but no abstract, so each fails a different
    // structure check.
    conn().execute("INSERT INTO PATIENTS (PatientID, NAMEX) VALUES (60, 'NO,TUMOURS')");
    conn().execute("INSERT INTO PATIENTS (PatientID, NAMEX) VALUES (61, 'NO,ABSTRACTS')");
    conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID) VALUES (9, 61)");
    // Each row pairs an id and a print type with the critical message and title expected. A
    // non-integer id such as "56.5" is simply not found, while "." becomes a type-mismatch error
    // under the application title.
    const struct {
        PrintType type;
        const char* id;
        bool abstracts;
        const char* text;
        const char* title;
    } cases[] = {
        {PrintType::PatientAndTumors, "", true, "Please enter an appropriate ID first.", "Print"},
        {PrintType::PatientAndTumors, "99", true, "Case number 99 not found.", "Print Case"},
        {PrintType::PatientAndTumors, "56.5", true, "Case number 56.5 not found.", "Print Case"},
        {PrintType::PatientAndTumors, "60", true,
         "No Tumor Summary found for case number 60\nDatabase case structure error.60.", "Print Case"},
        {PrintType::PatientAndTumors, "61", true,
         "No abstract found for case number 61\nDatabase case structure error.61.", "Print Case"},
        {PrintType::Patient, "61", true, "No abstract found for case number 61\nDatabase case structure error.61.",
         "Print Case"},
        {PrintType::Tumor, "5", true, "MedRefID =  5 not found.", "Print Case"},
        {PrintType::Tumor, "9", true, "No abstract found for MedRefID 9\nDatabase case structure error.9.", "Print Case"},
        {PrintType::Abstract, "7", false, "Abstract ID 7 not found.", "Print Abstract"},
        {PrintType::Abstract, ".", false, "Error occurred while trying to print case/abstracts.\r\nError: Type mismatch(13)",
         "Quendle"},
    };
    // All rows share one prompter, so lastMessage is the message of the row just run.
    for (const auto& c : cases) {
        EXPECT_FALSE(run(c.type, c.id, c.abstracts)) << c.id;
        EXPECT_EQ(prompter.lastMessage().text(), c.text) << c.id;
        EXPECT_EQ(prompter.lastMessage().title(), c.title) << c.id;
        EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
    }
    // After every refusal, nothing has been written or sent.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(printer.jobs().empty());
    // Without its abstracts the case prints.
    EXPECT_TRUE(run(PrintType::PatientAndTumors, "61", false));
    // Only the summaries job is sent, because abstracts were not requested.
    EXPECT_EQ(printer.jobs().size(), 1u);
}

TEST_P(PrintCaseTest, ACaseWithItsAbstractsIsTwoJobs)
{
    ASSERT_TRUE(run(PrintType::PatientAndTumors, "57"));
    // Each part is formatted and then sent, and the final empty status clears the display.
    EXPECT_EQ(statuses, (QStringList{"Formatting case summaries ...", "Sending case summaries to printer ...",
                                     "Formatting case abstract(s) ...", "Sending case abstract(s) to printer ...", ""}));
    ASSERT_EQ(printer.jobs().size(), 2u);
    const print::PrintJob& summaries = printer.jobs()[0];
    // One page for the patient summary and one for each of the two tumour summaries; the second
    // page opens with the first tumour's heading.
    ASSERT_EQ(summaries.pages.size(), 3u);
    const QStringList page1 = summaries.pages[0].texts();
    // Two blank lines precede the bold heading on each page.
    EXPECT_EQ(page1.mid(0, 6), (QStringList{"", "", "Patient Summary", "Name: SMITH,ANN  -  Case ID: 57", "", "Name--Last: SMITH"}));
    EXPECT_EQ(page1.last(), ">>> END OF Patient Summary <<<");
    // Prompt and value in their columns; a continuation line under the values.
    const print::PrintedLine& field = summaries.pages[0].lines[5];
    ASSERT_EQ(field.pieces.size(), 2u);
    // Prompt and value start at fixed x positions, in 10-point regular type.
    EXPECT_EQ(field.pieces[0].x, 400);
    EXPECT_EQ(field.pieces[1].x, 3400);
    EXPECT_FALSE(field.pieces[0].font.bold);
    EXPECT_EQ(field.pieces[0].font.size, 10);
    EXPECT_TRUE(summaries.pages[0].lines[2].pieces[0].font.bold);
    // The wrapped street's second part prints as its own line of text.
    EXPECT_TRUE(page1.contains("DING C REAR ENTRANCE"));
    EXPECT_EQ(summaries.pages[1].texts().at(2), "Tumor Summary for SMITH,ANN  -  Case ID: 57");
    ASSERT_EQ(printer.jobs()[1].pages.size(), 1u); // the one abstract of the case
    EXPECT_EQ(printer.jobs()[1].pages[0].texts().last(), ">>> END OF ABSTRACT <<<");
}

// The print lets window events run between its reads of the case: it is a long job, which the
// idle log-out waits for, from its first step to its last.
TEST_P(PrintCaseTest, ThePrintIsALongJobFromItsFirstStepToItsLast)
{
    ASSERT_TRUE(run(PrintType::PatientAndTumors, "57"));
    // Five statuses were reported, and a long job was running at each one. Once PrintRecords
    // returns, no long job is running.
    ASSERT_EQ(asJob.size(), 5u);
    EXPECT_EQ(asJob, std::vector<bool>(5, true));
    EXPECT_FALSE(core::LongJobGuard::running());
}

TEST_P(PrintCaseTest, FullPagesCarryThePageLineAndRepeatTheHeadings)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 70 field lines under three heading lines are more than one page holds, which forces a second
    // page.
    QByteArray text = "Patient Summary\r\nName: X  -  Case ID: 1\r\n\r\n";
    for (int i = 1; i <= 70; ++i)
        text += "Field " + QByteArray::number(i) + ": value\r\n";
    text += "\r\n>>> END OF Patient Summary <<<\r\n";
    f.write(text);
    f.close();
    // The recording printer's lines are taller than a printer's: room for the 60 lines of a page.
    printer.setPrintableArea(QSizeF(11520, 16000));
    std::vector<int> percents;
    // The progress callback in the second options slot runs from 0 up to 100.
    PrintFileToPrinter(prompter, printer, path, ">>> END OF ", {{}, [&](int p) { percents.push_back(p); }});
    ASSERT_EQ(printer.jobs().size(), 1u);
    const auto& pages = printer.jobs()[0].pages;
    ASSERT_EQ(pages.size(), 2u);
    const QStringList one = pages[0].texts(), two = pages[1].texts();
    // Two blank lines, the two headings, a blank line and 55 field lines make 60 counted lines.
    EXPECT_EQ(one.at(one.size() - 4), "Field 55: value");
    // A full page ends with two blank lines and its page number.
    EXPECT_EQ(one.mid(one.size() - 3), (QStringList{"", "", "Page 1"}));
    // The next page repeats the two headings after two blank lines, then carries on with field 56.
    EXPECT_EQ(two.mid(0, 7), (QStringList{"", "", "Patient Summary", "Name: X  -  Case ID: 1", "", "", "Field 56: value"}));
    EXPECT_EQ(two.last(), ">>> END OF Patient Summary <<<");
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
}

TEST_P(PrintCaseTest, PrinterFailuresAndEmptyFiles)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An empty file is refused under the "Print Abstract" title.
    PrintFileToPrinter(prompter, printer, path, ">>> END OF ");
    EXPECT_EQ(prompter.lastMessage().text(), "Nothing to print.  Print cancelled.");
    EXPECT_EQ(prompter.lastMessage().title(), "Print Abstract");

    // The surface fails after three texts, so every job fails partway through. The run still
    // reports success, and the first of the three messages is the empty-file one above.
    printer.failAfterTexts(3);
    EXPECT_TRUE(run(PrintType::PatientAndTumors, "57"));
    // Both jobs are tried; each is reported and abandoned.
    ASSERT_EQ(prompter.messages().size(), 3u);
    EXPECT_EQ(prompter.messages()[1].text(), "Default printer is not accepting the job.  Print cancelled.");
    EXPECT_EQ(prompter.messages()[2].text(), "Default printer is not accepting the job.  Print cancelled.");
    // Abandoned jobs are not among the completed jobs.
    EXPECT_TRUE(printer.jobs().empty());
}

// Instantiates the parameterised tests through the database test macro.
QUENDLE_DB_TEST(PrintCaseTest);

} // namespace
