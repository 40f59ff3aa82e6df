#include "main/adhoc/WizardQuery.h"
#include "main/adhoc/WizardRun.h"
#include "platform/db/Connection.h"
#include "platform/db/NulText.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/FileModes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::adhoc;

namespace {

// An entry of a patient field with its output properties (a name the layout does not hold keeps
// the entry's own columns).
QString entry(const QString& name, const QString& justification, int length, int start, const QString& prompt = "S")
{
    QString e(FieldEntry::kLength, u' ');
    auto put = [&](int column, const QString& text) { e.replace(column - 1, text.size(), text); };
    put(1, name + " title");
    put(100, name);
    put(130, "1");
    put(132, "0");
    put(133, "1");
    put(140, justification);
    put(142, QString::number(length).left(2));
    put(146, prompt);
    put(148, QString::number(start));
    put(155, "-1");
    put(157, "0");
    return e;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class WizardRunDb : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("CREATE TABLE Patients (PatientID INTEGER, LastName VARCHAR(40), BirthDate VARCHAR(8), "
                       "Seq VARCHAR(4), RecType VARCHAR(1), TextUsualOccupation VARCHAR(120))");
        conn().execute("INSERT INTO Patients VALUES (1, 'Smith', '19600214', '7', 'x', ?), (2, 'O''Hara', NULL, '12', 'x', "
                       "'Baker'), (3, 'Jones', '20011130', '3', 'x', NULL)",
                       {kLongOccupation});
        db::ReadOnlyExecutor::grantReaderRole(conn());
        layout = testsupport::deliveredLayout();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // The entry the wizard makes of a field of the delivered layout.
    QString made(const QString& name) const { return FieldEntry::Make(layout, layout.IndexOfField(name)); }

    // Runs an extract of the three patients ordered by id, answering Yes to the count.
    bool extract(const QStringList& fields, WizardOutput output, const QString& file)
    {
        QStringList columns;
        for (const QString& f : fields)
            columns << "Patients." + FieldEntry::Name(f);
        return extract(fields, output, file, "SELECT " + columns.join(", ") + " FROM Patients ORDER BY PatientID");
    }

    bool extract(const QStringList& fields, WizardOutput output, const QString& file, const QString& sql)
    {
        prompter.answer(ui::Answer::Yes).answerFile(file);
        WizardRun run(prompter, conn(), layout);
        return run.ExtractToFile(sql, fields, output, false);
    }

    // The records of a file, each without its CR LF.
    static QList<QByteArray> records(const QString& file)
    {
        QList<QByteArray> lines = readAll(file).split('\n');
        EXPECT_EQ(lines.takeLast(), "") << file.toStdString(); // every record ends with CR LF
        for (QByteArray& line : lines) {
            EXPECT_TRUE(line.endsWith('\r'));
            line.chop(1);
        }
        return lines;
    }

    // 120 characters: longer than the 100 of its field.
    inline static const QString kLongOccupation = QString("Occupation ").repeated(10) + QString("0123456789");

    ui::ScriptedPrompter prompter;
    dataobjects::NAACCRInfo layout;
    QTemporaryDir dir;
};

} // namespace

TEST_P(WizardRunDb, ExecuteSqlGuardsCountsAndAsks)
{
    WizardRun run(prompter, conn(), layout);
    EXPECT_FALSE(run.ExecuteSQL("select LastName FROM Patients", 1));
    EXPECT_EQ(prompter.lastMessage().text(), "Only SELECT statements are allowed.");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Information);

    prompter.answer(ui::Answer::No);
    EXPECT_FALSE(run.ExecuteSQL("SELECT LastName FROM Patients ORDER BY LastName", 0));
    EXPECT_EQ(prompter.lastMessage().text(), "3 records were selected for output. Do you want to proceed?");
    EXPECT_EQ(run.recordCount(), 3);

    prompter.clear();
    ASSERT_TRUE(run.ExecuteSQL("SELECT LastName FROM Patients ORDER BY LastName", 1));
    EXPECT_EQ(run.result().recordCount(), 1);
    EXPECT_TRUE(prompter.messages().empty());

    // A statement the database refuses: the execution error.
    EXPECT_FALSE(run.ExecuteSQL("SELECT NoSuchColumn FROM Patients", 100));
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error in executing SQL\r\nError No: ")) << prompter.lastMessage().text().toStdString();
    EXPECT_EQ(prompter.lastMessage().title(), QString::fromUtf16(kWizardTitle));

    // A statement holding NUL (a criterion typed with one): refused alike on both engines.
    EXPECT_FALSE(run.ExecuteSQL(QString("SELECT LastName FROM Patients WHERE LastName = '") + QChar(0) + "'", 1));
    EXPECT_EQ(prompter.lastMessage().text(),
              "Error in executing SQL\r\nError No:  5\r\nError Description: " + db::nulTextRefusal())
        << prompter.lastMessage().text().toStdString();
}

