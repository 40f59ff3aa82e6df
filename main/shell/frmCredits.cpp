/*
 * Builds the Credits window: bold headings, a boxed and word-wrapped names label, a sorted
 * supporters list, and an OK button that accepts. ShowModeless creates the window on the heap,
 * sets it to delete itself when closed, registers it, and shows it without waiting. The returned
 * pointer is valid only until the user closes the window.
 */
#include "main/shell/frmCredits.h"

#include "main/core/FieldHelpers.h"
#include "platform/ui/WindowRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::core {

namespace {

QFont creditsFont(bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    f.setBold(bold);
    return f;
}

} // namespace

frmCredits::frmCredits(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCredits"));
    setWindowTitle(QStringLiteral("Credits:"));
    // The window-wide font is regular; the two headings override it with the bold version.
    setFont(creditsFont(false));

    lblWorkOf = new QLabel(QStringLiteral("The Quendle system is the work of:"), this);
    lblWorkOf->setObjectName(QStringLiteral("lblWorkOf"));
    lblWorkOf->setFont(creditsFont(true));

    lblNames = new QLabel(QStringLiteral("The registry's data management and quality control staff, the cancer "
                                         "registrars of the reporting facilities, and the Quendle development team."),
                          this);
    lblNames->setObjectName(QStringLiteral("lblNames"));
    lblNames->setFrameShape(QFrame::Box);
    lblNames->setWordWrap(true);
    lblNames->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum); // grows with its text

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("linRule"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    lblSupportedBy = new QLabel(QStringLiteral("Their contributions were supported by:"), this);
    lblSupportedBy->setObjectName(QStringLiteral("lblSupportedBy"));
    lblSupportedBy->setFont(creditsFont(true));

    lstSupporters = new QListWidget(this);
    lstSupporters->setObjectName(QStringLiteral("lstSupporters"));
    // Sorting is turned on before the items are added, so the list shows them in alphabetical
    // order rather than the order given.
    lstSupporters->setSortingEnabled(true);
    lstSupporters->addItems({QStringLiteral("The State Department of Health"),
                             QStringLiteral("The Central Cancer Registry"),
                             QStringLiteral("The reporting hospitals and facilities")});

    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWorkOf);
    layout->addWidget(lblNames);
    layout->addWidget(rule);
    layout->addWidget(lblSupportedBy);
    // The stretch factor 1 gives the supporters list all spare height inside the fixed window.
    layout->addWidget(lstSupporters, 1);
    layout->addLayout(buttons);

    // The window is fixed at the twip size converted at the screen's logical DPI, separately for
    // each axis.
    setFixedSize(TwipsToPixels(kWidthTwips, logicalDpiX()), TwipsToPixels(kHeightTwips, logicalDpiY()));
    // OK accepts directly, with no handler of its own.
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
}

frmCredits* frmCredits::ShowModeless(QWidget* owner)
{
    auto* window = new frmCredits(owner);
    // Once closed, the window deletes itself, so callers must not keep the returned pointer past
    // that point.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Registered under "frmCredits" in the window registry.
    ui::WindowRegistry::instance().add(window, QStringLiteral("frmCredits"));
    window->show(); // a dialog with an owner is centred on it
    return window;
}

} // namespace quendle::core
