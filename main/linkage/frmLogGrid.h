#pragma once

#include "main/linkage/ConsolidationReview.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quendle::linkage {

// The consolidation review window: the result grid of the audited fields, the current field's
// steps and directives, Accept, Reject and Print. Modeless; all of its logic is the review's. It is
// one of the program's loaded windows ("frmLogGrid") from its opening until it closes: the pending
// window takes no other abstract meanwhile, and the program's end closes it with the others.
class frmLogGrid : public QDialog {
    Q_OBJECT
public:
    explicit frmLogGrid(std::unique_ptr<ConsolidationReview> review, QWidget* owner = nullptr);
    ~frmLogGrid() override;

    ConsolidationReview& review() { return *m_review; }
    QTableWidget* grdCompare() const { return m_compare; }
    QTableWidget* grdLog() const { return m_log; }
    QLabel* lblCurrentField() const { return m_currentField; }
    QPlainTextEdit* txtDirectives() const { return m_directives; }
    QPushButton* cmdUpdate() const { return m_accept; }
    QPushButton* cmdCancel() const { return m_reject; }
    QPushButton* cmdPrint() const { return m_print; }

    // Makes a field row (0-based) current: its steps and directives are shown.
    void showField(int row);
    // The printout's file: the program folder's print folder.
    static QString printoutPath();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillResultGrid();
    void refreshRow(int row);
    void onDoubleClick(int row, int column);
    void onEdited(int row, int column);
    void onLogClick(int row, int column);
    void print();

    std::unique_ptr<ConsolidationReview> m_review;
    QTableWidget* m_compare = nullptr;
    QTableWidget* m_log = nullptr;
    QLabel* m_currentField = nullptr;
    QPlainTextEdit* m_directives = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_reject = nullptr;
    QPushButton* m_print = nullptr;
    bool m_filling = false;
    StepsGrid m_steps;
};

// The review window open now, if any (one at a time).
frmLogGrid* openReviewWindow();

} // namespace quendle::linkage
