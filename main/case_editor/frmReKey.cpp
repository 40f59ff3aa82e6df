/*
 * Builds the Modify Patient Structure dialog and keeps it in step with a CaseStructure controller.
 * The controller holds all of the window's state: box texts, both outlines, the chosen options,
 * which groups are enabled, and focus requests. Each user action goes to the controller through
 * run, which then calls refresh to copy the controller's state back into the widgets; plain text
 * edits go straight to setText with no refresh. Key, mouse and focus events of the six text boxes
 * arrive through eventFilter. The controller is activated once, after the first show, and closed
 * both in done and on destruction; after done, run ignores every action.
 */
#include "main/case_editor/frmReKey.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/RecordLayout.h"
#include "main/shell/Commands.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quendle::case_editor {

namespace {

constexpr int kHelpContext = 5012;
const QString kWindowName = "frmReKey";

// Makes a group box with a bold title in the given colour name, used for the window's five frames.
QGroupBox* frame(const QString& title, const char* color)
{
    auto* f = new QGroupBox(title);
    f->setStyleSheet(QString("QGroupBox { color: %1; font-weight: bold; }").arg(color));
    return f;
}

// A maxLength of 0 keeps Qt's default limit, as txtMedSumTumSeq does.
QLineEdit* textBox(int maxLength)
{
    auto* b = new QLineEdit;
    QFont font("Arial");
    font.setPointSizeF(8.25);
    font.setBold(true);
    b->setFont(font);
    if (maxLength > 0)
        b->setMaxLength(maxLength);
    return b;
}

QTreeWidget* outline()
{
    auto* t = new QTreeWidget;
    t->setHeaderHidden(true);
    t->setIndentation(14);
    // Both outlines always stay fully open.
    t->setItemsExpandable(false);
    t->setRootIsDecorated(false);
    // Long node texts scroll rather than being cut.
    t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->header()->setStretchLastSection(false);
    return t;
}

QFrame* rule()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Sets an option of a group, which may be left with none chosen.
void setChosen(QRadioButton* option, bool chosen)
{
    if (option->isChecked() == chosen)
        return;
    // Auto-exclusivity is switched off around setChecked because Qt refuses to uncheck the checked
    // button of an auto-exclusive group. Without this, the controller could never leave a group
    // with no option chosen.
    option->setAutoExclusive(false);
    option->setChecked(chosen);
    option->setAutoExclusive(true);
}

// Joins each node's parent index and text with the unit and record separator characters. fillTree
// compares this string to tell whether an outline changed, and the same nodes in the same order
// always give the same string.
QString signature(const CaseOutline& outline)
{
    QString s;
    for (const auto& n : outline.nodes())
        s += QString::number(n.parent) + "\x1f" + n.text + "\x1e";
    return s;
}

} // namespace

