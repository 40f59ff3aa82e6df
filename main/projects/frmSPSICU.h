#pragma once

#include "main/projects/NonAnalyticUpdate.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace quendle::core {
class FieldGridView;
}

namespace quendle::projects {

// "Interactive Non-analytical Abstract Update System": non-analytic and voided abstracts, one at
// a time. The logic is NonAnalyticUpdate; the window copies its widgets in and shows the result.
class frmSPSICU : public QWidget {
    Q_OBJECT
public:
    explicit frmSPSICU(dataobjects::NAACCRInfo& layout, QWidget* parent = nullptr);
    ~frmSPSICU() override;

    NonAnalyticUpdate& update() { return *m_logic; }

    QGroupBox* SSFrame1;
    QListWidget* lstProjects;
    QCheckBox* chkIgnore;
    QGroupBox* fraAbsList;
    QListWidget* lstAbstracts;
    QTreeWidget* outlineCase;
    QGroupBox* fraGrid;
    core::FieldGridView* grdAbs;
    QLabel* pnlFldUpdate;
    QLineEdit* txtItem;
    QListWidget* lstItems;
    QPushButton* cmdFldOk;
    QPushButton* cmdFldCancel;
    QPushButton* cmdMatch;
    QToolButton* rbMatchType[NonAnalyticUpdate::kMatchButtons];
    QLabel* lblCaseID;
    QLabel* Label4;
    QListWidget* lstMatch;
    QPushButton* cmdTransfer;
    QPushButton* cmdText;
    QToolButton* cmdLetter;
    QPushButton* cmdSave;
    QToolButton* cmdHelp;
    QPushButton* cmdClosed;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QFont boldFont() const;
    void buildProjectAndAbstractLists();
    QWidget* buildGridAndValueBox(dataobjects::NAACCRInfo& layout);
    void buildMatchControls();
    void arrange(QWidget* values);
    void wireControls();
    void bindPickList(const dataobjects::NAACCRInfo& layout);
    void act(const QString& place, const std::function<void()>& action);
    void pull();
    void push();

    std::unique_ptr<NonAnalyticUpdate> m_logic;
    bool m_pushing = false;
    bool m_activated = false;
};

// F4 in the window's value box opens the chosen field's pick list; a code chosen there comes
// back through setCode (into the value box) and confirm (the Ok button). The pick lists are the
// case editor's, joined at start-up; until then F4 opens nothing.
struct PickListBinding {
    QWidget* window = nullptr;
    QWidget* valueBox = nullptr;
    const dataobjects::NAACCRInfo* layout = nullptr;
    std::function<FieldEditState()> field;
    std::function<void(const QString& code)> setCode;
    std::function<void()> confirm;
};
using PickListHook = std::function<void(const PickListBinding& binding)>;
void setPickListHook(PickListHook hook);

// Opens the window in the main window's work area (the "Update Non-Analytical Abstracts" command).
void ShowNonAnalyticUpdate();

} // namespace quendle::projects
