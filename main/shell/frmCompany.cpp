/*
 * Builds and shows the About window: centred labels stacked in a vertical layout, fixed at a size
 * converted from twips to pixels at the screen's logical DPI. ShowModal builds the dialog on the
 * stack, keeps it registered in the window registry while it runs modally, and returns
 * execQuestion's result. The first show runs Form_Load, which centres the window and replaces the
 * "Version" placeholder with the version caption.
 */
#include "main/shell/frmCompany.h"

#include "main/core/FieldHelpers.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::core {

namespace {

QFont labelFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    return f;
}

// The label is parented to the dialog, which then owns and deletes it.
QLabel* textLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(labelFont());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

} // namespace

// The parts are not padded, so {1,6,0} shows as "1.6.0" while the Version table is stamped
// "1.06.00".
QString VersionCaption(const std::array<int, 3>& version)
{
    return QString::number(version[0]) + QLatin1Char('.') + QString::number(version[1]) + QLatin1Char('.') +
           QString::number(version[2]);
}

frmCompany::frmCompany(const std::array<int, 3>& version, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_version(version)
{
    setObjectName(QStringLiteral("frmCompany"));
    setWindowTitle(QStringLiteral("About Quendle"));

    lblProduct = textLabel(QStringLiteral("Quendle"), QStringLiteral("lblProduct"), this);
    lblVersion = textLabel(QStringLiteral("Version"), QStringLiteral("lblVersion"), this);
    lblCompany1 = textLabel(QStringLiteral("Central cancer registry software"), QStringLiteral("lblCompany1"), this);
    lblCompany2 = textLabel(QStringLiteral("Made by the Quendle development team"), QStringLiteral("lblCompany2"), this);
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("linRule"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    lblBlank = textLabel(QString(), QStringLiteral("lblBlank"), this);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProduct);
    layout->addWidget(lblVersion);
    layout->addWidget(lblCompany1);
    layout->addWidget(lblCompany2);
    layout->addWidget(rule);
    layout->addWidget(lblBlank);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The twip sizes are converted separately for each axis, because the horizontal and vertical
    // DPI can differ.
    setFixedSize(TwipsToPixels(kWidthTwips, logicalDpiX()), TwipsToPixels(kHeightTwips, logicalDpiY()));
    connect(cmdOk, &QPushButton::clicked, this, &frmCompany::cmdOk_Click);
}

int frmCompany::ShowModal(const std::array<int, 3>& version, QWidget* owner)
{
    frmCompany dlg(version, owner);
    // The registration lasts only as long as registered, which ends when ShowModal returns.
    ui::ScopedWindow registered(&dlg, QStringLiteral("frmCompany"));
    return ui::execQuestion(dlg);
}

void frmCompany::showEvent(QShowEvent* event)
{
    // m_loaded makes Form_Load run on the first show only, not each time the window is shown
    // again.
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
    QDialog::showEvent(event);
}

void frmCompany::Form_Load()
{
    CenterForm(this);
    lblVersion->setText(VersionCaption(m_version));
}

void frmCompany::cmdOk_Click()
{
    accept();
}

} // namespace quendle::core
