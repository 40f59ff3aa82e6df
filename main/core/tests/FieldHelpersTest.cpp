/*
 * Exercises the small field and form helpers: text padding, key filtering, zero stripping, name
 * and item lookup, window centring, field colours, the window registry lookup, list tab stops,
 * canned messages and starting a text editor. The pure helpers are checked with tables of input
 * and expected output. The widget helpers build real Qt widgets, some shown on screen, and read
 * back positions, palettes or scroll ranges. RunNotepad is checked end to end. A shell script
 * configured as the editor records the argument it receives, through a UserSettings installed for
 * the test and detached at its end.
 */
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "platform/config/UserSettings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/ListColumns.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

TEST(strJustify, PadsByTheJustificationCode)
{
    // One padding case: the value, the justification code, the target length, and the exact
    // expected result.
    struct Case {
        const char* value;
        const char* code;
        int length;
        const char* expected;
    };
    // Y pads with zeros on the left, Z with zeros on the right, R with blanks on the left and S
    // with blanks on the right, all after trimming, so " 7 " with Y and length 3 gives 007. Text
    // already at or over the length, a lower-case or unknown code, or a length of zero or less
    // leaves the value trimmed but otherwise unchanged.
    const Case cases[] = {
        {"12345", "Y", 10, "0000012345"}, {"12345", "Z", 10, "1234500000"}, {"12345", "R", 10, "     12345"},
        {"12345", "S", 10, "12345     "}, {"  ab ", "S", 4, "ab  "}, {" 7 ", "Y", 3, "007"},
        {"123456", "Y", 4, "123456"}, {"123456", "y", 10, "123456"}, {"123456", "L", 10, "123456"},
        {"20030515", "D", 10, "20030515"}, {" x ", "Y", 0, "x"}, {" x ", "S", -3, "x"}, {"", "Y", 3, "000"},
        {"", "", 5, ""}, {"abc", "Y", 3, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strJustify(c.value, c.code, c.length), QString(c.expected))
            << "'" << c.value << "' " << c.code << " " << c.length;
}

TEST(KeyFilters, KeepOnlyTheirKeys)
{
    struct Case {
        int key;
        int digit;
        int letter;
    };
    // Each row gives a key code and what the digit and letter filters must return for it; zero
    // means the key is swallowed. 8 and 13 pass both filters. The digit filter also passes 46 and
    // 48 to 57. The letter filter also passes 42, 65 to 90 and 97 to 122.
    const Case cases[] = {
        {8, 8, 8}, {13, 13, 13}, {46, 46, 0}, {48, 48, 0}, {49, 49, 0}, {57, 57, 0}, {45, 0, 0}, {42, 0, 42},
        {32, 0, 0}, {65, 0, 65}, {90, 0, 90}, {97, 0, 97}, {122, 0, 122}, {64, 0, 0}, {91, 0, 0}, {123, 0, 0},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterDigitKey(c.key), c.digit) << c.key;
        EXPECT_EQ(FilterLetterKey(c.key), c.letter) << c.key;
    }
}

TEST(StripLeadingZeros, DropsEveryLeadingZero)
{
    // Only zeros at the very start are removed: a leading blank stops the stripping, and an
    // all-zero string becomes empty.
    const std::pair<const char*, const char*> cases[] = {{"0007", "7"}, {"000", ""}, {"100", "100"}, {"", ""},
                                                         {"0a0", "a0"}, {" 01", " 01"}};
    for (const auto& [in, out] : cases) {
        QString t = in;
        EXPECT_EQ(StripLeadingZeros(t), QString(out));
        EXPECT_EQ(t, QString(out)); // changed in place
    }
}

TEST(FindFieldName, FirstFieldContainingTheTextInAnyCase)
{
    // Matching is a case-insensitive substring test, and the first field in list order wins, so
    // FieldName is found before Name; no match gives an empty string.
    EXPECT_EQ(FindFieldName(QStringList{"ID", "FieldName", "Name"}, "name"), "FieldName");
    EXPECT_EQ(FindFieldName(QStringList{"ID", "BxAbstractDefault"}, "CSCALCULATION"), "");
    // The same lookup over a QSqlRecord's field names.
    QSqlRecord rec;
    rec.append(QSqlField("ConfigName"));
    rec.append(QSqlField("CSCalculation_Flag"));
    EXPECT_EQ(FindFieldName(rec, "cscalculation"), "CSCalculation_Flag");
}

