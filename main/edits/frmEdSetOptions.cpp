/*
 * Builds the System Preferences window as a view over a SystemPreferences model, which keeps every
 * field value in its form member. Each command goes through command: collect copies the widgets
 * into the form, the model step runs under core::RunGuarded, and mirror copies the form back.
 * m_mirroring is set during that copy so the widgets' own signals count neither as user changes
 * nor as commands. The model's dialog hooks open the real Save/Open, Remove and Individual Edits
 * dialogs. ShowModal needs the main connection and shows the window only when load succeeds; every
 * close asks the model first through reject.
 */
#include "main/edits/frmEdSetOptions.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/edits/EditState.h"
#include "main/edits/TrelkaLibrary.h"
#include "main/edits/frmConfigDialogs.h"
#include "main/edits/frmEdSetCnfg.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quendle::edits {

namespace {

// An icon-only push button: the style's standard icon, with the tooltip as its only text.
QPushButton* toolButton(QWidget* parent, const char* name, QStyle::StandardPixmap picture, const QString& tip)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(picture));
    b->setToolTip(tip);
    return b;
}

QLineEdit* dateBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Digits only; the slashes stand in place.
    box->setInputMask(QStringLiteral("99/99/9999;_"));
    return box;
}

// A frame of two option buttons, one above the other.
QGroupBox* optionFrame(QWidget* parent, const QString& title, QRadioButton*& first, const char* firstName,
                       const QString& firstText, QRadioButton*& second, const char* secondName, const QString& secondText)
{
    // Both buttons are children of the frame, so Qt's auto-exclusivity pairs them with each other
    // and not with buttons in other frames.
    auto* frame = new QGroupBox(title, parent);
    first = new QRadioButton(firstText, frame);
    first->setObjectName(QString::fromLatin1(firstName));
    second = new QRadioButton(secondText, frame);
    second->setObjectName(QString::fromLatin1(secondName));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(first);
    layout->addWidget(second);
    return frame;
}

// The text of a masked box without the blanks of its mask.
QString boxText(const QLineEdit* box)
{
    // Keeps every read of the date boxes in one place, shared by collect and dateLeft.
    return box->text();
}

} // namespace

