#pragma once

#include "main/history/ImportDetailSearch.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace quendle::ui {
class Prompter;
}

namespace quendle::history {

// "QndImportDetail": the imported abstracts' detail rows, all or found by one column, one at a
// time in the single-record panel (first, back, forward, last) or in a grid sorted by a click
// on a column title; Print lists the rows of the import last clicked in the import log.
class frmImportDetail : public QDialog {
public:
    explicit frmImportDetail(ui::Prompter& prompter, QWidget* parent = nullptr);
    ~frmImportDetail() override;

    QRadioButton* optAllRecs;
    QRadioButton* optSelectRecs;
    QRadioButton* optPanel;
    QRadioButton* optGrid;
    QWidget* pnlRecSingle;
    std::array<QLineEdit*, 9> txtRecDtl{};
    QWidget* pictBTNS1;
    QPushButton* cmdFirstRec1;
    QPushButton* cmdBackRec1;
    QPushButton* cmdFwdRec1;
    QPushButton* cmdLastRec1;
    QComboBox* cboFIELDNAMES;
    QRadioButton* optEqualRecs;
    QLineEdit* txtEQUAL;
    QRadioButton* optFromToRecs;
    QLineEdit* txtFROM;
    QLineEdit* txtTO;
    QPushButton* cmdOK;
    QPushButton* cmdCLOSE;
    QPushButton* cmdPRINT;
    QLineEdit* txtSSQL;
    QLabel* txtRECSREAD;
    QTableView* DispRecsGrid;

    void optAllRecs_Click();
    void optSelectRecs_Click();
    void optPanel_Click();
    void optGrid_Click();
    void recordMove(ImportDetailPanel::Move move);
    void cmdOK_Click();
    void cmdPRINT_Click();

    // Opens the written listing; tests replace it.
    std::function<bool(const QString& path)> openListing;
    // Where the listing is written.
    QString listingPath;

private:
    void show(const DetailQuery& query);
    void showGrid(const DetailQuery& query);
    void showPanel(const DetailQuery& query);
    void showBoxes();
    void setCriteriaEnabled(bool enabled);

    ui::Prompter& m_prompter;
    std::unique_ptr<ImportDetailModel> m_model;
    std::unique_ptr<ImportDetailPanel> m_panel;
};

// Shows the window modally over the main window.
void showImportDetailWindow();

} // namespace quendle::history