TEST_P(WizardRunDb, TheCountIsThatOfTheWholeStatement)
{
    const struct {
        const char* sql;
        qint64 rows;
    } cases[] = {
        {"SELECT DISTINCT RecType FROM Patients", 1},
        {"SELECT RecType, COUNT(*) AS n FROM Patients GROUP BY RecType", 1},
        {"SELECT LastName FROM Patients UNION ALL SELECT LastName FROM Patients WHERE PatientID = 1", 4},
        {"SELECT LastName FROM Patients WHERE PatientID IN (SELECT PatientID FROM Patients WHERE Seq <> '3')", 2},
        {"SELECT (SELECT MAX(Seq) FROM Patients) AS m, LastName FROM Patients", 3},
        {"SELECT LastName\nFROM Patients\nORDER BY LastName;", 3},
        {"SELECT LastName FROM Patients -- every patient", 3},
    };
    WizardRun run(prompter, conn(), layout);
    for (const auto& c : cases) {
        prompter.clear();
        prompter.answer(ui::Answer::No);
        EXPECT_FALSE(run.ExecuteSQL(QString::fromLatin1(c.sql), 0)) << c.sql;
        EXPECT_EQ(prompter.lastMessage().text(),
                  QString::number(c.rows) + " records were selected for output. Do you want to proceed?")
            << c.sql;
        EXPECT_EQ(run.recordCount(), c.rows) << c.sql;
        // The preview reads the same statement, limited.
        prompter.clear();
        EXPECT_TRUE(run.ExecuteSQL(QString::fromLatin1(c.sql), 100)) << c.sql;
        EXPECT_TRUE(prompter.messages().empty()) << c.sql;
    }
}

TEST_P(WizardRunDb, UserStatementsNeverWrite)
{
    WizardRun run(prompter, conn(), layout);
    for (const char* sql : {"SELECT 1 FROM Patients; DELETE FROM Patients", "SELECT * FROM Patients; DROP TABLE Patients"}) {
        prompter.clear();
        EXPECT_FALSE(run.ExecuteSQL(QString::fromLatin1(sql), 0)) << sql;
        EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error in executing SQL")) << sql;
    }
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Patients").toInt(), 3);
}

TEST_P(WizardRunDb, WritesTheFormats)
{
    // Seq is not a field of the layout: its entry's own columns serve.
    const QStringList fields = {made("LastName"), entry("Seq", "Y", 4, 40), made("BirthDate"), made("RecType")};
    struct Case {
        WizardOutput output;
        QByteArray first;
    } cases[] = {
        {{OutputFormat::Delimited, "tab"}, "'Smith'\t'0007'\t'02141960'\t''"},
        {{OutputFormat::Delimited, "|"}, "'Smith'|'0007'|'02141960'|''"},
        {{OutputFormat::Delimited, ", "}, "'Smith', '0007', '02141960', ''"},
        {{OutputFormat::FixedWidth, ""}, "Smith" + QByteArray(35, ' ') + "000702141960 "},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString file = path(QString("out%1.txt").arg(n++));
        {
            const testsupport::UsualUmask umask;
            ASSERT_TRUE(extract(fields, c.output, file));
        }
        EXPECT_EQ(testsupport::modeOf(file), 0600u); // it holds patient data
        const QList<QByteArray> lines = records(file);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], c.first);
    }
    // The empty date and the apostrophe pass as they are.
    EXPECT_EQ(records(path("out1.txt"))[1], "'O'Hara'|'0012'|''|''");
    // Fixed width: the empty date keeps its eight columns.
    EXPECT_EQ(records(path("out3.txt"))[1], "O'Hara" + QByteArray(34, ' ') + "0012" + QByteArray(8, ' ') + " ");
    EXPECT_TRUE(prompter.lastMessage().text().endsWith("You may save the query by selecting 'Save..' from the File menu."));
}