frmReKey::frmReKey(std::shared_ptr<dataobjects::RecordObjectFactory> factory, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_controller(std::make_unique<CaseStructure>(std::move(factory)))
{
    setObjectName(kWindowName);
    setWindowTitle("Modify Patient Structure");

    SSFrame1 = frame("From Patient", "navy");
    Label5 = new QLabel("PatientID");
    Label5->setStyleSheet("font-weight: bold;");
    txtBadCase = textBox(12);
    txtBadCase->setStyleSheet("QLineEdit { background: yellow; color: black; }");
    otlBadCase = outline();
    auto* caseRow = new QHBoxLayout;
    caseRow->addWidget(Label5);
    caseRow->addWidget(txtBadCase);
    caseRow->addStretch();
    auto* fromBox = new QVBoxLayout(SSFrame1);
    fromBox->addLayout(caseRow);
    fromBox->addWidget(otlBadCase, 1);

    SSFrame2 = frame("To Patient", "navy");
    otlGoodCase = outline();
    (new QVBoxLayout(SSFrame2))->addWidget(otlGoodCase);

    fraDemo = frame("Patient Summary Re-structuring Options", "darkred");
    optDemoSum = new QRadioButton("Delete Patient");
    (new QVBoxLayout(fraDemo))->addWidget(optDemoSum);

    fraMedSum = frame("Tumor Summary Re-structuring Options", "darkred");
    // optMedSum indexes 0 to 3 follow these captions, and tumorOption() is compared against these
    // indexes.
    const char* tumorCaptions[] = {"Delete Tumor Summary", "Add/Remove Project", "Change Sequence of Tumor To:",
                                   "Assign Tumor Summary to a Different Patient"};
    for (int i = 0; i < 4; ++i)
        optMedSum[std::size_t(i)] = new QRadioButton(tumorCaptions[i]);
    cmdSetProjects = new QPushButton("Set Projects");
    txtChgTumSeq = textBox(2);
    txtMedSumCase = textBox(12);
    txtMedSumTumSeq = textBox(0);
    auto* tumorGrid = new QGridLayout(fraMedSum);
    tumorGrid->addWidget(optMedSum[0], 0, 0, 1, 4);
    tumorGrid->addWidget(optMedSum[1], 1, 0, 1, 2);
    tumorGrid->addWidget(cmdSetProjects, 1, 2, 1, 2);
    tumorGrid->addWidget(optMedSum[2], 2, 0, 1, 3);
    tumorGrid->addWidget(txtChgTumSeq, 2, 3);
    tumorGrid->addWidget(rule(), 3, 0, 1, 4);
    tumorGrid->addWidget(optMedSum[3], 4, 0, 1, 4);
    tumorGrid->addWidget(new QLabel("PatientID"), 5, 0);
    tumorGrid->addWidget(txtMedSumCase, 5, 1);
    tumorGrid->addWidget(new QLabel("Sequence of Tumor"), 5, 2);
    tumorGrid->addWidget(txtMedSumTumSeq, 5, 3);

    fraAbst = frame("Abstract Re-structuring Options", "darkred");
    const char* abstractCaptions[] = {"Void Abstract", "Send to Pending System",
                                      "Assign Abstract to a Different Tumor Summary"};
    for (int i = 0; i < 3; ++i)
        optAbst[std::size_t(i)] = new QRadioButton(abstractCaptions[i]);
    txtAbstCase = textBox(12);
    txtAbstTumSeq = textBox(2);
    auto* abstractGrid = new QGridLayout(fraAbst);
    abstractGrid->addWidget(optAbst[0], 0, 0, 1, 4);
    abstractGrid->addWidget(optAbst[1], 1, 0, 1, 4);
    abstractGrid->addWidget(rule(), 2, 0, 1, 4);
    abstractGrid->addWidget(optAbst[2], 3, 0, 1, 4);
    abstractGrid->addWidget(new QLabel("PatientID"), 4, 0);
    abstractGrid->addWidget(txtAbstCase, 4, 1);
    abstractGrid->addWidget(new QLabel("Sequence of Tumor"), 4, 2);
    abstractGrid->addWidget(txtAbstTumSeq, 4, 3);
    abstractGrid->setRowStretch(5, 1);
    // The three sequence boxes are narrowed to about four digits plus a small margin.
    for (QLineEdit* seq : {txtChgTumSeq, txtMedSumTumSeq, txtAbstTumSeq})
        seq->setMaximumWidth(fontMetrics().horizontalAdvance("0000") + 12);

    cmdApply = new QPushButton("&Apply");
    cmdHelp = new QPushButton;
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    cmdCancel = new QPushButton("Cance&l");
    cmdClose = new QPushButton("&Close");

    auto* left = new QVBoxLayout;
    left->addWidget(SSFrame1, 5);
    left->addWidget(SSFrame2, 4);
    auto* middle = new QVBoxLayout;
    middle->addWidget(fraDemo);
    middle->addWidget(fraMedSum);
    middle->addWidget(fraAbst, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdClose);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 5);
    all->addLayout(middle, 4);
    all->addLayout(buttons);
    resize(core::TwipsToPixels(9390, logicalDpiX()), core::TwipsToPixels(5415, logicalDpiY()));

    // Object names are set here, and eventFilter uses them to build the GotFocus and LostFocus
    // place names.
    const std::pair<QWidget*, const char*> names[] = {
        {SSFrame1, "SSFrame1"},       {txtBadCase, "txtBadCase"},       {otlBadCase, "otlBadCase"},
        {SSFrame2, "SSFrame2"},       {otlGoodCase, "otlGoodCase"},     {fraDemo, "fraDemo"},
        {optDemoSum, "optDemoSum"},   {fraMedSum, "fraMedSum"},         {cmdSetProjects, "cmdSetProjects"},
        {txtChgTumSeq, "txtChgTumSeq"}, {txtMedSumCase, "txtMedSumCase"}, {txtMedSumTumSeq, "txtMedSumTumSeq"},
        {fraAbst, "fraAbst"},         {txtAbstCase, "txtAbstCase"},     {txtAbstTumSeq, "txtAbstTumSeq"},
        {cmdApply, "cmdApply"},       {cmdHelp, "cmdHelp"},             {cmdCancel, "cmdCancel"},
        {cmdClose, "cmdClose"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(name);
    for (QLineEdit* b : {txtBadCase, txtChgTumSeq, txtMedSumCase, txtMedSumTumSeq, txtAbstCase, txtAbstTumSeq}) {
        // Each box's events pass through eventFilter first. Edits go to the controller directly
        // rather than through run, so typing a key does not trigger a refresh.
        b->installEventFilter(this);
        connect(b, &QLineEdit::textEdited, this, [this, b](const QString& text) { m_controller->setText(boxOf(b), text); });
    }
    ui::onListClick(otlBadCase, [this](QTreeWidgetItem* item) {
        // The UserRole data is the node's position in the controller's outline, as stored by
        // fillTree.
        const int node = item->data(0, Qt::UserRole).toInt();
        run("otlBadCase_NodeClick", [this, node] { m_controller->clickSource(node); });
    });
    for (QTreeWidget* tree : {otlBadCase, otlGoodCase})
        connect(tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setExpanded(true); });
    connect(optDemoSum, &QRadioButton::clicked, this,
            [this] { run("optDemoSum_Click", [this] { m_controller->chooseDeletePatient(); }); });
    for (int i = 0; i < 4; ++i)
        connect(optMedSum[std::size_t(i)], &QRadioButton::clicked, this, [this, i] {
            // A click on the option already chosen changes nothing.
            if (m_controller->tumorOption() != i)
                run("optMedSum_Click", [this, i] { m_controller->chooseTumorOption(i); });
        });
    for (int i = 0; i < 3; ++i)
        connect(optAbst[std::size_t(i)], &QRadioButton::clicked, this, [this, i] {
            if (m_controller->abstractOption() != i)
                run("optAbst_Click", [this, i] { m_controller->chooseAbstractOption(i); });
        });
    connect(cmdApply, &QPushButton::clicked, this, [this] { run("cmdApply_Click", [this] { m_controller->apply(); }); });
    ui::HelpService::setHelpContext(cmdHelp, kHelpContext);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(kHelpContext); });
    // Cancel and Close both reject; either way done releases the controller before the dialog
    // ends.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    ui::WindowRegistry::instance().add(this, kWindowName);
    refresh();
}

