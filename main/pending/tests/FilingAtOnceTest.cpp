// Two workstations filing pending abstracts at the same moment: every write takes the counters and
// the rows of a case in one order, so neither waits on the other in a circle; a circle another
// program makes on purpose breaks the program's transaction whole, said plainly.
#include "main/pending/PendingDisposition.h"

#include "PendingFixture.h"
#include "main/core/DataServices.h"
#include "main/core/RecordLayout.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/QuestionsInTransactions.h"

#include <QThread>
#include <future>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace quendle;
using namespace quendle::pending;
using ui::Answer;

namespace {

constexpr int kRounds = 24;

// PostgreSQL: the server session waiter waits for a lock the session holder holds (asked on
// watcher); false when it did not within twenty seconds.
bool waitsOn(db::Connection& watcher, qint64 waiter, qint64 holder)
{
    for (int i = 0; i < 800; ++i) {
        if (watcher.scalar("SELECT COUNT(*) FROM unnest(pg_blocking_pids(CAST(? AS integer))) AS b(pid) "
                           "WHERE b.pid = CAST(? AS integer)",
                           {waiter, holder})
                .toInt() > 0)
            return true;
        QThread::msleep(25);
    }
    return false;
}

// One workstation in a child process: a connection and a program state of its own on the test's
// registry, filing one abstract each time the test says go and telling what it saw.
class Station {
public:
    Station(const QString& connectionString, const QString& user,
            std::function<DisposeInput(int round)> input)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            work(connectionString, user, input, toChild[0], fromChild[1]);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_go = toChild[1];
        m_said = fromChild[0];
    }
    ~Station()
    {
        if (m_pid > 0) {
            ::close(m_go);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            ::close(m_said);
        }
    }
    bool started() const { return m_pid > 0; }
    // Files the round's abstract, first waiting delayMs.
    void go(int round, int delayMs)
    {
        const char order[2] = {char(round), char(delayMs)};
        EXPECT_EQ(::write(m_go, order, 2), 2);
    }
    // What the round's filing said: "filed" and the boxes shown, one a line.
    QString outcome()
    {
        QByteArray text;
        char c = 0;
        while (::read(m_said, &c, 1) == 1 && c != '\0')
            text += c;
        return QString::fromUtf8(text);
    }

private:
    static void work(const QString& connectionString, const QString& user,
                     const std::function<DisposeInput(int)>& input, int go, int said)
    {
        // The parent's connection stays the parent's: this process talks through its own.
        auto connection = db::Connection::connect(connectionString);
        auto& s = core::coreState();
        s.gconMain = connection;
        s.gobjRecordFactory.reset();
        s.gstrUserID = user.leftJustified(3, QLatin1Char(' '));
        core::DataServices().setMainConnection(connection);
        core::DataServices().setUserID(user);
        auto prompts = std::make_shared<ui::ScriptedPrompter>();
        ui::setPrompter(prompts);
        char order[2];
        while (::read(go, order, 2) == 2) {
            QThread::msleep(ulong(order[1]));
            prompts->clear();
            prompts->answer(Answer::No); // "update the current case now?"
            QString text;
            try {
                text = DisposeAbstract(input(order[0]), *prompts).disposed ? "filed" : "not filed";
            } catch (const std::exception& e) {
                text = QString("failed: ") + e.what();
            }
            for (const auto& m : prompts->messages())
                text += "\n" + m.text();
            const QByteArray bytes = text.toUtf8();
            if (::write(said, bytes.constData(), size_t(bytes.size()) + 1) != bytes.size() + 1)
                break;
        }
    }

    pid_t m_pid = -1;
    int m_go = -1;
    int m_said = -1;
};

class FilingAtOnce : public testkit::PendingDb {
protected:
    // Round r: case 1000+r with its tumour 00 and a filed abstract, a pending abstract 2000+r for a
    // new tumour of that case, and a pending abstract 3000+r for a new patient.
    void SetUp() override
    {
        PendingDb::SetUp();
        for (int r = 0; r < kRounds; ++r) {
            addFiledCase(1000 + r, "OLD" + QString::number(r), 5000 + r, 4000 + r);
            addAbstract(2000 + r, 99, 2, "TUMOR,NEW", "20050612", {1});
            addAbstract(3000 + r, 99, 2, "PATIENT,NEW", "20050612", {1});
        }
    }
    static DisposeInput newTumor(int round)
    {
        DisposeInput in;
        in.option = kNewTumor;
        in.absRefId = 2000 + round;
        in.seqText = "02"; // renumbers the case's tumour 00 to 01
        in.assignedPatientId = 1000 + round;
        in.consolidate = false;
        in.missingFields = [](const std::vector<records::MissingFieldEntry>&) { return true; };
        return in;
    }
    static DisposeInput newPatient(int round)
    {
        DisposeInput in;
        in.option = kNewPatient;
        in.absRefId = 3000 + round;
        in.seqText = "00";
        in.missingFields = [](const std::vector<records::MissingFieldEntry>&) { return true; };
        return in;
    }
    std::set<qint64> column(const QString& sql)
    {
        std::set<qint64> out;
        auto rs = db::Recordset::open(conn(), sql);
        for (; !rs.eof(); rs.moveNext())
            out.insert(rs.value(0).toLongLong());
        return out;
    }
};

