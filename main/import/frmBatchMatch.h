#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace quendle::db {
class Connection;
}

namespace quendle::import {

// "Match Abstracts Against Database": lists the non-analytical projects; Run Match does nothing
// (no matching of non-analytical abstracts exists).
class frmBatchMatch : public QDialog {
    Q_OBJECT
public:
    explicit frmBatchMatch(db::Connection& main, QWidget* owner = nullptr);

    QListWidget* lstProjects;
    QPushButton* cmdRun;
    QPushButton* cmdClose;
    QLabel* lblTotal;
    QLabel* lblMatch;
};

} // namespace quendle::import
