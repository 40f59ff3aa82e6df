/*
 * Runs the NAACCR abstract import window. Each file is checked when it is added, and the record
 * count it passed with is stored on its list item. Import builds one ImportSettings from the
 * options, the chosen projects and the registry's tables, then hands each listed file to
 * NaaccrImport::QndImportData. ImportObserver callbacks paint the counters and pump events so
 * Cancel can be clicked; m_running and m_cancel tie Import, Cancel and closing together. After the
 * run the list keeps only files still on disk, a summary box shows, and the import log rows are
 * previewed as a report.
 */
#include "main/import/frmQndImport.h"

#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/RecordLayout.h"
#include "main/core/TerminationSignals.h"
#include "main/edits/EditConfigStore.h"
#include "main/edits/EditState.h"
#include "main/history/ImportLogBrowser.h"
#include "main/history/frmImportDetail.h"
#include "main/history/frmQndImportLog.h"
#include "main/import/ImportForm.h"
#include "main/import/frmSpecImport.h"
#include "main/linkage/LinkageRun.h"
#include "main/reports/ImportReport.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportViewer.h"
#include "main/shell/Commands.h"
#include "platform/config/UserSettings.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTime>
#include <QVBoxLayout>

namespace quendle::import {


// The layout is built first and the signals are connected last, because the connects use widgets
// the layout calls create.
frmQndImport::frmQndImport(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                           const dataobjects::NAACCRInfo& layout, const QString& version, ui::Prompter& prompter,
                           QWidget* owner)
    : QDialog(owner), m_conn(main), m_factory(factory), m_layout(layout), m_version(version), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmQndImport"));
    setWindowTitle(QStringLiteral("Import Abstracts in NAACCR Format"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* root = new QVBoxLayout(this);

    addWarning(this, root);
    // addFileList fills the FileSection members lstFiles, txtFileName, cmdSelect and cmdRemove
    // through *this; the connects at the end of the constructor need them, so this call must come
    // before them.
    addFileList(this, root, QStringLiteral("Files selected for import:"), *this);
    // The fact labels (lblTotal, lblType, lblCrLf, lblProject) belong to the FileSection base;
    // showFacts writes them and ClearImportForm clears them.
    addFacts(this, root, QStringLiteral("NAACCR Abstract Type:"), *this);

    auto* middle = new QHBoxLayout;
    auto* options = new QGroupBox(QStringLiteral("Import Options"), this);
    auto* ol = new QGridLayout(options);
    chkMatch = new QCheckBox(QStringLiteral("Run Match Against Database"), options);
    // Match starts on, and ClearImportForm turns it back on; the hint under the project title
    // follows this box through the toggled connect.
    chkMatch->setChecked(true);
    chkSuppress = new QCheckBox(QStringLiteral("Unattended Import"), options);
    txtCutOff = new QLineEdit(options);
    txtCutOff->setMaxLength(3);
    // The validator accepts zero to three digits, so an empty cut-off can reach PrepareImport,
    // which gets it as text.
    txtCutOff->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), txtCutOff));
    txtCutOff->setStyleSheet(QStringLiteral("font-weight: bold; color: white; background: red;"));
    txtCutOff->setMaximumWidth(50);
    ol->addWidget(chkMatch, 0, 0, 1, 2);
    ol->addWidget(chkSuppress, 1, 0, 1, 2);
    ol->addWidget(new QLabel(QStringLiteral("Cut-Off Score:"), options), 2, 0);
    ol->addWidget(txtCutOff, 2, 1);
    middle->addWidget(options);

    auto* projects = new QVBoxLayout;
    projects->addWidget(new QLabel(QStringLiteral("<b>Project(s) Assigned for Import</b>"), this));
    lblHint = new QLabel(QStringLiteral("(select analytical project(s) only)"), this);
    projects->addWidget(lblHint);
    lstProjects = new QListWidget(this);
    // The entries are tab-separated, at the project lists' tab stops; the titles stand over them.
    core::SetListTabStops(lstProjects, {48, 72});
    projects->addWidget(core::ListColumnTitles(lstProjects, {"Project", "Code", "Type"}, this));
    lstProjects->setSelectionMode(QAbstractItemView::MultiSelection);
    lstProjects->setMaximumHeight(110);
    projects->addWidget(lstProjects);
    middle->addLayout(projects, 1);
    root->addLayout(middle);

    auto* progress = new QGridLayout;
    lblCurrent = valueLabel(this);
    lblLoaded = valueLabel(this);
    lblNewCases = valueLabel(this);
    lblNewTumors = valueLabel(this);
    lblNewFacility = valueLabel(this);
    lblPending = valueLabel(this);
    lblImportStart = valueLabel(this, QStringLiteral("blue"));
    lblImportEnd = valueLabel(this, QStringLiteral("blue"));
    const std::pair<const char*, QLabel*> figures[] = {
        {"Importing Abstract No.", lblCurrent}, {"Total Abstracts Imported:", lblLoaded},
        {"New Patients:", lblNewCases},         {"New Tumors:", lblNewTumors},
        {"New Facilities:", lblNewFacility},    {"Pending:", lblPending},
        {"Start Time:", lblImportStart},        {"End Time:", lblImportEnd}};
    // Eight caption/value pairs are laid out two pairs to a row. k/2 gives the row and (k%2)*2 the
    // caption column. For example, k=5 ("Pending:") lands in row 2, with its caption in column 2
    // and its value in column 3.
    for (int k = 0; k < 8; ++k) {
        progress->addWidget(new QLabel(QString::fromLatin1(figures[k].first), this), k / 2, (k % 2) * 2);
        progress->addWidget(figures[k].second, k / 2, (k % 2) * 2 + 1);
    }
    root->addLayout(progress);
    pnlStatus = new QProgressBar(this);
    pnlStatus->setRange(0, 100);
    pnlStatus->setTextVisible(false);
    lblStatus = new QLabel(this);
    root->addWidget(pnlStatus);
    root->addWidget(lblStatus);

    auto* buttons = new QHBoxLayout;
    cmdImport = new QPushButton(QStringLiteral("&Import"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setEnabled(false);
    cmdLog = new QPushButton(QStringLiteral("Import &Log ..."), this);
    cmdImpDtl = new QPushButton(QStringLiteral("Import &Detail"), this);
    cmdImpDtl->setVisible(false);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdLog);
    buttons->addWidget(cmdImpDtl);
    buttons->addWidget(cmdClose);
    root->addLayout(buttons);

    // Window load: the projects, the first one chosen, the cut-off in force.
    m_projects = LoadProjectEntries(m_conn);
    for (const ProjectEntry& p : m_projects)
        lstProjects->addItem(p.text());
    // The first project starts selected, so an Import with no change has one project.
    if (lstProjects->count() > 0)
        lstProjects->item(0)->setSelected(true);
    // The cut-off shown at load is the linkage setting giPotentialPatientMatch; whatever the box
    // holds at Import time is what PrepareImport receives.
    txtCutOff->setText(QString::number(linkage::linkageSettings().giPotentialPatientMatch));
    pnlStatus->setVisible(false);

    connect(cmdSelect, &QPushButton::clicked, this, core::Guarded("cmdSelect_Click", [this] { cmdSelect_Click(); }));
    connect(cmdRemove, &QPushButton::clicked, this, [this] { delete lstFiles->takeItem(lstFiles->currentRow()); });
    // A click re-checks the file. If it still passes, its item's stored count is replaced by the
    // new total, which Import later passes to QndImportData as the listed count. A refused file
    // keeps the count it had.
    ui::onListClick(lstFiles, core::Guarded("lstFiles_Click", [this] {
                        if (auto* item = lstFiles->currentItem()) {
                            txtFileName->setText(item->text());
                            if (!item->text().isEmpty() && CheckImportFile(item->text()))
                                item->setData(Qt::UserRole, m_lTotalRecords);
                        }
                    }));
    connect(chkMatch, &QCheckBox::toggled, this, [this](bool on) {
        lblHint->setText(on ? QStringLiteral("(select analytical project(s) only)")
                            : QStringLiteral("(multiple project assignment allowed)"));
    });
    connect(cmdImport, &QPushButton::clicked, this, core::Guarded("cmdImport_Click", [this] { cmdImport_Click(); }));
    // Cancel only raises the flag. The run reads it through observer.cancelRequested, and the
    // click can only arrive because showProgress processes events while a file runs.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { m_cancel = true; });
    // The default opens the import log window; tests may replace showImportLog after construction.
    showImportLog = [] { history::showImportLogWindow(); };
    connect(cmdLog, &QPushButton::clicked, this, core::Guarded("cmdLog_Click", [this] { showImportLog(); }));
    connect(cmdImpDtl, &QPushButton::clicked, this,
            core::Guarded("cmdImpDtl_Click", [] { history::showImportDetailWindow(); }));
    // Close goes through the reject override below, so it cannot close the window in the middle of
    // a file.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Close and Escape both reach here through QDialog's reject.
void frmQndImport::reject()
{
    // Closing while a file runs asks for the cancel instead.
    if (m_running) {
        // The window stays open while running, because the observer callbacks still write to its
        // labels; the run ends the current file as Cancel would.
        m_cancel = true;
        return;
    }
    QDialog::reject();
}

void frmQndImport::showFacts(const FileFacts& facts)
{
    import::showFacts(*this, facts);
}

bool frmQndImport::CheckImportFile(const QString& path)
{
    // A refused file shows its refusal and leaves m_lTotalRecords as it was, holding the count of
    // the last file that passed.
    const FileFacts facts = import::CheckImportFile(path, m_layout, m_version);
    if (facts.refused) {
        ShowRefusal(m_prompter, facts);
        return false;
    }
    showFacts(facts);
    m_lTotalRecords = facts.totalRecords;
    return true;
}

// Called by Select File before its dialog opens. The start and end times are left as they were.
void frmQndImport::ClearImportForm()
{
    // Every figure of the last file goes: none stands beside a new file.
    for (QLabel* l : {lblTotal, lblType, lblCrLf, lblProject, lblCurrent, lblLoaded, lblNewCases, lblNewTumors,
                      lblNewFacility, lblPending})
        l->clear();
    txtFileName->clear();
    pnlStatus->setVisible(false);
    pnlStatus->setValue(0);
    lblStatus->clear();
    chkMatch->setChecked(true);
}

void frmQndImport::AddFiles(const QStringList& paths)
{
    // The text is built as "; p1; p2" and mid(1) then drops only the leading ';'. If nothing new
    // passed, it stays empty and so clears txtFileName.
    QString added;
    for (const QString& chosen : paths) {
        const QString path = chosen.trimmed();
        bool listed = false;
        // Duplicates are found by exact text against the trimmed path. For example, " a.txt " is
        // trimmed to "a.txt" and matches a listed "a.txt".
        for (int i = 0; i < lstFiles->count() && !listed; ++i)
            listed = lstFiles->item(i)->text() == path;
        // A duplicate is reported and skipped without being checked again, so the stored count it
        // already has stays.
        if (listed) {
            m_prompter.msgBox(path + " is already selected.", ui::Buttons::OK, ui::Icon::Information,
                              QStringLiteral("Quendle import"));
            continue;
        }
        // CheckImportFile has already shown why the file was refused; it is simply left off the
        // list.
        if (!CheckImportFile(path))
            continue;
        auto* item = new QListWidgetItem(path);
        // The count shown for the file; its import log row starts with it.
        item->setData(Qt::UserRole, m_lTotalRecords);
        lstFiles->addItem(item);
        added += "; " + path;
    }
    txtFileName->setText(added.mid(1));
}

void frmQndImport::cmdSelect_Click()
{
    ClearImportForm();
    auto& settings = config::userSettings();
    // The folder last used is kept under ImportPath/ImportFileName; when nothing has been saved
    // yet, the imports subfolder is used instead.
    QString folder = settings.GetSetting(QStringLiteral("ImportPath"), QStringLiteral("ImportFileName"));
    if (folder.isEmpty())
        folder = core::AppSubfolderPath(core::kImportsFolder);
    ui::FileDialogRequest request;
    request.title = QStringLiteral("Open NAACCR File As");
    request.folder = folder;
    request.filter = QStringLiteral("All (*)");
    const QStringList paths = m_prompter.openFileNames(request);
    if (paths.isEmpty())
        return;
    // Only the first chosen path's folder is saved; every path from one open dialog comes from the
    // same folder.
    settings.SaveSetting(QStringLiteral("ImportPath"), QStringLiteral("ImportFileName"),
                         QFileInfo(paths.front()).absolutePath());
    AddFiles(paths);
}

void frmQndImport::ListRemainingFiles()
{
    // The rows are walked from the end so that takeItem's shifting does not skip an entry. For
    // example, with rows 0–2 and rows 1 and 2 gone, 2 is removed, then 1, and row 0 keeps its
    // index.
    for (int i = lstFiles->count() - 1; i >= 0; --i) {
        if (!QFileInfo::exists(lstFiles->item(i)->text().trimmed()))
            delete lstFiles->takeItem(i);
    }
}

void frmQndImport::setRunning(bool running)
{
    m_running = running;
    // Every input and Close is disabled while running, so the event processing in showProgress can
    // deliver only Cancel and the close request that reject turns into a cancel.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdSelect, cmdRemove, lstFiles, chkMatch, chkSuppress, txtCutOff,
                                                      lstProjects, cmdImport, cmdLog, cmdClose})
        w->setEnabled(!running);
    cmdCancel->setEnabled(running);
}

