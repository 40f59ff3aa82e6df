#include "main/case_editor/NonAnalytic.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/RecordObjects.h"
#include "testsupport/ExpectAppError.h"

#include <QScopeGuard>
#include <functional>

using namespace quendle;
using namespace quendle::case_editor;

namespace {

class NonAnalyticTest : public testkit::CaseEditorDb {
protected:
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        conn().execute("DELETE FROM PROJECTS");
        // Non-analytic A (priority 1), B (2), C (3); an analytic project of priority 1.
        conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType, ProjectPriority) VALUES (4, 'A', 2, 1), (5, 'B', 2, 2), (6, 'C', 2, 3), (1, 'AN', 1, 1)");
    }
    void addNonAnalytic(qint64 id, const QString& name, const QList<int>& projects, int status1 = 98)
    {
        addAbstract(id, 0, 0, "01", status1, 0, QString("0000000042"), projects);
        conn().execute("UPDATE ABSTRACTS SET NameX = ? WHERE AbsRefID = ?", {name, id});
    }
    static QStringList texts(const std::vector<ListLine>& list)
    {
        QStringList out;
        for (const auto& l : list)
            out << l.text;
        return out;
    }
    using Change = std::function<void(core::FieldGrid& grid, dataobjects::TextItems& texts)>;
    void savedByAnotherUser(qint64 absRefId, const Change& change);
};

// While it lives, the commit of every transaction that updated an abstract fails: a check the
// database defers to the commit refuses it.
class CommitRefused {
public:
    explicit CommitRefused(db::Connection& conn) : m_conn(conn)
    {
        if (conn.engine() == db::Engine::SQLite) {
            conn.exec("PRAGMA foreign_keys = ON");
            conn.exec("CREATE TABLE RefusalParent (ID INTEGER PRIMARY KEY)");
            conn.exec("CREATE TABLE RefusalChild (Ref INTEGER REFERENCES RefusalParent (ID) DEFERRABLE INITIALLY "
                      "DEFERRED)");
            conn.exec("CREATE TRIGGER RefuseCommit AFTER UPDATE ON ABSTRACTS BEGIN INSERT INTO RefusalChild "
                      "VALUES (1); END");
        } else {
            conn.exec("CREATE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql AS "
                      "$$ BEGIN RAISE EXCEPTION 'the commit is refused'; END $$");
            conn.exec("CREATE CONSTRAINT TRIGGER RefuseCommit AFTER UPDATE ON ABSTRACTS DEFERRABLE INITIALLY "
                      "DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_commit()");
        }
    }
    ~CommitRefused()
    {
        m_conn.exec("DROP TRIGGER RefuseCommit" +
                    QString(m_conn.engine() == db::Engine::SQLite ? "" : " ON ABSTRACTS"));
        if (m_conn.engine() == db::Engine::SQLite)
            m_conn.exec("PRAGMA foreign_keys = OFF");
    }
    CommitRefused(const CommitRefused&) = delete;
    CommitRefused& operator=(const CommitRefused&) = delete;

private:
    db::Connection& m_conn;
};

