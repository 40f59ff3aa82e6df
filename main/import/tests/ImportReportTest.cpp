#include "main/import/PendingMatchScores.h"
#include "main/import/tests/ImportFixture.h"
#include "main/reports/ImportReport.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::import;

namespace {

class ImportReportTest : public testkit::ImportReportDb {
protected:
    void addLog(qint64 id, const QString& file, const QVariant& imported, const QVariant& disposed,
                const QVariant& pendingCs = {})
    {
        conn().execute("INSERT INTO IMPORTLOG (IMPORTID, FILENAME, AUTHID, ABSIMPORTED, DisposedAtImport, NEWCASECOUNT, "
                       "PendingCS) VALUES (?, ?, 'AB', ?, ?, ?, ?)",
                       {id, file, imported, disposed, disposed, pendingCs});
    }
    QStringList reportRows()
    {
        const report::DataTable rows = reports::ImportActivityRows(reportDb());
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << QStringList{rows.value(r, "FileName").toString(), rows.value(r, "AuthID").toString(),
                               rows.value(r, "AbsImported").toString(), rows.value(r, "DisposedAtImport").toString(),
                               rows.value(r, "NewCaseCount").toString(), rows.value(r, "PendingCS").toString(),
                               rows.value(r, "pending").toString(),
                               rows.value(r, "DateImported").toDateTime().toString("yyyy-MM-dd HH:mm:ss")}
                       .join('|');
        return out;
    }
    void addAbstract(qint64 id, int status1, const QVariant& patientId)
    {
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, Status1, Status2) VALUES (?, ?, 0, ?, 2)",
                       {id, patientId, status1});
        for (const char* t : {"ABSTRACTS_2", "ABSTRACTS_3"})
            conn().execute(QString("INSERT INTO %1 (AbsRefID) VALUES (?)").arg(t), {id});
    }
    void addDetail(qint64 detailId, qint64 absRefId, int score)
    {
        conn().execute("INSERT INTO ImportDetail (DetailID, AbsRefID, PatientID, Status, Score, ImportID) "
                       "VALUES (?, ?, '0', 99, ?, 1)",
                       {detailId, absRefId, score});
    }
    QStringList scores()
    {
        QStringList out;
        auto rs = db::Recordset::open(conn(), "SELECT DetailID, Score FROM ImportDetail ORDER BY DetailID");
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0).toString() + ":" + rs.value(1).toString();
        return out;
    }
};

TEST_P(ImportReportTest, TheReportTakesEveryLogRowOfTheListedPathsWithAbsentCountsAsZero)
{
    const QString a = "/data/a.txt", quoted = "/data/O'Brien 1.txt";
    addLog(1, a, 10, 4, 2);
    addLog(2, quoted, {}, {});       // refused: no counts
    addLog(3, "/data/other.txt", 7, 7); // not listed
    addLog(4, a, 5, 5);
    reportDb().execute("INSERT INTO ImportLog VALUES ('old', 'X', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, '2020-01-01')");
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 30, 15));
    EXPECT_EQ(reports::CopyImportLogRows(conn(), reportDb(), {quoted, a, "/data/gone.txt"}, now), 3);
    // List order, then import order; DateImported is the time of the copy.
    EXPECT_EQ(reportRows(), (QStringList{quoted + "|AB|0|0|0|0|0|2026-03-04 09:30:15",
                                         a + "|AB|10|4|4|2|6|2026-03-04 09:30:15",
                                         a + "|AB|5|5|5|0|0|2026-03-04 09:30:15"}));
    // A later copy holds only its own files.
    EXPECT_EQ(reports::CopyImportLogRows(conn(), reportDb(), {"/data/other.txt"}, now), 1);
    EXPECT_EQ(reportRows().size(), 1);
    EXPECT_EQ(reports::CopyImportLogRows(conn(), reportDb(), {}, now), 0);
    EXPECT_TRUE(reportRows().isEmpty());
}

