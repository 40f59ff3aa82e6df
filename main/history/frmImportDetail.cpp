/*
 * Browses import detail rows. The criteria controls build a DetailQuery for all rows, or for one
 * column equal to a value or inside a from/to range. show() hands that query either to an
 * ImportDetailModel in a sortable grid or to an ImportDetailPanel that fills nine read-only boxes
 * one row at a time. Shown queries, column sorts and accepted panel moves are written back to
 * currentDetailQuery(). Print replaces that query with the detail of the import held in
 * glngSelectedImportID, writes a text listing and opens it. The model and panel are created when
 * first needed.
 */
#include "main/history/frmImportDetail.h"

#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/history/frmQndImportLog.h"
#include "platform/config/PrivateFiles.h"
#include "platform/config/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace quendle::history {

namespace {

// The caption for this window's prompts; Print uses an empty caption instead.
const QString kTitle = QStringLiteral("frmImportDetail");

db::Connection& mainConnection()
{
    return db::openConnection(core::coreState().gconMain, "Quendle");
}

} // namespace

frmImportDetail::frmImportDetail(ui::Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter)
{
    setObjectName("frmImportDetail");
    setWindowTitle("QndImportDetail ");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel("Import Detail Query System", this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    cmdPRINT = new QPushButton("&Print", this);
    cmdPRINT->setObjectName("cmdPRINT");
    header->addWidget(title);
    header->addStretch();
    header->addWidget(cmdPRINT);
    layout->addLayout(header);

    auto* body = new QHBoxLayout;
    pnlRecSingle = new QWidget(this);
    pnlRecSingle->setObjectName("pnlRecSingle");
    auto* single = new QGridLayout(pnlRecSingle);
    // There is one label per txtRecDtl box, in the same order. showBoxes fills the boxes by index
    // 0 to 8 from the panel, so the order of labels and boxes must match the panel's order.
    const char* labels[] = {"AbsRef - ID :", "Patient - ID :", "Patient Name : ", "Abstractor :", "Diagnosis Date : ",
                            "Status : ",     "Score : ",       "Projects : ",     "Import Log - ID : "};
    for (int i = 0; i < 9; ++i) {
        auto* label = new QLabel(labels[i], pnlRecSingle);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A single space is also the cleared state that optGrid_Click and optSelectRecs_Click
        // restore.
        txtRecDtl[std::size_t(i)] = new QLineEdit(" ", pnlRecSingle);
        txtRecDtl[std::size_t(i)]->setObjectName(QStringLiteral("txtRecDtl%1").arg(i));
        txtRecDtl[std::size_t(i)]->setReadOnly(true);
        txtRecDtl[std::size_t(i)]->setFocusPolicy(Qt::NoFocus);
        single->addWidget(label, i, 0);
        single->addWidget(txtRecDtl[std::size_t(i)], i, 1);
    }
    pictBTNS1 = new QWidget(pnlRecSingle);
    pictBTNS1->setObjectName("pictBTNS1");
    auto* moves = new QHBoxLayout(pictBTNS1);
    cmdFirstRec1 = new QPushButton(" I < <", pictBTNS1);
    cmdBackRec1 = new QPushButton(" < <", pictBTNS1);
    cmdFwdRec1 = new QPushButton(" > >", pictBTNS1);
    cmdLastRec1 = new QPushButton(" > >I", pictBTNS1);
    // Each button is bound to one panel move. The move is copied into an init-capture because a
    // structured binding can't be captured directly before C++20.
    const std::pair<QPushButton*, ImportDetailPanel::Move> moveButtons[] = {
        {cmdFirstRec1, ImportDetailPanel::Move::First},
        {cmdBackRec1, ImportDetailPanel::Move::Back},
        {cmdFwdRec1, ImportDetailPanel::Move::Forward},
        {cmdLastRec1, ImportDetailPanel::Move::Last}};
    for (const auto& [b, move] : moveButtons) {
        moves->addWidget(b);
        connect(b, &QPushButton::clicked, this, core::Guarded("cmdMove_Click", [this, m = move] { recordMove(m); }));
    }
    single->addWidget(pictBTNS1, 9, 0, 1, 2);
    body->addWidget(pnlRecSingle, 1);

    auto* criteria = new QGroupBox("Selection Criteria :", this);
    auto* grid = new QGridLayout(criteria);
    optAllRecs = new QRadioButton("All Records", criteria);
    optSelectRecs = new QRadioButton("Selected Records", criteria);
    cboFIELDNAMES = new QComboBox(criteria);
    cboFIELDNAMES->setObjectName("cboFIELDNAMES");
    optEqualRecs = new QRadioButton("=", criteria);
    txtEQUAL = new QLineEdit(criteria);
    optFromToRecs = new QRadioButton("From :", criteria);
    txtFROM = new QLineEdit(criteria);
    txtTO = new QLineEdit(criteria);
    cmdOK = new QPushButton("&OK", criteria);
    cmdCLOSE = new QPushButton("&Close", criteria);
    grid->addWidget(optAllRecs, 0, 0);
    grid->addWidget(optSelectRecs, 0, 1);
    auto* SSFrame1 = new QGroupBox("Display Options :", criteria);
    SSFrame1->setObjectName("SSFrame1");
    auto* display = new QHBoxLayout(SSFrame1);
    optPanel = new QRadioButton("Panel", SSFrame1);
    optPanel->setObjectName("optPanel");
    optGrid = new QRadioButton("Grid", SSFrame1);
    optGrid->setObjectName("optGrid");
    display->addWidget(optPanel);
    display->addWidget(optGrid);
    grid->addWidget(SSFrame1, 0, 2, 1, 2);
    grid->addWidget(new QLabel("Where ", criteria), 1, 0);
    grid->addWidget(cboFIELDNAMES, 1, 1);
    grid->addWidget(optEqualRecs, 2, 0);
    grid->addWidget(txtEQUAL, 2, 1);
    grid->addWidget(optFromToRecs, 3, 0);
    grid->addWidget(txtFROM, 3, 1);
    grid->addWidget(new QLabel("To :", criteria), 3, 2);
    grid->addWidget(txtTO, 3, 3);
    grid->addWidget(cmdOK, 4, 2);
    grid->addWidget(cmdCLOSE, 4, 3);
    body->addWidget(criteria, 1);
    layout->addLayout(body);

    auto* result = new QHBoxLayout;
    txtSSQL = new QLineEdit(this);
    txtSSQL->setObjectName("txtSSQL");
    txtSSQL->setReadOnly(true);
    txtRECSREAD = new QLabel(this);
    txtRECSREAD->setObjectName("txtRECSREAD");
    result->addWidget(txtSSQL, 1);
    result->addWidget(new QLabel("Records Read :", this));
    result->addWidget(txtRECSREAD);
    layout->addLayout(result);
    DispRecsGrid = new QTableView(this);
    DispRecsGrid->setObjectName("DispRecsGrid");
    DispRecsGrid->verticalHeader()->hide();
    DispRecsGrid->verticalHeader()->setDefaultSectionSize(DispRecsGrid->fontMetrics().height() + 6);
    DispRecsGrid->setWordWrap(false);
    DispRecsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DispRecsGrid->horizontalHeader()->setSectionsClickable(true);
    layout->addWidget(DispRecsGrid, 1);
    resize(900, 600);
    // The criteria stay disabled until optSelectRecs_Click enables them; optAllRecs_Click disables
    // them again.
    setCriteriaEnabled(false);
    // No query is shown before one is chosen: the grid appears with its first fill.
    DispRecsGrid->hide();
    txtSSQL->hide();

    // The listing goes to ImpDetl.txt in the program's print folder. openListing reports through
    // its bool whether the editor started, and Print checks it.
    listingPath = config::ProgramPath({QString::fromUtf16(core::kPrintFolder), QStringLiteral("ImpDetl.txt")});
    openListing = [](const QString& path) { return core::RunNotepad(path); };
    connect(optAllRecs, &QRadioButton::clicked, this, core::Guarded("optAllRecs_Click", [this] { optAllRecs_Click(); }));
    connect(optSelectRecs, &QRadioButton::clicked, this, [this] { optSelectRecs_Click(); });
    connect(optPanel, &QRadioButton::clicked, this, core::Guarded("optPanel_Click", [this] { optPanel_Click(); }));
    connect(optGrid, &QRadioButton::clicked, this, [this] { optGrid_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, core::Guarded("cmdOK_Click", [this] { cmdOK_Click(); }));
    connect(cmdCLOSE, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdPRINT, &QPushButton::clicked, this, [this] { cmdPRINT_Click(); });
    // The grid sorts by the clicked column, then reads the model's query back into the query box
    // and the window's current query. Before any grid fill there is no model, so a click does
    // nothing.
    connect(DispRecsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        core::RunGuarded("DispRecsGrid_Click", [&] {
            if (m_model) {
                m_model->sort(column);
                txtSSQL->setText(m_model->query().text);
                currentDetailQuery() = m_model->query();
            }
        });
    });
}

frmImportDetail::~frmImportDetail() = default;

void frmImportDetail::setCriteriaEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cboFIELDNAMES, optEqualRecs, optFromToRecs, txtEQUAL, txtFROM,
                                                      txtTO, cmdOK})
        w->setEnabled(enabled);
}

