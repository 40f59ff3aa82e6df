/*
 * Builds the Print dialog and drives a print run. The ID box and the four print-type options make
 * up a PrintRequest. Print hands it to PrintRecords with the printer surface, the print file path
 * and the layout's field count, and PrintRecords reports back through the status label and the
 * progress bar. showPrintWindow opens the dialog modally, with the ID and option prefilled from
 * the update and view case windows when they are open.
 */
#include "main/search/frmQndPrint.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/RecordLayout.h"
#include "main/search/PrintFile.h"
#include "main/shell/Commands.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quendle::search {

frmQndPrint::frmQndPrint(ui::Prompter& prompter, print::PrintSurface& printer, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_printer(printer)
{
    setObjectName("frmQndPrint");
    setWindowTitle("Print");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Enter ID:", this), 0, 0);
    txtCase = new QLineEdit(this);
    txtCase->setObjectName("txtCase");
    txtCase->setMaxLength(8);
    // Up to 8 characters of digits and dots, the same rule as the search window's patient ID box.
    txtCase->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), txtCase));
    QFont bold = txtCase->font();
    bold.setBold(true);
    txtCase->setFont(bold);
    grid->addWidget(txtCase, 0, 1);

    auto* frame = new QGroupBox(this);
    frame->setObjectName("SSFrame1");
    auto* types = new QVBoxLayout(frame);
    // The captions follow optPrintType's indices, which request turns into PrintType; the layout
    // below orders them 0, 2, 3, the abstracts box, then 1.
    const char* captions[] = {"Print Patient and Tumor Summaries", "Print Abstract", "Print Patient Summary",
                              "Print Tumor Summary"};
    for (int i = 0; i < 4; ++i) {
        optPrintType[i] = new QRadioButton(captions[i], frame);
        optPrintType[i]->setObjectName(QStringLiteral("optPrintType%1").arg(i));
        connect(optPrintType[i], &QRadioButton::clicked, this, [this, i] { optPrintType_Click(i); });
    }
    chkAbst = new QCheckBox("Include Abstracts", frame);
    chkAbst->setObjectName("chkAbst");
    chkAbst->setChecked(true);
    types->addWidget(optPrintType[0]);
    types->addWidget(optPrintType[2]);
    types->addWidget(optPrintType[3]);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(chkAbst);
    types->addLayout(indented);
    types->addWidget(optPrintType[1]);
    // Option 0 is checked from the start, matching the checked abstracts box.
    optPrintType[0]->setChecked(true);
    grid->addWidget(frame, 1, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    cmdPrint = button("cmdPrint", "&Print");
    cmdPrinter = button("cmdPrinter", "Printe&r");
    QPushButton* cmdHelp = button("cmdHelp", "?");
    cmdClose = button("cmdClose", "&Close");
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 2, 1);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setStyleSheet("color: navy");
    grid->addWidget(lblStatus, 2, 0, 1, 3);
    pnlPrtStatus = new QProgressBar(this);
    pnlPrtStatus->setObjectName("pnlPrtStatus");
    pnlPrtStatus->setRange(0, 100);
    pnlPrtStatus->setValue(0);
    pnlPrtStatus->setTextVisible(false);
    grid->addWidget(pnlPrtStatus, 3, 0, 1, 3);
    grid->addWidget(new QLabel("Default Printer:", this), 4, 0);
    lblPrinter = new QLabel(this);
    lblPrinter->setObjectName("lblPrinter");
    QFont printerFont = lblPrinter->font();
    printerFont.setBold(true);
    lblPrinter->setFont(printerFont);
    grid->addWidget(lblPrinter, 4, 1, 1, 2);
    showPrinter();

    connect(cmdPrint, &QPushButton::clicked, this, core::Guarded("cmdPrint_Click", [this] { cmdPrint_Click(); }));
    // Printer opens the system print dialog on the program printer, then refreshes the default
    // printer label.
    connect(cmdPrinter, &QPushButton::clicked, this, core::Guarded("cmdPrinter_Click", [this] {
                QPrintDialog dialog(&print::programPrinter(), this);
                ui::execQuestion(dialog);
                showPrinter();
            }));
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5026); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

void frmQndPrint::showPrinter()
{
    // Without a printer the label says so instead of naming a device and port.
    lblPrinter->setText(m_printer.hasPrinter() ? m_printer.deviceName() + " on " + m_printer.port()
                                               : QStringLiteral("none set up"));
}

PrintRequest frmQndPrint::request() const
{
    PrintRequest r;
    // The options share one parent frame, so at most one is checked and the loop picks it; the
    // index is cast straight to PrintType.
    for (int i = 0; i < 4; ++i)
        if (optPrintType[i]->isChecked())
            r.type = PrintType(i);
    r.id = txtCase->text();
    r.includeAbstracts = chkAbst->isChecked();
    return r;
}

void frmQndPrint::optPrintType_Click(int index)
{
    // Patient and Tumor Summaries turns abstracts on and Print Abstract turns them off; the two
    // summary options leave the box as the user set it.
    if (index == 0)
        chkAbst->setChecked(true);
    else if (index == 1)
        chkAbst->setChecked(false);
    if (txtCase->isVisible())
        txtCase->setFocus();
    // Choosing a type clears the progress left by an earlier run.
    pnlPrtStatus->setTextVisible(false);
    pnlPrtStatus->setValue(0);
}

void frmQndPrint::cmdPrint_Click()
{
    const auto& s = core::coreState();
    dataobjects::RecordObjectFactory& factory = core::RecordFactory();
    // Without a loaded layout, PrintRecords is given a field count of 0.
    const int fieldCount = s.gobjLayout ? s.gobjLayout->FieldCount() : 0;
    pnlPrtStatus->setTextVisible(true);
    PrintProgress progress;
    progress.status = [this](const QString& text) {
        lblStatus->setText(text);
        // repaint draws each status line at once instead of waiting for the event loop.
        lblStatus->repaint();
    };
    progress.percent = [this](int p) { pnlPrtStatus->setValue(p); };
    PrintRecords(m_prompter, factory, m_printer, request(), printFilePath(), fieldCount, progress);
}

void showPrintWindow()
{
    // One static surface over the program printer lasts for the program's run and is shared by
    // every opening of the dialog.
    static print::PrinterSurface surface(print::programPrinter());
    auto& registry = ui::WindowRegistry::instance();
    frmQndPrint w(ui::prompter(), surface, registry.find("frmQuendle"));
    // Registered as frmQndPrint only while this function runs, since the dialog lives on the
    // stack.
    ui::ScopedWindow registered(&w, "frmQndPrint");
    // The case of a shown update or view window.
    const auto caseWindow = [&](const char* name) {
        core::CaseWindowState state;
        if (QWidget* window = registry.find(name)) {
            state.loaded = true;
            state.visible = window->isVisible();
            // loaded marks that the window exists and visible whether it shows; the case ID comes
            // from its txtCaseID box when it has one.
            if (auto* box = window->findChild<QLineEdit*>("txtCaseID"))
                state.caseId = box->text();
        }
        return state;
    };
    // PrintCaseFrom chooses the starting ID and option from the states of the update window and
    // the view window.
    const core::PrintCaseStart start = core::PrintCaseFrom(caseWindow("frmZUR"), caseWindow("frmViewCase"));
    w.txtCase->setText(start.caseId);
    if (start.patientAndTumor)
        w.optPrintType[0]->setChecked(true);
    // The dialog is modal, so the function returns only when it closes.
    ui::execQuestion(w);
}

} // namespace quendle::search
