/*
 * A top-level dialog that shows one collaborative-staging table on a scrolling page: the schema
 * name, the heading, bulleted notes, the code grid and bulleted footnotes. CollabLookup creates a
 * fresh CollabPicker with the caller's hand-back, loads the table through LoadCollabTable and
 * fill, and shows the window, or hides it and reports why. Grid clicks, double-clicks, selection
 * changes and Enter keys are each forwarded inside a guard to the picker, which decides what is
 * handed back and when the window closes. m_filling keeps the selection changes that fill itself
 * causes away from the picker.
 */
#include "main/staging/frmCollabLookup.h"

#include "main/core/ActionGuard.h"
#include "main/staging/CollabStage.h"
#include "platform/error/AppError.h"
#include "platform/staging/StagingLibrary.h"
#include "platform/ui/Prompter.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quendle::staging {

namespace {

QLabel* bulleted(const QString& text, QWidget* parent)
{
    // A bullet and two spaces lead each note, and long notes wrap; parent owns the label.
    auto* l = new QLabel(QStringLiteral("\u2022  ") + text, parent);
    l->setWordWrap(true);
    return l;
}

void clearLayout(QVBoxLayout* layout)
{
    // Takes index 0 until the layout is empty, deleting each old label and its layout item so the
    // next table starts bare.
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

frmCollabLookup::frmCollabLookup(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmCollabLookup");
    setWindowTitle("Collaborative Stage Lookup");
    setWindowFlags(Qt::Window);
    // Picture1 is the page inside the Picture2 scroll area. Notes and footnotes have layouts of
    // their own around the grid, so fill can replace them without touching the grid.
    Picture2 = new QScrollArea(this);
    Picture2->setWidgetResizable(true);
    Picture2->setBackgroundRole(QPalette::Base);
    Picture1 = new QWidget;
    Picture1->setAutoFillBackground(true);
    Picture1->setBackgroundRole(QPalette::Base);
    auto* content = new QVBoxLayout(Picture1);
    lblSchema = new QLabel(Picture1);
    QFont f = lblSchema->font();
    f.setBold(true);
    lblSchema->setFont(f);
    lblTable = new QLabel(Picture1);
    f.setPointSizeF(12);
    lblTable->setFont(f);
    m_notes = new QVBoxLayout;
    m_footnotes = new QVBoxLayout;
    MSFlexGrid1 = new QTableWidget(Picture1);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setWordWrap(true);
    MSFlexGrid1->verticalHeader()->hide();
    // The grid never scrolls itself; fill sizes it to show every row.
    MSFlexGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MSFlexGrid1->horizontalHeader()->setStretchLastSection(true);
    content->addWidget(lblSchema);
    content->addWidget(lblTable);
    content->addLayout(m_notes);
    content->addWidget(MSFlexGrid1);
    content->addLayout(m_footnotes);
    content->addStretch();
    Picture2->setWidget(Picture1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Picture2);

    // Docked at the top right of the screen.
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        // On 1920 available pixels the width is 1097, placed flush with the right edge. The height
        // leaves 40 pixels free.
        const int w = int(s.width() / 1.75);
        setGeometry(s.right() - w, s.top(), w, s.height() - 40);
    }

    // The grid's rows count from 1 as the lookup's rules do (0 is the header).
    auto row = [this] { return MSFlexGrid1->currentRow() + 1; };
    // Rows are passed plus one, so the first data row is 1 and "no current row" (-1) becomes 0,
    // which the picker ignores.
    connect(MSFlexGrid1, &QTableWidget::cellClicked, this,
            core::Guarded("MSFlexGrid1_Click", [this, row] { m_picker->click(row(), currentCode()); }));
    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this,
            core::Guarded("MSFlexGrid1_DblClick", [this] { m_picker->doubleClick(); }));
    // Changes made while fill runs, or before any CollabLookup call created the picker, are
    // dropped.
    connect(MSFlexGrid1, &QTableWidget::itemSelectionChanged, this, core::Guarded("MSFlexGrid1_SelChange", [this, row] {
                if (!m_filling && m_picker)
                    m_picker->selectionChanged(row(), currentCode());
            }));
    // The filter sees the grid's keys before the grid handles them.
    MSFlexGrid1->installEventFilter(this);
}

