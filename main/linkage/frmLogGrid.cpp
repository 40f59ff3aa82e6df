#include "main/linkage/frmLogGrid.h"

#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/linkage/LinkageCalls.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quendle::linkage {

namespace {

const QString kFennickHelp = QStringLiteral("FennickHelp.hlp");
// The engine help's topics of the review's failures: filling the window, opening a step's help.
constexpr int kFillGridHelp = 10046;
constexpr int kStepHelpHelp = 10067;

QPointer<frmLogGrid>& current()
{
    static QPointer<frmLogGrid> window;
    return window;
}

QColor outcomeColour(const QString& code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("2"))
        return QColor(255, 0, 0);
    if (c == QLatin1String("1"))
        return QColor(0, 0, 192);
    if (c == QLatin1String("0"))
        return QColor(0, 128, 0);
    return {};
}

// The engine's error boxes for the callers of its audit: "FennickHelp", whose Help opens the
// engine's help at the procedure's context, then for an error of another component the "Low
// Level Help" box, whose Help opens that error's own help.
void showEngineError(const AppError& e, const QString& procedure, int helpContext)
{
    int number = e.number();
    if (number < 0)
        number -= errnum::ComponentErrorBase;
    const QString tail = e.description() + "(" + QString::number(number) + ")";
    ui::MessageRequest general;
    general.text = QStringLiteral("Source: ") + e.source() + "\n" + procedure + "\n" + tail;
    general.title = QStringLiteral("FennickHelp");
    general.icon = ui::Icon::Critical;
    general.help = ui::HelpTopic{kFennickHelp, helpContext};
    ui::prompter().msgBox(general);
    if (e.helpFile() == kFennickHelp)
        return;
    ui::MessageRequest lowLevel;
    lowLevel.text = procedure + "\n" + tail;
    lowLevel.title = QStringLiteral("Low Level Help.  Source:") + e.source();
    lowLevel.icon = ui::Icon::Information;
    // An error without a help file of its own has nothing for Help to open.
    if (!e.helpFile().isEmpty())
        lowLevel.help = ui::HelpTopic{e.helpFile(), e.helpContext()};
    ui::prompter().msgBox(lowLevel);
}

// The New Value editor: capitals only, no longer than the field.
class NewValueDelegate : public QStyledItemDelegate {
public:
    explicit NewValueDelegate(ConsolidationReview& review, QObject* parent)
        : QStyledItemDelegate(parent), m_review(review)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        const auto& layout = core::coreState().gobjLayout;
        const QString name = m_review.rows().at(index.row()).fieldName;
        if (layout && layout->IndexOfField(name) > 0)
            edit->setMaxLength(std::max(1, layout->FieldLength(layout->IndexOfField(name))));
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
            const int pos = edit->cursorPosition();
            edit->setText(t.toUpper());
            edit->setCursorPosition(pos);
        });
        return edit;
    }

private:
    ConsolidationReview& m_review;
};

} // namespace

