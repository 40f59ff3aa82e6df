#pragma once

#include "main/search/PrintCase.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace quendle::print {
class PrintSurface;
}

namespace quendle::search {

// "Print": an identifier and a print type; Print looks the records up, writes the print file
// and prints it on the given printer.
class frmQndPrint : public QDialog {
public:
    frmQndPrint(ui::Prompter& prompter, print::PrintSurface& printer, QWidget* parent = nullptr);

    QLineEdit* txtCase;
    QRadioButton* optPrintType[4];
    QCheckBox* chkAbst;
    QPushButton* cmdPrint;
    QPushButton* cmdPrinter;
    QPushButton* cmdClose;
    QLabel* lblStatus;
    QProgressBar* pnlPrtStatus;
    QLabel* lblPrinter;

    PrintRequest request() const;
    void cmdPrint_Click();
    void optPrintType_Click(int index);
    void showPrinter();

private:
    ui::Prompter& m_prompter;
    print::PrintSurface& m_printer;
};

// The print command of the main window: the window modally over the program's printer, its ID
// box filled with the case of the update or view window when one is shown.
void showPrintWindow();

} // namespace quendle::search
