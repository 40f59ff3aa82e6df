#pragma once

#include "platform/process/Process.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <vector>

class QLineEdit;
class QListWidget;
class QSqlRecord;
class QWidget;

namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// Drops leading and trailing blanks (spaces only, as the program's trimming does).
QString TrimBlanks(QStringView text);

// Trims value and fills it out to length by a justification code: "Y" zeros on the left,
// "Z" zeros on the right, "R" blanks on the left, "S" blanks on the right (upper case only).
// Any other code, a length of 0 or less, or a value already that long leaves it trimmed and whole.
QString strJustify(const QString& value, const QString& code, int length);

// Key filters: the key code, or 0 to swallow it.
int FilterDigitKey(int keyAscii);   // backspace, Enter, full stop, digits
int FilterLetterKey(int keyAscii);  // backspace, Enter, asterisk, letters A-Z and a-z

// Drops every leading "0": "0007" gives "7", "000" an empty text. Changes text in place and returns it.
QString StripLeadingZeros(QString& text);

// Colours of the field that has the focus (Windows colour values: blue, green, red).
inline constexpr std::uint32_t kHighlightBackColor = 65535;   // yellow
inline constexpr std::uint32_t kNormalBackColor = 16777215;   // white
inline constexpr std::uint32_t kFieldForeColor = 0;           // black
QColor ColorFromWindowsValue(std::uint32_t value);

void SelectAllText(QLineEdit* box);
void HighlightField(QWidget* control);
void UnhighlightField(QWidget* control);

// Where a window of size window goes when centred in area, offsetTop lower (integer halves,
// truncated toward zero).
QPoint CenteredTopLeft(QSize area, QSize window, int offsetTop = 0);
// Centres a window: an MDI child in its MDI area, any other window on the screen 300 twips lower.
void CenterForm(QWidget* form);
void SetTopmost(QWidget* form, bool on);

// Twips, the unit of the kept screen size: 1440 per inch.
int PixelsToTwips(int pixels, double dotsPerInch);
int TwipsToPixels(int twips, double dotsPerInch);
// Keeps the screen's size in twips (giScreenHeight, giScreenWidth).
void StoreScreenSize();
// Keeps the program folder (gstrAppPath).
void StoreAppPath();

bool IsFormLoaded(const QString& formName);

// The first field whose name contains text (any letter case), as the source spells it; empty when none.
QString FindFieldName(const QStringList& fieldNames, const QString& text);
QString FindFieldName(const QSqlRecord& record, const QString& text);

// The first data-dictionary index, 1 to FieldCount(), whose ItemNumber equals itemNumber; 0 when none.
template <class Dictionary>
int FindItemIndex(const Dictionary& info, int itemNumber)
{
    const int count = static_cast<int>(info.FieldCount());
    for (int i = 1; i <= count; ++i) {
        if (static_cast<int>(info.ItemNumber(i)) == itemNumber)
            return i;
    }
    return 0;
}

// Tab stops of a list box in dialog units. SetListTabStops hands over all but the last value
// (the callers pass a spare last element); SetListTabStop sets one stop repeated at every
// multiple. Both empty the list first.
void SetListTabStops(QListWidget* list, const std::vector<std::int32_t>& stops);
void SetListTabStop(QListWidget* list, std::int32_t stop);
// Lines up what follows the first tab of the list's entries (a code after a name) in one column:
// one tab stop at `least` dialog units, or clear to the right of the widest text before a first
// tab. Keeps the entries; called again after entries are added.
void AlignListColumn(QListWidget* list, std::int32_t least);
// Where the list draws the text of each of its first `count` tab-separated columns, in pixels
// from the left of its viewport (the list's own font and tab stops).
std::vector<int> ListColumnPositions(const QListWidget* list, int count);
// A row of column titles to stand over the list: each title starts where the list draws that
// column, whatever tab stops the list is given later.
QWidget* ListColumnTitles(QListWidget* list, const QStringList& titles, QWidget* parent);

// "System is currently locked by another user.  Please try again." titled "Database Operation".
void ShowSystemLocked(ui::Prompter& prompter);
inline constexpr char16_t kSystemLockedText[] = u"System is currently locked by another user.  Please try again.";

// Texts typed into boxes that reach a query: one holding a NUL character is refused with a
// message titled title before any query is made. True when none holds one.
bool AcceptsQueryText(ui::Prompter& prompter, const QString& title, std::initializer_list<QString> texts);

int ReturnNoChoice(QListWidget* list);

// Starts a program without waiting (never through a shell); false when it could not start.
bool StartProcess(const process::Command& command);

// Opens the file (empty: nothing) in the configured text editor, without waiting and without
// touching the clipboard; false when no editor could be started.
bool RunNotepad(const QString& filePath);

} // namespace quendle::core