frmLogGrid::frmLogGrid(std::unique_ptr<ConsolidationReview> review, QWidget* owner)
    : QDialog(owner), m_review(std::move(review))
{
    setObjectName(QStringLiteral("frmLogGrid"));
    ui::WindowRegistry::instance().add(this, QStringLiteral("frmLogGrid"));
    setWindowTitle(QStringLiteral("Consolidation Review"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(632, 536);

    auto* legend = new QHBoxLayout;
    for (const auto& [colour, caption] : {std::pair{QColor(255, 0, 0), QStringLiteral("Manual Review")},
                                          std::pair{QColor(0, 0, 255), QStringLiteral("New value same as existing value")},
                                          std::pair{QColor(0, 192, 0),
                                                    QStringLiteral("New value different from existing value")}}) {
        auto* swatch = new QLabel;
        swatch->setFixedSize(14, 14);
        swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name()));
        legend->addWidget(swatch);
        legend->addWidget(new QLabel(caption));
    }
    legend->addStretch();
    m_print = new QPushButton(QStringLiteral("&Print"));
    m_print->setToolTip(QStringLiteral("Print the consolidation results"));
    legend->addWidget(m_print);

    auto bold = [](const QString& text) {
        auto* l = new QLabel(text);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    m_compare = new QTableWidget(0, 6);
    m_compare->setHorizontalHeaderLabels(
        {QStringLiteral("Field Name"), QStringLiteral("Existing Value"), QStringLiteral("Incoming Value"),
         QStringLiteral("New Value"), QString(), QString()});
    m_compare->setColumnHidden(4, true);
    m_compare->setColumnHidden(5, true);
    m_compare->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_compare->setSelectionMode(QAbstractItemView::SingleSelection);
    m_compare->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_compare->setItemDelegateForColumn(3, new NewValueDelegate(*m_review, m_compare));
    m_compare->verticalHeader()->setVisible(false);
    m_compare->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < 4; ++c)
        m_compare->setColumnWidth(c, c == 0 ? 140 : 120);

    m_currentField = new QLabel;
    m_currentField->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255)"));
    auto* stepsTitle = new QHBoxLayout;
    stepsTitle->addWidget(bold(QStringLiteral("Steps of consolidation:")));
    stepsTitle->addWidget(m_currentField);
    stepsTitle->addStretch();
    m_log = new QTableWidget;
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setWordWrap(true);
    m_log->verticalHeader()->setVisible(false);
    m_directives = new QPlainTextEdit(QStringLiteral("Directives"));
    m_directives->setReadOnly(true);
    m_directives->setMaximumHeight(60);

    m_accept = new QPushButton(QStringLiteral("&Accept"));
    m_reject = new QPushButton(QStringLiteral("&Reject"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_accept);
    buttons->addWidget(m_reject);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(legend);
    layout->addWidget(bold(QStringLiteral("Consolidation Result")));
    layout->addWidget(m_compare, 3);
    layout->addLayout(stepsTitle);
    layout->addWidget(m_log, 3);
    layout->addWidget(bold(QStringLiteral("Directives")));
    layout->addWidget(m_directives);
    layout->addLayout(buttons);

    connect(m_compare, &QTableWidget::cellClicked, this, [this](int row, int) { showField(row); });
    connect(m_compare, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { core::RunGuarded(QStringLiteral("grdCompare_DblClick"), [&] { onDoubleClick(row, column); }); });
    connect(m_compare, &QTableWidget::cellChanged, this, [this](int row, int column) { onEdited(row, column); });
    connect(m_log, &QTableWidget::cellClicked, this, [this](int row, int column) { onLogClick(row, column); });
    connect(m_accept, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdUpdate_Click"), [this] {
                if (m_review->accept())
                    close();
            }));
    connect(m_reject, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdCancel_Click"), [this] {
                if (m_review->reject())
                    close();
            }));
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });

    fillResultGrid();
    // The keys go to the result grid first. No button is the window's default: Enter presses only
    // the button that has the focus.
    for (QPushButton* b : {m_print, m_accept, m_reject})
        b->setAutoDefault(false);
    m_compare->setFocus(Qt::OtherFocusReason);
}

frmLogGrid::~frmLogGrid()
{
    // The QDialog base hides the window after the review is gone: a New Value being typed is then
    // committed as the focus leaves it, and must reach nothing of the window.
    m_compare->disconnect(this);
    ui::WindowRegistry::instance().remove(this);
}

void frmLogGrid::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // Closed, though deleted only later: no longer a loaded window.
    if (event->isAccepted())
        ui::WindowRegistry::instance().remove(this);
}

void frmLogGrid::fillResultGrid()
{
    m_filling = true;
    const auto& rows = m_review->rows();
    m_compare->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ReviewRow& row = rows[r];
        const QStringList cells{row.fieldName, row.existing, row.incoming, row.newValue,
                                QString::number(row.fieldId), row.disposition};
        const QColor colour = outcomeColour(row.disposition);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c != 3)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c >= 1 && c <= 4 && colour.isValid())
                item->setForeground(colour);
            m_compare->setItem(r, c, item);
        }
    }
    m_filling = false;
    if (!rows.empty()) {
        m_compare->selectRow(0);
        showField(0);
    }
}

void frmLogGrid::refreshRow(int row)
{
    m_filling = true;
    const ReviewRow& r = m_review->rows().at(row);
    m_compare->item(row, 3)->setText(r.newValue);
    m_compare->item(row, 5)->setText(r.disposition);
    m_filling = false;
}

void frmLogGrid::showField(int row)
{
    if (row < 0 || row >= int(m_review->rows().size()))
        return;
    m_currentField->setText(m_review->rows().at(row).fieldName);
    const QString directives = m_review->directives(row);
    if (!directives.isNull())
        m_directives->setPlainText(directives);
    m_log->clear();
    m_log->setRowCount(0);
    m_log->setColumnCount(0);
    try {
        m_steps = m_review->steps(row);
    } catch (const AppError& e) {
        m_steps = {};
        showEngineError(e, QStringLiteral("FillGrid"), kFillGridHelp);
        return;
    }
    if (m_steps.titles.isEmpty())
        return;
    m_log->setColumnCount(int(m_steps.titles.size()));
    m_log->setHorizontalHeaderLabels(m_steps.titles);
    m_log->setRowCount(int(m_steps.rows.size()));
    for (int r = 0; r < int(m_steps.rows.size()); ++r) {
        const QStringList& cells = m_steps.rows[r];
        for (int c = 0; c < cells.size() && c < m_log->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 1)
                item->setBackground(m_steps.otherTumour[r] ? QColor(200, 200, 200) : QColor(255, 255, 255));
            if (c == m_steps.helpColumn && !cells[c].isEmpty()) {
                item->setText(QStringLiteral("? ") + cells[c]);
                item->setToolTip(QStringLiteral("Click for help"));
            }
            m_log->setItem(r, c, item);
        }
    }
    m_log->setColumnWidth(0, 170);
    if (m_steps.commentColumn >= 0)
        m_log->setColumnWidth(m_steps.commentColumn, std::max(m_log->columnWidth(m_steps.commentColumn), 200));
    m_log->resizeRowsToContents();
    for (int r = 0; r < m_log->rowCount(); ++r)
        m_log->setRowHeight(r, std::clamp(m_log->rowHeight(r), 32, 66));
}

