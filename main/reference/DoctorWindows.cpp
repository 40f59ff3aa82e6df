/*
 * Provides the two doctor windows. frmDoctor finds, adds, changes and deletes one doctor through
 * DoctorTable, and frmDocSearch lists matching doctors through SearchDoctors. The two share the
 * chosen identifier through gstrSelectedDoctorID. Update in the search window sets it before
 * opening frmDoctor, frmDoctor's showEvent runs Find on it, and the search window's destructor
 * sets it back to "0". Both windows upper-case typed letters, highlight the focused box and wrap
 * their button handlers in core::Guarded under the handler's name.
 */
#include "main/reference/DoctorWindows.h"

#include "main/admin/AdminAccess.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/reference/DoctorSearch.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quendle::reference {

namespace {
std::vector<PhysicianField> physicianFields()
{
    // Without a loaded layout the list is empty. countUse then finds no abstract use, so deletes
    // are not blocked by it.
    const auto& layout = core::coreState().gobjLayout;
    return layout ? PhysicianFields(*layout) : std::vector<PhysicianField>{};
}

// Letters typed in the doctor windows arrive in upper case.
void upperCaseTyping(QLineEdit* box)
{
    // textEdited fires only for user edits, not for the setText below, so the rewrite does not
    // loop. The cursor is then put back where the user left it.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& t) {
        if (t != t.toUpper()) {
            const int pos = box->cursorPosition();
            box->setText(t.toUpper());
            box->setCursorPosition(pos);
        }
    });
}

QValidator* digitsOnly(QObject* owner)
{
    // Accepts zero to eight digits, so an empty box stays valid while typing and letters are
    // refused.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,8}")), owner);
}

} // namespace

QString& gstrSelectedDoctorID()
{
    // Shared by both windows for the life of the process; an empty value or "0" means no doctor is
    // chosen.
    static QString id;
    return id;
}

// --- frmDoctor ---------------------------------------------------------------------------------