// The query is made current before either view loads it. When neither display option is checked,
// the panel is used.
void frmImportDetail::show(const DetailQuery& query)
{
    currentDetailQuery() = query;
    if (optGrid->isChecked())
        showGrid(query);
    else
        showPanel(query);
}

// A new model is built per query. The view switches to it before m_model takes ownership, so the
// old model is destroyed only after the view no longer points at it. Records Read is the new
// model's row count.
void frmImportDetail::showGrid(const DetailQuery& query)
{
    auto model = std::make_unique<ImportDetailModel>(mainConnection(), query);
    DispRecsGrid->setModel(model.get());
    m_model = std::move(model);
    txtSSQL->setText(query.text);
    txtRECSREAD->setText(QString::number(m_model->rowCount()));
    for (int c = 0; c < m_model->columnCount(); ++c)
        DispRecsGrid->setColumnWidth(c, c == 2 ? 200 : c == 7 ? 120 : 80);
    pnlRecSingle->hide();
    txtSSQL->show();
    DispRecsGrid->show();
}

// The panel is built once and reused for later queries.
void frmImportDetail::showPanel(const DetailQuery& query)
{
    if (!m_panel)
        m_panel = std::make_unique<ImportDetailPanel>(mainConnection());
    txtSSQL->setText(query.text);
    try {
        // fill returns the count shown as Records Read. On an AppError the boxes are not refreshed
        // and activity is not ticked. The no-current-record error gets fixed text, and any other
        // error shows its description and number.
        txtRECSREAD->setText(QString::number(m_panel->fill(query)));
    } catch (const AppError& e) {
        const QString text = e.number() == errnum::NoCurrentRecord
                                 ? QStringLiteral("Error in Display Single Routine\n Error = : No Record Found\n Error = : "
                                                  "3021\nPlease Correct Your Entry")
                                 : "Error in Display Single Routine\n Error = : " + e.description() +
                                       "\n Error number : " + QString::number(e.number());
        m_prompter.msgBox(text, ui::Buttons::OKCancel, ui::Icon::None, kTitle);
        return;
    }
    core::TickActivity();
    showBoxes();
}

