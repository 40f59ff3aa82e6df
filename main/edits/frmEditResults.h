#pragma once

#include "main/edits/EditResults.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quendle::edits {

// "EDIT SET ": the messages of the last edit run, the selected one with the fields it involves;
// a field click takes the case editor to that field. Modeless and above the case editor. The
// widgets mirror EditResults, which holds the logic.
class frmEditResults : public QDialog {
    Q_OBJECT
public:
    explicit frmEditResults(QWidget* owner = nullptr);

    static constexpr int kWidthTwips = 4995;
    static constexpr int kHeightTwips = 4065;

    // Fills the window from gEditMessages and selects the first message.
    void FillEditResults();
    void SelectEditMessage(int position);
    void setCaseGrids(CaseGrids grids) { m_results.setCaseGrids(std::move(grids)); }
    const EditResults& results() const { return m_results; }

    // Shows the window modeless and topmost (deleted when closed).
    static frmEditResults* ShowResults(const QString& title, CaseGrids grids, QWidget* owner = nullptr);

    QGroupBox* Frame3;
    QComboBox* cboErrors;
    QGroupBox* Frame2;
    QLabel* lblErrorMsg;
    QGroupBox* Frame1;
    QListWidget* lstFields;
    QPushButton* cmdClose;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void mirror(bool refill);

    EditResults m_results;
    bool m_mirroring = false;
};

} // namespace quendle::edits