frmDoctor::frmDoctor(db::Connection& catvals, db::Connection& main, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_table(catvals, main, core::DataServices(), prompter, physicianFields()), m_prompter(prompter)
{
    setObjectName("frmDoctor");
    setWindowTitle("Doctors");
    // labels and limits run parallel to DoctorColumns(), so boxes[i] feeds values[i] of
    // DoctorFields.
    static const char* labels[] = {"Last Name [20]", "First Name [20]", "Address Name [45]", "Address Line 1 [35]",
                                   "Address Line 2 [35]", "City [20]", "State [2]", "Zip Code [10]", "Specialty [20]",
                                   "Type of Practice [20]", "Path.Location [35]"};
    static const int limits[] = {20, 20, 45, 35, 35, 20, 2, 10, 20, 20, 35};
    auto* grid = new QGridLayout;
    txtID = new QLineEdit(this);
    txtID->setMaxLength(8);
    txtID->setValidator(digitsOnly(txtID));
    grid->addWidget(new QLabel("Identifier [8]", this), 0, 0);
    grid->addWidget(txtID, 0, 1);
    for (int i = 0; i < 11; ++i) {
        boxes[i] = new QLineEdit(this);
        boxes[i]->setMaxLength(limits[i]);
        upperCaseTyping(boxes[i]);
        // Fields go two per grid row below the identifier row. For example, box 3 goes to row 2,
        // with its label in column 2 and the box in column 3.
        grid->addWidget(new QLabel(labels[i], this), 1 + i / 2, (i % 2) * 2);
        grid->addWidget(boxes[i], 1 + i / 2, (i % 2) * 2 + 1);
    }
    cmdAdd = new QPushButton("&Add", this);
    cmdDelete = new QPushButton("&Delete", this);
    cmdClear = new QPushButton("&Clear", this);
    cmdFind = new QPushButton("&Find", this);
    cmdEdit = new QPushButton("&Change Info", this);
    auto* cmdHelp = new QPushButton("&Help", this);
    cmdCancel = new QPushButton("&Close", this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdDelete, cmdClear, cmdFind, cmdEdit, cmdHelp, cmdCancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    txtID->installEventFilter(this);
    for (QLineEdit* b : boxes)
        b->installEventFilter(this);

    connect(cmdFind, &QPushButton::clicked, this, core::Guarded("cmdFind_Click", [this] { cmdFind_Click(); }));
    connect(cmdAdd, &QPushButton::clicked, this, core::Guarded("cmdAdd_Click", [this] {
                // The result is not needed here, because DoctorTable::add shows its own success or
                // failure message.
                m_table.add(fields());
                txtID->setFocus();
            }));
    connect(cmdEdit, &QPushButton::clicked, this, core::Guarded("cmdEdit_Click", [this] {
                // An empty identifier ends the click silently, before the confirmation is shown.
                if (txtID->text().trimmed().isEmpty())
                    return;
                if (m_prompter.msgBox("Only name, specialty, and address editing will be performed for the selected Doctor ID.",
                                      ui::Buttons::OKCancel, ui::Icon::Information, "Doctors") != ui::Answer::OK)
                    return;
                // Refused for another user's change: the doctor as stored now is shown.
                if (m_table.change(fields()) == DoctorTable::Change::Changed)
                    if (const auto now = m_table.found())
                        showDoctor(*now);
                txtID->setFocus();
            }));
    connect(cmdDelete, &QPushButton::clicked, this, core::Guarded("cmdDelete_Click", [this] {
                if (m_prompter.msgBox("Deletion is only allowed if there are no existing abstracts using Doctor ID " +
                                          txtID->text() + ".\n\nPress Ok to begin deletion process.",
                                      ui::Buttons::OKCancel, ui::Icon::Information, "Delete Doctor") != ui::Answer::OK)
                    return;
                // The identifier is passed as typed. The boxes are cleared only after a delete
                // that succeeded.
                if (m_table.remove(txtID->text())) {
                    clearFields();
                    txtID->setFocus();
                }
            }));
    connect(cmdClear, &QPushButton::clicked, this, [this] {
        clearFields();
        txtID->setFocus();
    });
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5016); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::CenterForm(this);
}

void frmDoctor::Open(QWidget* owner, long level, const QString& refusal)
{
    ui::Prompter& p = ui::prompter();
    auto& s = core::coreState();
    // The access check comes before any connection is opened; a refused user sees only the refusal
    // text.
    if (!core::ValidateAccess(s.gstrUserID, level, core::PrompterShow(p))) {
        p.msgBox(refusal, ui::Buttons::OK, ui::Icon::Critical, "Access Denied");
        return;
    }
    // The window is modal, and it and its registration last until execQuestion returns.
    frmDoctor w(admin::OpenConnection(s.gconCatvals), admin::OpenConnection(s.gconMain), p, owner);
    ui::ScopedWindow registered(&w, "frmDoctor");
    ui::execQuestion(w);
}

void frmDoctor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // This runs on every show. A chosen identifier other than "0" is loaded through the same path
    // as the Find button.
    const QString chosen = gstrSelectedDoctorID();
    if (!chosen.isEmpty() && chosen != u"0") {
        txtID->setText(chosen);
        core::RunGuarded(m_prompter, "Form_Activate", [this] { cmdFind_Click(); });
    }
}

void frmDoctor::cmdFind_Click()
{
    // Find stops here when AcceptsQueryText rejects the identifier text, leaving the boxes
    // untouched.
    if (!core::AcceptsQueryText(m_prompter, "Doctors", {txtID->text()}))
        return;
    if (const auto f = m_table.find(txtID->text()))
        showDoctor(*f);
    txtID->setFocus();
}

void frmDoctor::showDoctor(const DoctorFields& f)
{
    clearFields();
    txtID->setText(f.id);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(f.values[i]);
}

DoctorFields frmDoctor::fields() const
{
    DoctorFields f;
    f.id = txtID->text().trimmed();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        f.values[i] = boxes[i]->text().trimmed();
    return f;
}

void frmDoctor::clearFields()
{
    txtID->clear();
    for (QLineEdit* b : boxes)
        b->clear();
}