TEST_P(NonAnalyticTest, ProjectListsLeaveOutHigherPriorities)
{
    addNonAnalytic(1, "ONLYC", {6});
    addNonAnalytic(2, "CANDA", {6, 4});
    addNonAnalytic(3, "CANDB", {6, 5});
    addNonAnalytic(4, "CANDANALYTIC", {6, 1});
    addNonAnalytic(5, "AONLY", {4});
    addNonAnalytic(6, "VOIDC", {6}, 97);
    conn().execute("UPDATE ABSTRACTS SET Project4 = NULL, Project5 = NULL WHERE AbsRefID = 1");
    std::vector<ListLine> list;
    EXPECT_EQ(LoadProjectAbstracts(conn(), list, 6, false), 2);
    // A Null flag of a higher project is no membership: ONLYC stays.
    EXPECT_EQ(texts(list), (QStringList{"CANDANALYTIC\t4", "ONLYC\t1"}));
    EXPECT_EQ(list[1].data, 1);
    EXPECT_EQ(LoadProjectAbstracts(conn(), list, 6, true), 4);
    EXPECT_EQ(LoadProjectAbstracts(conn(), list, 4, false), 2);
    // Nothing found, or an unknown project: the list as it was.
    EXPECT_EQ(LoadProjectAbstracts(conn(), list, 5, false), 1);
    EXPECT_EQ(texts(list), QStringList{"CANDB\t3"});
    conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType, ProjectPriority) VALUES (8, 'D', 2, 4)");
    EXPECT_EQ(LoadProjectAbstracts(conn(), list, 8, false), 0);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(LoadProjectAbstracts(conn(), list, 9, false), 0);
    EXPECT_EQ(prompts->lastMessage().text(), "Unable to identify project.  Pending load is terminated.");
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(LoadVoidedAbstracts(conn(), list), 1);
    EXPECT_EQ(texts(list), QStringList{"VOIDC\t6"});
    FillProjectList(conn(), list, 2);
    EXPECT_EQ(texts(list), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(list[2].data, 6);
}

TEST_P(NonAnalyticTest, ListsCutNamesAndAdvanceByWholePercent)
{
    for (int i = 1; i <= 8; ++i)
        addNonAnalytic(i, "NAME" + QString(16, QChar('A' + i)), {}, 97);
    std::vector<ListLine> list;
    std::vector<int> shown;
    EXPECT_EQ(LoadVoidedAbstracts(conn(), list, [&](int p) { shown.push_back(p); }), 8);
    EXPECT_EQ(shown, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, -1}));
    EXPECT_EQ(list[0].text, "NAMEBBBBBBBBBBB\t1");
}

TEST_P(NonAnalyticTest, AbstractOutline)
{
    addNonAnalytic(10, "X", {4, 1});
    conn().execute("UPDATE ABSTRACTS SET RepHosp = '012', PSite = 'C509', Project7 = -1 WHERE AbsRefID = 10");
    std::vector<OutlineLine> lines;
    EXPECT_EQ(LoadAbstractOutline(conn(), 10, lines), 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "10 - DOE,JANE,Q");
    EXPECT_EQ(lines[1].text, "{AN}");
    EXPECT_EQ(lines[2].text, "{A}");
    EXPECT_EQ(lines[2].itemValue, -1);
    EXPECT_EQ(lines[3].text, "H: 12, TumSeq: 01 - C509");
    EXPECT_EQ(lines[3].indent, 1);
    EXPECT_EQ(LoadAbstractOutline(conn(), 0, lines), 9);
    EXPECT_EQ(prompts->lastMessage().title(), "Load Case Outline");
    EXPECT_EQ(LoadAbstractOutline(conn(), 11, lines), 9);
    EXPECT_EQ(prompts->lastMessage().text(), "No abstract found for abstract ID 11.");
    EXPECT_EQ(lines.size(), 4u);
}

TEST_P(NonAnalyticTest, SavingFromTheGridWritesNoAuditRows)
{
    addNonAnalytic(10, "X", {4});
    core::FieldGrid grid("grdAbs");
    auto abs = LoadAbstractRecord(*factory, grid, 10);
    EXPECT_EQ(caseEditorState().gblnProjectFlags[4], -1);
    EXPECT_EQ(caseEditorState().gstrAbstractTexts[std::size_t(layout->TextFieldIndex(2))], "abstract remarks");
    const auto mark = [&](const QString& field, const QString& v) {
        const int r = row(grid, field);
        grid.setText(r, 1, v);
        grid.setText(r, 4, "1");
    };
    mark("PSite", "C619");
    mark("AbsRefID", "99");
    mark("LastName", " ROE ");
    caseEditorState().gstrAbstractTexts[std::size_t(layout->TextFieldIndex(1))] = "   ";
    SaveAbstractGrid(*abs, grid, *layout);
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 10").toString(), "C619");
    EXPECT_EQ(value("SELECT NameX FROM ABSTRACTS WHERE AbsRefID = 10").toString(), "ROE,JANE,Q");
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE AbsRefID = 99"), 0);
    // Unlike Update Case's save, this one leaves no trace in the audit trail.
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
    EXPECT_TRUE(value("SELECT DateFacUpdated FROM ABSTRACTS WHERE AbsRefID = 10").isNull());
    // A Null middle name makes NAMEX Null; the facility date takes today only when flagged.
    conn().execute("UPDATE ABSTRACTS SET MiddleName = NULL WHERE AbsRefID = 10");
    abs = LoadAbstractRecord(*factory, grid, 10);
    // The facility date has no grid row of its own in this layout: one is added.
    grid.addRow({"DateFacUpdated", "01/01/1999", "9150", QString::number(index("DateFacUpdated")), "1", ""});
    SaveAbstractGrid(*abs, grid, *layout);
    EXPECT_TRUE(value("SELECT NameX FROM ABSTRACTS WHERE AbsRefID = 10").isNull());
    EXPECT_EQ(value("SELECT DateFacUpdated FROM ABSTRACTS WHERE AbsRefID = 10").toString(), "20260304");
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
}