// This does nothing until a panel exists.
void frmImportDetail::showBoxes()
{
    if (!m_panel)
        return;
    for (int i = 0; i < 9; ++i)
        txtRecDtl[std::size_t(i)]->setText(m_panel->boxes().value(i));
}

// The navigation buttons are re-enabled, and the current query, if there is one, is shown again in
// the panel.
void frmImportDetail::optPanel_Click()
{
    pictBTNS1->setEnabled(true);
    pictBTNS1->show();
    if (const auto& query = currentDetailQuery())
        showPanel(*query);
}

// Only the boxes are cleared here; the grid is filled by the next show.
void frmImportDetail::optGrid_Click()
{
    if (m_panel)
        m_panel->clearBoxes();
    for (QLineEdit* box : txtRecDtl)
        box->setText(" ");
}

// The panel is created on demand so the buttons work before any query. The move's message is empty
// on success. The boxes are refreshed even when a message comes back.
void frmImportDetail::recordMove(ImportDetailPanel::Move move)
{
    if (!m_panel)
        m_panel = std::make_unique<ImportDetailPanel>(mainConnection());
    const QString message = m_panel->move(move);
    showBoxes();
    if (!message.isEmpty())
        m_prompter.msgBox(message, ui::Buttons::OKCancel, ui::Icon::None, kTitle);
    // The row shown is now the window's query.
    if (move == ImportDetailPanel::Move::First || move == ImportDetailPanel::Move::Last || message.isEmpty()) {
        // First and Last always write the panel's query back; Back and Forward write it back only
        // when they return no message.
        currentDetailQuery() = m_panel->query();
        core::TickActivity();
    }
}

// An empty DetailSearch builds the unfiltered query. The criteria boxes are cleared so they don't
// suggest a filter.
void frmImportDetail::optAllRecs_Click()
{
    txtEQUAL->clear();
    txtFROM->clear();
    txtTO->clear();
    setCriteriaEnabled(false);
    pictBTNS1->setEnabled(true);
    pictBTNS1->show();
    show(buildDetailQuery({}));
}

