#include "main/core/testkit/RegistryTest.h"

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/KeptReleaseRetry.h"
#include "main/core/LogonState.h"
#include "main/core/Today.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/CommitWhenWaitedOn.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/RefusedUpdates.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/DeliveredLayout.h"

#include <QHash>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace quendle::core::testing {

void applyMainSchema(db::Connection& connection, bool withRows)
{
    setup::applySchema(connection, QStringLiteral("main.sql"));
    if (withRows)
        setup::applySchema(connection, QStringLiteral("main-rows.sql"));
}

std::shared_ptr<dataobjects::NAACCRInfo> sharedDeliveredLayout()
{
    static const auto layout = std::make_shared<dataobjects::NAACCRInfo>(testsupport::deliveredLayout());
    return layout;
}

dataobjects::testkit::LayoutBuilder stampedSmallLayout()
{
    auto builder = dataobjects::testkit::smallLayout();
    builder.unpositioned(9150, "DateFacUpdated").unpositioned(9160, "DateTumUpdated").tumor(1);
    builder.unpositioned(9170, "EDITORINIT").tumor(1);
    return builder;
}

void flagProjects(db::Connection& connection, const QString& table, const QString& keyColumn, qint64 id,
                  const QList<int>& projects)
{
    for (int p : projects)
        connection.execute(
            "UPDATE " + table + " SET Project" + QString::number(p) + " = -1 WHERE " + keyColumn + " = ?", {id});
}

void addKeyRows(db::Connection& connection, const QStringList& tables, const QString& keyColumn, qint64 id)
{
    for (const QString& table : tables)
        connection.execute("INSERT INTO " + table + " (" + keyColumn + ") VALUES (?)", {id});
}

namespace {
// Long enough for the program to try again once, short enough to keep a test fast.
constexpr std::chrono::milliseconds kShortGroupWait{30};
} // namespace

void holdTableGroup(db::Connection& connection, const QString& group, const QString& holder)
{
    connection.execute("UPDATE LOCKMANAGER SET USERID = ?, LOCKSTATUS = 'L' WHERE TABLENAME = ?", {holder, group});
    DataServices().setTableGroupWait(kShortGroupWait);
}

void holdTableGroupForAMoment(db::Connection& connection, const QString& group, const QString& holder, int* pauses)
{
    connection.execute("UPDATE LOCKMANAGER SET USERID = ?, LOCKSTATUS = 'L' WHERE TABLENAME = ?", {holder, group});
    DataServices().setTableGroupWait(dataservices::DataServices::kTableGroupWait);
    auto released = std::make_shared<bool>(false);
    DataServices().setTableGroupPause([&connection, group, holder, pauses, released](std::chrono::milliseconds step) {
        if (pauses)
            ++*pauses;
        if (*released) {
            std::this_thread::sleep_for(step);
            return;
        }
        *released = true;
        connection.execute("UPDATE LOCKMANAGER SET USERID = NULL, LOCKSTATUS = NULL WHERE TABLENAME = ? AND USERID = ?",
                           {group, holder});
    });
}

namespace {
// A line of the box: the group as the delivered LOCKMANAGER rows describe it.
QString groupLine(const QString& group, const QString& holder, const QString& holderName)
{
    static const QHash<QString, QString> described{{"ABS", "Abstracts"}, {"MED", "Tumor summaries"},
                                                   {"DEM", "Patients"},  {"PRJ", "Projects"},
                                                   {"CRF", "Critical fields"}, {"USR", "Users"},
                                                   {"ADM", "Administrator password"}, {"DOC", "Doctors"},
                                                   {"HOS", "Hospitals"}};
    const QString description = described.value(group);
    return "Table group " + group + (description.isEmpty() ? QString() : " (" + description + ")") +
        " is in use by user " + holder + (holderName.isEmpty() ? QString() : " (" + holderName + ")") + ".\n";
}
const QString kGroupRefusalEnd = QStringLiteral(
    "Nothing was saved. Try again in a moment.\nIf it stays in use, an administrator can release it in "
    "Administration > Unlock Tables.");
} // namespace

QString groupInUseText(const QString& group, const QString& holder, const QString& holderName)
{
    return groupLine(group, holder, holderName) + kGroupRefusalEnd;
}

QString groupsInUseText(QStringList groups, const QString& holder)
{
    groups.sort();
    QString text;
    for (const QString& g : groups)
        text += groupLine(g, holder, {});
    return text + kGroupRefusalEnd;
}

