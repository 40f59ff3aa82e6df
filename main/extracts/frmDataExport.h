#pragma once

#include "main/extracts/DataExport.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace quendle::extracts {

// "Export Data": the whole registry as abstracts or as consolidated cases in one NAACCR file.
class frmDataExport : public QDialog {
    Q_OBJECT
public:
    frmDataExport(ui::Prompter& prompter, std::shared_ptr<db::Connection> main,
                  std::shared_ptr<const dataobjects::NAACCRInfo> layout, QWidget* owner = nullptr);
    ~frmDataExport() override;

    static frmDataExport* Show();

    // "&Ok": asks for the file, handles an existing one, exports by the chosen scope.
    void exportData();

    QRadioButton* optAbstractsOnly;
    QCheckBox* chkPending;
    QCheckBox* chkVoids;
    QRadioButton* optConsolidatedOnly;
    QRadioButton* optTypeA;
    QRadioButton* optTypeC;
    QRadioButton* optAbstractsAndConsolidated;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    ui::Prompter& m_prompter;
    std::shared_ptr<db::Connection> m_main;
    std::shared_ptr<const dataobjects::NAACCRInfo> m_layout;
};

} // namespace quendle::extracts