namespace {
// Gives FindItemIndex only the two members it calls: a count, and a one-based lookup whose at()
// throws for any index outside 1..count.
struct FakeDictionary {
    std::vector<int> items;
    int FieldCount() const { return static_cast<int>(items.size()); }
    int ItemNumber(int index) const { return items.at(index - 1); }
};
} // namespace

TEST(FindItemIndex, FirstIndexWithTheItemNumber)
{
    // 380 sits at positions 2 and 4, and the first is expected; indexes are one-based, so 0 means
    // not found, including for an empty dictionary.
    FakeDictionary d{{10, 380, 20, 380}};
    EXPECT_EQ(FindItemIndex(d, 380), 2);
    EXPECT_EQ(FindItemIndex(d, 10), 1);
    EXPECT_EQ(FindItemIndex(d, 9999), 0);
    EXPECT_EQ(FindItemIndex(FakeDictionary{}, 10), 0);
}

TEST(CenterForm, CentresInHalvesTruncatedAndNonMdiWindowsSit300TwipsLower)
{
    // Halves are truncated: (1000 - 301) / 2 = 349 and (800 - 201) / 2 = 299.
    EXPECT_EQ(CenteredTopLeft(QSize(1000, 800), QSize(301, 201)), QPoint(349, 299));
    EXPECT_EQ(CenteredTopLeft(QSize(100, 100), QSize(301, 101)), QPoint(-100, 0)); // toward zero
    // a window of the screen's own height: top at 300 twips
    EXPECT_EQ(CenteredTopLeft(QSize(15360, 11520), QSize(6000, 11520), 300), QPoint(4680, 300));
    // At 96 dots per inch a pixel is 15 twips, so 1024 × 15 = 15360 and 300 / 15 = 20.
    EXPECT_EQ(PixelsToTwips(1024, 96), 15360);
    EXPECT_EQ(TwipsToPixels(300, 96), 20);
}

TEST(CenterForm, MdiChildIsCentredInTheMdiArea)
{
    QMdiArea area;
    area.resize(800, 600);
    // The area is shown so its viewport has a real size to centre against.
    area.show();
    auto* child = new QWidget;
    QMdiSubWindow* sub = area.addSubWindow(child);
    sub->resize(200, 100);
    sub->show();
    CenterForm(child);
    const QSize inner = area.viewport()->size();
    // Centred inside the viewport rather than the whole area.
    EXPECT_EQ(sub->pos(), QPoint((inner.width() - 200) / 2, (inner.height() - 100) / 2));
}

