/*
 * Builds the non-modal results window of an edit run, a view over the m_results model. ShowResults
 * creates it on the heap with delete-on-close, registers it with WindowRegistry, then fills it,
 * centres it and makes it topmost. FillEditResults and SelectEditMessage each call the model and
 * then mirror; only a fill rebuilds the message combo. m_mirroring keeps the combo's own index
 * changes from calling back into the model. A click on a field passes its row to the model's
 * FieldClicked.
 */
#include "main/edits/frmEditResults.h"

#include "main/core/FieldHelpers.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/WindowRegistry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QAbstractItemView>
#include <QVBoxLayout>

namespace quendle::edits {

frmEditResults::frmEditResults(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmEditResults"));
    setWindowTitle(QStringLiteral("EDIT SET "));
    // Non-modal, so the main window stays usable while the results stay open.
    setModal(false);

    Frame3 = new QGroupBox(QStringLiteral("Error Messages"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    cboErrors = new QComboBox(Frame3);
    cboErrors->setObjectName(QStringLiteral("cboErrors"));
    (new QVBoxLayout(Frame3))->addWidget(cboErrors);

    Frame2 = new QGroupBox(QStringLiteral("Error Message"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    lblErrorMsg = new QLabel(Frame2);
    lblErrorMsg->setObjectName(QStringLiteral("lblErrorMsg"));
    lblErrorMsg->setTextFormat(Qt::PlainText);
    lblErrorMsg->setWordWrap(true);
    (new QVBoxLayout(Frame2))->addWidget(lblErrorMsg);

    Frame1 = new QGroupBox(QStringLiteral("Fields Involved"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    lstFields = new QListWidget(Frame1);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    (new QVBoxLayout(Frame1))->addWidget(lstFields);

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame3);
    layout->addWidget(Frame2);
    layout->addWidget(Frame1, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    // The size is fixed from twips through the current DPI, so the layout cannot grow the window.
    setFixedSize(core::TwipsToPixels(kWidthTwips, logicalDpiX()), core::TwipsToPixels(kHeightTwips, logicalDpiY()));

    connect(cboErrors, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_mirroring)
            SelectEditMessage(index);
    });
    // The list row is passed as-is to the model, so model field positions must match list rows.
    ui::onListClick(lstFields, [this](QListWidgetItem* item) { m_results.FieldClicked(lstFields->row(item)); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

void frmEditResults::FillEditResults()
{
    m_results.FillEditResults();
    mirror(true);
}

void frmEditResults::SelectEditMessage(int position)
{
    m_results.SelectEditMessage(position);
    mirror(false);
}

void frmEditResults::mirror(bool refill)
{
    m_mirroring = true;
    if (refill) {
        // Clearing and refilling move the combo's index; m_mirroring keeps those moves out of
        // SelectEditMessage.
        cboErrors->clear();
        cboErrors->addItems(m_results.messageItems());
        // Messages are longer than the window is wide: the open list shows them whole.
        cboErrors->view()->setMinimumWidth(cboErrors->view()->sizeHintForColumn(0) + 24);
    }
    cboErrors->setCurrentIndex(m_results.selectedMessage());
    cboErrors->setToolTip(cboErrors->currentText());
    lblErrorMsg->setText(m_results.label());
    // The field list is rebuilt on every mirror, since each selected message has its own fields.
    lstFields->clear();
    lstFields->addItems(m_results.fieldItems());
    lstFields->setCurrentRow(m_results.selectedField());
    m_mirroring = false;
}

void frmEditResults::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Once topmost it stays so; setting the flag again would hide and show the window anew.
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        core::SetTopmost(this, true);
}

frmEditResults* frmEditResults::ShowResults(const QString& title, CaseGrids grids, QWidget* owner)
{
    // WA_DeleteOnClose frees the window when it closes, so the returned pointer is valid only
    // while it is open.
    auto* window = new frmEditResults(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->setCaseGrids(std::move(grids));
    ui::WindowRegistry::instance().add(window, QStringLiteral("frmEditResults"));
    // The fill must follow setCaseGrids, since the model reads the grids it was given.
    window->FillEditResults();
    core::CenterForm(window);
    core::SetTopmost(window, true);
    return window;
}

} // namespace quendle::edits
