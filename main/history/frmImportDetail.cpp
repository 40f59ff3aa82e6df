#include "main/history/frmImportDetail.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/history/frmQndImportLog.h"
#include "platform/config/ProgramFolder.h"
#include "platform/db/Connection.h"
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

const QString kTitle = QStringLiteral("frmImportDetail");

db::Connection& mainConnection()
{
    auto& main = core::coreState().gconMain;
    if (!main || !main->isOpen())
        throw AppError(3704, "Quendle", "Operation is not allowed when the object is closed.");
    return *main;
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
    layout->addWidget(criteria);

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
    setCriteriaEnabled(false);

    listingPath = config::ProgramPath({QStringLiteral("PRINT"), QStringLiteral("ImpDetl.txt")});
    openListing = [](const QString& path) { return core::RunNotepad(path); };
    connect(optAllRecs, &QRadioButton::clicked, this, core::Guarded("optAllRecs_Click", [this] { optAllRecs_Click(); }));
    connect(optSelectRecs, &QRadioButton::clicked, this, [this] { optSelectRecs_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, core::Guarded("cmdOK_Click", [this] { cmdOK_Click(); }));
    connect(cmdCLOSE, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdPRINT, &QPushButton::clicked, this, [this] { cmdPRINT_Click(); });
    connect(DispRecsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        core::RunGuarded("DispRecsGrid_Click", [&] {
            if (m_model) {
                m_model->sort(column);
                txtSSQL->setText(m_model->query().text);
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

void frmImportDetail::show(const DetailQuery& query)
{
    auto model = std::make_unique<ImportDetailModel>(mainConnection(), query);
    DispRecsGrid->setModel(model.get());
    m_model = std::move(model);
    txtSSQL->setText(query.text);
    txtRECSREAD->setText(QString::number(m_model->rowCount()));
    for (int c = 0; c < m_model->columnCount(); ++c)
        DispRecsGrid->setColumnWidth(c, c == 2 ? 200 : c == 7 ? 120 : 80);
}

void frmImportDetail::optAllRecs_Click()
{
    txtEQUAL->clear();
    txtFROM->clear();
    txtTO->clear();
    setCriteriaEnabled(false);
    show(buildDetailQuery({}));
}

void frmImportDetail::optSelectRecs_Click()
{
    cboFIELDNAMES->clear();
    cboFIELDNAMES->addItems(importDetailColumns());
    cboFIELDNAMES->setCurrentIndex(-1);
    txtEQUAL->clear();
    txtFROM->clear();
    txtTO->clear();
    setCriteriaEnabled(true);
}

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
    show(buildDetailQuery(search));
}

void frmImportDetail::cmdPRINT_Click()
{
    QStringList lines;
    QString failure;
    try {
        importDetailListing(loadDetailRows(mainConnection(), importDetailOf(glngSelectedImportID())),
                            QDate::currentDate(), lines);
    } catch (const AppError& e) {
        failure = e.description();
    }
    QFile file(listingPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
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
    if (!openListing(listingPath))
        m_prompter.msgBox("Error occurs during printing: the text editor could not be started.", ui::Buttons::OK,
                          ui::Icon::Information, QString());
}

void showImportDetailWindow()
{
    auto& registry = ui::WindowRegistry::instance();
    frmImportDetail w(ui::prompter(), registry.find("frmQuendle"));
    ui::ScopedWindow registered(&w, "frmImportDetail");
    w.exec();
}

} // namespace quendle::history