QString frmCollabLookup::currentCode() const
{
    const auto* item = MSFlexGrid1->item(MSFlexGrid1->currentRow(), 0);
    return item ? item->text() : QString();
}

// Return and keypad Enter are consumed so the grid does not act on them too; every other event
// goes on to QDialog.
bool frmCollabLookup::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a row of the grid picks it.
    if (watched == MSFlexGrid1 && event->type() == QEvent::KeyPress && m_picker) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            core::RunGuarded("MSFlexGrid1_KeyPress",
                             [this] { m_picker->enter(MSFlexGrid1->currentRow() + 1, currentCode()); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmCollabLookup::CollabLookup(const QString& site, const QString& histology, int table, const QString& heading,
                                   CollabHandBack handBack)
{
    // Each call replaces the picker, dropping the hand-back of an earlier call; the close callback
    // closes this window.
    m_picker = std::make_unique<CollabPicker>(ui::prompter(), std::move(handBack), [this] { close(); });
    try {
        // A missing table gets an information box. Any other exception, from the library or a bad
        // pattern, gets an error box with its description and number. Either way the window is
        // hidden and false is returned.
        fill(LoadCollabTable(stagingLibrary(), site, histology, table, heading));
    } catch (const CollabTableMissing& missing) {
        // Refused as the lookup's other refusals are; nothing to show.
        hide();
        ui::prompter().msgBox(missing.text, ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Tallowin"));
        return false;
    } catch (...) {
        const QString error = CaughtErrorText();
        hide();
        ui::prompter().msgBox("Error occurred in CollabLookup.\r\n" + error, ui::Buttons::OK, ui::Icon::Critical,
                              QStringLiteral("Quendle"));
        return false;
    }
    show();
    return true;
}

void frmCollabLookup::fill(const CollabTable& t)
{
    // Raised while the grid is rebuilt, because clear, resizing and setCurrentCell can emit
    // selection changes that the picker would take as picks.
    m_filling = true;
    lblSchema->setText(t.schemaName);
    lblTable->setText(t.heading);
    clearLayout(m_notes);
    clearLayout(m_footnotes);
    lblNote.clear();
    lblFootnote.clear();
    for (const auto& n : t.notes) {
        lblNote.push_back(bulleted(n, Picture1));
        m_notes->addWidget(lblNote.back());
    }
    for (const auto& n : t.footnotes) {
        lblFootnote.push_back(bulleted(n, Picture1));
        m_footnotes->addWidget(lblFootnote.back());
    }
    // The shown note and footnote counts are kept next to the label lists.
    m_iNotes = int(t.notes.size());
    m_iFootnotes = int(t.footnotes.size());

    // Removes the last table's items and header labels before the new size is set.
    MSFlexGrid1->clear();
    MSFlexGrid1->setColumnCount(t.columns);
    MSFlexGrid1->setRowCount(int(t.cells.size()));
    MSFlexGrid1->setHorizontalHeaderLabels(t.headers);
    for (int r = 0; r < int(t.cells.size()); ++r)
        for (int c = 0; c < t.columns; ++c) {
            QString text = t.cells[std::size_t(r)].value(c);
            // Stored descriptions use CR LF; the grid shows a plain line feed.
            auto* item = new QTableWidgetItem(text.replace("\r\n", "\n"));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            MSFlexGrid1->setItem(r, c, item);
        }
    // Only a description column inside the grid gets the 200-pixel width, so a value of 0 is
    // skipped.
    if (t.descriptionColumn >= 1 && t.descriptionColumn <= t.columns)
        MSFlexGrid1->setColumnWidth(t.descriptionColumn - 1, 200); // 3000 twips
    MSFlexGrid1->resizeRowsToContents();
    // The grid shows all its rows; the window scrolls instead.
    int height = MSFlexGrid1->horizontalHeader()->height() + 2 * MSFlexGrid1->frameWidth();
    for (int r = 0; r < MSFlexGrid1->rowCount(); ++r)
        height += MSFlexGrid1->rowHeight(r);
    MSFlexGrid1->setFixedHeight(height);
    // Set only when rows exist, and while m_filling is still raised, so making the first cell
    // current picks nothing.
    if (MSFlexGrid1->rowCount() > 0)
        MSFlexGrid1->setCurrentCell(0, 0);
    m_filling = false;
}

} // namespace quendle::staging
