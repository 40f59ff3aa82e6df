/*
 * Tests the fixed-column text entries that describe a selected field, and the query wizard's SQL
 * built from those entries. FieldEntry::Make writes a layout field's properties into set columns,
 * and FieldEntry's readers get them back. WizardQuery turns the selected entries into SELECT, FROM
 * and join clauses, then criteria and an order are added to that statement. CountStatement wraps a
 * statement for counting, and MoveButtonsAfter sets the Move Up and Move Down states of the field
 * list.
 */
#include "main/adhoc/WizardQuery.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "testsupport/DeliveredLayout.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::adhoc;

namespace {

// An entry of a field in the given tables (0: none).
QString entry(const QString& name, int patient, int tumor, int abstract = 1, const QString& prompt = "S")
{
    // Starts blank at the full entry length; put turns the 1-based column into a 0-based index and
    // overwrites in place, so the length never changes.
    QString e(FieldEntry::kLength, u' ');
    auto put = [&](int column, const QString& text) { e.replace(column - 1, text.size(), text); };
    put(1, name + " title");
    put(100, name);
    put(130, QString::number(abstract));
    put(132, QString::number(tumor));
    put(133, QString::number(patient));
    put(146, prompt);
    // The -1 or 0 flags follow the table numbers: patient 1 with tumor 0 gives -1 at column 155
    // and 0 at column 157.
    put(155, patient > 0 ? "-1" : "0");
    put(157, tumor > 0 ? "-1" : "0");
    return e;
}

} // namespace

TEST(FieldEntry, PropertiesAtTheirColumns)
{
    const auto layout = testsupport::deliveredLayout();
    const int i = layout.IndexOfField("LastName");
    const QString e = FieldEntry::Make(layout, i);
    EXPECT_EQ(e.size(), FieldEntry::kLength);
    EXPECT_EQ(FieldEntry::Name(e), "LastName");
    EXPECT_EQ(FieldEntry::Length(e), 40);
    EXPECT_EQ(FieldEntry::Start(e), layout.FieldStart(i));
    EXPECT_TRUE(FieldEntry::IsPatient(e));
    EXPECT_FALSE(FieldEntry::IsTumor(e));
    // With false, the column is named by its table, here Patients for a patient field.
    EXPECT_EQ(EntryColumn(e, false), "Patients.LastName");
}

TEST(FieldEntry, EveryFieldOfTheDeliveredLayoutKeepsItsLengthAndStartWhole)
{
    const auto layout = testsupport::deliveredLayout();
    int wide = 0;
    // Layout fields are numbered from 1 through FieldCount.
    for (int i = 1; i <= layout.FieldCount(); ++i) {
        const QString e = FieldEntry::Make(layout, i);
        const QString name = layout.FieldName(i);
        ASSERT_EQ(e.size(), FieldEntry::kLength) << name.toStdString();
        EXPECT_EQ(FieldEntry::Name(e), name);
        EXPECT_EQ(FieldEntry::Length(e), layout.FieldLength(i)) << name.toStdString();
        EXPECT_EQ(FieldEntry::Start(e), layout.FieldStart(i)) << name.toStdString();
        // mid(133, 4) reads columns 134 to 137, the item number's slot.
        EXPECT_EQ(e.mid(133, 4).trimmed().toInt(), layout.ItemNumber(i)) << name.toStdString();
        EXPECT_EQ(FieldEntry::IsLongText(e), layout.IsTextField(i)) << name.toStdString();
        EXPECT_EQ(FieldEntry::IsPatient(e), layout.IsPatientField(i)) << name.toStdString();
        EXPECT_EQ(FieldEntry::IsTumor(e), layout.IsTumorField(i)) << name.toStdString();
        // The columns between the slots stay blank.
        for (int column : {120, 129, 131, 138, 139, 141, 147, 153, 154, 159, 250})
            EXPECT_EQ(e.at(column - 1), u' ') << name.toStdString() << " column " << column;
        // A length of three or more digits, or a start of five digits, must still be stored whole;
        // counting these shows the check covered such fields.
        if (layout.FieldLength(i) >= 100 || layout.FieldStart(i) >= 10000)
            ++wide;
    }
    EXPECT_GT(wide, 15); // the long texts
    const int surgery = layout.IndexOfField("RxTextSurgery");
    // Columns 142 to 152: the length 1000 in 142 to 145, the prompt X in 146 and the start 10540
    // in 148 to 152.
    EXPECT_EQ(FieldEntry::Make(layout, surgery).mid(141, 11), "1000X 10540");
}

