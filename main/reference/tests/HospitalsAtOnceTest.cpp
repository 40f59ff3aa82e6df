// Hospitals' Change Info on one workstation while the hospital file import runs on another, at the
// same moment. Both take the hospitals' table before any of its rows, so neither waits on the other
// in a circle: both land, or Change Info is refused for what the import did to its hospital (renamed
// or left out), never with the words of a write conflict.
#include "main/core/testkit/Workstation.h"
#include "main/reference/HospitalImport.h"
#include "main/reference/HospitalTable.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/testkit/LockWaits.h"

#include <QSqlQuery>

using namespace quendle;
using namespace quendle::reference;
using core::testing::Started;
using core::testing::Workstation;

namespace {

constexpr int kRounds = 12; // each order six times, each file twice

QByteArray hospital(const QString& code, const QString& name, const QString& contact, const QString& phone)
{
    return code.leftJustified(10, ' ').toLatin1() + QByteArray(5, ' ') + name.leftJustified(40, ' ').toLatin1() +
        contact.leftJustified(35, ' ').toLatin1() + phone.leftJustified(13, ' ').toLatin1() + "\r\n";
}

// The files the import reads: hospital 7 as the window shows it, renamed, or left out.
enum File { Kept, Renamed, Dropped };
const char* const kFileNames[] = {"kept", "renamed", "dropped"};

class HospitalsAtOnce : public reference::testing::ReferenceWithMainDb {
protected:
    void SetUp() override
    {
        ReferenceWithMainDb::SetUp();
        const QByteArray others = hospital("9", "C CLINIC", "CY", "555-0109");
        files = {writeFile("kept.txt", hospital("7", "A CLINIC", "ANN LEE", "555-0107") + others),
                 writeFile("renamed.txt", hospital("7", "A CLINIC NORTH", "ANN LEE", "555-0107") + others),
                 writeFile("dropped.txt", others + hospital("10", "D CLINIC", "DI", "555-0110"))};
    }
    void storeHospitals()
    {
        conn().execute("DELETE FROM HOSPCODES");
        conn().execute("INSERT INTO HOSPCODES (value, label, ContactName, Phone) VALUES "
                       "('7', 'A CLINIC', 'ANN LEE', '555-0107'), ('8', 'B CLINIC', 'BEN', '555-0108')");
    }
    // Each workstation's actions after the first run on a validation-code connection of its own,
    // which the first opens; it tells the server session of that connection (0 on SQLite), which is
    // the one that waits.
    struct Catvals {
        std::shared_ptr<db::Connection> connection;
    };
    static Workstation::Action opening(std::shared_ptr<Catvals> catvals, QString connectionString)
    {
        return [catvals, connectionString](ui::ScriptedPrompter&) -> QString {
            catvals->connection = db::Connection::connect(connectionString);
            return QString::number(catvals->connection->engine() == db::Engine::PostgreSQL
                                       ? db::testkit::sessionOf(*catvals->connection)
                                       : 0);
        };
    }
    static qint64 catvalsSession(Workstation& workstation)
    {
        workstation.go(0);
        return workstation.outcome().toLongLong();
    }
    // The clerk in the hospitals window: 1 shows hospital 7; 2 saves the name typed over it.
    std::unique_ptr<Workstation> clerk()
    {
        struct Window {
            std::shared_ptr<Catvals> catvals = std::make_shared<Catvals>();
            std::unique_ptr<HospitalTable> table;
            int saves = 0;
        };
        auto window = std::make_shared<Window>();
        const auto show = [window](ui::ScriptedPrompter& prompter) -> QString {
            window->table = std::make_unique<HospitalTable>(*window->catvals->connection, *core::coreState().gconMain,
                                                            core::DataServices(), prompter);
            const auto shown = window->table->show("7");
            return shown ? shown->name : QString("not shown");
        };
        const auto change = [window](ui::ScriptedPrompter&) -> QString {
            switch (window->table->change({"7", newName(++window->saves), "BOB", "555-0177"})) {
            case HospitalTable::Change::Saved: return "saved";
            case HospitalTable::Change::NotSaved: return "not saved";
            case HospitalTable::Change::Changed: return "changed meanwhile";
            case HospitalTable::Change::Deleted: return "deleted meanwhile";
            }
            return {};
        };
        return std::make_unique<Workstation>(
            db().connectionString(), "ADM",
            std::vector<Workstation::Action>{opening(window->catvals, db().connectionString()), show, change});
    }
    static QString newName(int save) { return QString("A CLINIC EAST %1").arg(save); }
    // The administrator importing a hospital file: action 1 + n imports file n.
    std::unique_ptr<Workstation> importer()
    {
        auto catvals = std::make_shared<Catvals>();
        std::vector<Workstation::Action> imports{opening(catvals, db().connectionString())};
        for (const QString& path : files) {
            imports.push_back([catvals, path](ui::ScriptedPrompter&) -> QString {
                FixedRecordShape shape;
                if (MeasureFixedRecords(path, kHospitalRecordLength, LineEndRule::AnyLineEnd, shape) !=
                    MeasureResult::Ok)
                    return "not measured";
                const HospitalImportResult r = ImportHospitalFile(*catvals->connection, path, shape);
                return QString("stored %1, omitted %2").arg(r.stored).arg(r.omitted);
            });
        }
        return std::make_unique<Workstation>(db().connectionString(), "AD2", std::move(imports));
    }
    // The two actions at the same moment, in the order given, with hospital 7's row held meanwhile.
    void atOnce(Started first, Started second)
    {
        core::testing::runAtOnce(GetParam(), db().connectionString(),
                                 "SELECT value FROM HOSPCODES WHERE value = '7' FOR UPDATE", first, second);
    }
    QStringList storedRows()
    {
        QStringList rows;
        QSqlQuery q = conn().exec("SELECT value, label, ContactName, Phone FROM HOSPCODES ORDER BY label");
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join('|');
        return rows;
    }
    QStringList files;
};

struct Round {
    QString clerk;
    QString importer;
    QStringList stored;
    bool operator==(const Round&) const = default;
};

void PrintTo(const Round& r, std::ostream* os)
{
    *os << "{clerk: " << r.clerk.toStdString() << " | importer: " << r.importer.toStdString()
        << " | stored: " << r.stored.join(", ").toStdString() << "}";
}

TEST_P(HospitalsAtOnce, AChangeInfoAndAFileImportBothLandOrTheChangeIsToldWhatTheImportDid)
{
    auto changing = clerk();
    auto importing = importer();
    ASSERT_TRUE(changing->started() && importing->started());
    const qint64 clerkSession = catvalsSession(*changing);
    const qint64 importSession = catvalsSession(*importing);
    ASSERT_TRUE(GetParam() != db::Engine::PostgreSQL || (clerkSession > 0 && importSession > 0));
    for (int round = 0; round < kRounds; ++round) {
        const bool changeFirst = round % 2 == 0;
        const File file = File((round / 2) % 3);
        SCOPED_TRACE(QString("round %1: %2 first, the file with hospital 7 %3")
                         .arg(round)
                         .arg(changeFirst ? "Change Info" : "the import", kFileNames[file])
                         .toStdString());
        storeHospitals();
        changing->go(1);
        ASSERT_EQ(changing->outcome().toStdString(), "A CLINIC");
        const Started change{*changing, 2, clerkSession};
        const Started import{*importing, 1 + file, importSession};
        if (changeFirst)
            atOnce(change, import);
        else
            atOnce(import, change);
        const Round got{changing->outcome(), importing->outcome(), storedRows()};

        const QString name = newName(round + 1);
        const QString imported = "stored 2, omitted 0";
        const QStringList fileRows[] = {
            {"7|A CLINIC|ANN LEE|555-0107", "9|C CLINIC|CY|555-0109"},
            {"7|A CLINIC NORTH|ANN LEE|555-0107", "9|C CLINIC|CY|555-0109"},
            {"9|C CLINIC|CY|555-0109", "10|D CLINIC|DI|555-0110"},
        };
        // The change lands, and the import then replaces the whole table with the file's rows.
        const Round changedThenImported{"saved", imported, fileRows[file]};
        // The import lands; the change goes over hospital 7 only as the window showed it.
        Round importedThenChanged{"saved", imported, fileRows[file]};
        switch (file) {
        case Kept:
            importedThenChanged.stored = QStringList{"7|" + name + "|BOB|555-0177", "9|C CLINIC|CY|555-0109"};
            break;
        case Renamed:
            importedThenChanged.clerk = "changed meanwhile\nHospital ID 7 was changed by another user since it was "
                                        "shown.  Nothing was saved.";
            break;
        case Dropped:
            importedThenChanged.clerk = "deleted meanwhile\nHospital ID 7 was deleted by another user since it was "
                                        "shown.  Nothing was saved.";
            break;
        }
        if (GetParam() == db::Engine::PostgreSQL)
            EXPECT_EQ(got, changeFirst ? changedThenImported : importedThenChanged);
        else
            EXPECT_TRUE(got == changedThenImported || got == importedThenChanged) << ::testing::PrintToString(got);
    }
}

QUENDLE_DB_TEST(HospitalsAtOnce);

} // namespace