frmReKey::~frmReKey()
{
    // Closing is never refused; the locks go in every way of closing.
    core::RunGuarded("Form_Unload", [this] { m_controller->close(); });
    ui::WindowRegistry::instance().remove(this);
}

void frmReKey::Open()
{
    auto* main = ui::WindowRegistry::instance().find("frmQuendle");
    // Called before the factory is read from the core state on the next line.
    core::RecordFactory(); // made on first use
    frmReKey window(core::coreState().gobjRecordFactory, main);
    core::CenterForm(&window);
    // The window lives on this stack frame, so the destructor, and the controller's second close,
    // run as soon as execQuestion returns.
    ui::execQuestion(window);
}

void frmReKey::done(int result)
{
    // m_closed is set first so that run ignores any later action, such as a focus event raised
    // while the dialog closes.
    m_closed = true;
    core::RunGuarded("Form_Unload", [this] { m_controller->close(); });
    QDialog::done(result);
}

void frmReKey::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show activates the controller.
    if (m_activated)
        return;
    m_activated = true;
    // After the window is on screen, as the activation of the window it stands for.
    QTimer::singleShot(0, this, [this] {
        run("Form_Activate", [this] { m_controller->activate(ui::WindowRegistry::instance(), kWindowName); });
        // The controller can ask to close during activation, and the window then rejects at once.
        if (m_controller->closeRequested())
            reject();
    });
}

