/*
 * Declares the merge log window: public widgets, plus private search and ID lookups that read the
 * connection given at construction.
 */
#pragma once

#include "main/admin/MergeLog.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quendle::admin {

// "Database Merge Log": reads the runs and cases that merges recorded.
class frmMergeLog : public QWidget {
    Q_OBJECT
public:
    frmMergeLog(db::Connection& main, ui::Prompter& prompter, QWidget* parent = nullptr);
    static void Open(QWidget* owner);

    QListWidget* lstMerge;
    QLineEdit* txtID;
    QRadioButton* optOld;
    QRadioButton* optNew;
    QLabel* lblDesc;
    QComboBox* cboType;
    QListWidget* lstResults;
    QPushButton* cmdClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    std::optional<std::int64_t> selectedRun() const;

    // Both references are taken at construction and must outlive the window.
    db::Connection& m_main;
    ui::Prompter& m_prompter;
};

} // namespace quendle::admin
