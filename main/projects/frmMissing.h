#pragma once

#include "main/records/AbstractServices.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::projects {

// "Fields Missing": the critical fields an abstract leaves empty, by project. ignoreMissing is
// gblnIgnoreMissing: true on entry makes it a display ("&Ignore" disabled); "&Ignore" sets it.
class frmMissing : public QDialog {
    Q_OBJECT
public:
    frmMissing(const std::vector<records::MissingFieldEntry>& entries, const dataobjects::NAACCRInfo& layout,
               bool ignoreMissing, QWidget* owner = nullptr);

    bool ignoreMissing() const { return m_ignore; }

    QLabel* pnlAbstract;
    QListWidget* lstFields;
    QPushButton* cmdClose;
    QPushButton* cmdIgnore;

private:
    bool m_ignore;
};

// Shows the dialog modally for the last check (records::MissingField()) over the program's
// layout; the flag on exit.
bool ShowMissingFields(bool ignoreMissing);

} // namespace quendle::projects
