/*
 * Builds the parameter dialogs of the built-in extracts, the shared wait box, and the runner that
 * carries an extract out, then ties them to the main window's menu commands. One frmExtractParams
 * class lays out three kinds of dialog. The IType kind gets full diagnosis dates, unknown-part
 * options, a county list and a state-requestor checkbox, while the other kinds get year boxes and
 * a record-type choice. Show keeps one live dialog per kind, fills its lists from the catvals
 * connection when it creates it, and sets the extract id and caption on every call. extract copies
 * the widgets into ExtractParams, whose run callback from Show is RunExtractWithWaitBox; that
 * function drives ExtractEngine with progress and summary hooks that report to a frmWaitMsg.
 */
#include "main/extracts/frmExtractParams.h"

#include "main/extracts/frmDataExport.h"
#include "main/extracts/frmInterStateExtract.h"
#include "main/extracts/SummaryReports.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/shell/Commands.h"
#include "platform/config/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace quendle::extracts {

namespace {

// Gives each kind its object name, its window registry key and the prefix of its guarded handler
// labels; a value outside the three cases gets an empty string.
QString dialogName(ParamsKind kind)
{
    switch (kind) {
    case ParamsKind::IType:
        return QStringLiteral("frmExtractParamsIType");
    case ParamsKind::NAACCR:
        return QStringLiteral("frmExtractParamsNAACCR");
    case ParamsKind::Vosk:
        return QStringLiteral("frmExtractParamsVosk");
    }
    return {};
}

// Sets the object name and returns the widget, so creating and naming fit one expression.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The out parameters receive the two new widgets, both owned by the returned group box. The ID box
// takes at most 10 characters, and when digitsOnly is set it takes only digits.
QGroupBox* RegistryEntryGroup(QWidget* parent, QListWidget*& lstRegType, QLineEdit*& txtRegId, bool digitsOnly)
{
    auto* registry = new QGroupBox(QStringLiteral("Enter Registry Type and ID to be written to extract records:"), parent);
    lstRegType = named(new QListWidget(registry), "lstRegType");
    txtRegId = named(new QLineEdit(registry), "txtRegId");
    txtRegId->setMaxLength(10);
    if (digitsOnly)
        txtRegId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtRegId));
    auto* registryLayout = new QGridLayout(registry);
    registryLayout->addWidget(new QLabel(QStringLiteral("Registry Type:"), registry), 0, 0);
    registryLayout->addWidget(new QLabel(QStringLiteral("Registry ID, R justify zero fill:"), registry), 0, 1);
    registryLayout->addWidget(lstRegType, 1, 0);
    registryLayout->addWidget(txtRegId, 1, 1, Qt::AlignTop);
    return registry;
}

frmWaitMsg::frmWaitMsg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmWaitMsg"));
    setWindowTitle(QStringLiteral("Quendle"));
    setModal(false);
    lblMsg = named(new QLabel(this), "lblMsg");
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    // The range matches the percent that showProgress receives.
    ProgressBar1->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    layout->addWidget(ProgressBar1);
    resize(360, 90);
    // A run that shows it holds the idle log-out off while it stands.
    core::LongJobWhileShown(this);
}

// An empty label hides the box. Otherwise the label is set and the bar shows only for a percent of
// 0 or more. For example ("Reading", 45) shows a bar at 45, while ("Reading", -1) hides the bar
// and leaves its value at 0.
void frmWaitMsg::showProgress(const QString& label, int percent)
{
    if (label.isEmpty()) {
        hide();
        return;
    }
    lblMsg->setText(label);
    // A negative percent: a message without a bar.
    ProgressBar1->setVisible(percent >= 0);
    ProgressBar1->setValue(std::max(percent, 0));
    if (!isVisible())
        show();
    // repaint paints at once instead of waiting for the event loop, so the text updates while the
    // caller keeps working without returning to it.
    repaint();
}

