#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace quendle::core {

// "Credits:": who made the system and who supported the work.
class frmCredits : public QDialog {
    Q_OBJECT
public:
    explicit frmCredits(QWidget* owner = nullptr);

    // Shows the window without waiting (the main window's Credits command); it is deleted when
    // closed.
    static frmCredits* ShowModeless(QWidget* owner = nullptr);

    static constexpr int kWidthTwips = 5475;
    static constexpr int kHeightTwips = 3960;

    QLabel* lblWorkOf;
    QLabel* lblNames;
    QLabel* lblSupportedBy;
    QListWidget* lstSupporters;
    QPushButton* cmdOk;
};

} // namespace quendle::core
