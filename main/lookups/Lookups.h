#pragma once

#include "main/lookups/LookupRows.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <cstdint>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quendle::db {
class Connection;
class Dialect;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// The field last selected in a field grid (set by the case editors' grids) and the window that
// opened a pick list.
struct LookupState {
    std::int16_t giCurrentItemNo = 0;
    QString gstrCurrentFieldName;
    QString gstrLookupCaller;
};
LookupState& lookupState();

// A lookup text "NAME(table, ...)" with "preload" anywhere.
struct LookupSpec {
    QString name;  // in capitals
    QString table; // the first argument, trimmed
    bool preload = false;
};
LookupSpec ParseLookupSpec(const QString& spec);

// A pick-list window: the grid (column 0 help ID, 1 "CODE", 2 "DESCRIPTION") and the search box.
class frmLookup : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Site, Histology2, Histology3, Generic };
    frmLookup(Kind kind, const QString& name, QWidget* owner = nullptr);

    Kind kind() const { return m_kind; }
    QString Tag; // the generic window's table name
    QString table() const;

    QLineEdit* txtSearch;
    QPushButton* cmdSearch;
    QTableWidget* grdList;

    // Grid rows as (help ID, code, label); tall enough for the label wrapped in column 2.
    void setRows(const QList<QStringList>& rows, double heightFactor = 1.0);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Kind m_kind;
};

// The grid loaders (fill the window from the table on gconCatvals).
void LoadSiteLookupGrid(const QString& strTable, frmLookup& window);
void LoadHistologyLookupGrid(const QString& strTable, frmLookup& window);
void LoadHistology3LookupGrid(const QString& strTable, frmLookup& window);
void LoadGenericLookupGrid(const QString& strTable, frmLookup& window);

// Refills the window's grid with the rows matching its search text; "No matching items found."
// (title "Tallowin") and the rows kept when none match. A text beyond the bounds is refused with
// its message and nothing searched. False when nothing was found.
bool SearchLookupTable(frmLookup& window, ui::Prompter& prompter);

// The fixed windows (one each, made at first use) and the generic ones (gcolGridLookups).
frmLookup& ShowHistologyICDO2Lookup(bool blnLoadGrid, bool blnShow, const QString& strTable);
frmLookup& ShowHistologyICDO3Lookup(bool blnLoadGrid, bool blnShow, const QString& strTable);
frmLookup& ShowPrimarySiteLookup(bool blnLoadGrid, bool blnShow, const QString& strTable);
frmLookup& ShowGridLookup(const QString& strTable, bool blnLoadGrid, bool blnShow, int iItemNo);
QMap<QString, QPointer<frmLookup>>& gcolGridLookups();
// Closes and forgets every pick-list window (tests; the program's end).
void ResetLookupWindows();
// The owner of pick-list windows (the main window).
void SetLookupOwner(QWidget* owner);

// Preloads the lists the dictionary marks "preload"; shows no window. Nothing without a dictionary.
void LoadSpecialLookups(const dataobjects::NAACCRInfo* layout, QWidget* owner = nullptr);

} // namespace quendle::core