TEST_P(NonAnalyticTest, AFailedGridSaveLeavesNothingWritten)
{
    addNonAnalytic(10, "X", {4});
    core::FieldGrid grid("grdAbs");
    auto abs = LoadAbstractRecord(*factory, grid, 10);
    grid.setText(row(grid, "PSite"), 1, "C619");
    grid.setText(row(grid, "PSite"), 4, "1");
    grid.setText(row(grid, "LastName"), 1, QString(21, 'L'));
    grid.setText(row(grid, "LastName"), 4, "1");
    const QString before = snapshot();
    testsupport::expectAppError(3163, [&] { SaveAbstractGrid(*abs, grid, *layout); });
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(grid.text(row(grid, "PSite"), 1), "C619");
    // The object holds nothing unsaved: a corrected grid saves whole.
    grid.setText(row(grid, "LastName"), 1, "ROE");
    SaveAbstractGrid(*abs, grid, *layout);
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 10").toString(), "C619");
    EXPECT_EQ(value("SELECT NameX FROM ABSTRACTS WHERE AbsRefID = 10").toString(), "ROE,JANE,Q");
}

// Another user's save of the abstract through the same save, in that user's own program: a
// connection, record objects and texts of its own; change marks that user's grid rows and texts.
void NonAnalyticTest::savedByAnotherUser(qint64 absRefId, const Change& change)
{
    auto& state = caseEditorState();
    const auto myTexts = state.gstrAbstractTexts;
    auto& main = core::coreState().gconMain;
    const auto myMain = main;
    const auto theirs = db().connect();
    main = theirs;
    const auto back = qScopeGuard([&] {
        main = myMain;
        state.gstrAbstractTexts = myTexts;
    });
    dataobjects::RecordObjectFactory theirFactory(theirs, layout);
    core::FieldGrid grid("grdAbs");
    auto abs = LoadAbstractRecord(theirFactory, grid, absRefId);
    change(grid, state.gstrAbstractTexts);
    SaveAbstractGrid(*abs, grid, *layout);
}

