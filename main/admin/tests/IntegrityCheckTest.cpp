/*
 * Runs IntegrityCheck against a parameterised database to check the counts it gives for links
 * between PATIENTS, MEDICALSUM and ABSTRACTS, the orphan rows it lists and the diagnosis years it
 * tallies. The IntegrityDb fixture creates the three tables and two projects, and has row helpers
 * and a generator for a consistent registry. Each run gets a fresh check that writes one
 * Orphans<n>.txt file per pass into a temporary folder. Tests plant faults, failures and stop
 * requests, then compare the result counters, the orphan list, the per-pass files and the report
 * text.
 */
#include "main/admin/IntegrityCheck.h"
#include "main/admin/tests/AdminFixture.h"
#include "testsupport/FileModes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::admin;

class IntegrityDb : public admin::testing::AdminDb {
protected:
    void SetUp() override
    {
        AdminDb::SetUp();
        conn().execute("CREATE TABLE PATIENTS (PatientID BIGINT PRIMARY KEY)");
        conn().execute("CREATE TABLE MEDICALSUM (MedRefID BIGINT PRIMARY KEY, PatientID BIGINT, SeqNumCentr VARCHAR(2), "
                       "DxDate VARCHAR(8))");
        conn().execute("CREATE TABLE ABSTRACTS (AbsRefID BIGINT PRIMARY KEY, PatientID BIGINT, SeqNumCentr VARCHAR(2), "
                       "DxDate VARCHAR(8), Status1 INTEGER, PROJECT1 SMALLINT DEFAULT 0, PROJECT2 SMALLINT DEFAULT 0)");
        // Only project 2 has type 1. The abstract helper sets PROJECT2 to -1 by default, which the
        // tests treat as inside the analytic project. A value of 0 puts the abstract outside it,
        // and setting every type to 2 leaves no analytic project at all.
        conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTTYPE) VALUES (1, 2), (2, 1)");
    }
    void patient(qint64 id) { conn().execute("INSERT INTO PATIENTS VALUES (?)", {id}); }
    void tumour(qint64 med, qint64 pat, const QVariant& seq, const QVariant& dx)
    {
        conn().execute("INSERT INTO MEDICALSUM VALUES (?, ?, ?, ?)", {med, pat, seq, dx});
    }
    // Without a project2 argument the abstract counts toward project 2, so the check examines it.
    void abstract(qint64 abs, qint64 pat, const QVariant& seq, const QVariant& dx, int status, int project2 = -1)
    {
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, SeqNumCentr, DxDate, Status1, PROJECT2) VALUES (?, ?, ?, ?, ?, ?)",
                       {abs, pat, seq, dx, status, project2});
    }
    // A generated registry: n patients, each with two tumours and one analytic abstract each.
    void generate(int n)
    {
        // For example, p = 4 and s = 1 give sequence "01" and date "20010101", tumour and abstract
        // ID 41, and status 101. Dates cycle by p % 3, so 30 patients put 20 tumours in each of
        // the years 2000 to 2002.
        for (int p = 1; p <= n; ++p) {
            patient(p);
            for (int s = 0; s < 2; ++s) {
                const QString seq = QString::number(s).rightJustified(2, u'0');
                const QString dx = QString::number(2000 + p % 3) + "0101";
                tumour(p * 10 + s, p, seq, dx);
                // Statuses 100 and 101 count as filed here, unlike the status 99 that the
                // planted-fault test leaves unexamined.
                abstract(p * 10 + s, p, seq, dx, 100 + s);
            }
        }
    }
    // A new IntegrityCheck on each call, so counters never carry over between runs; the orphan
    // files in dir are written again each time.
    IntegrityResult run()
    {
        IntegrityCheck check(conn(), dir.path());
        return check.run();
    }
    // Files end each line with CRLF, so the last split piece must be empty. An empty file splits
    // to one empty piece and comes back as an empty list.
    QStringList fileLines(const QString& name)
    {
        QFile f(QDir(dir.path()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromLatin1(f.readAll());
        QStringList lines = text.split("\r\n");
        EXPECT_TRUE(lines.takeLast().isEmpty());
        return lines;
    }
    // Shared by every run in one test and removed with the fixture.
    QTemporaryDir dir;
};

TEST_P(IntegrityDb, CleanRegistryHasNoOrphans)
{
    generate(30);
    const IntegrityResult r = run();
    EXPECT_EQ(r.patients, 30);
    EXPECT_EQ(r.cancers, 60);
    // Counted once per patient with a tumour, while the other link counts go per tumour or per
    // abstract.
    EXPECT_EQ(r.patientToCancer, 30);
    EXPECT_EQ(r.cancerToPatient, 60);
    EXPECT_EQ(r.cancerToAbstract, 60);
    EXPECT_EQ(r.abstractToCancer, 60);
    EXPECT_TRUE(r.orphans.isEmpty());
    EXPECT_EQ(r.tumourYears, (std::map<int, std::int64_t>{{2000, 20}, {2001, 20}, {2002, 20}}));
    EXPECT_EQ(r.abstractYears, r.tumourYears);
    // Every pass writes its file even when it finds nothing.
    for (int pass = 1; pass <= 4; ++pass)
        EXPECT_TRUE(fileLines("Orphans" + QString::number(pass) + ".txt").isEmpty());
}

TEST_P(IntegrityDb, PlantedFaultsAreFound)
{
    generate(20);
    patient(500);                           // no tumour
    tumour(9001, 600, "01", "20050101");    // no patient, no abstract: listed twice
    tumour(9002, 5, "07", QVariant());      // no filed abstract
    abstract(9003, 5, "07", "20050101", 99); // not filed: never examined
    abstract(9004, 700, "01", "19990101", 101);            // analytic, no tumour
    abstract(9005, 3, "  ", "99990101", 102);              // blank sequence links to "00"
    abstract(9006, 4, "xx", "20030101", 103, 0);           // outside analytic projects
    tumour(9007, 8, QVariant(), " ");                      // Null sequence, blank date: not tallied
    abstract(9008, 8, "00", QVariant(), 100);
    const IntegrityResult r = run();
    EXPECT_EQ(r.patientOrphans, 1);
    // 600/01 counts twice: once for having no patient and once for having no abstract. 5/07 counts
    // because its only abstract, 9003, is not filed.
    EXPECT_EQ(r.cancerOrphans, 3);
    EXPECT_EQ(r.abstractOrphans, 1);
    // Passes run in order PAT, CAN to patient, CAN to abstract, then ABS, and this combined list
    // keeps that order.
    EXPECT_EQ(r.orphans, QStringList({"  PAT  500", "  CAN  600/01", "  CAN  5/07", "  CAN  600/01", "  ABS  9004"}));
    EXPECT_EQ(fileLines("Orphans1.txt"), QStringList({"  PAT  500"}));
    // Within a pass, entries are ordered by patient, so 5/07 comes before 600/01 even though it
    // was inserted later.
    EXPECT_EQ(fileLines("Orphans3.txt"), QStringList({"  CAN  5/07", "  CAN  600/01"}));
    EXPECT_EQ(fileLines("Orphans4.txt"), QStringList({"  ABS  9004"}));
    EXPECT_EQ(r.tumourYears.at(2005), 1);
    // The blank-sequence abstract 9005 still has its date tallied, giving year 9999.
    EXPECT_EQ(r.abstractYears.at(9999), 1);
    EXPECT_EQ(r.abstractYears.at(1999), 1);
    // There are 43 tumours (40 generated plus 9001, 9002 and 9007), and two have no abstract,
    // leaving 41.
    EXPECT_EQ(r.cancerToAbstract, 41); // every tumour but 9001 and 9002 (9007 links to abstract 9008)
}

TEST_P(IntegrityDb, EmptyTablesAndNoAnalyticProject)
{
    // With no project of type 1, abstract 5 is never examined. Patient 1 has no tumour and so is
    // still an orphan.
    conn().execute("UPDATE PROJECTS SET PROJECTTYPE = 2");
    patient(1);
    abstract(5, 1, "00", "20010101", 100);
    const IntegrityResult r = run();
    EXPECT_EQ(r.patientOrphans, 1);
    EXPECT_EQ(r.cancerOrphans, 0);
    EXPECT_EQ(r.abstractToCancer, 0);
    EXPECT_EQ(r.abstractOrphans, 0);
}

TEST_P(IntegrityDb, ImpossibleYearNamesTheRow)
{
    patient(1);
    // A date whose year is 0999 makes the run throw instead of tallying. The message names the
    // offending row.
    tumour(11, 1, "00", "0999");
    try {
        run();
        FAIL() << "the run went through";
    } catch (const IntegrityFailure& f) {
        EXPECT_TRUE(f.message.startsWith("Error occurred while running integrity check.\n"));
        EXPECT_TRUE(f.message.endsWith("\nPatientID: 1 MedRefID: 11")) << f.message.toStdString();
    }
}

// The fixed header is followed by the file error, and the message ends with the row the current
// set is standing on. Passes 1 and 2 walk tumours, so they name a MedRefID; passes 3 and 4 name an
// AbsRefID.
TEST_P(IntegrityDb, AnOrphanFileThatCannotBeWrittenNamesTheRowsTheSetsStandOn)
{
    generate(2);
    // The abstract set decides first, then the tumour set, then the patient set.
    const struct {
        int pass;
        const char* context;
    } cases[] = {
        {1, "PatientID: 1 MedRefID: 10"},
        {2, "PatientID: 1 MedRefID: 10"},
        {3, "PatientID: 1 AbsRefID: 10"},
        {4, "PatientID: 1 AbsRefID: 10"},
    };
    for (const auto& c : cases) {
        // A folder in the file's place: the pass cannot create its orphan file.
        const QString blocked = "Orphans" + QString::number(c.pass) + ".txt";
        // A folder with the file's name makes opening that orphan file fail. Earlier passes still
        // write normally.
        ASSERT_TRUE(QDir(dir.path()).mkdir(blocked));
        try {
            run();
            ADD_FAILURE() << "the run went through, pass " << c.pass;
        } catch (const IntegrityFailure& f) {
            EXPECT_TRUE(f.message.startsWith("Error occurred while running integrity check.\n"));
            EXPECT_TRUE(f.message.endsWith(QString(")\n") + c.context)) << f.message.toStdString();
        }
        // The folder is removed so the next case fails only at its own pass; rmdir succeeds
        // because the failed pass wrote nothing into it.
        ASSERT_TRUE(QDir(dir.path()).rmdir(blocked));
    }
}

TEST_P(IntegrityDb, APatientsOrphanTumoursAreListedInSequenceOrder)
{
    generate(3);
    // Stored out of order: the list follows the sequence, as the patient's tumours are numbered.
    tumour(9103, 600, "03", "20050101");
    tumour(9101, 600, "01", "20050101");
    // A null sequence sorts first and prints as "600/" with nothing after the slash.
    tumour(9100, 600, QVariant(), "20050101");
    tumour(9102, 600, "02", "20050101");
    abstract(9201, 600, "02", "20050101", 100);
    abstract(9200, 600, "02", "20050101", 101);
    const IntegrityResult r = run();
    EXPECT_EQ(fileLines("Orphans2.txt"),
              QStringList({"  CAN  600/", "  CAN  600/01", "  CAN  600/02", "  CAN  600/03"}));
    // 600/02 is missing because abstracts 9200 and 9201 link to it.
    EXPECT_EQ(fileLines("Orphans3.txt"), QStringList({"  CAN  600/", "  CAN  600/01", "  CAN  600/03"}));
    // Two abstracts of one tumour without it: by abstract ID.
    conn().execute("DELETE FROM MEDICALSUM WHERE PatientID = 600");
    const QStringList again = run().orphans;
    // Once the tumours are gone, both abstracts become orphans and are listed by ID, 9200 first
    // even though 9201 was inserted first.
    EXPECT_EQ(again.mid(again.indexOf("  ABS  9200")), QStringList({"  ABS  9200", "  ABS  9201"}));
    // From the first run: four entries in pass 2 plus three in pass 3.
    EXPECT_EQ(r.cancerOrphans, 7);
}

TEST_P(IntegrityDb, AFailedRunKeepsWhatItFound)
{
    patient(1);
    patient(2);
    tumour(11, 1, "00", "20010101");
    tumour(31, 3, "01", "20010101"); // no patient
    tumour(32, 3, "00", "20010101"); // no patient
    // Tumour 41 comes after patient 3's tumours, so the failure happens before 4/00 is listed.
    tumour(41, 4, "00", "0999");     // the run stops here
    try {
        run();
        FAIL() << "the run went through";
    } catch (const IntegrityFailure& f) {
        EXPECT_EQ(f.sofar.patients, 2);
        EXPECT_EQ(f.sofar.patientOrphans, 1);
        EXPECT_EQ(f.sofar.cancerOrphans, 2);
        // Patient 3's tumours appear in sequence order, 00 before 01, although 31 was inserted
        // first.
        EXPECT_EQ(f.sofar.orphans, QStringList({"  PAT  2", "  CAN  3/00", "  CAN  3/01"}));
    }
}

// Asked to stop (the program is ending), the run stops at its next step with what it found until
// then, marked stopped; the passes after it do not run.
TEST_P(IntegrityDb, ARunAskedToStopEndsAtItsNextStepWithWhatItFound)
{
    generate(250);
    IntegrityCheck check(conn(), dir.path());
    bool stop = false;
    int asked = 0;
    // The progress callback only sets the flag. The run reads it through setStopRequested, and
    // patientToCancer is exactly 200 afterwards, so the run honours the flag before counting
    // another patient.
    check.setProgress([&](const IntegrityResult& sofar) { stop = sofar.patientToCancer >= 200; });
    check.setStopRequested([&] {
        ++asked;
        return stop;
    });
    const IntegrityResult r = check.run();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.patients, 250);
    EXPECT_EQ(r.patientToCancer, 200);
    // The passes after the first never start, so their counters stay at zero.
    EXPECT_EQ(r.cancerToPatient, 0);
    EXPECT_EQ(r.abstractToCancer, 0);
    EXPECT_GT(asked, 2);
    EXPECT_FALSE(run().stopped); // not asked: to its end
}

