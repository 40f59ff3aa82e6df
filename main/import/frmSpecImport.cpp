/*
 * Runs the special import window. One file is picked at a time and checked against the layout; the
 * facts of the last file that passed are kept in m_facts. Import walks the list and checks each
 * file again, builds the 21 project flags from the selection and hands the file to
 * SpecialImport::ImportSpecialFile. Each step is logged to specimp.log in the imports folder,
 * which every Import overwrites. Failed files are gathered for one closing box; a lost connection
 * or a program stop ends the whole run.
 */
#include "main/import/frmSpecImport.h"

#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/TerminationSignals.h"
#include "main/import/ImportForm.h"
#include "platform/config/PrivateFiles.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace quendle::import {


frmSpecImport::frmSpecImport(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                             const dataobjects::NAACCRInfo& layout, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_conn(main), m_factory(factory), m_layout(layout), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmSpecImport"));
    setWindowTitle(QStringLiteral("Special Import"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* root = new QVBoxLayout(this);
    addWarning(this, root);
    root->addWidget(new QLabel(QStringLiteral("<b>Note:  This utility should only be used for special data imports.</b>"), this));
    addFileList(this, root, QStringLiteral("Files selected for import: "), *this);
    lblMsg = new QLabel(QStringLiteral("File Not Selected"), this);
    lblMsg->setStyleSheet(QStringLiteral("font-weight: bold; color: darkblue;"));
    root->addWidget(lblMsg);
    addFacts(this, root, QStringLiteral("Special Abstract Type:"), *this);

    root->addWidget(
        new QLabel(QStringLiteral("Project(s) Assigned for Import  [multiple project assignment allowed]"), this));
    lstProjects = new QListWidget(this);
    core::SetListTabStops(lstProjects, {48, 72});
    root->addWidget(core::ListColumnTitles(lstProjects, {"Project", "Code", "Type"}, this));
    lstProjects->setSelectionMode(QAbstractItemView::MultiSelection);
    lstProjects->setMaximumHeight(100);
    root->addWidget(lstProjects);

    auto* run = new QGridLayout;
    lblCurrent = valueLabel(this);
    lblStartTime = valueLabel(this);
    lblStopTime = valueLabel(this);
    run->addWidget(new QLabel(QStringLiteral("Importing Abstract No:"), this), 0, 0);
    run->addWidget(lblCurrent, 0, 1);
    run->addWidget(new QLabel(QStringLiteral("Start Time:"), this), 0, 2);
    run->addWidget(lblStartTime, 0, 3);
    run->addWidget(new QLabel(QStringLiteral("End Time:"), this), 0, 4);
    run->addWidget(lblStopTime, 0, 5);
    root->addLayout(run);
    lblFile = new QLabel(this);
    root->addWidget(lblFile);
    pnlStatus = new QProgressBar(this);
    pnlStatus->setRange(0, 100);
    pnlStatus->setVisible(false);
    root->addWidget(pnlStatus);
    auto* buttons = new QHBoxLayout;
    cmdImport = new QPushButton(QStringLiteral("&Import"), this);
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    root->addLayout(buttons);

    // No project starts selected; Import refuses until at least one is chosen.
    m_projects = LoadProjectEntries(m_conn);
    for (const ProjectEntry& p : m_projects)
        lstProjects->addItem(p.text());

    connect(cmdSelect, &QPushButton::clicked, this, core::Guarded("cmdSelect_Click", [this] { cmdSelect_Click(); }));
    connect(cmdRemove, &QPushButton::clicked, this, [this] {
        // With no current row the click does nothing.
        if (lstFiles->currentRow() >= 0)
            delete lstFiles->takeItem(lstFiles->currentRow());
    });
    ui::onListClick(lstFiles, core::Guarded("lstFiles_Click", [this]() {
                        if (auto* item = lstFiles->currentItem()) {
                            txtFileName->setText(item->text());
                            // Clicking a file checks it again, which replaces m_facts and the type
                            // line whenever the file passes.
                            CheckFile(item->text().trimmed());
                        }
                    }));
    connect(cmdImport, &QPushButton::clicked, this, core::Guarded("cmdImport_Click", [this] { cmdImport_Click(); }));
}

QString frmSpecImport::LogPath()
{
    return core::AppSubfolderPath(core::kImportsFolder, QStringLiteral("specimp.log"));
}

// m_facts and lblMsg change only when the file passes; a refusal keeps the previous file's facts.
bool frmSpecImport::CheckFile(const QString& path)
{
    const FileFacts facts = import::CheckFile(path, m_layout);
    if (facts.refused) {
        ShowRefusal(m_prompter, facts);
        return false;
    }
    m_facts = facts;
    lblMsg->setText(SpecialTypeDescription(facts.type));
    showFacts(*this, facts);
    return true;
}

void frmSpecImport::ClearFileDisplay()
{
    for (QLabel* l : {lblTotal, lblType, lblCrLf, lblProject, lblCurrent})
        l->clear();
    txtFileName->clear();
    pnlStatus->setVisible(false);
    pnlStatus->setValue(0);
}

void frmSpecImport::AddFile(const QString& chosen)
{
    // m_strFileName is set before the check, so it names the chosen file even when that file is
    // refused.
    m_strFileName = chosen.trimmed();
    txtFileName->setText(m_strFileName);
    // The check runs before the duplicate test, so choosing a listed file again still replaces
    // m_facts and the display before the message.
    if (!CheckFile(m_strFileName))
        return;
    for (int i = 0; i < lstFiles->count(); ++i) {
        if (lstFiles->item(i)->text() == m_strFileName) {
            m_prompter.msgBox(m_strFileName + " has already been selected for import.", ui::Buttons::OK,
                              ui::Icon::None, {});
            return;
        }
    }
    lstFiles->addItem(m_strFileName);
}

void frmSpecImport::cmdSelect_Click()
{
    ClearFileDisplay();
    ui::FileDialogRequest request;
    request.title = QStringLiteral("Open Special Import File As");
    // The dialog always opens in the imports subfolder; no earlier folder is remembered.
    request.folder = core::AppSubfolderPath(core::kImportsFolder);
    request.filter = QStringLiteral("All (*)");
    const QString path = m_prompter.openFileName(request);
    if (!path.isEmpty())
        AddFile(path);
}

void frmSpecImport::cmdImport_Click()
{
    core::LongJobGuard job;
    for (QLabel* l : {lblCurrent, lblStartTime, lblStopTime})
        l->clear();
    pnlStatus->setVisible(false);
    pnlStatus->setValue(0);
    // The folder is created if it is missing, and the log is truncated, so it holds only this
    // run's lines.
    QDir().mkpath(QFileInfo(LogPath()).absolutePath());
    QFile log(LogPath());
    // If the log cannot be opened, no file is imported.
    if (!config::OpenPrivateFile(log, QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_prompter.msgBox("Error importing file " + m_strFileName, ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Quendle"));
        return;
    }
    // Each line is written as CRLF text in the local 8-bit encoding and flushed at once, so lines
    // already written stay when the run ends by an exception. A failed write throws an AppError
    // out of the click.
    auto line = [&](const QString& text) {
        if (log.write((text + QStringLiteral("\r\n")).toLocal8Bit()) < 0)
            throw AppError(errnum::PathFileAccessError, QStringLiteral("cmdImport_Click"), "Error importing file " + m_strFileName);
        log.flush();
    };
    lblStartTime->setText(QTime::currentTime().toString());
    lblStartTime->repaint();
    SpecialImport special(m_conn, m_factory, m_layout, m_prompter);
    SpecialObserver observer;
    // The label is repainted directly instead of processing events, so the window takes no clicks
    // while a file runs.
    observer.current = [this](std::int32_t i) {
        lblCurrent->setText(QString::number(i));
        lblCurrent->repaint();
    };
    observer.percent = [this](int p) {
        pnlStatus->setVisible(true);
        pnlStatus->setValue(p);
        pnlStatus->repaint();
    };
    // The files of which nothing was imported (each told in its own box).
    QStringList notImported;
    for (int i = 0; i < lstFiles->count(); ++i) {
        lstFiles->setCurrentRow(i);
        txtFileName->setText(lstFiles->item(i)->text());
        m_strFileName = lstFiles->item(i)->text();
        lblFile->setText("Importing " + m_strFileName.trimmed() + " ...");
        lblFile->repaint();
        // The file is checked again so m_facts holds this file's facts for ImportSpecialFile. A
        // refusal ends the whole run here: later files are not begun and no closing box shows.
        if (!CheckFile(m_strFileName))
            return;
        // The flags start at zero and are refilled for each file from the current selection. If
        // none is chosen, the run stops with a box.
        std::array<std::int16_t, 21> flags{};
        for (int k = 0; k < lstProjects->count() && k < int(m_projects.size()); ++k)
            m_projects[size_t(k)].selected = lstProjects->item(k)->isSelected();
        if (ChosenProjectFlags(m_projects, flags) == 0) {
            m_prompter.msgBox(QStringLiteral("You must assign abstracts to at least one default project to the special "
                                             "import."),
                              ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Import"));
            return;
        }
        line("Started importing " + m_strFileName + "-" + QTime::currentTime().toString());
        bool imported = false;
        try {
            // m_facts was set by the check just above for this same file.
            imported = special.ImportSpecialFile(m_facts, flags, observer);
        } catch (const core::JobStopped&) {
            // The program is ending: the files after it are not begun, and nothing more is said.
            line("Cancelled importing " + m_strFileName + "-" + QTime::currentTime().toString() +
                 ". Nothing of this file was imported.");
            // The stop passes on to the caller after its log line is written.
            throw;
        } catch (const AppError& e) {
            // Errors other than a lost connection leave the click as they are.
            if (!db::isConnectionLost(e))
                throw;
            // The server is out of reach: the files after it are not begun, and the loss is told once.
            line("Lost the connection to the registry database importing " + m_strFileName + "-" +
                 QTime::currentTime().toString() + ". Nothing of this file was imported.");
            log.close();
            lblFile->clear();
            QString cutShort = "Nothing of " + m_strFileName + " was imported.";
            // The message says whether later files were skipped; for the last file it names only
            // that file.
            if (i + 1 < lstFiles->count())
                cutShort += QStringLiteral(" The files after it were not begun.");
            core::TellConnectionLost(m_prompter, cutShort);
            return;
        }
        // The run goes on to the next file; this file appears in the closing box.
        if (!imported) {
            line("Failed importing " + m_strFileName + "-" + QTime::currentTime().toString() +
                 ". Nothing of this file was imported.");
            notImported << m_strFileName;
            continue;
        }
        line("Finished importing " + m_strFileName + "-" + QTime::currentTime().toString());
    }
    log.close();
    lblFile->clear();
    lblStopTime->setText(QTime::currentTime().toString());
    lblStopTime->repaint();
    // A run with no failures gives the completion box; otherwise the box names each file of which
    // nothing was imported.
    if (notImported.isEmpty())
        m_prompter.msgBox(QStringLiteral("Import complete!"), ui::Buttons::OK, ui::Icon::Information,
                          QStringLiteral("Quendle"));
    else
        m_prompter.msgBox("Import finished with errors. Nothing of these files was imported:\r\n" +
                              notImported.join(QStringLiteral("\r\n")),
                          ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("Quendle"));
}

} // namespace quendle::import
