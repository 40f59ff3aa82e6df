#pragma once

#include <QString>
#include <QStringList>

namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::adhoc {

// One field the extract wizard offers: a 250-character text with the field's dictionary
// properties at fixed columns (1-based): title 1-99, name 100-119, abstract table 130, tumour
// table 132, patient table 133, item number 134-137, justification 140, length 142-145, prompt
// kind 146, start column 148-152, patient flag 155-156, tumour flag 157-158. The length and the
// start reach into columns an older entry left blank, so that the long texts (lengths of 100 and
// more, columns from 10000 on) keep every digit.
namespace FieldEntry {
inline constexpr int kLength = 250;
QString Make(const dataobjects::NAACCRInfo& layout, int index);
QString Title(const QString& entry); // the first 50 columns, trimmed
QString Name(const QString& entry);
QChar AbstractTable(const QString& entry);
QChar TumorTable(const QString& entry);
QChar PatientTable(const QString& entry);
QString Justification(const QString& entry);
int Length(const QString& entry);
QString PromptKind(const QString& entry);
int Start(const QString& entry);
bool IsPatient(const QString& entry);
bool IsTumor(const QString& entry);
bool IsLongText(const QString& entry);
} // namespace FieldEntry

// The table that holds an entry's column: for abstracts its abstract table (a long text always
// Abstracts); for consolidated records its patient table, else its tumour table ("" when neither).
QString EntryTable(const QString& entry, bool abstracts);
// "Table.Field" of an entry.
QString EntryColumn(const QString& entry, bool abstracts);

// The join clause that links an ordered table list (" WHERE (" ... ")", empty when no pair links);
// the list may grow by the tumour table that two pairs need. addToSqlWording: the wording of the row-selection step
// for the pair Patients and MedicalSum_2.
QString JoinClause(QStringList& tables, bool abstracts, bool addToSqlWording = false);

// The statement the wizard builds and its parts.
struct WizardQuery {
    bool abstracts = false;      // record source: abstract records, else consolidated
    QStringList selected;        // entries of the selected fields, in output order
    QStringList tables;          // tables of the selected fields
    QStringList whereTables;     // tables of the selected fields and of the criteria
    QString selectList;
    QString fromList;
    QString joins;
    QString rowSelection;
    QString orderBy;
    bool remarks = false;        // the abstracts' long texts are selected
    QString sql;                 // the statement shown (and edited by the user)

    // Rebuilds the select list, tables, joins and statement from the selected fields. False
    // (and nothing more rebuilt) when no field is selected.
    bool BuildQuery();
    // The criterion of the builder: "Table.Field op value", the value quoted (quotes in it doubled)
    // unless the field is PatientID or AbsRefID; its table joins the criteria's tables.
    QString Criterion(const QString& entry, const QString& op, const QString& value);
    // "Add to SQL": the typed criteria into the statement. False when there are none.
    bool AddToSql(const QString& criteria);
    // Entering the last step: the order list and the criteria into the statement.
    void EnterOrderStep(const QStringList& orderEntries, const QString& criteria);
    // After a change of the order list in the last step.
    void OrderChanged(const QStringList& orderEntries);
    // Clear: no criteria.
    void ClearCriteria();
    // The statement without its order (going back to the criteria step).
    QString StatementWithoutOrder() const;
};

// A statement over the rows of a user's statement, read as a sub-query: "SELECT what FROM (sql)"
// followed by after (closing semicolons of sql dropped).
QString OverStatement(const QString& what, const QString& sql, const QString& after = {});
// The count statement of a run: the rows of the whole statement counted, whatever it holds
// (DISTINCT, GROUP BY, UNION, sub-queries, line breaks).
QString CountStatement(const QString& sql);

// Table lists kept with a saved definition: "a, b" -> {"a", "b"}; an empty text gives one
// empty entry.
QStringList SplitTableList(const QString& text);

// Move Up / Move Down of the selected-fields list, after a click (any change of its selection)
// or a key press (seen before the key moves the selection): the first entry selected disables
// Move Up, else the last disables Move Down, else a click enables both and a key leaves them.
struct MoveButtons {
    bool up = false;
    bool down = false;
    bool operator==(const MoveButtons&) const = default;
};
enum class ListEvent { Click, KeyDown };
MoveButtons MoveButtonsAfter(ListEvent event, bool firstSelected, bool lastSelected, int count, MoveButtons now);

} // namespace quendle::adhoc