// The model starts with empty dialog hooks; they are set first thing below, before any command can
// run.
frmEdSetOptions::frmEdSetOptions(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_model(prompter, engine, main, {})
{
    setObjectName(QStringLiteral("frmEdSetOptions"));
    // Each hook opens its dialog modal over this window through ui::execQuestion. The hooks
    // capture prompter and main by reference, so both must outlive the window.
    m_model.dialogs.chooseConfig = [this, &prompter, &main] {
        frmSaveConfig dialog(prompter, main, this);
        ui::execQuestion(dialog);
    };
    m_model.dialogs.removeConfig = [this, &prompter, &main] {
        frmDelConfig dialog(prompter, main, this);
        ui::execQuestion(dialog);
    };
    m_model.dialogs.individualEdits = [this, &prompter] {
        frmEdSetCnfg dialog(prompter, this);
        ui::execQuestion(dialog);
    };

    menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    mnuNew = file->addAction(QStringLiteral("&New"));
    mnuOpen = file->addAction(QStringLiteral("&Open..."));
    file->addSeparator();
    mnuSave = file->addAction(QStringLiteral("&Save"));
    mnuSaveAs = file->addAction(QStringLiteral("Save &As..."));
    file->addSeparator();
    mnuSetDefault = file->addAction(QStringLiteral("Set as Default"));
    mnuSetDefault->setCheckable(true);
    file->addSeparator();
    mnuRemove = file->addAction(QStringLiteral("Remove..."));
    file->addSeparator();
    mnuExit = file->addAction(QStringLiteral("E&xit"));

    cmdNew = toolButton(this, "cmdNew", QStyle::SP_FileIcon, QStringLiteral("New"));
    cmdOpen = toolButton(this, "cmdOpen", QStyle::SP_DialogOpenButton, QStringLiteral("Open"));
    cmdSave = toolButton(this, "cmdSave", QStyle::SP_DialogSaveButton, QStringLiteral("Save"));
    auto* tools = new QHBoxLayout;
    tools->addWidget(cmdNew);
    tools->addWidget(cmdOpen);
    tools->addWidget(cmdSave);
    tools->addStretch();

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* editsTab = new QWidget;
    auto* generalTab = new QWidget;
    SSTab1->addTab(editsTab, QStringLiteral("EDITS "));
    SSTab1->addTab(generalTab, QStringLiteral("General"));

    cmbEditSets = new QComboBox(editsTab);
    cmbEditSets->setObjectName(QStringLiteral("cmbEditSets"));
    auto* execution = new QGroupBox(QStringLiteral("Edit Execution Options"), editsTab);
    cbSkipEmpty = new QCheckBox(QStringLiteral("Skip &Empty"), execution);
    cbSkipEmpty->setObjectName(QStringLiteral("cbSkipEmpty"));
    cbSkipFail = new QCheckBox(QStringLiteral("Skip &Failed"), execution);
    cbSkipFail->setObjectName(QStringLiteral("cbSkipFail"));
    cbSuppressWarn = new QCheckBox(QStringLiteral("Suppress &Warnings"), execution);
    cbSuppressWarn->setObjectName(QStringLiteral("cbSuppressWarn"));
    cmdIndividualEdits = new QPushButton(QStringLiteral("Configure Individual Edits"), execution);
    cmdIndividualEdits->setObjectName(QStringLiteral("cmdIndividualEdits"));
    auto* executionLayout = new QVBoxLayout(execution);
    executionLayout->addWidget(cbSkipEmpty);
    executionLayout->addWidget(cbSkipFail);
    executionLayout->addWidget(cbSuppressWarn);
    executionLayout->addWidget(cmdIndividualEdits);

    QGroupBox* applyTo = optionFrame(editsTab, QStringLiteral("Apply configuration to"), optAbstracts, "optAbstracts",
                                     QStringLiteral("Abstract Records"), optConsolidated, "optConsolidated",
                                     QStringLiteral("Consolidated records"));

    // The title's "no slashes" matches the mask, which supplies the slashes so only the digits are
    // typed.
    auto* dates = new QGroupBox(QStringLiteral("Date Boundaries  (enter all dates in mmddccyy format, no slashes)"), editsTab);
    LowerBDt = dateBox(dates, "LowerBDt");
    UpperDXDt = dateBox(dates, "UpperDXDt");
    UpperFUDt = dateBox(dates, "UpperFUDt");
    auto* datesLayout = new QFormLayout(dates);
    datesLayout->addRow(QStringLiteral("Lower Bound Date:"), LowerBDt);
    datesLayout->addRow(QStringLiteral("Upper Bound DX Date:"), UpperDXDt);
    datesLayout->addRow(QStringLiteral("Upper Bound FU Date:"), UpperFUDt);

    auto* editsLayout = new QVBoxLayout(editsTab);
    editsLayout->addWidget(new QLabel(QStringLiteral("Active Edit Set"), editsTab));
    editsLayout->addWidget(cmbEditSets);
    auto* middle = new QHBoxLayout;
    middle->addWidget(execution);
    middle->addWidget(applyTo);
    editsLayout->addLayout(middle);
    editsLayout->addWidget(dates);

    QGroupBox* timeOut = optionFrame(generalTab, QStringLiteral("Time Out Option"), optTimeOutOff, "optTimeOutOff",
                                     QStringLiteral("Turn OFF Time Out"), optTimeOutOn, "optTimeOutOn",
                                     QStringLiteral("Turn ON Time Out"));
    auto* generalLayout = new QVBoxLayout(generalTab);
    generalLayout->addWidget(timeOut);
    generalLayout->addStretch();

    // Close routes to the overridden reject like Exit, so the model can refuse.
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    ui::setCancelButton(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(tools);
    layout->addWidget(SSTab1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);

    // Makes a slot that runs a no-argument SystemPreferences member through command under a place
    // name. A menu item and its tool button share one name; for example, both New entries report
    // as mnuNew_Click.
    auto run = [this](const char* place, void (SystemPreferences::*step)()) {
        return [this, place, step] { command(QString::fromLatin1(place), [this, step] { (m_model.*step)(); }); };
    };
    connect(mnuNew, &QAction::triggered, this, run("mnuNew_Click", &SystemPreferences::New));
    connect(cmdNew, &QPushButton::clicked, this, run("mnuNew_Click", &SystemPreferences::New));
    connect(mnuOpen, &QAction::triggered, this, run("mnuOpen_Click", &SystemPreferences::Open));
    connect(cmdOpen, &QPushButton::clicked, this, run("mnuOpen_Click", &SystemPreferences::Open));
    connect(mnuSave, &QAction::triggered, this,
            [this] { command(QStringLiteral("mnuSave_Click"), [this] { m_model.Save(); }); });
    connect(cmdSave, &QPushButton::clicked, this,
            [this] { command(QStringLiteral("mnuSave_Click"), [this] { m_model.Save(); }); });
    connect(mnuSaveAs, &QAction::triggered, this,
            [this] { command(QStringLiteral("mnuSaveAs_Click"), [this] { m_model.SaveAs(); }); });
    // The action toggles its own check when triggered, but mirror then resets it from the form's
    // setDefaultChecked, so the model decides what stays shown.
    connect(mnuSetDefault, &QAction::triggered, this, run("mnuSetDefault_Click", &SystemPreferences::SetDefault));
    connect(mnuRemove, &QAction::triggered, this, run("mnuRemove_Click", &SystemPreferences::Remove));
    connect(cmdIndividualEdits, &QPushButton::clicked, this,
            run("cmdIndividualEdits_Click", &SystemPreferences::IndividualEdits));
    // Exit and Close both end in the overridden reject, never directly in QDialog::reject.
    connect(mnuExit, &QAction::triggered, this, &frmEdSetOptions::reject);
    connect(cmdClose, &QPushButton::clicked, this, &frmEdSetOptions::reject);
    // clear, addItems and setCurrentIndex during a fill or mirror also emit this; the flag keeps
    // those from choosing an edit set.
    connect(cmbEditSets, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_mirroring)
            command(QStringLiteral("cmbEditSets_Click"), [this, index] { m_model.chooseEditSet(index); });
    });
    // Changes the user makes count; the window's own filling does not.
    auto userChange = [this] {
        if (!m_mirroring)
            m_model.markChanged();
    };
    // Qt emits clicked and textEdited only for user actions, not for setChecked or setText, so
    // these mark changes only when the user acts.
    for (QCheckBox* box : {cbSkipEmpty, cbSkipFail, cbSuppressWarn})
        connect(box, &QCheckBox::clicked, this, userChange);
    for (QRadioButton* option : {optTimeOutOff, optTimeOutOn, optAbstracts, optConsolidated})
        connect(option, &QRadioButton::clicked, this, userChange);
    for (QLineEdit* box : {LowerBDt, UpperDXDt, UpperFUDt})
        connect(box, &QLineEdit::textEdited, this, userChange);
    // editingFinished fires on Return or when focus leaves a box, and triggers the date check for
    // that box.
    connect(LowerBDt, &QLineEdit::editingFinished, this, [this] { dateLeft(LowerBDt, DateBox::Lower); });
    connect(UpperDXDt, &QLineEdit::editingFinished, this, [this] { dateLeft(UpperDXDt, DateBox::UpperDX); });
    connect(UpperFUDt, &QLineEdit::editingFinished, this, [this] { dateLeft(UpperFUDt, DateBox::UpperFU); });
}