TEST(CenterForm, ADialogNotYetShownIsCentredAtItsLayoutsSize)
{
    // Never shown, so the size CenterForm works with must come from the layout, which holds a
    // child of at least 420 by 380.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* big = new QWidget(&dialog);
    big->setMinimumSize(420, 380);
    layout->addWidget(big);
    CenterForm(&dialog);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = dialog.frameGeometry().size();
    EXPECT_GE(size.width(), 420);
    // Centred across; the top sits 300 twips lower than centre.
    const int lower = TwipsToPixels(300, QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    // Two pixels of tolerance absorb the rounding between twips and pixels.
    EXPECT_NEAR(dialog.x() - screen.x(), (screen.width() - size.width()) / 2, 2);
    EXPECT_NEAR(dialog.y() - screen.y(), (screen.height() - size.height()) / 2 + lower, 2);
}

TEST(FieldHighlight, YellowWithFocusWhiteWithout)
{
    QLineEdit box;
    // Highlighting sets a yellow base with black text; unhighlighting goes back to a white base.
    HighlightField(&box);
    EXPECT_EQ(box.palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(box.palette().color(QPalette::Text), QColor(0, 0, 0));
    UnhighlightField(&box);
    EXPECT_EQ(box.palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(ColorFromWindowsValue(0x0000FF), QColor(255, 0, 0)); // blue-green-red order

    // SelectAllText selects the whole contents, read back through selectedText.
    box.setText("0000012345");
    SelectAllText(&box);
    EXPECT_EQ(box.selectedText(), "0000012345");
}

TEST(IsFormLoaded, AsksTheProgramsWindowRegistry)
{
    QWidget zur;
    // The registry matches names without regard to case and also answers for each alias given when
    // the window is added; removing the widget removes its aliases as well.
    ui::WindowRegistry::instance().add(&zur, "frmZUR", {"frmICU"});
    EXPECT_TRUE(IsFormLoaded("frmicu"));
    EXPECT_TRUE(IsFormLoaded("FRMZUR"));
    ui::WindowRegistry::instance().remove(&zur);
    EXPECT_FALSE(IsFormLoaded("frmicu"));
}

TEST(ListTabStops, EmptyTheListAndHandOverAllButTheSpareLastStop)
{
    QListWidget list;
    list.addItem("old");
    // Setting the stops, whether several or one, empties the list, so entries must be added after
    // the stops are set.
    SetListTabStops(&list, {28, 128, 0});
    EXPECT_EQ(list.count(), 0);
    list.addItem("CASE\t000123\tQX1");
    SetListTabStop(&list, 100);
    EXPECT_EQ(list.count(), 0);
    list.addItem("SMITH, JOHN\tAB1");
    list.resize(300, 100);
    list.show();
    list.grab(); // paints through the tab-stop delegate
}

// A list scrolls sideways only for what it draws: an entry is as wide as its text at the stops,
// though a tab at the text layout's own stops would reach much further.
TEST(ListTabStops, AnAlignedListScrollsOnlyForWhatItDraws)
{
    // Without the aligned column, a tab in the long first entry would reach far to the right at
    // the text layout's own stops.
    QListWidget list;
    list.addItems({"MAXIMILIAN-WOLFGANG, WWWW\tAMW", "AL, A\tAAL"});
    AlignListColumn(&list, 100);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.resize(600, 100);
    list.show();
    int right = 0;
    // codeRight is the right edge of each entry's drawn code; the widest of them is kept.
    for (const testsupport::DrawnEntry& d : testsupport::DrawnEntries(&list))
        right = std::max(right, d.codeRight);
    ASSERT_GT(right, 0);
    // The viewport a little wider than the drawing: nothing to scroll to.
    list.resize(list.width() - list.viewport()->width() + right + 12, 100);
    // Lets the list lay itself out again after the resize before the scroll range is read.
    QApplication::processEvents();
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
}

TEST(Messages, SystemLocked)
{
    // The scripted prompter keeps each message it is asked to show, so text, title, icon and
    // buttons can be read back.
    ui::ScriptedPrompter p;
    ShowSystemLocked(p);
    ASSERT_EQ(p.messages().size(), 1u);
    EXPECT_EQ(p.lastMessage().text(), "System is currently locked by another user.  Please try again.");
    EXPECT_EQ(p.lastMessage().title(), "Database Operation");
    EXPECT_EQ(p.lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(p.lastMessage().buttons(), ui::Buttons::OK);
    // ReturnNoChoice with a null argument gives 0.
    EXPECT_EQ(ReturnNoChoice(nullptr), 0);
}

TEST(RunNotepad, StartsTheConfiguredEditorWithThePathAsOneArgument)
{
    QTemporaryDir dir;
    // The settings live in an ini file inside the temporary directory and are installed
    // process-wide for RunNotepad to read.
    auto settings = std::make_shared<config::UserSettings>(dir.filePath("s.ini"));
    config::setUserSettings(settings);
    const QString marker = dir.filePath("started");
    // an "editor" that records its argument; the script's path has a blank, the file's a semicolon
    const QString script = dir.filePath("my editor.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its first argument to a side file and then renames it to the marker,
        // so the marker appears only when complete and the polling below never reads it half
        // written.
        f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" '" + marker.toUtf8() + "'\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The editor path is quoted because it contains a blank; the file name holds a semicolon, and
    // the check below expects it to arrive as one intact argument.
    settings->SaveSetting("Programs", "TextEditor", "\"" + script + "\"");
    const QString file = dir.filePath("my report;1.txt");
    EXPECT_TRUE(RunNotepad(file));
    // Polls up to 2000 times at 10 ms each, about 20 seconds, for the script to leave its marker.
    for (int i = 0; i < 2000 && !QFile::exists(marker); ++i)
        QThread::msleep(10);
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), file);

    // An editor that cannot be started makes RunNotepad return false.
    settings->SaveSetting("Programs", "TextEditor", "/nonexistent/editor");
    EXPECT_FALSE(RunNotepad(""));
    // Detaching the settings stops later tests from reading an ini file whose directory is about
    // to be removed.
    config::setUserSettings(nullptr);
}
