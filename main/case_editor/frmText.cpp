/*
 * Shows a TextWindowModel as a fixed-size dialog: tabs and entries on the left, the selected
 * item's text box and gauge on the right. Each user action first hands the box's text to the model
 * through leaveText, then changes the model's tab or entry, then copies the model's state back
 * onto the controls with refresh or showBox. m_filling is set while the code fills the controls
 * itself, so the list's row signal does not feed those changes back into the model. Keys typed
 * into the box pass through the model's acceptKey first.
 */
#include "main/case_editor/frmText.h"

#include "main/core/ActionGuard.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowRegistry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace quendle::case_editor {

// Delegates to the borrowing constructor with the model the pointer holds, then keeps the pointer;
// moving the unique_ptr leaves the object in place, so m_model stays bound to it for the window's
// life.
frmText::frmText(std::unique_ptr<TextWindowModel> model, ui::Prompter& prompter, QWidget* parent)
    : frmText(*model, prompter, parent)
{
    m_owned = std::move(model);
}

frmText::~frmText()
{
    ui::WindowRegistry::instance().remove(this);
}

frmText::frmText(TextWindowModel& model, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_model(model), m_prompter(prompter)
{
    ui::WindowRegistry::instance().add(this, QStringLiteral("frmText"));
    setObjectName(QStringLiteral("frmText"));
    setWindowTitle(m_model.caption());
    tabMainText = new QTabBar(this);
    tabMainText->setUsesScrollButtons(false);
    for (const QString& c : TextWindowModel::plainTabCaptions())
        tabMainText->addTab(c);
    lstTextItems = new QListWidget(this);
    QFont bold = lstTextItems->font();
    bold.setBold(true);
    lstTextItems->setFont(bold);
    lstTextItems->setStyleSheet(QStringLiteral("QListWidget { background: rgb(192, 192, 192); }"));
    txtAllText = new QPlainTextEdit(this);
    txtAllText->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(224, 224, 224); }"));
    txtAllText->installEventFilter(this);
    pnlTextPercent = new QProgressBar(this);
    pnlTextPercent->setRange(0, 100);
    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(tabMainText);
    left->addWidget(lstTextItems);
    auto* right = new QVBoxLayout;
    right->addWidget(txtAllText);
    right->addWidget(pnlTextPercent);
    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 0);
    panes->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(panes);
    main->addLayout(buttons);
    resize(620, 340);

    // The box's text reaches the buffer before showTab reloads the box from it, so an edit is not
    // lost when the tab changes.
    connect(tabMainText, &QTabBar::tabBarClicked, this, [this](int t) {
        core::RunGuarded(m_prompter, QStringLiteral("tabMainText_Click"), [&] {
            leaveText();
            m_model.showTab(t);
            refresh();
        });
    });
    connect(lstTextItems, &QListWidget::currentRowChanged, this, [this](int row) {
        // Skips the row changes that refresh and leaveText cause themselves, such as the -1 that
        // clear emits.
        if (m_filling)
            return;
        core::RunGuarded(m_prompter, QStringLiteral("lstTextItems_Click"), [&] {
            leaveText();
            m_model.selectEntry(row);
            showBox();
        });
    });
    connect(cmdSave, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdSave_Click"), [this] { cmdSave_Click(); }));
    const auto close = core::Guarded(QStringLiteral("cmdClose_Click"), [this] { cmdClose_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, close);
    // Escape closes as Close does, asking about changes; the close box asks nothing.
    ui::setEscapeClosing(this, close);
}

void frmText::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs at each showing: the model visits every tab to mark its caption, then refresh draws the
    // first tab.
    core::RunGuarded(m_prompter, QStringLiteral("Form_Activate"), [this] {
        m_model.activate();
        refresh();
    });
}

void frmText::refresh()
{
    m_filling = true;
    for (int t = 0; t < 3; ++t)
        tabMainText->setTabText(t, m_model.tabCaptions()[t]);
    tabMainText->setCurrentIndex(m_model.shownTab());
    lstTextItems->clear();
    lstTextItems->addItems(m_model.entries());
    lstTextItems->setCurrentRow(m_model.selectedEntry());
    m_filling = false;
    showBox();
}

void frmText::showBox()
{
    m_filling = true;
    txtAllText->setPlainText(m_model.boxText());
    txtAllText->setReadOnly(m_model.boxLocked());
    pnlTextPercent->setValue(m_model.gauge());
    txtAllText->moveCursor(QTextCursor::End);
    m_filling = false;
}

void frmText::leaveText()
{
    m_model.leaveText(txtAllText->toPlainText());
    // The row is kept and set again around the relabelling; the loop stops at the shorter of the
    // list and the model's entries.
    const int row = lstTextItems->currentRow();
    m_filling = true;
    for (int i = 0; i < lstTextItems->count() && i < m_model.entries().size(); ++i)
        lstTextItems->item(i)->setText(m_model.entries()[i]);
    lstTextItems->setCurrentRow(row);
    for (int t = 0; t < 3; ++t)
        tabMainText->setTabText(t, m_model.tabCaptions()[t]);
    m_filling = false;
}

bool frmText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtAllText && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keys that produce no text, such as arrows, are left to the box; Enter goes to the model
        // as character 13, which acceptKey always rejects, so Enter never inserts a line break.
        if (enter || !typed.isEmpty()) {
            const QChar ch = enter ? QChar(13) : typed.front();
            const bool accept = m_model.acceptKey(ch, txtAllText->toPlainText());
            pnlTextPercent->setValue(m_model.gauge());
            // The box keeps to the item's length (its maximum length).
            if (accept && ch != QChar(8) && !txtAllText->textCursor().hasSelection() &&
                txtAllText->toPlainText().size() >= m_model.maxLength())
                return true;
            // At the limit, Backspace and typing over a selection still go through: with a maximum
            // of 10 and 10 characters in the box, a typed letter is swallowed but Backspace is
            // not. A key the model rejects is swallowed here.
            if (!accept)
                return true;
        }
    } else if (watched == txtAllText && event->type() == QEvent::FocusOut) {
        // Leaving the box stores its text even when no list or tab click follows.
        core::RunGuarded(m_prompter, QStringLiteral("txtAllText_LostFocus"), [this] { leaveText(); });
    }
    return QDialog::eventFilter(watched, event);
}

void frmText::cmdSave_Click()
{
    // The box's last text is stored before the remarks are rebuilt; in the viewing modes save
    // returns an empty text, which is still kept in savedRemarks.
    leaveText();
    savedRemarks = m_model.save();
    accept();
}

void frmText::cmdClose_Click()
{
    leaveText();
    // savedRemarks changes only when Yes is answered to the model's question; the window then
    // closes as rejected either way.
    if (auto remarks = m_model.close(m_prompter))
        savedRemarks = remarks;
    reject();
}

} // namespace quendle::case_editor