TEST_P(FilingAtOnce, ANewTumorWithItsRenumberingAndANewPatientBothLandInEitherOrder)
{
    Station tumors(db().connectionString(), "AB", newTumor);
    Station patients(db().connectionString(), "CD", newPatient);
    ASSERT_TRUE(tumors.started() && patients.started());
    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(r);
        // Both at once, one a few milliseconds behind the other, each side first in turn.
        const int behind = r / 2 % 6;
        tumors.go(r, r % 2 ? behind : 0);
        patients.go(r, r % 2 ? 0 : behind);
        EXPECT_EQ(tumors.outcome().toStdString(),
                  QString("filed\nAbstract ID %1 has been disposed of as a new tumor for case ID %2.\n\nDo you "
                          "want to update the current case now?")
                      .arg(2000 + r)
                      .arg(1000 + r)
                      .toStdString());
        const QString patient = patients.outcome();
        EXPECT_TRUE(patient.startsWith(QString("filed\nAbstract ID %1 has been disposed of as a new case").arg(3000 + r)))
            << patient.toStdString();
    }
    // Every abstract filed once, each number taken once, every renumbering done.
    EXPECT_EQ(count("SELECT AbsRefID FROM ABSTRACTS WHERE Status1 = 99 OR Status2 > 0"), 0);
    EXPECT_EQ(column("SELECT PatientID FROM PATIENTS WHERE PatientID > 500 AND PatientID < 1000").size(),
              std::size_t(kRounds));
    EXPECT_EQ(value("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'Patients'").toLongLong(), 500 + kRounds);
    EXPECT_EQ(column("SELECT MedRefID FROM MEDICALSUM WHERE MedRefID > 900 AND MedRefID < 1000").size(),
              std::size_t(2 * kRounds));
    EXPECT_EQ(value("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'MedicalSum'").toLongLong(), 900 + 2 * kRounds);
    // Three log rows a round: the renumbering, the new tumour, the new patient.
    EXPECT_EQ(column("SELECT RekeyID FROM REKEYLOG").size(), std::size_t(3 * kRounds));
    EXPECT_EQ(count("SELECT MedRefID FROM MEDICALSUM WHERE MedRefID >= 5000 AND SeqNumCentr = '01'"), kRounds);
    EXPECT_EQ(count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID >= 1000 AND SeqNumCentr = '02'"), kRounds);
}

// Another program takes the counters and then waits for the case a New Tumor is filing into, while
// the filing waits for the counters: the server breaks the filing's transaction. Nothing of it is
// kept, nothing is tried again inside it, and one plain box says so.
// The server's victim is fixed whatever the machine's speed: only the filing's session looks for a
// circle (the other program's look is set far out), and the filing asks for the counters only once
// the other program already waits for the case, so that its one look, a second later, finds the
// circle whole. Until then a third program holds the case's tumour, where the filing waits holding
// its case.
TEST_P(FilingAtOnce, AFilingTheServerBreaksForADeadlockIsRefusedPlainlyWithNothingWritten)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer in at a time: no two transactions wait on each other";
    const qint64 mine = db::testkit::sessionOf(conn());
    const QString before = snapshot();
    const QString countersBefore =
        core::testing::rowsText(conn(), {"SELECT BaseIDName, BaseID FROM BaseIDs ORDER BY BaseIDName"});
    auto gate = db::testkit::connectAsAnotherProgram(db().connectionString());
    gate->beginTrans();
    gate->execute("SELECT MedRefID FROM MEDICALSUM WHERE MedRefID = 5000 FOR UPDATE");
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    other->execute("SET deadlock_timeout = '1h'");
    other->execute("SET lock_timeout = 0");
    other->beginTrans();
    other->execute("SELECT BaseIDName FROM BaseIDs ORDER BY BaseIDName FOR UPDATE");
    const qint64 gateSession = db::testkit::sessionOf(*gate);
    const qint64 otherSession = db::testkit::sessionOf(*other);
    auto theirs = std::async(std::launch::async, [&] {
        // The filing holds its case and waits at its tumour: the other program asks for the case.
        EXPECT_TRUE(waitsOn(*other, mine, gateSession));
        other->execute("SELECT PatientID FROM PATIENTS WHERE PatientID = 1000 FOR UPDATE");
        other->execute("UPDATE BaseIDs SET BaseID = BaseID WHERE BaseIDName = 'RekeyLog'");
        other->commitTrans();
    });
    auto opened = std::async(std::launch::async, [&] {
        // The other program waits for the case: the filing goes on, to the counters.
        EXPECT_TRUE(waitsOn(*gate, otherSession, mine));
        gate->rollbackTrans();
    });
    prompts->answer(Answer::No);
    const auto out = DisposeAbstract(newTumor(0), *prompts);
    opened.get();
    theirs.get();
    EXPECT_FALSE(out.disposed);
    ASSERT_EQ(prompts->messages().size(), 1u) << texts().join("\n").toStdString();
    EXPECT_EQ(prompts->lastMessage().text(), db::writeConflictText());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT BaseIDName, BaseID FROM BaseIDs ORDER BY BaseIDName"}),
              countersBefore);
    // The next filing goes through as if nothing had happened.
    prompts->clear();
    prompts->answer(Answer::No);
    EXPECT_TRUE(DisposeAbstract(newTumor(0), *prompts).disposed) << texts().join("\n").toStdString();
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 5000").toString(), "01");
}

QUENDLE_DB_TEST(FilingAtOnce);

} // namespace
