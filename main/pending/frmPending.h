#pragma once

#include "main/linkage/LinkageSettings.h"
#include "main/pending/PendingRemarks.h"
#include "main/pending/PendingSession.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace quendle::core {
class FieldGridView;
}
namespace quendle::dataobjects {
class Abstracts;
}
namespace quendle::ui {
class Prompter;
}
namespace quendle::records {
class RecordUnavailable;
}

namespace quendle::pending {

class PendingListModel;

// The pending window: the project's pending list on the left with the taken abstract, the
// matched case and the disposition on the right. The work is done by PendingSession,
// PendingListModel and DisposeAbstract; this window wires them to its controls.
class frmPending : public QWidget {
    Q_OBJECT
public:
    explicit frmPending(ui::Prompter& prompter, QWidget* parent = nullptr);
    ~frmPending() override;

    // Fills the list with the project's pending abstracts (0 when none or the load failed).
    int loadProject(int projectId);

    // The list row (model row) the user chose: takes its abstract.
    void ShowNextPending(int row);
    void InitializeForm();
    void EnableManualDisposition(bool on = true);
    void DisableManualDisposition() { EnableManualDisposition(false); }
    void PaintPending(int row, int status2);
    // The list row of the abstract being worked; -1 when none.
    int selectedRow() const;
    // Takes the worked row out of the list (no row stays highlighted); an emptied list leaves
    // nothing to run the engine on.
    void removePendingRow(int row);
    // The list's highlight on the row of the abstract worked (none without one).
    void highlightWorkedRow();
    // A click on a match entry (its row).
    void lstMatch_Click(int row);
    void cmdTransfer_Click();
    void cmdFennick_Click();
    void cmdSave_Click();
    void cmdCompare_Click();
    void cmdClose1_Click();
    void outlinecase_Click(QTreeWidgetItem* node);
    void GridMouseDown(int slot);
    void cmdAbsText_Click();
    // The pending abstract's own text, once its grid was clicked.
    void cmdTextPending_Click();
    // First activation: an open non-analytic abstract update window must close first.
    void firstActivation();
    // Each time the window becomes the work area's active window: the main window's buttons follow.
    void becameActive();
    // "Suspend Abstract" of the main window.
    void holdAbstract();

    PendingSession& session() { return m_session; }
    PendingListModel* listModel() const { return m_list; }
    const linkage::LinkageSettings& settings() const { return m_settings; }
    void setSettings(const linkage::LinkageSettings& s) { m_settings = s; }

    QTableView* lstPAbs;
    QCheckBox* chkExpand;
    QCheckBox* chkShowToolTip;
    QLabel* lblStatus;
    QListWidget* lstMatch;
    QLabel* lblMatchcount;
    QGroupBox* fraPending;
    core::FieldGridView* grdPending;
    QGroupBox* fraMatchCaseDetail;
    QTreeWidget* outlinecase;
    std::array<QRadioButton*, 3> rbgrids{};
    std::array<QGroupBox*, 4> fraGrid{};             // 1..3
    std::array<core::FieldGridView*, 4> GridNum{};   // 1..3
    QPushButton* cmdTransfer;
    QPushButton* cmdCompare;
    QPushButton* cmdAbsText;
    QPushButton* cmdTextPending;
    QGroupBox* fraDisposeOptions;
    std::array<QRadioButton*, 5> optDispose{};
    QLabel* Label2;
    QLineEdit* txtTumSeq;
    QPushButton* cmdSave;
    QPushButton* cmdFennick;
    QPushButton* cmdClose1;
    QSplitter* splitter;

    // Grid slots: kind ("P", "M", "A"; slot 4 "N") and key of slots 1..3, the selected slot.
    std::array<QString, 5> gridType;
    std::array<QString, 4> gridKey;
    // The MedRefID of the tumour a slot of kind "M" shows (its key is the tumour's number).
    std::array<std::int64_t, 4> gridMedRefId{};
    int selectedGrid = 0;

protected:
    void showEvent(QShowEvent* event) override;
    // Closing, whatever its road (Close, the frame's close box, the program's end), gives the
    // window's locks back while the program's connection is still open.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildListPane();
    QWidget* buildCasePane();
    void buildMatchedCaseBox(QWidget* pane);
    void buildDisposeBox(QWidget* pane);
    void wireLists();
    void wireGrids();
    void wireButtons();
    void LoadMatchedCase();
    // After the program's own write of the case shown (an engine run): the outline and grids show
    // it as stored, or nothing of it once it is gone.
    void showMatchedCaseAsStored();
    // The three case grids empty, their captions neutral, none selected.
    void clearCaseGrids();
    void RunPatientMatch();
    void followUpLinkage();
    // After a refused write: the abstract another user disposed of leaves the list, one another
    // user holds is let go; a refused case changes nothing.
    void letGo(const records::RecordUnavailable& refusal);
    void removeSelectedRow();
    // The row of a listed abstract shows its holder as stored; the holder a hold writes over when
    // the window works it.
    void showHolderOnFile(std::int64_t absRefId);
    void setDisposeEnabled(bool on);
    void loadIntoGrid(int slot, int tag, const QString& key);
    void colourCaptions();
    // The window's locks, given back; a loss of the connection already told is not told again.
    void releaseLocks();
    // A refusal of the notes of a slot, with lead (what was not done) before it.
    void refuseNotes(const records::RecordUnavailable& refusal, const QString& lead);

    ui::Prompter& m_prompter;
    PendingSession m_session;
    PendingListModel* m_list;
    linkage::LinkageSettings m_settings;
    std::unique_ptr<dataobjects::Abstracts> m_pendingAbstract;
    // The notes of the matched case's records, with what the clerk typed and could not save.
    PendingNotes m_notes;
    int m_projectId = 0;
    // The first activation is queued by the first show event and runs once, however many show
    // events the window's first showing brings.
    bool m_firstActivation = true;
    // A disposition was not saved because the connection was lost, and the user was told.
    bool m_lossTold = false;
    quint64 m_lossToldSession = 0;
};

// The Pending command: brings the open pending window back, or shows the project chooser and
// opens the window on the chosen project in the main window's work area.
void ShowPendingAbstracts(ui::Prompter& prompter);
// The main window's commands of these windows ("cmdPend", "cmdHoldAbstract").
void installPendingWindows();

} // namespace quendle::pending