// Every controller action started from the window passes through here, and refresh runs once
// RunGuarded returns.
void frmReKey::run(const QString& place, const std::function<void()>& action)
{
    if (m_closed)
        return; // nothing may lock a case again once the window let its cases go
    core::RunGuarded(place, action);
    refresh();
}

QLineEdit* frmReKey::box(CaseStructure::Box b) const
{
    using Box = CaseStructure::Box;
    // Maps each Box to its line edit; None gives null.
    switch (b) {
    case Box::BadCase:
        return txtBadCase;
    case Box::ChgTumSeq:
        return txtChgTumSeq;
    case Box::MedSumCase:
        return txtMedSumCase;
    case Box::MedSumTumSeq:
        return txtMedSumTumSeq;
    case Box::AbstCase:
        return txtAbstCase;
    case Box::AbstTumSeq:
        return txtAbstTumSeq;
    case Box::None:
        break;
    }
    return nullptr;
}

CaseStructure::Box frmReKey::boxOf(const QObject* o) const
{
    using Box = CaseStructure::Box;
    // Searches the six boxes; any other object gives None.
    for (Box b : {Box::BadCase, Box::ChgTumSeq, Box::MedSumCase, Box::MedSumTumSeq, Box::AbstCase, Box::AbstTumSeq})
        if (box(b) == o)
            return b;
    return Box::None;
}

bool frmReKey::eventFilter(QObject* watched, QEvent* event)
{
    using Box = CaseStructure::Box;
    const Box b = boxOf(watched);
    // Events of objects other than the six boxes go straight to the base filter.
    if (b == Box::None)
        return QDialog::eventFilter(watched, event);
    auto* edit = box(b);
    const bool caseBox = b == Box::BadCase || b == Box::MedSumCase || b == Box::AbstCase;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (b == Box::BadCase)
                run("txtBadCase_KeyPress", [this] { m_controller->enterSourceCase(); });
            else if (b == Box::MedSumCase)
                txtMedSumTumSeq->setFocus(Qt::TabFocusReason);
            else if (b == Box::AbstCase)
                txtAbstTumSeq->setFocus(Qt::TabFocusReason);
            // Enter is consumed in the three case boxes and passed on in the sequence boxes.
            return caseBox;
        }
        // Case boxes drop every typed character but digits.
        const QString typed = key->text();
        // Only printable characters are checked, so Backspace and other control keys still reach
        // the box; AcceptsCaseKey decides which characters pass.
        if (caseBox && !typed.isEmpty() && typed.at(0).isPrint() && !CaseStructure::AcceptsCaseKey(typed.at(0)))
            return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        // Releasing the mouse in the From box selects all of its text.
        if (b == Box::BadCase)
            core::SelectAllText(txtBadCase);
        break;
    case QEvent::FocusIn: {
        // Returning from a message box or another window is no new focus.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The From box takes no part in focus handling here.
        if (b == Box::BadCase || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        // The place name comes from the box's object name, for example txtAbstCase_GotFocus.
        run(edit->objectName() + "_GotFocus", [this, b] { m_controller->focusBox(b); });
        core::HighlightField(edit);
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (b == Box::BadCase || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        core::UnhighlightField(edit);
        // Only the two target case boxes tell the controller they lost focus; the sequence boxes
        // just lose their highlight.
        if (b == Box::MedSumCase || b == Box::AbstCase)
            run(edit->objectName() + "_LostFocus", [this, b] { m_controller->leaveTargetBox(b); });
        break;
    }
    default:
        break;
    }
    // Key presses not consumed above, and all other events, go on to the base filter.
    return QDialog::eventFilter(watched, event);
}