TEST_P(WizardRunDb, NaaccrRecordsCarryTypeVersionAndPlacedFields)
{
    const int length = layout.RecordLength(1);
    ASSERT_GT(length, 60);
    // A value longer than its field is cut at the field's end; a field without a place is left out.
    const QStringList fields = {entry("Nick", "S", 3, 30), entry("Seq", "R", 4, 36), entry("Code", "S", 1, 34),
                                entry("Stamp", "D", 8, 0)};
    const QString sql = "SELECT LastName AS Nick, Seq, RecType AS Code, BirthDate AS Stamp FROM Patients ORDER BY PatientID";
    const QString file = path("a.txt");
    ASSERT_TRUE(extract(fields, {OutputFormat::TypeA, ""}, file, sql));
    const QList<QByteArray> lines = records(file);
    ASSERT_EQ(lines.size(), 3);
    for (const QByteArray& line : lines)
        ASSERT_EQ(line.size(), length);
    const QByteArray& first = lines[0];
    EXPECT_EQ(first[0], 'A');
    EXPECT_EQ(first[18], layout.Version().at(0).toLatin1());
    EXPECT_EQ(first.mid(29, 10), "Smi x    7");
    EXPECT_EQ(first.mid(39).trimmed(), "");
    EXPECT_EQ(lines[1].mid(29, 10), "O'H x   12");

    // Fixed width alike: every line as wide as the fields, whatever its values (the field without a
    // place in the record keeps its width).
    ASSERT_TRUE(extract(fields, {OutputFormat::FixedWidth, ""}, path("f.txt"), sql));
    EXPECT_EQ(records(path("f.txt")), QList<QByteArray>({"Smi   7x02141960", "O'H  12x        ", "Jon   3x11302001"}));
}

namespace {

// A line of fixed columns: each text blank-padded to the width given with it.
QByteArray fixedColumns(std::initializer_list<std::pair<QByteArray, int>> columns)
{
    QByteArray line;
    for (const auto& [text, width] : columns)
        line += text.leftJustified(width, ' ');
    return line;
}

} // namespace

// MedRefID, Status1 and NAMEX have no columns in the layout: a fixed-width line still holds them,
// each as wide as its column can hold (a BIGINT 20, an INTEGER 11, NAMEX's VARCHAR 255), so the
// fields after them stand in the same columns on every line. A NAACCR record has no place for them.
TEST_P(WizardRunDb, FieldsWithoutLayoutColumnsKeepAWidthOfTheirOwn)
{
    conn().execute("CREATE TABLE Links (MedRefID BIGINT, LastName VARCHAR(40), Status1 INTEGER, NAMEX VARCHAR(255), "
                   "BirthDate VARCHAR(8))");
    const QByteArray longName = QByteArray("JONES MARY ").repeated(24).left(255);
    conn().execute("INSERT INTO Links VALUES (70, 'Smith', 98, 'SMITH JOHN', '19600214'), "
                   "(9223372036854775807, 'Jones', -2147483648, ?, NULL), (NULL, 'Brown', NULL, NULL, '20011130')",
                   {QString::fromLatin1(longName)});
    db::ReadOnlyExecutor::grantReaderRole(conn());
    const QStringList fields = {made("MedRefID"), made("LastName"), made("Status1"), made("NAMEX"), made("BirthDate")};
    const QString sql = "SELECT MedRefID, LastName, Status1, NAMEX, BirthDate FROM Links ORDER BY LastName";

    ASSERT_TRUE(extract(fields, {OutputFormat::FixedWidth, ""}, path("fixed.txt"), sql));
    const QList<QByteArray> lines = records(path("fixed.txt"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], fixedColumns({{"", 20}, {"Brown", 40}, {"", 11}, {"", 255}, {"11302001", 8}}));
    EXPECT_EQ(
        lines[1],
        fixedColumns({{"9223372036854775807", 20}, {"Jones", 40}, {"-2147483648", 11}, {longName, 255}, {"", 8}}));
    EXPECT_EQ(lines[2], fixedColumns({{"70", 20}, {"Smith", 40}, {"98", 11}, {"SMITH JOHN", 255}, {"02141960", 8}}));
    const char* names[] = {"Brown", "Jones", "Smith"};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(lines[k].size(), 334);
        EXPECT_EQ(lines[k].mid(20, 5), names[k]); // columns 21 to 60 on every line
    }
    EXPECT_EQ(lines[0].mid(326), "11302001"); // columns 327 to 334 on every line
    EXPECT_EQ(lines[2].mid(326), "02141960");

    // A NAACCR record is that of the placed fields alone.
    ASSERT_TRUE(extract(fields, {OutputFormat::TypeA, ""}, path("a.txt"), sql));
    ASSERT_TRUE(extract({made("LastName"), made("BirthDate")}, {OutputFormat::TypeA, ""}, path("placed.txt"),
                        "SELECT LastName, BirthDate FROM Links ORDER BY LastName"));
    EXPECT_EQ(records(path("a.txt")), records(path("placed.txt")));
}

