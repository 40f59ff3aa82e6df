#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

namespace quendle::core {

// The version as the About window shows it: major, minor and revision as plain numbers
// joined by points ("1.6.0").
QString VersionCaption(const std::array<int, 3>& version);

// "About Quendle": the product name, the running program's version and the maker's lines.
class frmCompany : public QDialog {
    Q_OBJECT
public:
    // version: major, minor, revision of the running program.
    explicit frmCompany(const std::array<int, 3>& version, QWidget* owner = nullptr);

    // Shows the window modally (the main window's About command).
    static int ShowModal(const std::array<int, 3>& version, QWidget* owner = nullptr);

    static constexpr int kWidthTwips = 4530;
    static constexpr int kHeightTwips = 4575;

    QLabel* lblProduct;
    QLabel* lblVersion;
    QLabel* lblCompany1;
    QLabel* lblCompany2;
    QLabel* lblBlank;
    QPushButton* cmdOk;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void cmdOk_Click();

    std::array<int, 3> m_version;
    bool m_loaded = false;
};

} // namespace quendle::core
