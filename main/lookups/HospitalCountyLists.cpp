/*
 * Reads hospital and county code lists from the catvals connection and fills list widgets with
 * them. It also runs counted queries whose rows stay in two program-wide recordsets for other
 * windows to read. Each reader reaches its connection through open(), which goes through
 * db::openConnection with "Quendle", and calls TickActivity before querying. FillCountyList takes
 * the state from the working record, reads that state's counties with ReadCounties, and selects
 * the entry equal to the field being edited.
 */
#include "main/lookups/HospitalCountyLists.h"

#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QListWidget>

namespace quendle::core {

namespace {
// Passes the connection pointer by reference, so openConnection works on the shared pointer held
// in coreState.
db::Connection& open(std::shared_ptr<db::Connection>& c)
{
    return db::openConnection(c, "Quendle");
}
} // namespace

db::Recordset& grsLookup()
{
    // A function-local static, built on first use and then shared by every caller;
    // OpenCatvalsQuery replaces what it holds.
    static db::Recordset rs;
    return rs;
}

db::Recordset& grsQuery()
{
    static db::Recordset rs;
    return rs;
}

std::int64_t CountHospitals()
{
    TickActivity();
    const std::int64_t n = open(coreState().gconCatvals).count("SELECT * FROM HOSPCODES");
    // A second tick follows only when at least one row was counted.
    if (n > 0)
        TickActivity();
    return n;
}

QStringList ReadHospitalLines()
{
    TickActivity();
    db::Connection& conn = open(coreState().gconCatvals);
    // A forward-only cursor is enough, because the rows are read once, in order.
    db::Recordset rs = db::Recordset::open(
        conn, "SELECT value, label FROM HOSPCODES order by " + conn.dialect().orderTerm("label"), {},
        db::CursorKind::ForwardOnly);
    QStringList lines;
    for (; !rs.eof(); rs.moveNext())
        lines << rs.text("label").left(50) + "\t" + rs.text("value");
    return lines;
}

void FillHospitalList(QListWidget* list)
{
    const QStringList lines = ReadHospitalLines();
    // The tab stop is set before the items are added, so the code after the tab lines up at 160.
    SetListTabStop(list, 160);
    list->addItems(lines);
}

std::vector<County> ReadCounties(const QString& state)
{
    TickActivity();
    db::Connection& conn = open(coreState().gconCatvals);
    // The state is bound as a parameter, and rows whose COUNTYSTATE is '*' are returned for any
    // state.
    db::Recordset rs = db::Recordset::open(conn,
                                           "SELECT COUNTYSTATE, CountyNum, CountyName FROM COUNTYTAB WHERE COUNTYSTATE = ? "
                                           "or COUNTYSTATE='*' order by " +
                                               conn.dialect().orderTerm("CountyName"),
                                           {state});
    std::vector<County> counties;
    for (; !rs.eof(); rs.moveNext())
        counties.push_back({rs.integer("CountyNum"), rs.text("CountyName")});
    return counties;
}

void FillCountyList(QListWidget* list, const dataobjects::NAACCRInfo& layout, int itemNo, int editFieldIndex,
                    ui::Prompter& prompter)
{
    // Item 90 takes its state from item 80; any other item takes it from item 1820.
    const bool atDiagnosis = itemNo == 90;
    const int stateIndex = layout.IndexOfItem(atDiagnosis ? 80 : 1820);
    const QString stateName = atDiagnosis ? "DxState" : "CurrState";
    list->clear();
    const QString state = TrimBlanks(layout.Value(stateIndex));
    // A blank state gives the two explanation lines and returns without querying.
    if (state.isEmpty()) {
        list->addItem(stateName + " is blank therefore unable to display County list choices.");
        list->addItem("You may manually enter a county code or 999 for unknown.");
        return;
    }
    const std::vector<County> counties = ReadCounties(state);
    bool numeric = false;
    // If the field is not a number, numeric stays false and no entry is selected. For example, " 5
    // " is read as 5 and selects the county whose number is 5.
    const qint64 current = TrimBlanks(layout.Value(editFieldIndex)).toLongLong(&numeric);
    int selected = -1;
    for (const County& county : counties) {
        auto* item = new QListWidgetItem(" " + QString::number(county.number) + "\t" + county.name.left(48), list);
        item->setData(Qt::UserRole, county.number);
        if (numeric && current == county.number)
            selected = list->count() - 1;
    }
    if (selected >= 0)
        list->setCurrentRow(selected);
    else
        list->clearSelection();
    // Only an empty result after a non-blank state reaches this message.
    if (list->count() == 0)
        prompter.msgBox("No counties are associated with " + stateName + " " + state + ".", ui::Buttons::OK,
                        ui::Icon::Critical, "Dx County");
}

std::int64_t OpenCatvalsQuery(const QString& sql, const QVariantList& params)
{
    // The previous query's rows are closed before the new query replaces them.
    grsLookup().close();
    TickActivity();
    grsLookup() = db::Recordset::open(open(coreState().gconCatvals), sql, params);
    // Only the count is returned; the rows stay in grsLookup for the caller to read.
    return grsLookup().recordCount();
}

std::int64_t CountQueryRecords(const QString& sql, const QVariantList& params)
{
    grsQuery().close();
    TickActivity();
    grsQuery() = db::Recordset::open(open(coreState().gconMain), sql, params);
    return grsQuery().recordCount();
}

} // namespace quendle::core