void frmReKey::fillTree(QTreeWidget* tree, const CaseOutline& outline, QString& shown)
{
    const QString now = signature(outline);
    // An unchanged outline leaves the tree as it is, including its current item.
    if (now == shown)
        return;
    shown = now;
    // Signals are blocked while the items are replaced.
    const QSignalBlocker block(tree);
    tree->clear();
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < outline.size(); ++i) {
        const auto& node = outline.node(i);
        // A parent index that is negative or not yet built puts the node at top level, so a node
        // nests only if it comes after its parent.
        auto* item = node.parent < 0 || node.parent >= int(items.size())
                         ? new QTreeWidgetItem(tree)
                         : new QTreeWidgetItem(items[std::size_t(node.parent)]);
        item->setText(0, node.text);
        item->setData(0, Qt::UserRole, i);
        items.push_back(item);
    }
    tree->expandAll();
}

// Entering the box of an option chooses that option and empties the boxes, the one just typed
// in too: Tab passes by the boxes of the options not chosen (a click still enters them), and,
// as in any group of options, enters a group at its chosen option only.
void frmReKey::tabOnlyToChosen()
{
    const CaseStructure& c = *m_controller;
    // Adds or removes only the Tab bit of the focus policy, so click focus is left as it was.
    const auto tab = [](QWidget* w, bool on) {
        w->setFocusPolicy(on ? Qt::FocusPolicy(w->focusPolicy() | Qt::TabFocus)
                             : Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
    };
    // Tumor option 2 goes with txtChgTumSeq and option 3 with its two boxes; abstract option 2
    // goes with its two boxes.
    tab(txtChgTumSeq, c.tumorOption() == 2);
    tab(txtMedSumCase, c.tumorOption() == 3);
    tab(txtMedSumTumSeq, c.tumorOption() == 3);
    tab(txtAbstCase, c.abstractOption() == 2);
    tab(txtAbstTumSeq, c.abstractOption() == 2);
    for (int i = 0; i < 4; ++i)
        tab(optMedSum[std::size_t(i)], c.tumorOption() < 0 || c.tumorOption() == i);
    for (int i = 0; i < 3; ++i)
        tab(optAbst[std::size_t(i)], c.abstractOption() < 0 || c.abstractOption() == i);
}

void frmReKey::refresh()
{
    using Box = CaseStructure::Box;
    const CaseStructure& c = *m_controller;
    for (Box b : {Box::BadCase, Box::ChgTumSeq, Box::MedSumCase, Box::MedSumTumSeq, Box::AbstCase, Box::AbstTumSeq})
        if (box(b)->text() != c.text(b))
            box(b)->setText(c.text(b));

    fillTree(otlBadCase, c.fromOutline(), m_fromShown);
    fillTree(otlGoodCase, c.toOutline(), m_toShown);
    {
        const QSignalBlocker block(otlBadCase);
        QTreeWidgetItem* want = nullptr;
        // Finds the item whose UserRole matches the selected node; with no node selected
        // (negative), want stays null.
        for (QTreeWidgetItemIterator it(otlBadCase); *it && c.selectedNode() >= 0; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == c.selectedNode())
                want = *it;
        // The current item changes only when it differs, with signals blocked so no click handler
        // fires.
        if (otlBadCase->currentItem() != want) {
            otlBadCase->setCurrentItem(want);
            if (!want)
                otlBadCase->clearSelection();
        }
    }

    fraDemo->setEnabled(c.patientGroupEnabled());
    fraMedSum->setEnabled(c.tumorGroupEnabled());
    fraAbst->setEnabled(c.abstractGroupEnabled());
    // setChosen can also uncheck, so a group shows no option chosen whenever the controller has
    // none.
    setChosen(optDemoSum, c.deletePatientChosen());
    for (int i = 0; i < 4; ++i)
        setChosen(optMedSum[std::size_t(i)], c.tumorOption() == i);
    for (int i = 0; i < 3; ++i)
        setChosen(optAbst[std::size_t(i)], c.abstractOption() == i);
    cmdSetProjects->setEnabled(c.setProjectsEnabled());
    tabOnlyToChosen();

    // A focus request is taken once, and it is dropped if its box is disabled.
    if (const Box focus = m_controller->takeFocusRequest(); focus != Box::None && box(focus)->isEnabled())
        box(focus)->setFocus(Qt::OtherFocusReason);
}

void installCaseStructure()
{
    // The main window's cmdReKey command opens the dialog modally.
    core::MainCommands::setHandler("cmdReKey", [] { frmReKey::Open(); });
}

} // namespace quendle::case_editor
