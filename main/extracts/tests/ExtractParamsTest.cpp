#include "main/extracts/ExtractParams.h"
#include "main/extracts/frmExtractParams.h"
#include "main/shell/Commands.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/AnswerDialogs.h"
#include "testsupport/KeyboardLists.h"
#include "testsupport/QtPrinters.h"

#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::extracts;

TEST(ExtractParamsNames, FileNamesAndRegistryIds)
{
    EXPECT_EQ(CallForDataFileName(ParamsKind::NAACCR, "WA", "20040101", "20049999"), "WA04V10.dat");
    EXPECT_EQ(CallForDataFileName(ParamsKind::NAACCR, "WA", "20010101", "20049999"), "WA0104V10.dat");
    EXPECT_EQ(CallForDataFileName(ParamsKind::Vosk, "WA", "20040101", "20049999"), "WA04V10");
    EXPECT_EQ(CallForDataFileName(ParamsKind::Vosk, "WA", "0101", "9999"), "WA0199V10");
    EXPECT_EQ(JustifiedRegistryId("12"), "0000000012");
    EXPECT_EQ(JustifiedRegistryId(" a1 "), "00000000a1");
    EXPECT_EQ(JustifiedRegistryId("1234567890"), "1234567890");
    EXPECT_EQ(JustifiedRegistryId(""), "");
    EXPECT_EQ(StateCode("WA\tWashington"), "WA");
    EXPECT_EQ(RegistryTypeCode("1    Population based"), "1");
}

namespace {

struct RecordedRun {
    int calls = 0;
    ExtractRequest last;
    ExtractParams::RunExtract hook()
    {
        return [this](ExtractRequest& r) {
            ++calls;
            last = r;
            return true;
        };
    }
};

} // namespace

TEST(ExtractCommands, EveryExtractCommandOpensItsWindow)
{
    core::MainCommands::clearHandlers();
    installCommands();
    for (const char* command : {"mnuVoskDornExtract", "mnuTYPEIExtract", "mnuCustomizedExtract", "mnuNAACCRExtract",
                                "mnuInterState", "mnuExportData"})
        EXPECT_TRUE(core::MainCommands::handler(command)) << command;
    core::MainCommands::clearHandlers();
}

TEST(ExtractParamsChecks, RefusalsComeOneAtATimeInOrder)
{
    const int thisYear = QDate::currentDate().year();
    struct Case {
        const char* yearFrom;
        int yearToOffset; // from this year
        bool regType, regId, state;
        const char* refusal;
        const char* yearTo = nullptr; // typed instead of the offset
    } cases[] = {
        {"2000", 1, false, false, false, "Year can not be later than the current year!"},
        {"2005", -30, false, false, false, "Beginning year can not be greater than the ending year!"},
        {"2000", 0, false, true, true, "You must enter a Registry Type and Registry ID"},
        {"2000", 0, true, false, true, "You must enter a Registry Type and Registry ID"},
        {"2000", 0, true, true, false, "You must select a state"},
        {"2000", 0, true, true, true, nullptr},
        {"", -thisYear, true, true, true, nullptr}, // empty years run over every year
        // The box's text goes into the dates and the file name: digits only, blanks around them.
        {"2004' OR '1'='1", 0, true, true, true, "Year must be entered as digits only!"},
        {"20 04", 0, true, true, true, "Year must be entered as digits only!"},
        {"2000x", 1, true, true, true, "Year must be entered as digits only!"},
        {" 2000 ", 0, true, true, true, nullptr},
        {"2000", 0, true, true, true, "Year must be entered as digits only!", "2004;"},
    };
    db::Dialect dialect(db::Engine::SQLite);
    for (const Case& c : cases) {
        ui::ScriptedPrompter prompter;
        RecordedRun run;
        ExtractParams p(ParamsKind::NAACCR, prompter, dialect, run.hook());
        p.yearFrom = QString::fromLatin1(c.yearFrom);
        p.yearTo = c.yearTo               ? QString::fromLatin1(c.yearTo)
            : c.yearToOffset == -thisYear ? QString()
                                          : QString::number(thisYear + c.yearToOffset);
        p.regTypeEntry = c.regType ? "1    Population" : "";
        p.regId = c.regId ? "0000005300" : "";
        p.stateEntry = c.state ? "WA\tWashington" : "";
        p.Extract();
        if (c.refusal) {
            EXPECT_EQ(run.calls, 0) << c.refusal;
            ASSERT_EQ(prompter.messages().size(), 1u) << c.refusal;
            EXPECT_EQ(prompter.lastMessage().text(), QString::fromLatin1(c.refusal));
            EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
            EXPECT_NE(prompter.lastMessage().icon(), ui::Icon::Critical);
        } else {
            ASSERT_EQ(run.calls, 1) << c.yearFrom;
            EXPECT_EQ(run.last.extractId, kNAACCRCallForData);
            EXPECT_EQ(run.last.recordType, "C");
            EXPECT_EQ(run.last.state, "WA");
            EXPECT_EQ(run.last.regType, "1");
            EXPECT_EQ(run.last.registryId, "0000005300");
            EXPECT_TRUE(run.last.unknownDay && run.last.unknownMonth && !run.last.unknownYear);
            EXPECT_TRUE(run.last.stateRequestorItems);
            EXPECT_EQ(run.last.dxDateTo.right(4), "9999");
        }
    }
}