void frmQndImport::showCounters(const ImportProgress& p)
{
    lblCurrent->setText(QString::number(p.current));
    lblLoaded->setText(QString::number(p.processed));
    lblNewCases->setText(QString::number(p.newCases));
    lblNewTumors->setText(QString::number(p.newTumors));
    lblNewFacility->setText(QString::number(p.newFacilities));
    lblPending->setText(QString::number(p.pending));
}

void frmQndImport::showProgress(const ImportProgress& p, bool force)
{
    showCounters(p);
    pnlStatus->setValue(p.percent);
    // Paint and take the Cancel click about ten times a second; the other controls are off.
    if (force || !m_paint.isValid() || m_paint.elapsed() >= 100) {
        QApplication::processEvents();
        m_paint.restart();
    }
}

// Returns the number of files that were not imported. A click that arrives while a run is already
// going returns 0 at once.
int frmQndImport::cmdImport_Click()
{
    if (m_running)
        return 0;
    core::LongJobGuard job;
    m_importSpan = {};
    QStringList files;
    for (int i = 0; i < lstFiles->count(); ++i)
        files << lstFiles->item(i)->text();
    // Selections are copied by position into m_projects, up to the shorter of the list and the
    // vector; PrepareImport reads the selected flags.
    for (int i = 0; i < lstProjects->count() && i < int(m_projects.size()); ++i)
        m_projects[size_t(i)].selected = lstProjects->item(i)->isSelected();
    // An empty file list still goes through PrepareImport, with throwaway settings. The click then
    // ends with 0 and nothing is imported.
    if (files.isEmpty()) {
        ImportSettings unused;
        PrepareImport(m_prompter, files, m_projects, chkMatch->isChecked(), txtCutOff->text(), unused);
        return 0;
    }
    for (QLabel* l : {lblCurrent, lblLoaded, lblNewCases, lblImportStart, lblImportEnd})
        l->clear();
    pnlStatus->setValue(0);
    lblStatus->clear();

    ImportSettings settings;
    // The consolidation parameters are loaded before PrepareImport fills in the rest. If
    // PrepareImport gives false, the click ends before any file is touched.
    linkage::LoadConsolidationParameters(m_conn, settings.linkage);
    if (!PrepareImport(m_prompter, files, m_projects, chkMatch->isChecked(), txtCutOff->text(), settings))
        return 0;
    // Matching parameters are read only when the run matches.
    if (settings.matchRun)
        linkage::readMatchingParameters(m_conn, settings.matching);
    settings.unattended = chkSuppress->isChecked();
    settings.userId = core::coreState().gstrUserID;
    settings.consolidatedConfig = edits::editState().gstrConsolidatedConfig;
    // Consolidated edits are marked ready after FillConfig whether or not it loaded; FillConfig's
    // own result is what gets returned.
    settings.fillConfig = [](const QString& name) {
        const bool loaded = edits::FillConfig(name);
        edits::editState().gblnConsolidatedEditsReady = true;
        return loaded;
    };
    // The hook runs last, so it sees every setting above and any change it makes stands.
    if (adjustSettings)
        adjustSettings(settings);

    lblImportStart->setText(QTime::currentTime().toString());
    lblImportStart->repaint();
    NaaccrImport importer(m_conn, m_factory, m_layout, m_version, m_prompter);
    ImportObserver observer;
    observer.facts = [this](const FileFacts& f) { showFacts(f); };
    // A paint is forced on the last record, so the final counts always show despite the 100 ms
    // throttle.
    observer.progress = [this](const ImportProgress& p) { showProgress(p, p.current == p.total); };
    observer.newCase = [this](const ImportProgress& p) { lblNewCases->setText(QString::number(p.newCases)); };
    // A termination stops the file as Cancel does.
    observer.cancelRequested = [this] { return m_cancel || core::StopRequested(); };
    observer.status = [this](const QString& s) { lblStatus->setText(s.trimmed()); };
    int failed = 0;
    // The flag is cleared before the first file, so a Cancel left over from an earlier run cannot
    // stop this one.
    m_cancel = false;
    pnlStatus->setVisible(true);
    {
        setRunning(true);
        // However the run ends, the list shows the files that are still there (an imported file
        // has been removed).
        struct Stop {
            frmQndImport* w;
            ~Stop()
            {
                w->setRunning(false);
                w->ListRemainingFiles();
            }
        } stop{this};
        // files is a copy taken before the run. The list cannot change during the loop because its
        // controls are off and only Stop's destructor prunes it, so item(i) stays files[i].
        for (int i = 0; i < files.size(); ++i) {
            lstFiles->setCurrentRow(i);
            txtFileName->setText(files[i]);
            // Each file's counters start at 0, also beside a refusal at its first record.
            showCounters({});
            pnlStatus->setValue(0);
            // This is the count stored when the file was added or last clicked, not a fresh count.
            const std::int32_t listed = lstFiles->item(i)->data(Qt::UserRole).toInt();
            const ImportOutcome out = importer.QndImportData(files[i].trimmed(), settings, observer, listed);
            lblStatus->setText(ImportStatusLine(out));
            // A file not imported left nothing in the registry (its writes were undone whole):
            // what was counted before it failed no longer stands.
            if (out.notImported) {
                showCounters({});
                pnlStatus->setValue(0);
            }
            // The log row could not be written once the file was settled: said as the window
            // says an error of its own; the file counts by its outcome.
            if (out.logFailure)
                reportFailure(*out.logFailure);
            // A file that was imported goes on to the next with no question asked.
            if (!out.notImported)
                continue;
            ++failed;
            // The cancel is used up on this file, so it does not also stop the next one.
            m_cancel = false;
            // The program is ending: the files after it are not begun.
            if (core::StopRequested())
                break;
            // In unattended mode, or after the last file, the run goes on without asking.
            // Otherwise any answer but Yes stops the run.
            if (!settings.unattended && i + 1 < files.size() &&
                m_prompter.msgBox("Import of " + files[i] +
                                      " was aborted. Do you want to continue importing rest of the files?",
                                  ui::Buttons::YesNo, ui::Icon::None, QStringLiteral("Qnd Import")) != ui::Answer::Yes)
                break;
        }
    }
    lblImportEnd->setText(QTime::currentTime().toString());
    lblImportEnd->repaint();
    // A cancelled file has notImported set and counts as failed, so a run with any cancel ends
    // with the error box.
    if (failed > 0)
        m_prompter.msgBox(QStringLiteral("Error(s) occurred during import. Please look at the import log table for "
                                         "details."),
                          ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Qnd Import"));
    else
        m_prompter.msgBox(QStringLiteral("Selected file(s) were successfully imported into the database."),
                          ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Qnd Import"));
    // The report covers every file listed at the start, imported or not.
    showImportReport(files);
    return failed;
}

void frmQndImport::reportFailure(const AppError& e)
{
    // The normal pointer is restored first, so the message is not shown under a busy cursor.
    ui::ShowDefaultPointer();
    // A lost connection is reported through m_importSpan, so one loss across both the import and
    // its report is told only once.
    if (db::isConnectionLost(e)) {
        m_importSpan.tell(m_prompter);
        return;
    }
    // Any other error shows its source, its description and its number.
    m_prompter.msgBox("Source: cmdImport_Click\r\n" + e.description() + "(" + QString::number(e.number()) + ")",
                      ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
}

void frmQndImport::showImportReport(const QStringList& files)
{
    // Nobody is left to read it: the program is ending.
    if (core::StopRequested())
        return;
    try {
        ui::HourglassGuard hourglass; // gone before a failure's message
        auto reports = reports::reportConnection();
        // Log rows for these files are copied into the report database, stamped with the current
        // time, and then read back as activity rows for the preview.
        reports::CopyImportLogRows(m_conn, *reports, files, QDateTime::currentDateTime());
        const report::DataTable rows = reports::ImportActivityRows(*reports);
        hourglass.end();
        // The import's report leaves the date-range line empty.
        reports::reportViewer()(history::bindImportLogReport(rows, QString()), this, report::PreviewMode::Modal);
    } catch (const AppError& e) {
        reportFailure(e);
    }
}

void installImportWindows()
{
    // Each command builds a new window on the stack from the core state's connection, layout and
    // version; the window lasts only for the handler call.
    core::MainCommands::setHandler(QStringLiteral("cmdImportAbs"), [] {
        auto& s = core::coreState();
        frmQndImport window(*s.gconMain, core::RecordFactory(), *s.gobjLayout, s.gstrNAACCRVersion, ui::prompter(),
                            QApplication::activeWindow());
        ui::execQuestion(window);
    });
    core::MainCommands::setHandler(QStringLiteral("mnuSpecImport"), [] {
        auto& s = core::coreState();
        frmSpecImport window(*s.gconMain, core::RecordFactory(), *s.gobjLayout, ui::prompter(),
                             QApplication::activeWindow());
        ui::execQuestion(window);
    });
}

} // namespace quendle::import