frmEdSetOptions::~frmEdSetOptions()
{
    // The QDialog base hides the window after the form is gone: a date box left then would check
    // its date against nothing.
    for (QLineEdit* box : {LowerBDt, UpperDXDt, UpperFUDt})
        box->disconnect(this);
}

bool frmEdSetOptions::load()
{
    // When open fails nothing is filled, and ShowModal then returns without showing the window.
    if (!m_model.open())
        return false;
    // Filling an empty combo moves its index to 0, which would otherwise run chooseEditSet through
    // the handler above.
    m_mirroring = true;
    cmbEditSets->clear();
    cmbEditSets->addItems(m_model.form.editSets);
    m_mirroring = false;
    // The combo now holds its items, so mirror can select the form's editSetIndex among them.
    mirror();
    return true;
}

void frmEdSetOptions::mirror()
{
    m_mirroring = true;
    const PreferencesForm& f = m_model.form;
    setWindowTitle(f.title);
    cmbEditSets->setCurrentIndex(f.editSetIndex);
    cbSkipEmpty->setChecked(f.skipEmpty);
    cbSkipFail->setChecked(f.skipFail);
    cbSuppressWarn->setChecked(f.suppressWarn);
    // Neither option is selected for a kind that is neither.
    optAbstracts->setAutoExclusive(false);
    optConsolidated->setAutoExclusive(false);
    optAbstracts->setChecked(f.abstracts);
    optConsolidated->setChecked(f.consolidated);
    optAbstracts->setAutoExclusive(true);
    optConsolidated->setAutoExclusive(true);
    LowerBDt->setText(f.lowerBDt);
    UpperDXDt->setText(f.upperDXDt);
    UpperFUDt->setText(f.upperFUDt);
    // Both time-out buttons are written, so exactly one ends up checked.
    optTimeOutOn->setChecked(f.timeOutOn);
    optTimeOutOff->setChecked(!f.timeOutOn);
    mnuSetDefault->setChecked(f.setDefaultChecked);
    m_mirroring = false;
}