TEST(ExtractParamsChecks, TypeIAsksForAFileAndItsOverwrite)
{
    const testsupport::ExistingFile file;
    const QString& existing = file.path;
    db::Dialect dialect(db::Engine::SQLite);
    ui::ScriptedPrompter prompter;
    RecordedRun run;
    ExtractParams p(ParamsKind::IType, prompter, dialect, run.hook());
    p.regTypeEntry = "1    Population";
    p.regId = "5300";
    p.stateEntry = "WA\tWashington";
    EXPECT_FALSE(p.Extract());
    EXPECT_EQ(prompter.lastMessage().text(), "You must select a county");

    p.countyEntries = {"***\t(All counties)", "1\tAdams"};
    p.dxDateFrom = "01/15/2000";
    p.dxDateTo = "__/__/____";
    p.unknowns = ExtractParams::Unknowns::Day;
    prompter.answerFile({});                                     // Save cancelled
    prompter.answerFile(existing).answer(ui::Answer::No);        // overwrite refused
    prompter.answerFile(existing).answer(ui::Answer::Yes);
    EXPECT_FALSE(p.Extract());
    EXPECT_FALSE(p.Extract());
    EXPECT_EQ(run.calls, 0);
    EXPECT_TRUE(p.Extract());
    EXPECT_EQ(prompter.lastMessage().text(), existing + " already exists. Overwrite it?");
    EXPECT_EQ(run.last.extractId, kTypeI);
    EXPECT_EQ(run.last.recordType, "I");
    EXPECT_EQ(run.last.dxDateFrom, "20000115");
    EXPECT_EQ(run.last.dxDateTo, "");
    EXPECT_EQ(run.last.counties, QStringList({"***", "1"}));
    EXPECT_EQ(run.last.countyNames, "(All counties), Adams");
    EXPECT_TRUE(run.last.unknownDay && !run.last.unknownMonth && !run.last.unknownYear);
    EXPECT_EQ(run.last.fileName, existing);
    EXPECT_EQ(run.last.registryId, "5300");
}

// Through the program's own prompter: writing over an existing file is asked once, in the
// program's words; the file dialog asks nothing of its own.
TEST(ExtractParamsChecks, TypeIAsksOnceBeforeWritingOverAFile)
{
    const testsupport::ExistingFile file;
    const QString& existing = file.path;
    db::Dialect dialect(db::Engine::SQLite);
    ui::QtPrompter prompter;
    RecordedRun run;
    ExtractParams p(ParamsKind::IType, prompter, dialect, run.hook());
    p.regTypeEntry = "1    Population";
    p.regId = "5300";
    p.stateEntry = "WA\tWashington";
    p.countyEntries = {"1\tAdams"};
    testsupport::AnswerDialogs answers(existing);
    EXPECT_TRUE(p.Extract());
    EXPECT_EQ(answers.fileDialogsConfirmingOverwrite().size(), 1u);
    EXPECT_EQ(answers.boxes(), QStringList{existing + " already exists. Overwrite it?"});
    EXPECT_EQ(run.last.fileName, existing);
}

namespace {

class Reportability : public db::testkit::DbTest {};

} // namespace

TEST_P(Reportability, ConditionsSelectTheReportableTumours)
{
    conn().execute("CREATE TABLE medicalsum (id INTEGER, PSite VARCHAR(4), dxdate VARCHAR(8), BehaviorICDO2 VARCHAR(1), "
                   "HistTypeICDO2 VARCHAR(4), BehaviorICDO3 VARCHAR(1), HistTypeICDO3 VARCHAR(4))");
    conn().execute("INSERT INTO medicalsum VALUES "
                   "(1, 'C500', '19990101', '3', '8500', '3', '8500'), " // malignant breast
                   "(2, 'C440', '19990101', '3', '8070', '3', '8070'), " // skin squamous: out
                   "(3, 'C530', '19990101', '2', '8070', '2', '8070'), " // cervix in situ: out of I/Vosk
                   "(4, 'C500', '20050101', '2', '', '2', '8500'), "     // breast in situ 2005
                   "(5, 'C619', '20050101', '2', '', '2', '8148'), "     // prostate PIN: out of Vosk
                   "(6, 'C440', '20050101', '3', '', '3', ''), "         // skin without histology
                   "(7, 'C180', '20050101', '2', '', '2', '8140')");     // colon in situ 2005
    db::Dialect d(engine());
    struct Case {
        ParamsKind kind;
        QList<int> ids;
    } cases[] = {
        {ParamsKind::IType, {1, 4, 5, 6, 7}},
        {ParamsKind::NAACCR, {1, 4, 6}},
        {ParamsKind::Vosk, {1, 4, 6, 7}},
    };
    for (const Case& c : cases) {
        QList<int> ids;
        QSqlQuery q = conn().exec("SELECT id FROM medicalsum WHERE " + ReportableCondition(c.kind, d) + " ORDER BY id");
        while (q.next())
            ids << q.value(0).toInt();
        EXPECT_EQ(ids, c.ids) << int(c.kind);
    }
}

