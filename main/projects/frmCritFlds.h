#pragma once

#include "main/projects/CriticalFieldSelection.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace quendle::projects {

// "Critical Fields Selection": chooses the critical fields of each project. The logic is
// CriticalFieldSelection.
class frmCritFlds : public QDialog {
    Q_OBJECT
public:
    explicit frmCritFlds(const dataobjects::NAACCRInfo& layout, QWidget* owner = nullptr);

    CriticalFieldSelection& selection() { return m_sel; }

    QListWidget* lstFrom;
    QListWidget* lstProjects;
    QToolButton* cmdAdd;
    QToolButton* cmdDel;
    QToolButton* cmdHelp;
    QPushButton* cmdApply;
    QPushButton* cmdCancel;
    QLabel* lblProject;
    QToolButton* cmdClear;
    QListWidget* lstTo;
    QLabel* pnlStatus;
    QProgressBar* pnlBar;

private:
    void act(const QString& place, const std::function<void()>& action);
    void pull();
    void push();

    CriticalFieldSelection m_sel;
    std::vector<ProjectLine> m_listed; // what lstProjects shows
    bool m_pushing = false;
};

// Shows the window modally over the program's layout (the "Edit Critical Missing Fields" command).
void ShowCriticalFields();

} // namespace quendle::projects
