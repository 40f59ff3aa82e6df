/*
 * Runs the Configure Output Columns dialog. load reads the stored column choices into a
 * ColumnChoiceList and keeps the rows it read in m_stored, and showList redraws the checkable list
 * from that model after each change. The up and down buttons move the highlighted entry. Close
 * asks whether to save: when the stored rows have changed since m_stored was read, the save writes
 * nothing and the list is reloaded, and a successful save also writes the search window's current
 * widths.
 */
#include "main/search/frmColumns.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/error/AppError.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace quendle::search {

namespace {
// 1440 twips to the inch at 96 pixels: the fixed size of 4440 by 3795 twips becomes 296 by 253
// pixels.
constexpr double kPixelsPerTwip = 96.0 / 1440.0;

// The program's main connection at the moment of use.
db::Connection& mainConnection()
{
    return db::openConnection(core::coreState().gconMain, QStringLiteral("frmColumns"));
}

QString failureText(const QString& head, const AppError& e)
{
    return head + "\r\nError Description: " + e.description() + "\r\nError code: " + QString::number(e.number());
}
} // namespace

frmColumns::frmColumns(ui::Prompter& prompter, const dataobjects::NAACCRInfo& layout,
                       std::function<std::vector<int>()> currentWidths, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_layout(layout), m_currentWidths(std::move(currentWidths))
{
    setObjectName("frmColumns");
    setWindowTitle("Configure Output Columns");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(int(4440 * kPixelsPerTwip), int(3795 * kPixelsPerTwip));
    auto* grid = new QGridLayout(this);
    lstColumns = new QListWidget(this);
    lstColumns->setObjectName("lstColumns");
    cmdUp = new QPushButton(this);
    cmdUp->setObjectName("cmdUp");
    cmdUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    cmdDown = new QPushButton(this);
    cmdDown->setObjectName("cmdDown");
    cmdDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    cmdClose = new QPushButton("&Close", this);
    cmdClose->setObjectName("cmdClose");
    grid->addWidget(lstColumns, 0, 0, 3, 1);
    grid->addWidget(cmdUp, 0, 1);
    grid->addWidget(cmdDown, 1, 1);
    grid->addWidget(cmdClose, 3, 0, 1, 2, Qt::AlignHCenter);

    // The model, not the widget, keeps the highlighted row and each check, so moves and saves read
    // m_list.
    ui::onListClick(lstColumns, [this](QListWidgetItem* item) { m_list.highlight(lstColumns->row(item)); });
    connect(lstColumns, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_list.setChecked(lstColumns->row(item), item->checkState() == Qt::Checked);
    });
    connect(cmdUp, &QPushButton::clicked, this, core::Guarded("cmdUp_Click", [this] { cmdUp_Click(); }));
    connect(cmdDown, &QPushButton::clicked, this, core::Guarded("cmdDown_Click", [this] { cmdDown_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, core::Guarded("cmdClose_Click", [this] { cmdClose_Click(); }));

    load();
    showList();
}

void frmColumns::load()
{
    try {
        // A load failure is reported and m_list keeps its earlier contents, which are empty when
        // the dialog is first built.
        m_list = ColumnChoiceList(loadColumnChoices(mainConnection(), m_layout, &m_stored));
    } catch (const AppError& e) {
        m_prompter.msgBox(failureText("Error loading column configurations.", e), ui::Buttons::OK, ui::Icon::Critical,
                          "Quendle");
    }
}

void frmColumns::showList()
{
    // Signals are blocked so that setting each check state here does not fire itemChanged back
    // into m_list.
    const QSignalBlocker block(lstColumns);
    lstColumns->clear();
    for (const ColumnChoice& c : m_list.choices()) {
        auto* item = new QListWidgetItem(c.fieldName, lstColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (m_list.highlighted() >= 0)
        lstColumns->setCurrentRow(m_list.highlighted());
    cmdUp->setEnabled(m_list.upEnabled());
    cmdDown->setEnabled(m_list.downEnabled());
}

void frmColumns::cmdUp_Click()
{
    m_list.moveUp();
    showList();
}

void frmColumns::cmdDown_Click()
{
    m_list.moveDown();
    showList();
}

bool frmColumns::cmdClose_Click()
{
    if (m_prompter.msgBox("Do you want to save the changes?", ui::Buttons::YesNo, ui::Icon::None, "Quendle") ==
        ui::Answer::Yes) {
        bool saved = false;
        try {
            // m_stored lets the save see whether the stored columns changed since they were read;
            // false means nothing was written.
            saved = saveColumnChoices(mainConnection(), m_list.choices(), core::coreState().gstrLogonUserID, m_stored);
        } catch (const AppError& e) {
            m_prompter.msgBox(failureText("Error saving configurations.", e), ui::Buttons::OK, ui::Icon::Critical,
                              "Quendle");
            // A save error keeps the dialog open.
            return false;
        }
        if (!saved) {
            // Another user's columns are kept; the window stays open on them.
            m_prompter.msgBox("The output columns have been changed by another user since this window opened.\n"
                              "Nothing was saved. The list shows them as they are now.",
                              ui::Buttons::OK, ui::Icon::Critical, "Quendle");
            load();
            showList();
            return false;
        }
        // Widths are written only after a successful save; without a callback an empty list is
        // passed.
        SaveOutputColumns(mainConnection(), m_currentWidths ? m_currentWidths() : std::vector<int>{});
    }
    // No, or Yes with a successful save, closes the dialog.
    accept();
    return true;
}

} // namespace quendle::search
