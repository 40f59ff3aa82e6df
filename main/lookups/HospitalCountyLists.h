#pragma once

#include "platform/dataobjects/NAACCRInfo.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QListWidget;

namespace quendle::db {
class Recordset;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// Number of rows of HOSPCODES on gconCatvals.
std::int64_t CountHospitals();

// "label (first 50 characters)<tab>value" per hospital of HOSPCODES on gconCatvals, in label order.
QStringList ReadHospitalLines();
// Fills the list with the hospital lines (ReadHospitalLines), with one tab stop at 160 dialog
// units; empty when there is none.
void FillHospitalList(QListWidget* list);

// A county of COUNTYTAB on gconCatvals.
struct County {
    qint64 number = 0;
    QString name;
};
// The counties of the state and those listed for every state ('*'), in name order.
std::vector<County> ReadCounties(const QString& state);

// Fills the list with the counties of the state of the record being edited (working record of
// layout): for item 90 the state is item 80 ("DxState"), otherwise item 1820 ("CurrState").
// Entries " <CountyNum><tab><CountyName (48)>", item data CountyNum; the entry equal to the county
// value at editFieldIndex is selected. A blank state gives two explanatory entries; a state
// without counties the "Dx County" message.
void FillCountyList(QListWidget* list, const dataobjects::NAACCRInfo& layout, int itemNo, int editFieldIndex,
                    ui::Prompter& prompter);

// Copies a field grid (rows 1..rows()-1: column 3 the dictionary index, column 1 the value) into
// the dictionary's working record.
template <class Grid>
void StoreGridValues(const Grid& grid, dataobjects::NAACCRInfo& layout)
{
    for (int r = 1; r < grid.rows(); ++r)
        layout.SetValue(grid.text(r, 3).toInt(), grid.text(r, 1));
}

// The first data row (1..rows()-1) whose column 0 equals key, both in capitals; -1 when none.
template <class Grid>
int FindGridRow(const Grid& grid, const QString& key)
{
    const QString k = key.toUpper();
    for (int r = 1; r < grid.rows(); ++r) {
        if (grid.text(r, 0).toUpper() == k)
            return r;
    }
    return -1;
}

// Counted queries for other windows: the rows are left in the program-wide recordsets
// (grsLookup on gconCatvals, grsQuery on gconMain, on its first row). Values are bound.
std::int64_t OpenCatvalsQuery(const QString& sql, const QVariantList& params = {});
std::int64_t CountQueryRecords(const QString& sql, const QVariantList& params = {});
db::Recordset& grsLookup();
db::Recordset& grsQuery();

} // namespace quendle::core