// A delimited file is never written without its delimiter: one not given is asked for first.
TEST_P(WizardRunDb, ADelimitedExtractWithoutItsDelimiterAsksForIt)
{
    const QStringList fields = {made("LastName"), made("BirthDate")};
    const QString sql = "SELECT LastName, BirthDate FROM Patients ORDER BY PatientID";
    WizardRun run(prompter, conn(), layout);
    prompter.answerInput(std::nullopt);
    EXPECT_FALSE(run.ExtractToFile(sql, fields, {OutputFormat::Delimited, ""}, false));
    ASSERT_EQ(prompter.inputs().size(), 1u);
    EXPECT_EQ(prompter.inputs()[0].request.prompt, QString::fromUtf16(kDelimiterPrompt));
    ASSERT_EQ(prompter.messages().size(), 1u); // nothing counted, no file asked for
    EXPECT_EQ(prompter.lastMessage().text(), "You must specify a character delimeter");
    EXPECT_TRUE(prompter.fileDialogs().empty());

    prompter.clear();
    prompter.answerInput(QString("|")).answer(ui::Answer::Yes).answerFile(path("d.txt"));
    ASSERT_TRUE(run.ExtractToFile(sql, fields, {OutputFormat::Delimited, ""}, false));
    EXPECT_EQ(records(path("d.txt")).value(0), "'Smith'|'02141960'");
}

TEST_P(WizardRunDb, EntriesWithCutColumnsAreWrittenWhereTheLayoutPlacesTheField)
{
    // The form the wizard used to make: a length of 100 kept as 10, a start of 2753 whole; and one
    // with a start cut as well, from a wider layout.
    const QString occupation = made("TextUsualOccupation");
    ASSERT_EQ(FieldEntry::Length(occupation), 100);
    ASSERT_EQ(FieldEntry::Start(occupation), 2753);
    QString cut = occupation;
    cut.replace(141, 4, "10  ");
    QString cutStart = occupation;
    cutStart.replace(141, 4, "10  ").replace(147, 5, "275  ");
    const QString occupationText = QString(kLongOccupation).left(100);
    const int length = layout.RecordLength(1);
    int n = 0;
    for (const QString& e : {occupation, cut, cutStart}) {
        SCOPED_TRACE(n);
        const QString typeA = path(QString("a%1.txt").arg(n));
        const QString fixed = path(QString("f%1.txt").arg(n++));
        ASSERT_TRUE(extract({made("LastName"), e}, {OutputFormat::TypeA, ""}, typeA));
        const QList<QByteArray> a = records(typeA);
        ASSERT_EQ(a.size(), 3);
        ASSERT_EQ(a[0].size(), length);
        EXPECT_EQ(a[0].mid(1946, 40), "Smith" + QByteArray(35, ' '));
        EXPECT_EQ(a[0].mid(2752, 100), occupationText.toLatin1()); // cut at its width: 2853 on is the next field's
        EXPECT_EQ(a[0].mid(2852, 100).trimmed(), "");
        EXPECT_EQ(a[1].mid(2752, 100), QString("Baker").leftJustified(100).toLatin1());
        EXPECT_EQ(a[0].mid(274, 10).trimmed(), ""); // nothing where the cut start pointed
        EXPECT_EQ(a[2].mid(2752, 100).trimmed(), "");

        ASSERT_TRUE(extract({e, made("LastName")}, {OutputFormat::FixedWidth, ""}, fixed));
        EXPECT_EQ(records(fixed),
                  QList<QByteArray>({(occupationText + "Smith" + QString(35, ' ')).toLatin1(),
                                     (QString("Baker").leftJustified(100) + "O'Hara" + QString(34, ' ')).toLatin1(),
                                     (QString(100, ' ') + "Jones" + QString(35, ' ')).toLatin1()}));
    }
}

