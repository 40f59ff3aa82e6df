#include "main/case_editor/NonAnalytic.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "testsupport/ExpectAppError.h"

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

TEST_P(NonAnalyticTest, SavingFromTheGridWithAudit)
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
    EXPECT_EQ(count("SELECT * FROM ICULOG WHERE DBTABLE = 'A' AND CaseID = '10'"), 2);
    EXPECT_TRUE(value("SELECT DateFacUpdated FROM ABSTRACTS WHERE AbsRefID = 10").isNull());
    // A Null middle name makes NAMEX Null; the facility date takes today only when flagged.
    conn().execute("UPDATE ABSTRACTS SET MiddleName = NULL WHERE AbsRefID = 10");
    abs = LoadAbstractRecord(*factory, grid, 10);
    // The facility date has no grid row of its own in this layout: one is added.
    grid.addRow({"DateFacUpdated", "01/01/1999", "9150", QString::number(index("DateFacUpdated")), "1", ""});
    SaveAbstractGrid(*abs, grid, *layout);
    EXPECT_TRUE(value("SELECT NameX FROM ABSTRACTS WHERE AbsRefID = 10").isNull());
    EXPECT_EQ(value("SELECT DateFacUpdated FROM ABSTRACTS WHERE AbsRefID = 10").toString(), "20260304");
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
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 2);
}

QUENDLE_DB_TEST(NonAnalyticTest);

} // namespace