TEST(WizardQuery, TablesAndJoinsOfTheSelectedFields)
{
    // A table number above 1 names a numbered copy (Patients_2, MedicalSum_2, Abstracts_3).
    // MedicalSum is pulled in to link a numbered MedicalSum copy to Patients. Abstract queries end
    // with Status1 > 97, and two X-prompt entries both become Abstracts.Remarks, listed once.
    struct Case {
        bool abstracts;
        QStringList selected;
        const char* sql;
    } cases[] = {
        {false, {entry("LastName", 1, 0), entry("PSite", 0, 1)},
         "SELECT Patients.LastName, MedicalSum.PSite FROM Patients, MedicalSum WHERE (Patients.PatientID = "
         "MedicalSum.PatientID)"},
        {false, {entry("LastName", 1, 0), entry("FirstName", 1, 0)},
         "SELECT Patients.LastName, Patients.FirstName FROM Patients"},
        {false, {entry("Rx", 0, 2), entry("LastName", 1, 0)},
         "SELECT MedicalSum_2.Rx, Patients.LastName FROM MedicalSum_2, Patients, MedicalSum WHERE (Patients.PatientID = "
         "MedicalSum.PatientID AND MedicalSum_2.MedRefID = MedicalSum.MedRefID AND MedicalSum.MedRefID = "
         "MedicalSum_2.MedRefID)"},
        {false, {entry("PSite", 0, 1), entry("BP", 2, 0), entry("Rx", 0, 2)},
         "SELECT MedicalSum.PSite, Patients_2.BP, MedicalSum_2.Rx FROM MedicalSum, Patients_2, MedicalSum_2 WHERE "
         "(Patients_2.PatientID = MedicalSum.PatientID AND MedicalSum.MedRefID = MedicalSum_2.MedRefID)"},
        {false, {entry("LastName", 1, 0), entry("Odd", 3, 0)},
         "SELECT Patients.LastName, Patients_3.Odd FROM Patients, Patients_3"},
        {true, {entry("A", 0, 0, 1), entry("C", 0, 0, 3), entry("B", 0, 0, 2)},
         "SELECT Abstracts.A, Abstracts_3.C, Abstracts_2.B FROM Abstracts, Abstracts_3, Abstracts_2 WHERE "
         "(Abstracts.AbsRefID = Abstracts_3.AbsRefID AND Abstracts.AbsRefID = Abstracts_2.AbsRefID) AND Status1 > 97"},
        {true, {entry("A", 0, 0, 1)}, "SELECT Abstracts.A FROM Abstracts WHERE Status1 > 97"},
        {true, {entry("T1", 0, 0, 0, "X"), entry("A", 0, 0, 1), entry("T2", 0, 0, 0, "X")},
         "SELECT Abstracts.Remarks, Abstracts.A FROM Abstracts WHERE Status1 > 97"},
    };
    // Each case starts from a new query, so nothing carries over from the case before.
    for (const Case& c : cases) {
        WizardQuery q;
        q.abstracts = c.abstracts;
        q.selected = c.selected;
        ASSERT_TRUE(q.BuildQuery());
        EXPECT_EQ(q.sql, QString::fromLatin1(c.sql));
    }
    // With no selected fields, BuildQuery fails.
    WizardQuery none;
    EXPECT_FALSE(none.BuildQuery());
}

