/*
 * Builds the Inter-State Data Exchange Extract dialog and the runner for its facility-record
 * variant. The dialog reuses the shared registry group and adds sending and receiving state lists.
 * It also has full diagnosis dates with an unknown-part choice, a record source choice, a
 * state/requestor checkbox and an updated-since date. extract copies every widget into
 * InterstateParams, which is built with two run callbacks: Show passes RunExtractWithWaitBox for
 * consolidated records and RunFacilityExtractWithWaitBox for facility records. Show keeps one live
 * dialog and fills its lists only when it creates it.
 */
#include "main/extracts/frmInterStateExtract.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/extracts/ExtractParams.h"
#include "main/extracts/frmExtractParams.h"
#include "main/extracts/SummaryReports.h"
#include "platform/config/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quendle::extracts {

namespace {

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Makes a named date box with the same 99/99/9999 mask that the IType parameter dialog uses.
QLineEdit* dateBox(QWidget* parent, const char* name)
{
    auto* box = named(new QLineEdit(parent), name);
    box->setInputMask(QStringLiteral("99/99/9999;_"));
    return box;
}

} // namespace

frmInterStateExtract::frmInterStateExtract(ui::Prompter& prompter, std::shared_ptr<db::Connection> catvals,
                                           InterstateParams::RunConsolidated consolidated,
                                           InterstateParams::RunFacility facility, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_catvals(std::move(catvals))
    , m_params(prompter, std::move(consolidated), std::move(facility))
{
    setObjectName(QStringLiteral("frmInterStateExtract"));
    setWindowTitle(QStringLiteral("Inter-State Data Exchange Extract"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    // The inter-state registry ID always takes digits only.
    QGroupBox* registry = RegistryEntryGroup(this, lstRegType, txtRegId, true);

    lstSendingState = named(new QListWidget(this), "lstSendingState");
    lstReceivingState = named(new QListWidget(this), "lstReceivingState");

    auto* dates = new QGroupBox(QStringLiteral("Specify range of Dates of Diagnosis to be included in extract:"), this);
    txtDxDateFrom = dateBox(dates, "txtDxDateFrom");
    txtDxDateTo = dateBox(dates, "txtDxDateTo");
    // The unknown-part group is a child of the dates group and takes row 2 across both columns.
    auto* unknown = new QGroupBox(QStringLiteral("Include Unknown"), dates);
    optUnknownYear = named(new QRadioButton(QStringLiteral("Year"), unknown), "optUnknownYear");
    optUnknownMonth = named(new QRadioButton(QStringLiteral("Month"), unknown), "optUnknownMonth");
    optUnknownDay = named(new QRadioButton(QStringLiteral("Day"), unknown), "optUnknownDay");
    optNoUnknowns = named(new QRadioButton(QStringLiteral("No Unknowns"), unknown), "optNoUnknowns");
    // Also the fallback: extract maps no checked option to None.
    optNoUnknowns->setChecked(true);
    auto* unknownLayout = new QHBoxLayout(unknown);
    for (QRadioButton* o : {optUnknownYear, optUnknownMonth, optUnknownDay, optNoUnknowns})
        unknownLayout->addWidget(o);
    auto* datesLayout = new QGridLayout(dates);
    datesLayout->addWidget(new QLabel(QStringLiteral("(From)"), dates), 0, 0);
    datesLayout->addWidget(new QLabel(QStringLiteral("(To)"), dates), 0, 1);
    datesLayout->addWidget(txtDxDateFrom, 1, 0);
    datesLayout->addWidget(txtDxDateTo, 1, 1);
    datesLayout->addWidget(unknown, 2, 0, 1, 2);

    auto* source = new QGroupBox(QStringLiteral("Select where you want to extract records from:"), this);
    optConsolidated = named(new QRadioButton(QStringLiteral("Consolidated records (Type C records, from summary tables)"), source),
                            "optRecordSource_0");
    optFacility = named(new QRadioButton(QStringLiteral("Facility (source) records (Type A records, from abstract tables)"), source),
                        "optRecordSource_1");
    // Consolidated records are the default, so facilityRecords stays false unless the user picks
    // Facility.
    optConsolidated->setChecked(true);
    auto* sourceLayout = new QVBoxLayout(source);
    sourceLayout->addWidget(optConsolidated);
    sourceLayout->addWidget(optFacility);
    chkStateSpecific = named(new QCheckBox(QStringLiteral("Include State/Requestor Items"), this), "chkStateSpecific");
    // The updated-since box uses the same mask as the diagnosis dates.
    txtUpdatedSince = dateBox(this, "txtUpdatedSince");
    cmdExtract = named(new QPushButton(QStringLiteral("&Extract"), this), "cmdExtract");
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");

    auto* states = new QGridLayout;
    // As the captions say, the sending state names the output file and the receiving state selects
    // patients by residence.
    states->addWidget(new QLabel(QStringLiteral("Sending State, for file name:"), this), 0, 0);
    states->addWidget(new QLabel(QStringLiteral("Receiving State, for selection by patient residence"), this), 0, 1);
    states->addWidget(lstSendingState, 1, 0);
    states->addWidget(lstReceivingState, 1, 1);
    auto* updated = new QHBoxLayout;
    updated->addWidget(chkStateSpecific);
    updated->addStretch();
    updated->addWidget(new QLabel(QStringLiteral("Include records updated since"), this));
    updated->addWidget(txtUpdatedSince);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExtract);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(registry);
    layout->addLayout(states);
    layout->addWidget(dates);
    layout->addWidget(source);
    layout->addLayout(updated);
    layout->addLayout(buttons);
    resize(640, 620);

    // Lets eventFilter justify the registry ID when the box loses focus.
    txtRegId->installEventFilter(this);
    connect(cmdExtract, &QPushButton::clicked, this,
            core::Guarded(QStringLiteral("frmInterStateExtract.cmdExtract_Click"), [this] { extract(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
    ui::WindowRegistry::instance().add(this, QStringLiteral("frmInterStateExtract"));
}

frmInterStateExtract::~frmInterStateExtract()
{
    ui::WindowRegistry::instance().remove(this);
}

// Clears all three lists before filling them, so repeated calls don't double them. Both state
// lists get the same entries, and with no catvals connection all three stay empty.
void frmInterStateExtract::loadLists()
{
    for (QListWidget* list : {lstSendingState, lstReceivingState, lstRegType})
        list->clear();
    if (!m_catvals)
        return;
    const QStringList states = StateEntries(*m_catvals);
    lstSendingState->addItems(states);
    lstReceivingState->addItems(states);
    lstRegType->addItems(RegistryTypeEntries(*m_catvals));
}

bool frmInterStateExtract::eventFilter(QObject* watched, QEvent* event)
{
    // Applies the same JustifiedRegistryId step as frmExtractParams::regIdLeft.
    if (watched == txtRegId && event->type() == QEvent::FocusOut)
        txtRegId->setText(JustifiedRegistryId(txtRegId->text()));
    return QDialog::eventFilter(watched, event);
}

// The chosen lambda gives the first selected item's text, or an empty string. The result is
// whatever InterstateParams::Extract returns.
bool frmInterStateExtract::extract()
{
    auto chosen = [](QListWidget* list) {
        const auto items = list->selectedItems();
        return items.isEmpty() ? QString() : items.front()->text();
    };
    InterstateParams& p = m_params;
    p.regTypeEntry = chosen(lstRegType);
    p.regId = txtRegId->text();
    p.sendingEntry = chosen(lstSendingState);
    p.receivingEntry = chosen(lstReceivingState);
    // displayText, unlike text, keeps the mask's _ blanks in places left unfilled; the
    // updated-since date is read the same way.
    p.dxDateFrom = txtDxDateFrom->displayText();
    p.dxDateTo = txtDxDateTo->displayText();
    p.unknowns = optUnknownYear->isChecked()    ? InterstateParams::Unknowns::Year
                 : optUnknownMonth->isChecked() ? InterstateParams::Unknowns::Month
                 : optUnknownDay->isChecked()   ? InterstateParams::Unknowns::Day
                                                : InterstateParams::Unknowns::None;
    p.facilityRecords = optFacility->isChecked();
    p.stateRequestorItems = chkStateSpecific->isChecked();
    p.updatedSince = txtUpdatedSince->displayText();
    return p.Extract();
}

// The guard is held in an optional that the summary hook passes by reference to
// ProgramSummaryContext.
bool RunFacilityExtractWithWaitBox(FacilityRequest& request)
{
    // Questions come between the run's writes: the idle log-out waits for them, not while the
    // finished summary is read.
    std::optional<core::LongJobGuard> job(std::in_place);
    const core::CoreState& s = core::coreState();
    const std::shared_ptr<db::Connection> main = s.gconMain; // the run's own hold on it
    // The wait box serves only the progress hook here; the summary context gets an empty label
    // callback, so summary messages don't reach it.
    frmWaitMsg wait(QApplication::activeWindow());
    FacilityExtract::Hooks hooks;
    hooks.progress = [&wait](const QString& label, int percent) { wait.showProgress(label, percent); };
    hooks.summaryReport = [&job](const FacilityRequest& request, const QString& nameAsPassed, std::int64_t count) {
        ShowFacilitySummary(ProgramSummaryContext({}, job), request, nameAsPassed, count);
    };
    // Runs FacilityExtract on a connection opened from the main one and returns its
    // ExportAbstracts result.
    return FacilityExtract(ui::prompter(), db::openConnection(main, QStringLiteral("Quendle")), *s.gobjLayout,
                           config::ProgramFolder(), hooks)
        .ExportAbstracts(request);
}

// Reuses the dialog while it exists, since close deletes it and nulls the QPointer. It brings the
// dialog forward and activates it on every call.
frmInterStateExtract* frmInterStateExtract::Show()
{
    static QPointer<frmInterStateExtract> open;
    if (!open) {
        open = new frmInterStateExtract(ui::prompter(), core::coreState().gconCatvals, RunExtractWithWaitBox,
                                        RunFacilityExtractWithWaitBox, QApplication::activeWindow());
        open->loadLists();
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

} // namespace quendle::extracts
