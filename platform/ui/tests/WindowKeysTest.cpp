/*
 * Tests the window-wide key handling set up by installWindowKeys. Enter presses a marked default
 * button. Escape presses a marked cancel button, runs a window's escape closing, or closes the
 * window through its close box. A parameterized table builds one KeyDialog per case, applies one
 * marking, places the focus and sends one key to the window handle, then checks which buttons
 * fired, whether the window hid, how many Enters the box took, and that only a marked default
 * shows as default. Separate tests cover a disabled or hidden default, a button focused late, a
 * plain widget window and a QMessageBox.
 */
#include "platform/ui/WindowKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle::ui;

namespace {

// A dialog with a box, a list and three buttons; it counts the presses of each button, the
// box's own Enter, and its close events.
class KeyDialog : public QDialog {
public:
    // The dialog has no parent, and the caller's flags decide whether it gets a close box.
    explicit KeyDialog(Qt::WindowFlags flags = {}) : QDialog(nullptr, flags)
    {
        box = new QLineEdit(this);
        list = new QListWidget(this);
        // Two items, so setCurrentRow(1) in the test selects a real row.
        list->addItems({"Alpha", "Bravo"});
        first = new QPushButton("&First", this);
        second = new QPushButton("&Second", this);
        cancel = new QPushButton("&Cancel", this);
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{box, list, first, second, cancel})
            layout->addWidget(w);
        // Each press appends its name and a space so the order is kept, e.g. First then Second
        // gives "first second ".
        connect(first, &QPushButton::clicked, this, [this] { pressed += "first "; });
        connect(second, &QPushButton::clicked, this, [this] { pressed += "second "; });
        connect(cancel, &QPushButton::clicked, this, [this] { pressed += "cancel "; });
        // Counted apart from the buttons, so a case can show the box still got its Enter when a
        // default fired too.
        connect(box, &QLineEdit::returnPressed, this, [this] { ++boxEnters; });
    }
    QLineEdit* box;
    QListWidget* list;
    QPushButton* first;
    QPushButton* second;
    QPushButton* cancel;
    QString pressed;
    int boxEnters = 0;
    int closeEvents = 0;

protected:
    // Counted before the base handler runs, so the dialog still closes as it normally would.
    void closeEvent(QCloseEvent* event) override
    {
        ++closeEvents;
        QDialog::closeEvent(event);
    }
};

enum class Focus { Box, List, First };
// The single marking a case applies before the dialog is shown.
enum class Marks { None, DefaultSecond, CancelButton, EscapeClosing, EscapeNothing };

struct KeyCase {
    const char* name;
    Marks marks;
    // False builds the dialog with flags that leave out the close button hint.
    bool closeBox;
    Focus focus;
    Qt::Key key;
    const char* pressed; // the buttons pressed, in order
    bool closed;         // the window closed through its closing
    // The number of returnPressed signals the box is expected to emit.
    int boxEnters;
};

class WindowKeysTable : public testing::TestWithParam<KeyCase> {
protected:
    // Runs before every table case, so each dialog is built with the key handling in place.
    void SetUp() override { installWindowKeys(); }
};

} // namespace

