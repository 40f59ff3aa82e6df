#pragma once

#include "main/case_editor/CaseCompare.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quendle::core {
class FieldGridView;
}

namespace quendle::case_editor {

// The Compare Results window: two grids of a case window side by side, sorted into unmatched,
// matched and missing fields; prints the comparison through COMPARE.PRT. Modeless and topmost;
// the comparison runs once, when the window is first shown.
class frmCompare : public QWidget {
    Q_OBJECT
public:
    frmCompare(CompareRequest request, ui::Prompter& prompter, print::PrintSurface& printer, QWidget* parent = nullptr);
    ~frmCompare() override;

    // The program's printer as a print surface.
    static print::PrintSurface& programPrinter();

    // A double-clicked field's item number, for the opener to bring it up in its grids.
    std::function<void(const QString& itemNumber)> onFindField;

    // Runs the comparison unless it already ran (the window's activation).
    void compareOnce();
    const CompareResult& result() const { return m_result; }
    const QStringList& missingFields() const { return m_result.missing; }
    // Writes COMPARE.PRT and prints it.
    void cmdPrint_Click();
    void setUnmatchedOnly(bool on);
    void gridDoubleClicked(bool unmatched, int row);

    QLabel* lblTitle = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void gridClicked(bool unmatched);

    CompareRequest m_request;
    ui::Prompter& m_prompter;
    print::PrintSurface& m_printer;
    bool m_loaded = false;

    QGroupBox* frmUnmatched;
    QGroupBox* frmMatched;
    core::FieldGridView* grdUnMatch;
    core::FieldGridView* grdmatch;
    QLabel* lblMissing;
    QListWidget* lstMissingFields;
    QCheckBox* chkView;
    QLabel* lblMsg;
    QProgressBar* pnlStatus;
    QPushButton* cmdPrint;
    QPushButton* cmdClose;
    CompareResult m_result;
};

} // namespace quendle::case_editor
