/*
 * Builds the widgets the two import windows share and fills the fact labels from a file check.
 * addFileList and addFacts create the widgets, parent them to the window, lay them out in a grid
 * added to the root layout and store their pointers in the caller's FileSection. showFacts later
 * writes a FileFacts into those labels, so addFacts must have run on the same section first.
 */
#include "main/import/ImportForm.h"

#include "main/import/ImportFileCheck.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::import {

// Each figure label is a sunken panel at least 70 pixels wide; a colour, when given, is applied
// through a style sheet.
QLabel* valueLabel(QWidget* parent, const QString& color)
{
    auto* l = new QLabel(parent);
    l->setMinimumWidth(70);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    if (!color.isEmpty())
        l->setStyleSheet("color: " + color + ";");
    return l;
}

void addWarning(QWidget* parent, QVBoxLayout* root)
{
    auto* warning = new QLabel(
        QStringLiteral("<b> Warning:</b> In order to assure data integrity, it is highly recommended that you check "
                       "the import data for its validity using Quendle's file-level edits.  IMPORT program will "
                       "only assure the NAACCR data types for individual fields in the data being imported.  Fields "
                       "with incorrect data type will be initialized.  See help for initialization value of each "
                       "data type."),
        parent);
    warning->setWordWrap(true);
    root->addWidget(warning);
}

// Grid layout: the read-only file name across row 0, the list spanning rows 1 and 2 in the middle
// column with its top-aligned title beside it, and the select and remove buttons stacked in the
// right column.
void addFileList(QWidget* parent, QVBoxLayout* root, const QString& listTitle, FileSection& s)
{
    auto* files = new QGridLayout;
    files->addWidget(new QLabel(QStringLiteral("Import File:"), parent), 0, 0);
    s.txtFileName = new QLineEdit(parent);
    s.txtFileName->setReadOnly(true);
    files->addWidget(s.txtFileName, 0, 1, 1, 2);
    files->addWidget(new QLabel(listTitle, parent), 1, 0, Qt::AlignTop);
    s.lstFiles = new QListWidget(parent);
    s.lstFiles->setMaximumHeight(90);
    files->addWidget(s.lstFiles, 1, 1, 2, 1);
    s.cmdSelect = new QPushButton(QStringLiteral("&Select File ..."), parent);
    s.cmdRemove = new QPushButton(QStringLiteral("&Remove File"), parent);
    files->addWidget(s.cmdSelect, 1, 2);
    files->addWidget(s.cmdRemove, 2, 2);
    root->addLayout(files);
}

// Two rows of caption and value pairs: total and type on row 0, project ids and CR LF on row 1;
// the type caption comes from the caller.
void addFacts(QWidget* parent, QVBoxLayout* root, const QString& typeTitle, FileSection& s)
{
    auto* facts = new QGridLayout;
    s.lblTotal = valueLabel(parent);
    s.lblType = valueLabel(parent);
    s.lblProject = valueLabel(parent);
    s.lblCrLf = valueLabel(parent);
    facts->addWidget(new QLabel(QStringLiteral("Total Abstracts:"), parent), 0, 0);
    facts->addWidget(s.lblTotal, 0, 1);
    facts->addWidget(new QLabel(typeTitle, parent), 0, 2);
    facts->addWidget(s.lblType, 0, 3);
    facts->addWidget(new QLabel(QStringLiteral("File contains Project Ids:"), parent), 1, 0);
    facts->addWidget(s.lblProject, 1, 1);
    facts->addWidget(new QLabel(QStringLiteral("File contains CrLf:"), parent), 1, 2);
    facts->addWidget(s.lblCrLf, 1, 3);
    root->addLayout(facts);
}

// The texts come from the FileFacts helpers: count and type with a trailing space, the two flags
// as Yes or No with a leading space.
void showFacts(const FileSection& s, const FileFacts& facts)
{
    s.lblTotal->setText(facts.totalText());
    s.lblType->setText(facts.typeText());
    s.lblCrLf->setText(facts.crlfText());
    s.lblProject->setText(facts.projectText());
}

} // namespace quendle::import