// Another user saved the abstract since this clerk read it. A change of another item is no
// conflict: this clerk's save goes through and both changes stand, whatever form the REMARKS had
// (Null or empty fresh from an import, filled) and whoever changed a text; the texts are written
// only by the one who changed them, joined as stored texts are. A change of the same item, or
// of the same text, is refused and nothing of this clerk's is written.
TEST_P(NonAnalyticTest, AnotherUsersSaveOfAnotherItemIsNoConflict)
{
    const auto item = [this](const QString& field, const QString& v) {
        return [this, field, v](core::FieldGrid& grid, dataobjects::TextItems&) {
            grid.setText(row(grid, field), 1, v);
            grid.setText(row(grid, field), 4, "1");
        };
    };
    const auto text = [this](int j, const QString& v) {
        return [this, j, v](core::FieldGrid&, dataobjects::TextItems& texts) {
            texts[std::size_t(layout->TextFieldIndex(j))] = v;
        };
    };
    const QVariant null(QMetaType(QMetaType::QString));
    const QString sep = dataobjects::NAACCRInfo::TextSeparator;
    struct Road {
        const char* name;
        QVariant remarks; // stored before
        Change theirs;
        Change mine;
        bool refused;
        QString county, site; // stored after
        QVariant remarksAfter;
    };
    const Road roads[] = {
        {"empty REMARKS", QString(""), item("DxCounty", "005"), item("PSite", "C619"), false, "005", "C619",
         QString("")},
        {"Null REMARKS", null, item("DxCounty", "005"), item("PSite", "C619"), false, "005", "C619", null},
        {"filled REMARKS", QString("abstract remarks"), item("DxCounty", "005"), item("PSite", "C619"), false, "005",
         "C619", QString("abstract remarks")},
        {"their text, my item", QString(""), text(1, "SEEN AT CLINIC"), item("PSite", "C619"), false, "001", "C619",
         QString("SEEN AT CLINIC" + sep + sep)},
        {"my text, their item", QString("abstract remarks"), item("DxCounty", "005"), text(1, "FOLLOWED UP"), false,
         "005", "C501", QString("FOLLOWED UP" + sep + "abstract remarks" + sep)},
        {"the same item", QString(""), item("PSite", "C341"), item("PSite", "C619"), true, "001", "C341", QString("")},
        {"the same text", QString(""), text(2, "THEIRS"), text(2, "MINE"), true, "001", "C501",
         QString(sep + "THEIRS" + sep)},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("DELETE FROM ABSTRACTS");
        conn().execute("DELETE FROM ICULOG");
        addNonAnalytic(10, "DOE,JANE,Q", {4});
        conn().execute("UPDATE ABSTRACTS SET DxCounty = '001', REMARKS = ? WHERE AbsRefID = 10", {road.remarks});
        core::FieldGrid grid("grdAbs");
        auto abs = LoadAbstractRecord(*factory, grid, 10);
        road.mine(grid, caseEditorState().gstrAbstractTexts);
        savedByAnotherUser(10, road.theirs);
        const qint64 theirLog = count("SELECT * FROM ICULOG");
        if (road.refused) {
            EXPECT_THROW(SaveAbstractGrid(*abs, grid, *layout), records::RecordUnavailable);
            EXPECT_EQ(count("SELECT * FROM ICULOG"), theirLog);
        } else {
            EXPECT_NO_THROW(SaveAbstractGrid(*abs, grid, *layout));
        }
        EXPECT_EQ(value("SELECT DxCounty FROM ABSTRACTS WHERE AbsRefID = 10").toString(), road.county);
        EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 10").toString(), road.site);
        EXPECT_EQ(value("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 10"), road.remarksAfter);
    }
}

// The commit of a save fails (here a deferred check of the database refuses it): nothing is
// written and the abstract is as read again, so the next save writes the same changes, neither
// taking them for stored already nor refusing them as another user's change.
TEST_P(NonAnalyticTest, ASaveAfterAFailedCommitGoesThrough)
{
    addNonAnalytic(10, "DOE,JANE,Q", {4});
    core::FieldGrid grid("grdAbs");
    auto abs = LoadAbstractRecord(*factory, grid, 10);
    grid.setText(row(grid, "PSite"), 1, "C619");
    grid.setText(row(grid, "PSite"), 4, "1");
    caseEditorState().gstrAbstractTexts[std::size_t(layout->TextFieldIndex(1))] = "FOLLOWED UP";
    const QString before = snapshot();
    bool failed = false;
    {
        CommitRefused refused(conn());
        try {
            SaveAbstractGrid(*abs, grid, *layout);
        } catch (const records::RecordUnavailable&) {
            ADD_FAILURE() << "refused as changed by another user";
        } catch (const AppError&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(snapshot(), before);
    SaveAbstractGrid(*abs, grid, *layout);
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 10").toString(), "C619");
    EXPECT_TRUE(value("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 10").toString().startsWith("FOLLOWED UP"));
}

QUENDLE_DB_TEST(NonAnalyticTest);

} // namespace
