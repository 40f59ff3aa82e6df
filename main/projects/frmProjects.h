#pragma once

#include "main/projects/ProjectDefinition.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace quendle::projects {

// "Project Definition": add, rename and delete projects and order the priorities of one type.
// The logic is ProjectDefinition; the window copies its widgets in and shows the result.
class frmProjects : public QDialog {
    Q_OBJECT
public:
    explicit frmProjects(QWidget* owner = nullptr);

    ProjectDefinition& definition() { return m_def; }

    QListWidget* lstProjects;
    QLineEdit* txtName;
    QLineEdit* txtID;
    QListWidget* lstType;
    QGroupBox* fraCaseID;
    QCheckBox* chkGenCaseID;
    QLabel* lblPriority;
    QToolButton* cmdPrUp;
    QToolButton* cmdPrDn;
    QListWidget* lstPriority;
    QPushButton* cmdSetPriority;
    QPushButton* cmdAdd;
    QPushButton* cmdDelete;
    QPushButton* cmdChange;
    QToolButton* cmdHelp;
    QPushButton* cmdCancel;

private:
    // Runs an action on the logic between copying the widgets in and showing the state.
    void act(const QString& place, const std::function<void()>& action);
    void pull();
    void push();

    ProjectDefinition m_def;
    bool m_pushing = false;
};

// Shows the window modally (the "Edit Projects" command).
void ShowProjects();

} // namespace quendle::projects
