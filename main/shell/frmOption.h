#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quendle::config {
class UserSettings;
}

namespace quendle::core {

// OK of the report options: a name that is not blank becomes gstrRegistryName as typed and is
// saved; a blank one saves nothing and reads the stored name back.
void ApplyRegistryName(const QString& typed, config::UserSettings& settings);

// "Set up the Options for Reports": the registry name printed on reports.
class frmOption : public QDialog {
    Q_OBJECT
public:
    explicit frmOption(QWidget* owner = nullptr, config::UserSettings* settings = nullptr);

    // Puts gstrRegistryName into the box and shows the window modally, centred on its owner.
    static int ShowModal(QWidget* owner = nullptr, config::UserSettings* settings = nullptr);

    QLineEdit* txtRegistryName;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void cmdOk_Click();
    void cmdCancel_Click();

    config::UserSettings* m_settings;
};

} // namespace quendle::core