void freeTableGroup(db::Connection& connection, const QString& group)
{
    connection.execute("UPDATE LOCKMANAGER SET USERID = NULL, LOCKSTATUS = NULL WHERE TABLENAME = ?", {group});
}

QStringList messageTexts(const ui::ScriptedPrompter& prompter)
{
    QStringList t;
    for (const auto& m : prompter.messages())
        t << m.text();
    return t;
}

QString rowsText(db::Connection& connection, std::initializer_list<const char*> queries, const RowsTextForm& form)
{
    QString out;
    for (const char* q : queries) {
        auto rs = db::Recordset::open(connection, q);
        for (; !rs.eof(); rs.moveNext()) {
            for (int i = 0; i < rs.fieldCount(); ++i) {
                if (!form.skipColumnsNamed.isEmpty() &&
                    rs.fieldName(i).contains(form.skipColumnsNamed, Qt::CaseInsensitive))
                    continue;
                out += (rs.value(i).isNull() ? form.null : rs.value(i).toString()) + "|";
            }
            out += "\n";
        }
        out += "--\n";
    }
    return out;
}

void RegistryTest::cleanCoreState()
{
    resetCoreState();
    m_stateUsed = true;
}

void RegistryTest::useAsMain(std::shared_ptr<dataobjects::NAACCRInfo> layout)
{
    cleanCoreState();
    coreState().gconMain = sharedConn();
    if (layout)
        coreState().gobjLayout = std::move(layout);
}

void RegistryTest::signOn(const QString& user)
{
    m_stateUsed = true;
    coreState().gstrUserID = user.leftJustified(3, QLatin1Char(' '));
    DataServices().setMainConnection(sharedConn());
    DataServices().setUserID(user);
}

void RegistryTest::useProgramsOwnMain()
{
    m_stateUsed = true;
    auto& s = coreState();
    s.gblnClosing = false;
    s.closingUnattended = false;
    s.gconMain = db().connect();
    s.gobjRecordFactory.reset();
    DataServices().setMainConnection(s.gconMain);
}

void RegistryTest::fixToday()
{
    SetTodayForTesting(QDate(2026, 3, 4));
    m_todayFixed = true;
}

void RegistryTest::skipWaits()
{
    SetBusyWaitSleeper([](int) {});
    m_waitsSkipped = true;
}

void RegistryTest::scriptPrompts()
{
    prompts = std::make_shared<ui::ScriptedPrompter>();
    ui::setPrompter(prompts);
}

void RegistryTest::promptThrough(ui::Prompter& prompter)
{
    ui::setPrompter(std::shared_ptr<ui::Prompter>(std::shared_ptr<void>(), &prompter)); // not owned
    m_prompterInstalled = true;
}

QString inUseText(const QString& what, const QString& holder)
{
    return what + " is in use by user " + holder + ".\n" + ClearMarksRemedy(MarkKind::Lock, holder);
}

QString changedText(const QString& what, const QString& record, const QString& notDone)
{
    return what + " has been changed by another user since it was opened.\n" + notDone + " Open the " + record +
        " again to see the change.";
}

dataservices::DataServices& RegistryTest::anotherUser(const QString& userId)
{
    if (!m_anotherUser) {
        m_anotherConnection = db().connect();
        m_anotherUser = std::make_shared<dataservices::DataServices>();
        m_anotherUser->setMainConnection(m_anotherConnection);
    }
    m_anotherUser->setUserID(userId);
    return *m_anotherUser;
}

void RegistryTest::caseGivenBack(qint64 patientId, bool taken)
{
    conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL WHERE PatientID = ?",
                   {QVariant::fromValue(patientId)});
    if (taken) {
        ASSERT_TRUE(anotherUser().lockCase(QString::number(patientId)));
    }
}

void RegistryTest::caseChangedByAnotherUser(qint64 patientId, const QStringList& statements)
{
    caseGivenBack(patientId);
    for (const QString& sql : statements)
        m_anotherConnection->execute(sql);
    ASSERT_TRUE(anotherUser().unlockCase(QString::number(patientId)));
}

void RegistryTest::abstractChangedByAnotherUser(qint64 absRefId, const QStringList& statements)
{
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = ?",
                   {QVariant::fromValue(absRefId)});
    ASSERT_TRUE(anotherUser().lockAbstract(QString::number(absRefId)));
    for (const QString& sql : statements)
        m_anotherConnection->execute(sql);
    ASSERT_TRUE(anotherUser().unlockAbstract(QString::number(absRefId)));
}