// The column list is refilled with nothing selected, so cmdOK_Click makes the user pick a column.
// No query runs until OK is pressed.
void frmImportDetail::optSelectRecs_Click()
{
    cboFIELDNAMES->clear();
    cboFIELDNAMES->addItems(importDetailColumns());
    cboFIELDNAMES->setCurrentIndex(-1);
    txtEQUAL->clear();
    txtFROM->clear();
    txtTO->clear();
    txtRECSREAD->clear();
    for (QLineEdit* box : txtRecDtl)
        box->setText(" ");
    setCriteriaEnabled(true);
    pictBTNS1->setEnabled(true);
    pictBTNS1->show();
}

// The checks run in order: column, then the option's own fields, then the choice of option. Each
// failed check shows a prompt and moves focus to the field at fault. Because say returns void,
// each `return say(...)` simply leaves the handler.
void frmImportDetail::cmdOK_Click()
{
    const auto say = [this](const QString& text, QWidget* focus) {
        m_prompter.msgBox(text, ui::Buttons::OKCancel, ui::Icon::None, kTitle);
        if (focus)
            focus->setFocus();
    };
    if (cboFIELDNAMES->currentText().trimmed().isEmpty())
        return say("You Must Select a Table Field for This Search", cboFIELDNAMES);
    DetailSearch search;
    search.column = cboFIELDNAMES->currentText();
    // Leading blanks are dropped, trailing ones kept.
    const auto value = [](QLineEdit* box) {
        const QString t = box->text();
        qsizetype i = 0;
        while (i < t.size() && t[i] == u' ')
            ++i;
        box->setText(t.mid(i));
        return t.mid(i);
    };
    if (optEqualRecs->isChecked()) {
        if (txtEQUAL->text().trimmed().isEmpty())
            return say("You Must Select a Comparison Field for This Search", txtEQUAL);
        search.kind = DetailSearch::Kind::Equal;
        search.value = value(txtEQUAL);
    } else if (optFromToRecs->isChecked()) {
        if (txtFROM->text().trimmed().isEmpty())
            return say("You Must Select a 'FROM' Date For This Search", txtFROM);
        if (txtTO->text().trimmed().isEmpty())
            return say("You Must Select a 'TO' Date For This Search", txtTO);
        search.kind = DetailSearch::Kind::Range;
        search.value = value(txtFROM);
        search.upTo = value(txtTO);
    } else {
        return say("You Must Select an Option For This Search", nullptr);
    }
    // Both values go to the check; upTo is still empty for an Equal search. A refusal stops before
    // any query runs.
    if (!core::AcceptsQueryText(m_prompter, kTitle, {search.value, search.upTo}))
        return;
    show(buildDetailQuery(search));
    // After a range search is shown, the navigation buttons are disabled.
    if (search.kind == DetailSearch::Kind::Range)
        pictBTNS1->setEnabled(false);
}

// Print ignores this window's search and lists the import last clicked in the import log. If
// loading fails, the failure is kept, and the file is still truncated and written with whatever
// lines were collected. A later file error replaces the load message.
void frmImportDetail::cmdPRINT_Click()
{
    QStringList lines;
    QString failure;
    try {
        currentDetailQuery() = importDetailOf(glngSelectedImportID());
        importDetailListing(loadDetailRows(mainConnection(), *currentDetailQuery()),
                            QDate::currentDate(), lines);
    } catch (const AppError& e) {
        failure = e.description();
    }
    QFile file(listingPath);
    if (!config::OpenPrivateFile(file, QIODevice::WriteOnly | QIODevice::Truncate)) {
        failure = file.errorString();
    } else {
        for (const QString& line : lines)
            file.write(line.toLatin1() + "\r\n");
        if (!file.flush())
            failure = file.errorString();
        file.close();
    }
    if (!failure.isEmpty()) {
        m_prompter.msgBox("Error occurs during printing: " + failure, ui::Buttons::OK, ui::Icon::Information, QString());
        return;
    }
    // The editor is opened only after the listing was written without error.
    if (!openListing(listingPath))
        m_prompter.msgBox("Error occurs during printing: the text editor could not be started.", ui::Buttons::OK,
                          ui::Icon::Information, QString());
}

// This works like the other launchers: the dialog lives on the stack over "frmQuendle" and stays
// registered while it runs modally.
void showImportDetailWindow()
{
    auto& registry = ui::WindowRegistry::instance();
    frmImportDetail w(ui::prompter(), registry.find("frmQuendle"));
    ui::ScopedWindow registered(&w, "frmImportDetail");
    ui::execQuestion(w);
}

} // namespace quendle::history