QUENDLE_DB_TEST(Reportability);

namespace {

class ParamsWindow : public db::testkit::DbTest {
protected:
    // The look-up tables the dialog reads, with the states and counties given as VALUES rows, and
    // the dialog over them, its lists filled.
    std::unique_ptr<frmExtractParams> openTypeI(const QString& states, const QString& counties)
    {
        conn().execute("CREATE TABLE Statetab (value VARCHAR(15), label VARCHAR(255))");
        conn().execute("INSERT INTO Statetab VALUES " + states);
        conn().execute("CREATE TABLE regtypetab (value VARCHAR(15), label VARCHAR(255))");
        conn().execute("INSERT INTO regtypetab VALUES ('1', 'Population')");
        conn().execute("CREATE TABLE CountyTab (countystate VARCHAR(2), CountyNum INTEGER, CountyName VARCHAR(64))");
        conn().execute("INSERT INTO CountyTab VALUES " + counties);
        auto window =
            std::make_unique<frmExtractParams>(ParamsKind::IType, prompter, sharedConn(), sharedConn(), run.hook());
        window->loadLists();
        return window;
    }
    ui::ScriptedPrompter prompter;
    RecordedRun run;
};

} // namespace

TEST_P(ParamsWindow, CountiesFollowTheClickedState)
{
    const auto opened =
        openTypeI("('WA', 'Washington'), ('AK', 'Zeta'), ('OR', 'Oregon')", "('WA', 1, 'Adams'), ('OR', 5, 'Benton')");
    frmExtractParams& window = *opened;
    ASSERT_EQ(window.lstStates->count(), 3);
    EXPECT_EQ(window.lstStates->item(0)->text(), "OR\tOregon"); // by name, not code
    window.lstStates->setCurrentRow(0);
    window.stateClicked();
    ASSERT_EQ(window.lstCounties->count(), 2);
    EXPECT_EQ(window.lstCounties->item(0)->text(), "***\t(All counties)");
    window.lstCounties->item(1)->setSelected(true);
    window.lstStates->setCurrentRow(1);
    window.stateClicked();
    EXPECT_TRUE(window.lstCounties->selectedItems().isEmpty());
    EXPECT_EQ(window.lstCounties->item(1)->text(), "1\tAdams");
    window.txtRegId->setText(" 12");
    window.regIdLeft();
    EXPECT_EQ(window.txtRegId->text(), "0000000012");
}

// A state chosen by typing its first letters or moved to with the keys brings its own counties,
// and the extract selects with the state and county the window shows.
TEST_P(ParamsWindow, CountiesFollowTheStateChosenByKeyboard)
{
    const auto opened = openTypeI("('WA', 'Washington'), ('WV', 'West Virginia'), ('OR', 'Oregon')",
                                  "('WA', 1, 'Adams'), ('OR', 5, 'Benton'), ('WV', 7, 'Berkeley')");
    frmExtractParams& window = *opened;
    ASSERT_TRUE(testsupport::focusList(opened.get(), window.lstStates));
    const auto firstCounty = [&] {
        return window.lstCounties->count() == 2 ? window.lstCounties->item(1)->text() : QString();
    };
    QTest::keyClicks(window.lstStates, "WA");
    EXPECT_EQ(window.lstStates->currentItem()->text(), "WA\tWashington");
    EXPECT_EQ(firstCounty(), "1\tAdams");
    const struct {
        Qt::Key key;
        const char* county;
    } steps[] = {{Qt::Key_Down, "7\tBerkeley"},
                 {Qt::Key_Home, "5\tBenton"},
                 {Qt::Key_End, "7\tBerkeley"},
                 {Qt::Key_Up, "1\tAdams"}};
    for (const auto& step : steps) {
        QTest::keyClick(window.lstStates, step.key);
        EXPECT_EQ(firstCounty(), step.county) << step.county;
    }

    window.lstRegType->setCurrentRow(0);
    window.txtRegId->setText("5300");
    window.lstCounties->item(1)->setSelected(true);
    const QTemporaryDir folder;
    prompter.answerFile(folder.filePath("typeI.txt"));
    EXPECT_TRUE(window.extract());
    EXPECT_EQ(run.last.state, "WA");
    EXPECT_EQ(run.last.counties, QStringList{"1"});
}

QUENDLE_DB_TEST(ParamsWindow);