TEST_P(IntegrityDb, ReportText)
{
    generate(2);
    patient(9);
    // The umask is set to a usual value so that the 0600 modes checked below come from the writer
    // itself.
    const testsupport::UsualUmask umask;
    const IntegrityResult r = run();
    const QString path = WriteIntegrityReport(dir.path(), r, "registry", QDateTime(QDate(2026, 3, 4), QTime(5, 6)));
    // The report and the orphan lists name patients: their owner's only.
    for (const QString& file : {path, dir.filePath("Orphans1.txt")})
        EXPECT_EQ(testsupport::modeOf(file), 0600u) << file.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
    ASSERT_GE(lines.size(), 30);
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_EQ(lines[3], "Database Relational Integrity Check on registry");
    EXPECT_EQ(lines[6], "              Records       Orphans");
    // Two generated patients plus patient 9 make 3. Patient 9 has no tumour, so there is one
    // orphan.
    EXPECT_EQ(lines[7], "PAT           3             1");
    EXPECT_EQ(lines[8], "CAN           4             0");
    EXPECT_EQ(lines[13], "Year   MedSums  ");
    // Patient 1 gives 2001 % 3 offset, i.e. year 2001 for both its tumours, and patient 2 gives
    // 2002.
    EXPECT_EQ(lines[15], "2001       2");
    EXPECT_EQ(lines[16], "2002       2");
    // The report ends with the orphan section header, a blank line, patient 9's entry, and the
    // empty piece left after the final CRLF.
    EXPECT_EQ(lines.mid(lines.size() - 4), QStringList({"  ABS:  AbsrefID", "", "  PAT  9", ""}));
}

TEST(IntegrityReport, PrintZonesAndEmptyTallies)
{
    // Fields start at multiples of 14. A 16-character field ends at 16, so x starts at 28 after 12
    // spaces and y at 42. A 14-character field is followed directly by the next field.
    EXPECT_EQ(PrintZones({"ABCDEFGHIJKLMNOP", "x", "y"}), "ABCDEFGHIJKLMNOP            x             y");
    EXPECT_EQ(PrintZones({"ABCDEFGHIJKLMN", "x"}), "ABCDEFGHIJKLMNx");
    IntegrityResult none;
    const QStringList lines = IntegrityReportLines(none, "db", QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    const int medsums = lines.indexOf("Year   MedSums  ");
    // With no tallies, the MedSums table is just two empty lines before the abstracts heading.
    EXPECT_EQ(lines.mid(medsums + 1, 3), QStringList({"", "", "Abstracts By Year"}));
    EXPECT_EQ(lines.last(), "No Orphaned Records.");
}

QUENDLE_DB_TEST(IntegrityDb);
