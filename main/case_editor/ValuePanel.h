#pragma once

#include <QString>
#include <QStringList>

namespace quendle::core {
struct ValidationTableCache;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::db {
class Connection;
}

namespace quendle::case_editor {

struct CaseEditorState;

// The field value panel of the update window as plain state: the value box, the choice list and
// the rules of both. The window shows it; tests read it.
struct ValuePanel {
    QString caption;        // pnlFldUpdate
    QString text;           // txtItem
    int maxLength = 0;
    bool readOnly = true;
    bool enabled = false;
    int helpContext = 0;
    QStringList items;      // lstItems, TAB-separated columns kept in the text
    int selected = -1;      // highlighted line; -1 none
    int tableFirst = -1;    // the validation-table run of the field (first entry, count)
    int tableCount = -1;
    QString tag;            // "-1" when the list holds only hints or the no-list line

    void clear();
};

// A list line as shown: a code and its label apart, without the TAB characters.
QString ChoiceLineText(const QString& line);

inline constexpr char16_t kNoChoiceList[] = u"No Choice List for This Field";

// Prepares the panel for the field being edited in state (load_list_rtn): the value box takes the
// trimmed current value, the length limit and the read-only rule; the list takes the field's
// choices (validation table with the current code selected, county list, message lines from
// the control database, date hints, or the pick-list hint). control may be null (no message
// lines). countyList fills the county choices and the selected line (the window's list box
// filler); null gives the pick-list hint.
using CountyFiller = QStringList (*)(const dataobjects::NAACCRInfo& layout, int itemNumber, int fieldIndex,
                                     int* selected);
// The county choices of a county field as the window's list box filler makes them (its
// messages go to the program's prompter).
QStringList CountyChoices(const dataobjects::NAACCRInfo& layout, int itemNumber, int fieldIndex, int* selected);

void PrepareValuePanel(ValuePanel& panel, CaseEditorState& state, const dataobjects::NAACCRInfo& layout,
                       core::ValidationTableCache& cache, db::Connection* control, int csCalculation,
                       CountyFiller countyList = nullptr);

// What the list highlights while the user types typed into the value box (the box active).
void FollowTyping(ValuePanel& panel, const QString& typed, const dataobjects::NAACCRInfo& layout, int fieldIndex,
                  const core::ValidationTableCache& cache);

// A derived collaborative-stage item (2940 to 3050 in steps of 10).
bool IsCSItem(int itemNumber);
// A collaborative-stage input item (2800 to 2930 in steps of 10).
bool IsCSInputItem(int itemNumber);

} // namespace quendle::case_editor
