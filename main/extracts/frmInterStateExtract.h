/*
 * Declares the dialog that gathers the choices for an inter-state data exchange extract. The
 * constructor takes a prompter, a connection and two runners, one for consolidated records and one
 * for facility records. The public widgets hold the registry, the sending and receiving states,
 * the diagnosis dates, the handling of unknown date parts, the record kind and an updated-since
 * date. loadLists and extract are public, so callers can drive the dialog directly.
 */
#pragma once

#include "main/extracts/InterstateExchange.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quendle::extracts {

// "Inter-State Data Exchange Extract": consolidated or facility records for another state.
class frmInterStateExtract : public QDialog {
    Q_OBJECT
public:
    // consolidated and facility are the two runners the extract can go through; optConsolidated
    // and optFacility choose between the two record kinds.
    frmInterStateExtract(ui::Prompter& prompter, std::shared_ptr<db::Connection> catvals,
                         InterstateParams::RunConsolidated consolidated, InterstateParams::RunFacility facility,
                         QWidget* owner = nullptr);
    ~frmInterStateExtract() override;

    static frmInterStateExtract* Show();

    void loadLists();
    bool extract();

    QListWidget* lstRegType;
    QLineEdit* txtRegId;
    QListWidget* lstSendingState;
    QListWidget* lstReceivingState;
    QLineEdit* txtDxDateFrom;
    QLineEdit* txtDxDateTo;
    QRadioButton* optUnknownYear;
    QRadioButton* optUnknownMonth;
    QRadioButton* optUnknownDay;
    QRadioButton* optNoUnknowns;
    QRadioButton* optConsolidated;
    QRadioButton* optFacility;
    QCheckBox* chkStateSpecific;
    QLineEdit* txtUpdatedSince;
    QPushButton* cmdExtract;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Connection handed in by the constructor; m_params keeps the dialog's choices for the
    // extract.
    std::shared_ptr<db::Connection> m_catvals;
    InterstateParams m_params;
};

// Runs a facility-record extract of the program's registry with the wait box showing its progress.
bool RunFacilityExtractWithWaitBox(FacilityRequest& request);

} // namespace quendle::extracts