void frmLogGrid::onDoubleClick(int row, int column)
{
    if (column != 1 && column != 2)
        return;
    m_review->pick(row, column);
    refreshRow(row);
}

void frmLogGrid::onEdited(int row, int column)
{
    if (m_filling || column != 3)
        return;
    const QString typed = m_compare->item(row, 3)->text();
    if (typed == m_review->rows().at(row).newValue)
        return;
    if (!m_review->type(row, typed))
        ui::prompter().msgBox(QStringLiteral("The review mark cannot be stored as a value."), ui::Buttons::OK,
                              ui::Icon::Exclamation, QStringLiteral("Quendle"));
    refreshRow(row);
}

void frmLogGrid::onLogClick(int row, int column)
{
    if (column < 0 || column >= m_steps.titles.size() || row < 0 || row >= int(m_steps.rows.size()))
        return;
    if (!m_steps.titles[column].contains(QLatin1String("Help"), Qt::CaseInsensitive))
        return;
    const QString cell = m_steps.rows[row].value(column);
    if (cell.trimmed().isEmpty())
        return;
    try {
        for (const QString& part : cell.split(QLatin1Char(','))) {
            QString digits;
            for (QChar ch : part.trimmed()) {
                if (!ch.isDigit())
                    break;
                digits += ch;
            }
            ui::HelpService::open(kFennickHelp, digits.toInt());
        }
    } catch (const AppError& e) {
        showEngineError(e, QStringLiteral("grdLog_Click"), kStepHelpHelp);
    }
}

QString frmLogGrid::printoutPath()
{
    return core::AppSubfolderPath(core::kPrintFolder, QStringLiteral("Consolidation Results.txt"));
}

void frmLogGrid::print()
{
    ui::HourglassGuard hourglass;
    try {
        const QString path = printoutPath();
        m_review->writePrintout(path);
        hourglass.end();
        // Written, though nothing could show it: the clerk is told where to find it.
        if (!ShowPrintout(path))
            ui::prompter().msgBox(
                QStringLiteral("No program could be started to show the printout. It was written to:\n%1")
                    .arg(QDir::toNativeSeparators(path)),
                ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
    } catch (const std::exception& e) {
        hourglass.end();
        const auto* app = dynamic_cast<const AppError*>(&e);
        ui::prompter().msgBox((app ? app->description() : QString::fromUtf8(e.what())) + "(" +
                                  QString::number(app ? app->number() : 0) + ")",
                              ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
    }
}

frmLogGrid* openReviewWindow()
{
    return current().data();
}

void ShowLog(std::int64_t aid, std::int64_t patientId, std::int64_t medRefId, std::int64_t absRefId, int mode,
             std::optional<CaseItems> caseAsRead)
{
    ui::HourglassGuard hourglass;
    try {
        auto& s = core::coreState();
        if (!s.gconLinkageRules || !s.gconLinkageRules->isOpen() || !RunAuditedFields(*s.gconLinkageRules, aid)) {
            hourglass.end();
            return;
        }
        auto review = std::make_unique<ConsolidationReview>(
            s.gconLinkageRules,
            ConsolidationReview::Run{aid, patientId, medRefId, absRefId, reviewLinkageResult(), std::move(caseAsRead)});
        review->load();
        if (current())
            current()->close();
        // Over the main window, which lasts as long as the program: another main window (the
        // query tool) would take the review with it when it closed.
        QWidget* owner = ui::WindowRegistry::instance().find(QStringLiteral("frmQuendle"));
        auto* window = new frmLogGrid(std::move(review), owner);
        window->cmdUpdate()->setText(QStringLiteral("&Accept"));
        window->cmdCancel()->setVisible(mode == 1);
        current() = window;
        hourglass.end();
        window->show();
    } catch (const AppError& e) {
        hourglass.end();
        showEngineError(e, QStringLiteral("ShowLog"), kFillGridHelp);
    } catch (const std::exception& e) {
        hourglass.end();
        showEngineError(AppError(0, QStringLiteral("ShowLog"), QString::fromUtf8(e.what())), QStringLiteral("ShowLog"),
                        kFillGridHelp);
    }
}

} // namespace quendle::linkage
