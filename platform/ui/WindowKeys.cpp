#include "platform/ui/WindowKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace quendle::ui {

namespace {

constexpr char kDefaultMark[] = "quendleDefaultButton";
constexpr char kCancelMark[] = "quendleCancelButton";
constexpr char kClosingName[] = "quendleEscapeClosing";

// Qt's own boxes answer their keys as Qt made them.
bool isStandardDialog(const QObject* window)
{
    for (const char* name :
         {"QMessageBox", "QInputDialog", "QFileDialog", "QAbstractPrintDialog", "QPrintPreviewDialog",
          "QPageSetupDialog", "QProgressDialog", "QColorDialog", "QFontDialog", "QErrorMessage", "QWizard"})
        if (window->inherits(name))
            return true;
    return false;
}

QDialog* ourDialog(QObject* object)
{
    auto* dialog = qobject_cast<QDialog*>(object);
    return dialog && dialog->isWindow() && !isStandardDialog(dialog) ? dialog : nullptr;
}

bool isEnter(const QKeyEvent* key)
{
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

bool isEscape(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool marked(const QObject* button, const char* mark)
{
    return button->property(mark).toBool();
}

// The buttons of this window, not those of a window it owns.
template <typename Button>
QList<Button*> buttonsOf(QWidget* window)
{
    QList<Button*> own;
    for (Button* b : window->findChildren<Button*>())
        if (b->window() == window)
            own.append(b);
    return own;
}

bool press(QAbstractButton* button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// No push button of a dialog becomes its default by itself: none at the show, none for having
// the focus. Only the button marked as the default is.
void settleDefaults(QDialog* dialog)
{
    for (QPushButton* b : buttonsOf<QPushButton>(dialog)) {
        b->setAutoDefault(false);
        b->setDefault(marked(b, kDefaultMark));
    }
}

class EscapeClosing : public QObject {
public:
    EscapeClosing(QWidget* dialog, std::function<void()> closing) : QObject(dialog), m_closing(std::move(closing))
    {
        setObjectName(kClosingName);
    }
    std::function<void()> m_closing;
};

EscapeClosing* escapeClosingOf(QWidget* dialog)
{
    return dynamic_cast<EscapeClosing*>(dialog->findChild<QObject*>(kClosingName, Qt::FindDirectChildrenOnly));
}

bool hasCloseBox(const QWidget* window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    return (flags & Qt::WindowCloseButtonHint) && !(flags & Qt::FramelessWindowHint);
}

void enterInDialog(QDialog* dialog)
{
    for (QPushButton* b : buttonsOf<QPushButton>(dialog))
        if (marked(b, kDefaultMark)) {
            press(b);
            return;
        }
}

void escapeInDialog(QDialog* dialog)
{
    for (QAbstractButton* b : buttonsOf<QAbstractButton>(dialog))
        if (marked(b, kCancelMark)) {
            press(b);
            return;
        }
    if (EscapeClosing* closing = escapeClosingOf(dialog)) {
        if (closing->m_closing) {
            const auto run = closing->m_closing; // the closing may take the dialog with it
            run();
        }
        return;
    }
    if (hasCloseBox(dialog))
        dialog->close();
}

class WindowKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (QDialog* dialog = ourDialog(watched))
                settleDefaults(dialog);
            return false;
        case QEvent::FocusIn:
            // A button put into a dialog after its show.
            if (auto* button = qobject_cast<QPushButton*>(watched); button && ourDialog(button->window()))
                button->setAutoDefault(false);
            return false;
        case QEvent::KeyPress: return keyPress(watched, static_cast<QKeyEvent*>(event));
        default: return false;
        }
    }

private:
    static bool keyPress(QObject* watched, QKeyEvent* key)
    {
        const bool enter = isEnter(key);
        if (!enter && !isEscape(key))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || isStandardDialog(widget->window()))
            return false;
        if (enter && (qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget))) {
            key->accept();
            press(static_cast<QAbstractButton*>(widget));
            return true;
        }
        QDialog* dialog = ourDialog(widget);
        if (!dialog)
            return false; // on its way up from the focused widget, or a window of another kind
        key->accept();
        if (enter)
            enterInDialog(dialog);
        else
            escapeInDialog(dialog);
        return true;
    }
};

} // namespace

void installWindowKeys()
{
    static QPointer<WindowKeys> installed;
    if (installed || !qApp)
        return;
    installed = new WindowKeys(qApp);
    qApp->installEventFilter(installed);
}

void setDefaultButton(QPushButton* button)
{
    button->setProperty(kDefaultMark, true);
    button->setAutoDefault(false);
    button->setDefault(true);
}

void setCancelButton(QAbstractButton* button)
{
    button->setProperty(kCancelMark, true);
}

void setEscapeClosing(QWidget* dialog, std::function<void()> closing)
{
    if (EscapeClosing* old = escapeClosingOf(dialog))
        old->m_closing = std::move(closing);
    else
        new EscapeClosing(dialog, std::move(closing));
}

} // namespace quendle::ui