void RegistryTest::TearDown()
{
    m_anotherUser.reset();
    m_anotherConnection.reset();
    if (prompts || m_prompterInstalled)
        ui::setPrompter(nullptr);
    if (m_waitsSkipped)
        SetBusyWaitSleeper({});
    if (m_todayFixed)
        SetTodayForTesting(std::nullopt);
    if (m_stateUsed)
        resetCoreState();
    DbTest::TearDown();
}

void RegistryTest::blockCounterWrites(const QString& counter)
{
    const QString when = counter.isEmpty() ? QString() : QStringLiteral(" WHEN (OLD.BaseIDName = ?)");
    QString sql;
    if (engine() == db::Engine::SQLite) {
        sql = "CREATE TRIGGER block_baseids BEFORE UPDATE ON BaseIDs" + when +
              " BEGIN SELECT RAISE(ABORT, 'row is locked'); END";
    } else {
        conn().execute("CREATE OR REPLACE FUNCTION block_baseids() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "RAISE EXCEPTION 'row is locked'; END $$");
        sql = "CREATE TRIGGER block_baseids BEFORE UPDATE ON BaseIDs FOR EACH ROW" + when +
              " EXECUTE FUNCTION block_baseids()";
    }
    // A trigger's text takes no bound values: the counter's name goes in as a quoted literal.
    if (!counter.isEmpty())
        sql.replace(QStringLiteral("?"), "'" + QString(counter).replace("'", "''") + "'");
    conn().execute(sql);
}

void RegistryTest::unblockCounterWrites(db::Connection& on)
{
    on.execute(engine() == db::Engine::SQLite ? "DROP TRIGGER block_baseids" : "DROP TRIGGER block_baseids ON BaseIDs");
}

void RegistryTest::expectRefusedReleasesGivenBack(const QString& group, const ui::ScriptedPrompter& said,
                                                  const GuardedWrite& write)
{
    const QString user = DataServices().userID();
    const auto holder = [&] {
        return conn()
            .scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = ? AND LOCKSTATUS = 'L'", {group})
            .toString();
    };
    if (engine() == db::Engine::PostgreSQL) {
        SCOPED_TRACE("refused once for a write at the same moment");
        conn().exec("SET default_transaction_isolation = 'serializable'");
        const qint64 session = db::testkit::sessionOf(conn());
        testsupport::CapturedLog log;
        std::optional<db::testkit::CommitWhenWaitedOn> theirs;
        EXPECT_TRUE(write([&] {
            theirs.emplace(db().connectionString(), "UPDATE LOCKMANAGER SET LOCKTIME = LOCKTIME WHERE TABLENAME = ?",
                           QVariantList{group}, session);
        }));
        ASSERT_TRUE(theirs);
        EXPECT_EQ(theirs->finish(), "");
        EXPECT_TRUE(log.text().contains("(40001)")) << log.text().toStdString();
        EXPECT_EQ(holder(), "");
        EXPECT_EQ(DataServices().leftLocks(), 0);
        EXPECT_EQ(DataServices().heldLocks(), 0);
        EXPECT_TRUE(said.messages().empty()) << messageTexts(said).join('|').toStdString();
        conn().exec("SET default_transaction_isolation = 'read committed'");
    }
    for (const bool refusedLater : {false, true}) {
        SCOPED_TRACE(refusedLater ? "refused on the retry too" : "refused until the retry");
        std::optional<db::testkit::RefusedUpdates> refused;
        refused.emplace(conn(), "LOCKMANAGER", "OLD.LOCKSTATUS = 'L' AND NEW.LOCKSTATUS IS NULL");
        EXPECT_TRUE(write([] {}));
        EXPECT_EQ(holder(), user);
        EXPECT_EQ(DataServices().leftLocks(), 1);
        EXPECT_EQ(DataServices().heldLocks(), 0);
        EXPECT_TRUE(said.messages().empty()) << messageTexts(said).join('|').toStdString();
        if (!refusedLater)
            refused.reset();
        EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::GivenBack);
        EXPECT_EQ(DataServices().leftLocks(), 0);
        if (refusedLater) {
            EXPECT_EQ(holder(), user);
            EXPECT_EQ(messageTexts(said),
                      QStringList{"The lock on table group " + group +
                                  " could not be released at once, nor when Quendle tried again later.\nAn "
                                  "administrator can release it in Administration > Unlock Tables."});
            EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::NothingKept);
            refused.reset();
            freeTableGroup(conn(), group);
        } else {
            EXPECT_EQ(holder(), "");
            EXPECT_TRUE(said.messages().empty()) << messageTexts(said).join('|').toStdString();
        }
    }
}

} // namespace quendle::core::testing
