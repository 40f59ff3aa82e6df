#pragma once

#include "main/adhoc/QueryTool.h"

#include <QDialog>
#include <QMainWindow>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableView;
class QTableWidget;
class QGroupBox;

namespace quendle::adhoc {

class ResultModel;

// "Column Definitions": start and width per field of the fixed-columns layout, over the query
// tool's column grid. Hidden, not closed, so the grid keeps its edits.
class frmColumnDefs : public QDialog {
    Q_OBJECT
public:
    explicit frmColumnDefs(QueryTool& tool, QWidget* owner = nullptr);
    // Shows the tool's grid.
    void refresh();
    // The grid's row clicked: its start and width go into the boxes, then the rows are sorted.
    void rowClicked(int row);
    // "&Ok": both boxes into the current row, then sorted.
    void storeBoxes();

    QTableWidget* grdColumns;
    QLineEdit* txtStart;
    QLineEdit* txtWidth;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sortAndShow();

    QueryTool& m_tool;
    int m_current = -1;
};

// "Save As": the file and layout for the shown result.
class frmSaveQuery : public QDialog {
    Q_OBJECT
public:
    explicit frmSaveQuery(QueryTool& tool, ui::Prompter& prompter, QWidget* owner = nullptr);
    void chooseLayout(int option);
    // OK: writes the file; the window stays open.
    bool save();

    QLineEdit* txtFileName;
    QPushButton* cmdBrowse;
    QGroupBox* Frame1;
    QRadioButton* optRecordType[4];
    QLineEdit* txtDelimiter;
    QPushButton* cmdColumns;
    QComboBox* cboRecordType;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    QueryTool& m_tool;
    ui::Prompter& m_prompter;
};

// "Quendle Database Query Tool": one SELECT statement, its result in a grid, saved through Save As.
class frmQuery : public QMainWindow {
    Q_OBJECT
public:
    frmQuery(ui::Prompter& prompter, std::shared_ptr<db::Connection> connection,
             std::shared_ptr<const dataobjects::NAACCRInfo> layout, QWidget* parent = nullptr);
    ~frmQuery() override;

    static constexpr int kWidthTwips = 7470;
    static constexpr int kHeightTwips = 5295;

    // The program's one query tool, made on first use and brought forward after.
    static frmQuery* Show();

    void runQuery();
    void openStatement();
    void saveAs();

    QueryTool& tool() { return m_tool; }
    frmColumnDefs& columnDefs();
    // Runs work (a statement of the tool) with the running box: Cancel in it stops the statement.
    bool whileRunning(const std::function<bool()>& work);

    QPlainTextEdit* txtSQL;
    QTableView* dgResult;
    QPushButton* cmdRun;
    QStatusBar* StatusBar1;
    QAction* mnuOpen;
    QAction* mnuSaveAs;
    QAction* mnuExit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::Prompter& m_prompter;
    QueryTool m_tool;
    ResultModel* m_model;
    frmColumnDefs* m_columnDefs = nullptr;
    bool m_running = false;
};

// Gives the main window's SQL Query command its window.
void installCommands();

} // namespace quendle::adhoc