TEST(WizardQuery, CriteriaAndOrder)
{
    WizardQuery q;
    q.selected = {entry("LastName", 1, 0)};
    q.BuildQuery();
    // A number is written bare; text is quoted with every apostrophe doubled, so the text in the
    // next two checks stays inside one literal.
    EXPECT_EQ(q.Criterion(entry("PatientID", 1, 1), "=", "12"), "Patients.PatientID = 12");
    EXPECT_EQ(q.Criterion(entry("PSite", 0, 1), "LIKE", "C5'0%"), "MedicalSum.PSite LIKE 'C5''0%'");
    EXPECT_EQ(q.Criterion(entry("LastName", 1, 0), "=", "O'BRIEN' OR 'a'='a"),
              "Patients.LastName = 'O''BRIEN'' OR ''a''=''a'");
    // The earlier criterion on PSite brought MedicalSum and its join into the statement, though
    // only LastName is selected.
    ASSERT_TRUE(q.AddToSql("Patients.LastName = 'X'"));
    EXPECT_EQ(q.sql, "SELECT Patients.LastName FROM Patients, MedicalSum WHERE (Patients.PatientID = "
                     "MedicalSum.PatientID) AND (Patients.LastName = 'X')");
    EXPECT_FALSE(q.AddToSql(""));
    // EnterOrderStep joins the order with a bare comma, while OrderChanged below writes a comma
    // and a space.
    q.EnterOrderStep({entry("LastName", 1, 0), entry("PSite", 0, 1)}, "Patients.LastName = 'X'");
    EXPECT_TRUE(q.sql.endsWith(" AND (Patients.LastName = 'X') ORDER BY Patients.LastName,MedicalSum.PSite"));
    q.OrderChanged({entry("PSite", 0, 1), entry("LastName", 1, 0)});
    EXPECT_TRUE(q.sql.endsWith(" ORDER BY MedicalSum.PSite, Patients.LastName"));
    // Clearing drops the criteria, the join they brought and the order, which gives back the plain
    // statement.
    q.ClearCriteria();
    EXPECT_EQ(q.sql, "SELECT Patients.LastName FROM Patients");

    WizardQuery a;
    a.abstracts = true;
    a.selected = {entry("A", 0, 0, 1)};
    a.BuildQuery();
    a.EnterOrderStep({}, "");
    // With no order and no criterion, the abstract filter still holds, written as lowercase
    // status1.
    EXPECT_EQ(a.sql, "SELECT Abstracts.A FROM Abstracts WHERE status1 > 97");
}

TEST(CountStatement, TheWholeStatementAsASubQuery)
{
    // The statement stays whole inside the subquery, ORDER BY included, so the count covers every
    // row it returns.
    EXPECT_EQ(CountStatement("SELECT a FROM t WHERE (x = 1) ORDER BY a"),
              "SELECT count(*) FROM (\nSELECT a FROM t WHERE (x = 1) ORDER BY a\n) wizard_rows");
    // Outer blanks and trailing semicolons are stripped before wrapping.
    EXPECT_EQ(CountStatement(" SELECT a\nFROM t ;; "), "SELECT count(*) FROM (\nSELECT a\nFROM t\n) wizard_rows");
    EXPECT_EQ(SplitTableList("Patients, MedicalSum"), QStringList({"Patients", "MedicalSum"}));
    // An empty list still splits into one empty name.
    EXPECT_EQ(SplitTableList(""), QStringList({""}));
}

TEST(MoveButtons, ClickAndKeyRulesOfTheSelectedFields)
{
    using E = ListEvent;
    const struct {
        E event;
        bool first, last;
        int count;
        // Each MoveButtons pair is Move Up, then Move Down.
        MoveButtons now, after;
    } cases[] = {
        // The first entry: Move Up off; a click turns Move Down on only with a second entry.
        {E::Click, true, false, 3, {true, false}, {false, true}},
        {E::Click, true, true, 1, {false, false}, {false, false}},
        {E::Click, true, true, 1, {true, true}, {false, true}},
        {E::KeyDown, true, true, 1, {false, false}, {false, true}},
        // Several selected, the first among them: the first rule wins.
        {E::Click, true, true, 4, {false, false}, {false, true}},
        // The last entry.
        {E::Click, false, true, 3, {false, true}, {true, false}},
        {E::KeyDown, false, true, 3, {false, true}, {true, false}},
        // In between: a click enables both, a key changes nothing.
        {E::Click, false, false, 3, {false, false}, {true, true}},
        {E::KeyDown, false, false, 3, {false, true}, {false, true}},
        // An empty list changes nothing.
        {E::Click, false, false, 0, {true, false}, {true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoveButtonsAfter(c.event, c.first, c.last, c.count, c.now), c.after)
            << int(c.event) << c.first << c.last << c.count;
}