TEST_P(ImportReportTest, RefreshKeepsTheBestScoreOfEachAbstractStillWaitingForAPatient)
{
    addAbstract(11, 99, 0);
    addDetail(1, 11, 10); // an earlier detail row keeps its score
    addDetail(5, 11, 20);
    addAbstract(12, 99, {});
    addDetail(2, 12, 30);
    addAbstract(13, 99, 300); // has its patient: not matched again
    addDetail(3, 13, 40);
    addAbstract(14, 101, 300); // filed
    addDetail(4, 14, 50);
    addAbstract(15, 99, 0); // no detail row: nothing to keep
    addAbstract(16, 99, 0);
    addDetail(6, 16, 70); // unchanged score: not rewritten

    const QHash<qint64, std::vector<linkage::MatchResult>> answers{
        {11, {{300, 80}, {301, 60}}}, {12, {}}, {16, {{302, 70}}}};
    QList<qint64> asked;
    settings.match = [&](db::Connection&, const dataobjects::Abstracts& a, std::vector<linkage::MatchResult>& out) {
        const qint64 id = a.Fields("AbsRefID").value_or("").toLongLong();
        asked << id;
        out = answers.value(id);
        return int(out.size());
    };
    std::vector<int> percents;
    const ScoreRefresh r = RefreshPendingMatchScores(conn(), *factory, settings, [&](int p) {
        percents.push_back(p);
        return true;
    });
    EXPECT_EQ(asked, (QList<qint64>{11, 12, 16}));
    EXPECT_EQ(r.walked, 3);
    EXPECT_EQ(r.changed, 2);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(scores(), (QStringList{"1:10", "2:0", "3:40", "4:50", "5:80", "6:70"}));
    EXPECT_EQ(percents, (std::vector<int>{33, 66, 100}));

    // Stopped after the first abstract: its new score is kept, the others are not looked at.
    conn().execute("UPDATE ImportDetail SET Score = 1");
    asked.clear();
    const ScoreRefresh stopped = RefreshPendingMatchScores(conn(), *factory, settings, [](int) { return false; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(asked, (QList<qint64>{11}));
    EXPECT_EQ(scores(), (QStringList{"1:1", "2:1", "3:1", "4:1", "5:80", "6:1"}));
}

TEST_P(ImportReportTest, AnAbstractLeftPendingMatchesTheCaseALaterFileAdded)
{
    // The same person twice: first with a facility sequence that leaves it pending, then as a new case.
    const QString newCase = setField(newCaseRecord(), "AbsRefID", "501");
    const QString pending = setField(setField(newCase, "AbsRefID", "502"), "SeqNumHosp", "01");
    settings.matchRun = true;
    settings.linkage.gblnLinkDuringImport = false;
    ASSERT_FALSE(importer->QndImportData(write(pending.toLatin1() + "\r\n", "one.txt"), settings).notImported);
    ASSERT_EQ(value("SELECT Status2 FROM ABSTRACTS WHERE AbsRefID = 502").toInt(), 1);
    ASSERT_EQ(value("SELECT Score FROM ImportDetail WHERE AbsRefID = 502").toInt(), 0);
    ASSERT_FALSE(importer->QndImportData(write(newCase.toLatin1() + "\r\n", "two.txt"), settings).notImported);
    ASSERT_EQ(count("SELECT * FROM PATIENTS"), 1);

    const ScoreRefresh r = RefreshPendingMatchScores(conn(), *factory, settings);
    EXPECT_EQ(r.walked, 1);
    EXPECT_EQ(r.changed, 1);
    EXPECT_GE(value("SELECT Score FROM ImportDetail WHERE AbsRefID = 502").toInt(),
              settings.linkage.giPotentialPatientMatch);
    // The abstract itself is left as it was: only its score is kept.
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 502").toInt(), 99);
    EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 502").toInt(), 0);
}

QUENDLE_DB_TEST(ImportReportTest);

} // namespace