TEST_P(WindowKeysTable, EnterAndEscapeDoWhatTheWindowNames)
{
    const KeyCase& c = GetParam();
    // Dialog, CustomizeWindowHint and WindowTitleHint without WindowCloseButtonHint give a title
    // bar with no close box.
    KeyDialog d(c.closeBox ? Qt::WindowFlags{} : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    int escapeClosings = 0;
    switch (c.marks) {
    case Marks::None: break;
    case Marks::DefaultSecond: setDefaultButton(d.second); break;
    case Marks::CancelButton: setCancelButton(d.cancel); break;
    case Marks::EscapeClosing:
        setEscapeClosing(&d, [&] {
            ++escapeClosings;
            d.reject();
        });
        break;
    // An empty closing means Escape does nothing, even though the window has a close box.
    case Marks::EscapeNothing: setEscapeClosing(&d, {}); break;
    }
    // The window is shown first, so windowHandle() exists for the key and the focus can land.
    d.show();
    QWidget* focus = d.first;
    if (c.focus == Focus::Box)
        focus = d.box;
    else if (c.focus == Focus::List)
        focus = d.list;
    focus->setFocus();
    // The box gets "ab" typed into it and the list gets "Bravo" selected, so Enter meets a widget
    // that holds real content.
    if (c.focus == Focus::Box)
        QTest::keyClicks(d.box, "ab");
    else if (c.focus == Focus::List)
        d.list->setCurrentRow(1);
    // Sent to the window handle, so the key takes the application's normal path rather than going
    // straight to the focused widget.
    QTest::keyClick(d.windowHandle(), c.key);

    EXPECT_EQ(d.pressed, QString::fromLatin1(c.pressed));
    EXPECT_EQ(!d.isVisible(), c.closed);
    EXPECT_EQ(d.boxEnters, c.boxEnters);
    // An escape closing is checked by its own counter; any other closing must have gone through
    // exactly one close event.
    if (c.marks == Marks::EscapeClosing && c.key == Qt::Key_Escape) {
        EXPECT_EQ(escapeClosings, 1);
    } else if (c.closed) {
        EXPECT_EQ(d.closeEvents, 1); // through the close box's own closing
    }
    // No button may become default through focus or through the dialog; only the marked second
    // one, and only in DefaultSecond cases.
    for (QPushButton* b : {d.first, d.second, d.cancel})
        EXPECT_EQ(b->isDefault(), c.marks == Marks::DefaultSecond && b == d.second) << b->text().toStdString();
}

// Each row gives the name, marking, close box, focus, key, expected presses, closed state and box
// Enters; e.g. EnterInABoxPressesTheDefault expects "second " and still one box Enter.
const KeyCase kKeyCases[] = {
    // No default: Enter in a box or a list presses nothing; the box still takes its Enter.
    {"EnterInABoxWithoutDefault", Marks::None, true, Focus::Box, Qt::Key_Return, "", false, 1},
    {"KeypadEnterInABoxWithoutDefault", Marks::None, true, Focus::Box, Qt::Key_Enter, "", false, 1},
    {"EnterInAListWithoutDefault", Marks::None, true, Focus::List, Qt::Key_Return, "", false, 0},
    {"EnterOnAFocusedButton", Marks::None, true, Focus::First, Qt::Key_Return, "first ", false, 0},
    {"SpaceOnAFocusedButton", Marks::None, true, Focus::First, Qt::Key_Space, "first ", false, 0},
    // The default marked: Enter presses it, unless another button has the focus.
    {"EnterInABoxPressesTheDefault", Marks::DefaultSecond, true, Focus::Box, Qt::Key_Return, "second ", false, 1},
    {"EnterInAListPressesTheDefault", Marks::DefaultSecond, true, Focus::List, Qt::Key_Return, "second ", false, 0},
    {"EnterOnAnotherButtonPressesThatOne", Marks::DefaultSecond, true, Focus::First, Qt::Key_Return, "first ", false,
     0},
    // Escape: the cancel button, else the window's closing, else nothing.
    {"EscapePressesTheCancelButton", Marks::CancelButton, true, Focus::Box, Qt::Key_Escape, "cancel ", false, 0},
    {"EscapeClosesThroughTheCloseBox", Marks::None, true, Focus::List, Qt::Key_Escape, "", true, 0},
    {"EscapeOnAButtonClosesThroughTheCloseBox", Marks::None, true, Focus::First, Qt::Key_Escape, "", true, 0},
    {"EscapeRunsTheWindowsClosing", Marks::EscapeClosing, true, Focus::Box, Qt::Key_Escape, "", true, 0},
    {"EscapeLeftToNothing", Marks::EscapeNothing, true, Focus::Box, Qt::Key_Escape, "", false, 0},
    {"EscapeWithoutACloseBox", Marks::None, false, Focus::Box, Qt::Key_Escape, "", false, 0},
    {"EscapeWithoutACloseBoxStillPressesTheCancel", Marks::CancelButton, false, Focus::Box, Qt::Key_Escape, "cancel ",
     false, 0},
};

// The row name becomes the test name, so every name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Keys, WindowKeysTable, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(WindowKeys, ADefaultDisabledOrHiddenIsNotPressedAndNoOtherIs)
{
    installWindowKeys();
    KeyDialog d;
    setDefaultButton(d.second);
    d.show();
    d.box->setFocus();
    // The default is disabled and then hidden; neither Enter may press it, and First must not be
    // pressed in its place.
    d.second->setEnabled(false);
    QTest::keyClick(d.windowHandle(), Qt::Key_Return);
    d.second->setEnabled(true);
    d.second->hide();
    QTest::keyClick(d.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(d.pressed, QString());
    EXPECT_TRUE(d.isVisible());
}

TEST(WindowKeys, AButtonThatTakesTheFocusLaterBecomesNoDefault)
{
    installWindowKeys();
    KeyDialog d;
    d.show();
    // Added after show, focused, then left; the focus alone must not make it default.
    auto* late = new QPushButton("&Late", &d);
    d.layout()->addWidget(late);
    late->show();
    late->setFocus();
    d.box->setFocus();
    QTest::keyClick(d.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(late->isDefault());
    EXPECT_EQ(d.pressed, QString());
}

TEST(WindowKeys, AWindowThatIsNoDialogTakesEnterOnItsButtonsAndNoEscape)
{
    installWindowKeys();
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* tool = new QToolButton(&window);
    // A tool button takes no keyboard focus by default, so StrongFocus is needed for it to be
    // focused and receive Enter.
    tool->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    layout->addWidget(tool);
    int clicks = 0;
    QObject::connect(tool, &QToolButton::clicked, [&] { ++clicks; });
    window.show();
    tool->setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    box->setFocus();
    // In a plain window the box's Enter and the Escape key press nothing, and the window stays
    // open.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(window.isVisible());
}

TEST(WindowKeys, AMessageBoxKeepsItsOwnDefaultAndEscapeAnswers)
{
    installWindowKeys();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QMessageBox box(QMessageBox::Question, "Quendle", "Save?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::Cancel);
        // exec() blocks, so the key is sent from a zero timer once its loop runs; a fresh box is
        // built for each key.
        QTimer::singleShot(0, &box, [&] { QTest::keyClick(box.windowHandle(), key); });
        EXPECT_EQ(box.exec(), key == Qt::Key_Return ? QMessageBox::No : QMessageBox::Cancel);
    }
}
