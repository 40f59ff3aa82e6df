/*
 * Builds the batch match dialog: a multi-select list of projects read from the registry, a
 * total-abstracts and a total-matches label, and Run Match and Close buttons. Each listed project
 * carries its id on its item, so a reader of the selection gets ids, not the shown names. Close is
 * connected to close the dialog.
 */
#include "main/import/frmBatchMatch.h"

#include "main/import/ImportCommand.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace quendle::import {

frmBatchMatch::frmBatchMatch(db::Connection& main, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBatchMatch"));
    setWindowTitle(QStringLiteral("Match Abstracts Against Database"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Choose Projects:"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("[multiple project selection allowed]"), this), 0, 1);
    lstProjects = new QListWidget(this);
    lstProjects->setSelectionMode(QAbstractItemView::MultiSelection);
    // The list's own font is copied and only its weight changed, so the project names keep the
    // list's family and size.
    QFont bold = lstProjects->font();
    bold.setBold(true);
    lstProjects->setFont(bold);
    g->addWidget(lstProjects, 1, 0, 1, 2);
    lblTotal = new QLabel(this);
    lblTotal->setStyleSheet(QStringLiteral("color: darkblue;"));
    lblMatch = new QLabel(this);
    lblMatch->setStyleSheet(QStringLiteral("color: darkred;"));
    g->addWidget(new QLabel(QStringLiteral("Total Abstracts:"), this), 2, 0);
    g->addWidget(lblTotal, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Total Matches:"), this), 3, 0);
    g->addWidget(lblMatch, 3, 1);
    cmdRun = new QPushButton(QStringLiteral("&Run Match"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    g->addWidget(cmdRun, 4, 0);
    g->addWidget(cmdClose, 4, 1);
    // Only entries whose type is 2 are listed; every other project is skipped.
    for (const ProjectEntry& p : LoadProjectEntries(main)) {
        if (p.type != 2)
            continue;
        auto* item = new QListWidgetItem(p.name, lstProjects);
        // The id is stored under Qt::UserRole, apart from the shown name, so two projects with the
        // same name stay distinct.
        item->setData(Qt::UserRole, p.projectId);
    }
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace quendle::import
