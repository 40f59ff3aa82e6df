/*
 * Builds, fills and shows the window for the last collaborative staging derivation. ResultView
 * reads the shared staging state and turns it into a CSResultView under an option mask.
 * frmCollabResult lays out labels, preference boxes and disabled result fields, and fill copies a
 * view into them. One window at a time lives in a static QPointer; the window deletes itself on
 * close, which nulls the pointer, so the next instance call builds a new one. ShowCSResult gets
 * the window, fills it from the edit state's calculation mask and hands it to ui::execQuestion.
 */
#include "main/staging/frmCollabResult.h"

#include "main/core/ActionGuard.h"
#include "main/core/FieldHelpers.h"
#include "main/edits/EditState.h"
#include "main/staging/CollabStage.h"
#include "platform/staging/CalcRecord.h"
#include "platform/ui/Prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace quendle::staging {

// Only the AJCC line depends on the mask. The two summary stage texts and the message are copied
// whatever the mask says, so they may hold text for a derivation that is switched off.
CSResultView ResultView(int mask)
{
    const auto& st = stagingState();
    const auto& t = st.CSResult.texts;
    CSResultView v;
    v.version = st.CSResult.version;
    v.computeAJCC = mask & kComputeAJCC;
    v.computeSEER77 = mask & kComputeSS1977;
    v.computeSEER2000 = mask & kComputeSS2000;
    if (v.computeAJCC) {
        const QString gap(4, QLatin1Char(' '));
        // Each descriptor is joined to its code with no gap, and four blanks separate the groups.
        // Descriptor "c" with T "T1", N "N0", M "M0" and stage group "I" gives "cT1    cN0    cM0
        // Stage I".
        v.ajccTnm = t[kDerivedTDescrip] + t[kDerivedT] + gap + t[kDerivedNDescrip] + t[kDerivedN] + gap +
                    t[kDerivedMDescrip] + t[kDerivedM] + gap + "Stage " + t[kDerivedStageGroup];
    }
    v.ss1977 = t[kDerivedSS1977];
    v.ss2000 = t[kDerivedSS2000];
    v.message = st.gstrCSMessage;
    return v;
}

namespace {
// The static is created on first call. QPointer turns null when its window is destroyed, so a
// closed window is never handed out again.
QPointer<frmCollabResult>& shared()
{
    static QPointer<frmCollabResult> w;
    return w;
}
} // namespace

// The owner is used only on the call that builds the window. Later calls return the existing
// window and ignore the argument.
frmCollabResult* frmCollabResult::instance(QWidget* owner)
{
    if (!shared())
        shared() = new frmCollabResult(owner);
    return shared();
}

// False before the first instance call and again after the window has been closed and deleted.
bool frmCollabResult::exists()
{
    return !shared().isNull();
}

frmCollabResult::frmCollabResult(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmCollabResult");
    setWindowTitle("Collaborative Staging Result");
    // Deleting on close is what lets shared() go back to null, so each ShowCSResult after a close
    // builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // All sizes below are given in twips and go through px, so they scale with the screen's
    // logical horizontal dpi.
    const double dpi = logicalDpiX();
    auto px = [dpi](int twips) { return core::TwipsToPixels(twips, dpi); };
    setMinimumWidth(px(kWidthTwips));
    auto* grid = new QGridLayout(this);
    // Column 3 takes all spare width, so the fixed-width result fields, aligned left in their
    // spans, keep their set widths.
    grid->setColumnStretch(3, 1);
    Label1 = new QLabel("CS Version", this);
    lblVersion = new QLabel(this);
    Label3 = new QLabel("Calculation Preference", this);
    chkComputeAJCC = new QCheckBox("Compute AJCC", this);
    chkComputeSEER77 = new QCheckBox("Compute SEER 1977", this);
    chkComputeSEER2000 = new QCheckBox("Compute SEER 2000", this);
    // The boxes show the preference only.
    for (auto* c : {chkComputeAJCC, chkComputeSEER77, chkComputeSEER2000})
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label11 = new QLabel("SEER Summary Stage 1977", this);
    txtSS77 = new QLineEdit(this);
    Label7 = new QLabel("SEER Summary Stage  2000", this);
    txtSS2000 = new QLineEdit(this);
    Label2 = new QLabel("AJCC TNM 6th ed.", this);
    txtAjcctnm = new QLineEdit(this);
    // These fields are disabled, so the results can be read but neither edited nor focused.
    for (auto* t : {txtSS77, txtSS2000, txtAjcctnm})
        t->setEnabled(false);
    txtSS77->setFixedWidth(px(1200));
    txtSS2000->setFixedWidth(px(1200));
    txtAjcctnm->setFixedWidth(px(2775));
    Label4 = new QLabel("Message", this);
    txtMessage = new QPlainTextEdit(this);
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMessage->setMinimumHeight(px(1575));
    cmdOk = new QPushButton("Ok", this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(lblVersion, 0, 1, 1, 3);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(chkComputeAJCC, 1, 1);
    grid->addWidget(chkComputeSEER77, 1, 2);
    grid->addWidget(chkComputeSEER2000, 2, 1);
    // Row 3 holds no widget and keeps a gap between the preference boxes and the results.
    grid->setRowMinimumHeight(3, px(300));
    grid->addWidget(Label11, 4, 0);
    grid->addWidget(txtSS77, 4, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(Label7, 5, 0);
    grid->addWidget(txtSS2000, 5, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(Label2, 6, 0);
    grid->addWidget(txtAjcctnm, 6, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(Label4, 7, 0);
    grid->addWidget(txtMessage, 8, 0, 1, 4);
    grid->addWidget(cmdOk, 9, 0, 1, 4, Qt::AlignHCenter);
    cmdOk->setFixedWidth(px(1215));
    // The window takes its layout's size hint and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The click handler runs inside core::Guarded under the name cmdOk_Click. Closing the window
    // also deletes it.
    connect(cmdOk, &QPushButton::clicked, this, core::Guarded("cmdOk_Click", [this] { close(); }));
}

// Every widget is overwritten, so a window that is shown again carries nothing over from an
// earlier result.
void frmCollabResult::fill(const CSResultView& view)
{
    lblVersion->setText(view.version);
    chkComputeAJCC->setChecked(view.computeAJCC);
    chkComputeSEER77->setChecked(view.computeSEER77);
    chkComputeSEER2000->setChecked(view.computeSEER2000);
    txtAjcctnm->setText(view.ajccTnm);
    txtSS2000->setText(view.ss2000);
    txtSS77->setText(view.ss1977);
    txtMessage->setPlainText(view.message);
}

// The mask is read when the window is shown, not when the derivation ran. The AJCC line and the
// boxes therefore follow the current option.
void ShowCSResult()
{
    auto* w = frmCollabResult::instance();
    w->fill(ResultView(edits::editState().giCSCalculation));
    ui::execQuestion(*w);
}

} // namespace quendle::staging