bool frmDoctor::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* box = qobject_cast<QLineEdit*>(watched)) {
        if (event->type() == QEvent::FocusIn)
            core::HighlightField(box);
        else if (event->type() == QEvent::FocusOut) {
            // Leaving a box trims it, so what is shown matches what fields() would send.
            box->setText(box->text().trimmed());
            core::UnhighlightField(box);
        }
    }
    // Returning the base result lets the focus event reach the box as usual.
    return QDialog::eventFilter(watched, event);
}

// --- frmDocSearch ------------------------------------------------------------------------------

frmDocSearch::frmDocSearch(db::Connection& catvals, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_catvals(catvals), m_prompter(prompter)
{
    setObjectName("frmDocSearch");
    setWindowTitle("Search A Doctor       [By Last Name or ID]");
    txtNamex = new QLineEdit(this);
    txtCaseID = new QLineEdit(this);
    txtCaseID->setMaxLength(8);
    txtCaseID->setValidator(digitsOnly(txtCaseID));
    upperCaseTyping(txtNamex);
    cmdRetrieve = new QPushButton("&Search", this);
    cmdUpdate = new QPushButton("&Update", this);
    auto* cmdHelp = new QPushButton("Help", this);
    cmdCancel = new QPushButton("&Close", this);
    lstResults = new QTreeWidget(this);
    lstResults->setRootIsDecorated(false);
    lstResults->setHeaderLabels({"Doctor ID", "Name", "Specialty", "Address"});
    lblQueryStatus = new QLabel(this);
    lblQueryStatus->setStyleSheet("color: white; background: teal; border: 1px solid black;");
    auto* detail = new QGridLayout;
    detail->addWidget(new QLabel("Enter One Option and press ENTER key or Click SEARCH button", this), 0, 0, 1, 2);
    detail->addWidget(new QLabel("Last  Name", this), 1, 0);
    detail->addWidget(txtNamex, 1, 1);
    detail->addWidget(new QLabel("Example: SMITH [Partial last name allowed]", this), 2, 1);
    detail->addWidget(new QLabel("Doctor ID", this), 3, 0);
    detail->addWidget(txtCaseID, 3, 1);
    detail->addWidget(new QLabel("Ex: 12345678", this), 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblQueryStatus, 1);
    for (QPushButton* b : {cmdRetrieve, cmdUpdate, cmdHelp, cmdCancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(detail);
    layout->addLayout(buttons);
    layout->addWidget(lstResults, 1);
    resize(640, 440);
    for (QLineEdit* box : {txtNamex, txtCaseID})
        box->installEventFilter(this);
    // Update calls this member rather than frmDoctor::Open directly. By default it checks the
    // editor right and opens frmDoctor modally.
    openDoctorWindow = [](QWidget* owner) {
        frmDoctor::Open(owner, core::kEditor,
                        "You do not have authorization to use the Doctor Information Update facility. [EDITOR/NAEDITOR]");
    };
    connect(cmdRetrieve, &QPushButton::clicked, this, core::Guarded("cmdRetrieve_Click", [this] { cmdRetrieve_Click(); }));
    connect(cmdUpdate, &QPushButton::clicked, this, core::Guarded("cmdUpdate_Click", [this] { cmdUpdate_Click(); }));
    connect(lstResults, &QTreeWidget::itemDoubleClicked, this, core::Guarded("lstResults_DblClick", [this] { cmdUpdate_Click(); }));
    // A single click copies the row's ID and name into the two boxes.
    ui::onListClick(lstResults, [this](QTreeWidgetItem* item) {
        txtCaseID->setText(item->text(0));
        txtNamex->setText(item->text(1));
    });
    connect(lstResults->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Each header click flips the direction, whichever column was clicked, so the first click
        // on a new column may sort it descending.
        m_ascending = !m_ascending;
        lstResults->sortItems(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5028); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::CenterForm(this);
}

frmDocSearch::~frmDocSearch()
{
    // Clears the shared selection, so a frmDoctor opened later elsewhere does not load this
    // search's doctor.
    gstrSelectedDoctorID() = QStringLiteral("0");
}

void frmDocSearch::cmdRetrieve_Click()
{
    if (!core::AcceptsQueryText(m_prompter, "Search A Doctor", {txtNamex->text(), txtCaseID->text()}))
        return;
    lblQueryStatus->setText("Searching ...");
    // The label is repainted at once so it reads "Searching ..." while the blocking query runs.
    lblQueryStatus->repaint();
    lstResults->clear();
    const DoctorSearchResult r = SearchDoctors(m_catvals, txtNamex->text(), txtCaseID->text());
    for (const QStringList& row : r.rows)
        new QTreeWidgetItem(lstResults, row);
    if (lstResults->topLevelItemCount() > 0)
        lstResults->setCurrentItem(lstResults->topLevelItem(0));
    const int w = lstResults->width();
    for (int c = 0; c < 4; ++c)
        lstResults->setColumnWidth(c, w * (c == 0 ? 10 : c == 1 ? 25 : c == 2 ? 20 : 50) / 100);
    lblQueryStatus->setText(r.status);
}

void frmDocSearch::cmdUpdate_Click()
{
    const QString user = core::coreState().gstrUserID;
    const core::ShowMessage show = core::PrompterShow(m_prompter);
    // Either the editor right or the kNoRightColumn level lets Update through.
    const bool editor = core::ValidateAccess(user, core::kEditor, show);
    const bool other = core::ValidateAccess(user, core::kNoRightColumn, show);
    if (!editor && !other) {
        m_prompter.msgBox("You do not have authorization to use the Doctor Information Update facility. [EDITOR/NAEDITOR]",
                          ui::Buttons::OK, ui::Icon::Critical, "Access Denied");
        return;
    }
    const QTreeWidgetItem* item = lstResults->currentItem();
    if (!item) {
        m_prompter.msgBox("You need to search and select a doctor to UPDATE");
        txtNamex->setFocus();
        return;
    }
    // An item with an empty ID column is refused before anything is shared.
    if (item->text(0).isEmpty()) {
        m_prompter.msgBox("You need select the doctor from the List, then click UPDATE button");
        return;
    }
    // This is set before the doctor window opens because frmDoctor reads it in showEvent.
    gstrSelectedDoctorID() = item->text(0);
    openDoctorWindow(this);
}

bool frmDocSearch::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in either box runs the search, and returning true consumes the event so the box never
    // receives it.
    if (admin::IsEnterKey(event)) {
        core::RunGuarded(m_prompter, "cmdRetrieve_Click", [this] { cmdRetrieve_Click(); });
        return true;
    }
    if (auto* box = qobject_cast<QLineEdit*>(watched)) {
        if (event->type() == QEvent::FocusIn)
            core::HighlightField(box);
        else if (event->type() == QEvent::FocusOut)
            core::UnhighlightField(box);
    }
    return QDialog::eventFilter(watched, event);
}

void ShowDoctorQuery(const QString& tag, QWidget* owner)
{
    frmDocSearch w(admin::OpenConnection(core::coreState().gconCatvals), ui::prompter(), owner);
    // Tag defaults to "DoctorQuery" when the caller gives none.
    w.setProperty("Tag", tag.isEmpty() ? QStringLiteral("DoctorQuery") : tag);
    ui::ScopedWindow registered(&w, "frmDocSearch");
    // Opened over a window that waits for the doctor chosen: it stays while this one is up.
    ui::execQuestion(w);
}

void ShowDoctorSearch(QWidget* owner)
{
    // The QPointer becomes null when the window is deleted on close, so the next call creates a
    // new window instead of raising a destroyed one.
    static QPointer<frmDocSearch> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The window is modeless: it deletes itself on close through WA_DeleteOnClose and is
    // registered with the window registry.
    auto* w = new frmDocSearch(admin::OpenConnection(core::coreState().gconCatvals), ui::prompter(), owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    ui::WindowRegistry::instance().add(w, "frmDocSearch");
    open = w;
    w->show();
}

} // namespace quendle::reference
