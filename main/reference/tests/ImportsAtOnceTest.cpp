// Two administrators import a code file on two workstations at the same moment. The hospital
// import replaces the whole table: it takes the table first, so the later one waits for the other
// to end and then replaces the rows it stored, never breaking the table's keys with the server's
// words. The doctors' import appends: both files land whole.
#include "main/core/CoreState.h"
#include "main/core/testkit/Workstation.h"
#include "main/reference/DoctorImport.h"
#include "main/reference/HospitalImport.h"
#include "main/reference/tests/ReferenceFixture.h"

#include <QSqlQuery>

using namespace quendle;
using namespace quendle::reference;
using core::testing::Started;
using core::testing::Workstation;

namespace {

constexpr int kRounds = 8; // each order four times

QByteArray hospital(const QString& code, const QString& name)
{
    return code.leftJustified(10, ' ').toLatin1() + QByteArray(5, ' ') + name.leftJustified(40, ' ').toLatin1() +
        QByteArray(48, ' ') + "\r\n";
}

QByteArray doctor(const QString& id, const QString& last)
{
    return (id.leftJustified(8, ' ') + last).leftJustified(kDoctorRecordLength, ' ').toLatin1() + "\r\n";
}

enum class Kind { Hospitals, Doctors };

// An import on the workstation's own connection, as the import window runs it.
QString importFile(Kind kind, const QString& path)
{
    db::Connection& catvals = *core::coreState().gconMain;
    FixedRecordShape shape;
    if (kind == Kind::Hospitals) {
        if (MeasureFixedRecords(path, kHospitalRecordLength, LineEndRule::AnyLineEnd, shape) != MeasureResult::Ok)
            return "not measured";
        const HospitalImportResult r = ImportHospitalFile(catvals, path, shape);
        return QString("stored %1, omitted %2").arg(r.stored).arg(r.omitted);
    }
    if (MeasureFixedRecords(path, kDoctorRecordLength, LineEndRule::CarriageReturnPair, shape) != MeasureResult::Ok)
        return "not measured";
    return QString("added %1").arg(ImportDoctorFile(catvals, LoadDoctorLayout(catvals, catvals), path, shape));
}

struct Road {
    const char* what;
    Kind kind;
    const char* table;
    const char* stored;      // the table's rows before the imports
    QByteArray files[2];     // the first administrator's file, the second's
    const char* lockingRead; // another program's hold while both start (PostgreSQL)
    const char* rows;        // the table's rows, in order
    QString imported[2];     // what each administrator is told
    QStringList after[2];    // the table afterwards, when the first's or the second's file came last
};

const Road kRoads[] = {
    {"the hospital import",
     Kind::Hospitals,
     "HOSPCODES",
     "INSERT INTO HOSPCODES (value, label) VALUES ('7', 'A CLINIC'), ('8', 'B CLINIC')",
     {hospital("7", "A CLINIC") + hospital("9", "C CLINIC"),
      hospital("7", "A CLINIC NORTH") + hospital("10", "D CLINIC")},
     "SELECT value FROM HOSPCODES WHERE value = '7' FOR UPDATE",
     "SELECT value, label FROM HOSPCODES ORDER BY label",
     {"stored 2, omitted 0", "stored 2, omitted 0"},
     {{"7|A CLINIC", "9|C CLINIC"}, {"7|A CLINIC NORTH", "10|D CLINIC"}}},
    {"the doctors' import",
     Kind::Doctors,
     "DOCTORQUERY",
     "INSERT INTO DOCTORQUERY (DOCID, LASTNAME) VALUES ('D0', 'GRAY')",
     {doctor("D1", "SMITH") + doctor("D2", "JONES"), doctor("D3", "BROWN") + doctor("D1", "SMITH")},
     "LOCK TABLE DOCTORQUERY IN SHARE MODE",
     "SELECT DOCID, LASTNAME FROM DOCTORQUERY ORDER BY DOCID, LASTNAME",
     {"added 2", "added 2"},
     {{"D0|GRAY", "D1|SMITH", "D1|SMITH", "D2|JONES", "D3|BROWN"},
      {"D0|GRAY", "D1|SMITH", "D1|SMITH", "D2|JONES", "D3|BROWN"}}},
};

class ImportsAtOnce : public reference::testing::ReferenceDb {
protected:
    // An administrator whose action n imports file n.
    std::unique_ptr<Workstation> administrator(const QString& user, Kind kind, const QStringList& paths)
    {
        std::vector<Workstation::Action> imports;
        for (const QString& path : paths)
            imports.push_back([kind, path](ui::ScriptedPrompter&) { return importFile(kind, path); });
        return std::make_unique<Workstation>(db().connectionString(), user, std::move(imports));
    }
    QStringList storedRows(const char* select)
    {
        QStringList rows;
        QSqlQuery q = conn().exec(select);
        while (q.next())
            rows << q.value(0).toString() + "|" + q.value(1).toString();
        return rows;
    }
};

struct Round {
    QString first;
    QString second;
    QStringList stored;
    bool operator==(const Round&) const = default;
};

void PrintTo(const Round& r, std::ostream* os)
{
    *os << "{first: " << r.first.toStdString() << " | second: " << r.second.toStdString()
        << " | stored: " << r.stored.join(", ").toStdString() << "}";
}

TEST_P(ImportsAtOnce, TwoImportsOfTheSameTableBothLandOneAfterTheOther)
{
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        const QStringList paths{writeFile("first.txt", road.files[0]), writeFile("second.txt", road.files[1])};
        auto first = administrator("ADM", road.kind, paths);
        auto second = administrator("AD2", road.kind, paths);
        ASSERT_TRUE(first->started() && second->started());
        for (int round = 0; round < kRounds; ++round) {
            const bool firstStarts = round % 2 == 0;
            SCOPED_TRACE(QString("round %1: the %2 administrator first")
                             .arg(round)
                             .arg(firstStarts ? "first" : "second")
                             .toStdString());
            conn().execute(QString("DELETE FROM ") + road.table);
            conn().execute(road.stored);
            const Started one{*first, 0};
            const Started two{*second, 1};
            core::testing::runAtOnce(GetParam(), db().connectionString(), road.lockingRead, firstStarts ? one : two,
                                     firstStarts ? two : one);
            const Round got{first->outcome(), second->outcome(), storedRows(road.rows)};

            // On PostgreSQL the import started first goes first; SQLite's write lock lets either go
            // first. Each administrator is told only what its own import did: no other box, no
            // break of the lock order.
            const Round firstThenSecond{road.imported[0], road.imported[1], road.after[1]};
            const Round secondThenFirst{road.imported[0], road.imported[1], road.after[0]};
            if (GetParam() == db::Engine::PostgreSQL)
                EXPECT_EQ(got, firstStarts ? firstThenSecond : secondThenFirst);
            else
                EXPECT_TRUE(got == firstThenSecond || got == secondThenFirst) << ::testing::PrintToString(got);
        }
    }
}

QUENDLE_DB_TEST(ImportsAtOnce);

} // namespace