TEST_P(WizardRunDb, DeclinedCancelledOrFailedWritesLeaveNoFile)
{
    const QStringList fields = {entry("LastName", "S", 8, 30)};
    const QString file = path("x.txt");
    WizardRun run(prompter, conn(), layout);
    prompter.answer(ui::Answer::No);
    EXPECT_FALSE(run.ExtractToFile("SELECT LastName FROM Patients", fields, {}, false));
    prompter.answer(ui::Answer::Yes).answerFile(QString());
    EXPECT_FALSE(run.ExtractToFile("SELECT LastName FROM Patients", fields, {}, false));
    EXPECT_FALSE(QFile::exists(file));

    // Cancelled part-way: said, and nothing written.
    prompter.answer(ui::Answer::Yes).answerFile(file);
    int calls = 0;
    EXPECT_FALSE(run.ExtractToFile("SELECT LastName FROM Patients", fields, {}, false,
                                   [&](int) { return ++calls < 3; }));
    EXPECT_EQ(prompter.lastMessage().text(), "The extract was cancelled. Nothing was written to " + file + ".");
    EXPECT_FALSE(QFile::exists(file));

    // An older file survives a failed write (a field missing from the result) and a No.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    prompter.clear();
    prompter.answer(ui::Answer::Yes).answerFile(file).answer(ui::Answer::Yes);
    EXPECT_FALSE(run.ExtractToFile("SELECT Seq FROM Patients", fields, {}, false));
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error while extracting records.\r\nError Description:"));
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
    prompter.answer(ui::Answer::Yes).answerFile(file).answer(ui::Answer::No);
    EXPECT_FALSE(run.ExtractToFile("SELECT LastName FROM Patients", fields, {}, false));
    EXPECT_EQ(readAll(file), "old");
}

TEST_P(WizardRunDb, PreviewShowsStoredValuesUnderTheTitles)
{
    const QStringList fields = {entry("LastName", "S", 8, 30), entry("BirthDate", "D", 8, 50)};
    WizardRun run(prompter, conn(), layout);
    EXPECT_FALSE(run.Preview("  ", fields));
    EXPECT_EQ(prompter.lastMessage().text(), "No SQL Statement to execute.");
    const auto grid = run.Preview("SELECT LastName, BirthDate FROM Patients ORDER BY PatientID;", fields);
    ASSERT_TRUE(grid);
    EXPECT_EQ(prompter.lastMessage().text(), "Extract preview will only show the first 100 of the selected records.");
    ASSERT_EQ(grid->heads.size(), 2);
    EXPECT_EQ(grid->heads[0], QString("LastName title").leftJustified(50));
    ASSERT_EQ(grid->rows.size(), 3);
    EXPECT_EQ(grid->rows[0], QStringList({"Smith", "19600214"}));
    EXPECT_EQ(grid->rows[1], QStringList({"O'Hara", ""}));
}

QUENDLE_DB_TEST(WizardRunDb);