// Members are initialised in header order: m_main, m_catvals, m_dialect, m_params. So m_dialect
// reads the moved-in m_main, falling back to SQLite when there is none, and m_params receives the
// finished m_dialect.
frmExtractParams::frmExtractParams(ParamsKind kind, ui::Prompter& prompter, std::shared_ptr<db::Connection> main,
                                   std::shared_ptr<db::Connection> catvals, ExtractParams::RunExtract run, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_main(std::move(main))
    , m_catvals(std::move(catvals))
    , m_dialect(m_main ? m_main->engine() : db::Engine::SQLite)
    , m_params(kind, prompter, m_dialect, std::move(run))
{
    setObjectName(dialogName(kind));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    // Only the IType kind lets the registry ID hold non-digits.
    QGroupBox* registry = RegistryEntryGroup(this, lstRegType, txtRegId, kind != ParamsKind::IType);

    lstStates = named(new QListWidget(this), "lstStates");
    auto* dates = new QGroupBox(QStringLiteral("Specify range of Dates of Diagnosis to be included in extract:"), this);
    auto* datesLayout = new QGridLayout(dates);
    auto* options = new QGroupBox(kind == ParamsKind::IType ? QStringLiteral("Include") : QStringLiteral("Output option"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    // Only the NAACCR kind labels the upper bound "(Through)".
    const QString toCaption = kind == ParamsKind::NAACCR ? QStringLiteral("(Through)") : QStringLiteral("(To)");
    if (kind == ParamsKind::IType) {
        txtDxDateFrom = named(new QLineEdit(dates), "txtDxDateFrom");
        txtDxDateTo = named(new QLineEdit(dates), "txtDxDateTo");
        for (QLineEdit* box : {txtDxDateFrom, txtDxDateTo})
            box->setInputMask(QStringLiteral("99/99/9999;_"));
        datesLayout->addWidget(new QLabel(QStringLiteral("Date of Diagnosis:"), dates), 1, 0);
        datesLayout->addWidget(new QLabel(QStringLiteral("(From)"), dates), 0, 1);
        datesLayout->addWidget(new QLabel(toCaption, dates), 0, 2);
        datesLayout->addWidget(txtDxDateFrom, 1, 1);
        datesLayout->addWidget(txtDxDateTo, 1, 2);
        optUnknownYear = named(new QRadioButton(QStringLiteral("Unknown Year"), options), "optUnknownYear");
        optUnknownMonth = named(new QRadioButton(QStringLiteral("Unknown Month"), options), "optUnknownMonth");
        optUnknownDay = named(new QRadioButton(QStringLiteral("Unknown Day"), options), "optUnknownDay");
        optNoUnknowns = named(new QRadioButton(QStringLiteral("No Unknowns"), options), "optNoUnknowns");
        // Also the fallback: extract maps no checked option to None.
        optNoUnknowns->setChecked(true);
        for (QRadioButton* o : {optUnknownYear, optUnknownMonth, optUnknownDay, optNoUnknowns})
            optionsLayout->addWidget(o);
        lstCounties = named(new QListWidget(this), "lstCounties");
        lstCounties->setSelectionMode(QAbstractItemView::ExtendedSelection);
        Check1 = named(new QCheckBox(QStringLiteral("Include state-requestor items"), this), "Check1");
    } else {
        txtYearFrom = named(new QLineEdit(dates), "txtYearFrom");
        txtYearTo = named(new QLineEdit(dates), "txtYearTo");
        // Only the NAACCR year boxes stop at four characters; the Vosk ones have no limit.
        if (kind == ParamsKind::NAACCR) {
            txtYearFrom->setMaxLength(4);
            txtYearTo->setMaxLength(4);
        }
        datesLayout->addWidget(new QLabel(QStringLiteral("Year of Diagnosis:"), dates), 1, 0);
        datesLayout->addWidget(new QLabel(QStringLiteral("(From)"), dates), 0, 1);
        datesLayout->addWidget(new QLabel(toCaption, dates), 0, 2);
        datesLayout->addWidget(txtYearFrom, 1, 1);
        datesLayout->addWidget(txtYearTo, 1, 2);
        optRecordTypeC = named(new QRadioButton(QStringLiteral("Record Type C (for NHIA)"), options), "optRecordType_0");
        optRecordTypeI = named(new QRadioButton(QStringLiteral("Record Type I"), options), "optCINA_1");
        optRecordTypeC->setChecked(true);
        optionsLayout->addWidget(optRecordTypeC);
        optionsLayout->addWidget(optRecordTypeI);
    }
    // For IType the Include group sits under the dates in the grid, spanning three columns; the
    // other kinds add it to the left column below.
    if (kind == ParamsKind::IType)
        datesLayout->addWidget(options, 2, 0, 1, 3);
    cmdExtract = named(new QPushButton(QStringLiteral("&Extract"), this), "cmdExtract");
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");

    auto* left = new QVBoxLayout;
    left->addWidget(registry);
    left->addWidget(dates);
    if (kind != ParamsKind::IType)
        left->addWidget(options);
    // Check1 and lstCounties keep their header default of nullptr unless the kind is IType, so
    // these checks keep them out of the other layouts.
    if (Check1)
        left->addWidget(Check1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Select State of Residence:"), this));
    right->addWidget(lstStates, 1);
    if (lstCounties) {
        right->addWidget(new QLabel(QStringLiteral("Select one,more, or all Counties of residence to be included"), this));
        right->addWidget(lstCounties, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExtract);
    buttons->addWidget(cmdCancel);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    // IType is 760 by 480, because of its county list and date grid; the other kinds are 680 by
    // 380.
    resize(kind == ParamsKind::IType ? 760 : 680, kind == ParamsKind::IType ? 480 : 380);

    // Lets eventFilter see txtRegId lose focus and justify the ID then.
    txtRegId->installEventFilter(this);
    // A state click reloads counties only where a county list exists, that is, for IType.
    if (lstCounties)
        ui::onListClick(lstStates, core::Guarded(dialogName(kind) + QStringLiteral(".lstStates_Click"), [this] {
                            stateClicked();
                        }));
    connect(cmdExtract, &QPushButton::clicked, this,
            core::Guarded(dialogName(kind) + QStringLiteral(".cmdExtract_Click"), [this] { extract(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
    ui::WindowRegistry::instance().add(this, dialogName(kind));
}

frmExtractParams::~frmExtractParams()
{
    ui::WindowRegistry::instance().remove(this);
}

// Clearing first keeps repeated calls from doubling the entries; with no catvals connection both
// lists stay empty.
void frmExtractParams::loadLists()
{
    lstStates->clear();
    lstRegType->clear();
    if (!m_catvals)
        return;
    lstStates->addItems(StateEntries(*m_catvals));
    lstRegType->addItems(RegistryTypeEntries(*m_catvals));
}

// Does nothing without a county list, a catvals connection or a current state. Otherwise it
// replaces the counties with those of the state whose code StateCode takes from the clicked entry.
void frmExtractParams::stateClicked()
{
    if (!lstCounties || !m_catvals || !lstStates->currentItem())
        return;
    lstCounties->clear();
    lstCounties->addItems(CountyEntries(*m_catvals, StateCode(lstStates->currentItem()->text())));
}

void frmExtractParams::regIdLeft()
{
    txtRegId->setText(JustifiedRegistryId(txtRegId->text()));
}

// Justifies on FocusOut and still passes every event to the base class, so focus handling goes on
// as usual.
bool frmExtractParams::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtRegId && event->type() == QEvent::FocusOut)
        regIdLeft();
    return QDialog::eventFilter(watched, event);
}

// The chosen lambda takes the text of the first selected item, or an empty string when nothing is
// selected. The IType branch collects the selected counties in list order, and the result is
// whatever ExtractParams::Extract returns.
bool frmExtractParams::extract()
{
    ExtractParams& p = m_params;
    auto chosen = [](QListWidget* list) {
        const auto items = list->selectedItems();
        return items.isEmpty() ? QString() : items.front()->text();
    };
    p.regTypeEntry = chosen(lstRegType);
    p.regId = txtRegId->text();
    p.stateEntry = chosen(lstStates);
    if (p.kind() == ParamsKind::IType) {
        p.countyEntries.clear();
        for (int i = 0; i < lstCounties->count(); ++i)
            if (lstCounties->item(i)->isSelected())
                p.countyEntries << lstCounties->item(i)->text();
        p.dxDateFrom = txtDxDateFrom->text();
        p.dxDateTo = txtDxDateTo->text();
        // The first checked option wins; with none checked the value is None.
        p.unknowns = optUnknownYear->isChecked()    ? ExtractParams::Unknowns::Year
                     : optUnknownMonth->isChecked() ? ExtractParams::Unknowns::Month
                     : optUnknownDay->isChecked()   ? ExtractParams::Unknowns::Day
                                                    : ExtractParams::Unknowns::None;
        p.stateRequestorItems = Check1->isChecked();
    } else {
        p.yearFrom = txtYearFrom->text();
        p.yearTo = txtYearTo->text();
        p.recordTypeC = optRecordTypeC->isChecked();
    }
    return p.Extract();
}

frmExtractParams* frmExtractParams::Show(ParamsKind kind, int extractId, const QString& caption)
{
    static QPointer<frmExtractParams> open[3];
    QPointer<frmExtractParams>& window = open[int(kind)];
    if (!window) {
        const core::CoreState& state = core::coreState();
        window = new frmExtractParams(kind, ui::prompter(), state.gconMain, state.gconCatvals, RunExtractWithWaitBox,
                                      QApplication::activeWindow());
        // Lists load only when the dialog is made, so a reused dialog keeps the user's earlier
        // selections.
        window->loadLists();
    }
    window->params().extractId = extractId;
    window->setWindowTitle(caption);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// The guard is held in an optional that the summary hook passes by reference to
// ProgramSummaryContext.
bool RunExtractWithWaitBox(ExtractRequest& request)
{
    // The run asks its questions and makes its summary between its writes on the main
    // connection: the idle log-out waits for them, not while the finished summary is read.
    std::optional<core::LongJobGuard> job(std::in_place);
    const core::CoreState& s = core::coreState();
    const std::shared_ptr<db::Connection> main = s.gconMain; // the run's own hold on it
    // The wait box and hooks live on the stack, and the engine is built and run in the single
    // return statement, so the hooks never outlive what they capture.
    frmWaitMsg wait(QApplication::activeWindow());
    ExtractEngine::Hooks hooks;
    hooks.progress = [&wait](const QString& label, int percent) { wait.showProgress(label, percent); };
    hooks.summaryReport = [&wait, &job](const ExtractRequest& request, const ExtractSelection& selection,
                                        std::int64_t count) {
        // The summary's messages go to the wait box with -1, so they show as text without a bar.
        ShowExtractSummary(ProgramSummaryContext([&wait](const QString& label) { wait.showProgress(label, -1); }, job),
                           request, selection, count);
    };
    // The engine works on a connection opened from the main one under the name Quendle, and the
    // extract's result is passed back to the caller.
    return ExtractEngine(ui::prompter(), db::openConnection(main, QStringLiteral("Quendle")), *s.gobjLayout,
                         config::ProgramFolder(), hooks)
        .ExtractCases(request);
}

void installCommands()
{
    using core::MainCommands;
    MainCommands::setHandler(QStringLiteral("mnuVoskDornExtract"), [] {
        frmExtractParams::Show(ParamsKind::Vosk, kVoskCallForData, QStringLiteral("National Program Call For Data"));
    });
    MainCommands::setHandler(QStringLiteral("mnuTYPEIExtract"), [] {
        frmExtractParams::Show(ParamsKind::IType, kTypeI, QStringLiteral("TYPE I Extract"));
    });
    MainCommands::setHandler(QStringLiteral("mnuCustomizedExtract"), [] {
        frmExtractParams::Show(ParamsKind::IType, kCustomized, QStringLiteral("Customized Extract"));
    });
    MainCommands::setHandler(QStringLiteral("mnuNAACCRExtract"), [] {
        frmExtractParams::Show(ParamsKind::NAACCR, kNAACCRCallForData, QStringLiteral("NAACCR Call for Data Extract"));
    });
    MainCommands::setHandler(QStringLiteral("mnuInterState"), [] { frmInterStateExtract::Show(); });
    MainCommands::setHandler(QStringLiteral("mnuExportData"), [] { frmDataExport::Show(); });
}

} // namespace quendle::extracts