void frmEdSetOptions::collect()
{
    // Only values changed in place are copied; the edit set and the default check reach the model
    // through their own commands.
    PreferencesForm& f = m_model.form;
    f.skipEmpty = cbSkipEmpty->isChecked();
    f.skipFail = cbSkipFail->isChecked();
    f.suppressWarn = cbSuppressWarn->isChecked();
    f.abstracts = optAbstracts->isChecked();
    f.consolidated = optConsolidated->isChecked();
    f.lowerBDt = boxText(LowerBDt);
    f.upperDXDt = boxText(UpperDXDt);
    f.upperFUDt = boxText(UpperFUDt);
    f.timeOutOn = optTimeOutOn->isChecked();
}

void frmEdSetOptions::command(const QString& place, const std::function<void()>& action)
{
    // Collecting first lets the model step see values typed since the last command.
    collect();
    core::RunGuarded(QStringLiteral("frmEdSetOptions.") + place, action);
    mirror();
}

void frmEdSetOptions::dateLeft(QLineEdit* box, DateBox which)
{
    // Skipped during mirroring, and during closing so a focus change then doesn't trap the user on
    // a date.
    if (m_mirroring || m_closing)
        return;
    const bool passed = m_model.checkDate(which, boxText(box));
    // A failed date disables the other two boxes and keeps focus in this one; a pass enables all
    // three. For example, failing UpperDXDt leaves only UpperDXDt enabled.
    for (QLineEdit* other : {LowerBDt, UpperDXDt, UpperFUDt})
        other->setEnabled(passed || other == box);
    if (!passed)
        box->setFocus();
}

void frmEdSetOptions::reject()
{
    bool close = false;
    m_closing = true;
    // m_model.Close decides; when it returns false the window stays open.
    command(QStringLiteral("mnuExit_Click"), [this, &close] { close = m_model.Close(); });
    m_closing = false;
    if (close)
        QDialog::reject();
}

void frmEdSetOptions::ShowModal(QWidget* owner)
{
    // Without the main connection there is nothing to edit, so an ObjectNotSet AppError is thrown.
    const auto& main = core::coreState().gconMain;
    if (!main)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("Quendle"), QStringLiteral("Object variable or With block variable not set"));
    // The window lives on the stack: it is shown modal and destroyed when ShowModal returns.
    frmEdSetOptions window(ui::prompter(), trelkaLibrary(), *main, owner);
    if (!window.load())
        return;
    core::CenterForm(&window);
    ui::execQuestion(window);
}

} // namespace quendle::edits
