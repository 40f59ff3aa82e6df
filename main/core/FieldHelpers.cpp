#include "main/core/FieldHelpers.h"

#include "main/core/CoreState.h"
#include "platform/config/ProgramFolder.h"
#include "platform/config/UserSettings.h"
#include "platform/db/NulText.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace quendle::core {

QString TrimBlanks(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b).toString();
}

QString strJustify(const QString& value, const QString& code, int length)
{
    QString v = TrimBlanks(value);
    if (v.size() >= length)
        return v;
    const qsizetype fill = length - v.size();
    if (code == u"Y")
        return QString(fill, u'0') + v;
    if (code == u"Z")
        return v + QString(fill, u'0');
    if (code == u"R")
        return QString(fill, u' ') + v;
    if (code == u"S")
        return v + QString(fill, u' ');
    return v;
}

int FilterDigitKey(int keyAscii)
{
    if (keyAscii == 8 || keyAscii == 13 || keyAscii == 46 || (keyAscii >= 48 && keyAscii <= 57))
        return keyAscii;
    return 0;
}

int FilterLetterKey(int keyAscii)
{
    if (keyAscii == 8 || keyAscii == 13 || keyAscii == 42 || (keyAscii >= 65 && keyAscii <= 90) ||
        (keyAscii >= 97 && keyAscii <= 122))
        return keyAscii;
    return 0;
}

QString StripLeadingZeros(QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] == u'0')
        ++n;
    text.remove(0, n);
    return text;
}

QColor ColorFromWindowsValue(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void SelectAllText(QLineEdit* box)
{
    box->setSelection(0, static_cast<int>(box->text().size()));
}

namespace {
void setFieldColors(QWidget* control, std::uint32_t back)
{
    QPalette pal = control->palette();
    const QColor bg = ColorFromWindowsValue(back);
    const QColor fg = ColorFromWindowsValue(kFieldForeColor);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::Text, fg);
    pal.setColor(QPalette::WindowText, fg);
    control->setPalette(pal);
}
} // namespace

void HighlightField(QWidget* control)
{
    setFieldColors(control, kHighlightBackColor);
}

void UnhighlightField(QWidget* control)
{
    setFieldColors(control, kNormalBackColor);
}

QPoint CenteredTopLeft(QSize area, QSize window, int offsetTop)
{
    return QPoint((area.width() - window.width()) / 2, (area.height() - window.height()) / 2 + offsetTop);
}

int PixelsToTwips(int pixels, double dotsPerInch)
{
    return static_cast<int>(std::lround(pixels * 1440.0 / dotsPerInch));
}

int TwipsToPixels(int twips, double dotsPerInch)
{
    return static_cast<int>(std::lround(twips * dotsPerInch / 1440.0));
}

namespace {
QScreen* screenOf(QWidget* w)
{
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}
} // namespace

void CenterForm(QWidget* form)
{
    if (!form)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(form);
    if (!sub)
        sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (sub && sub->mdiArea()) {
        sub->move(CenteredTopLeft(sub->mdiArea()->viewport()->size(), sub->size()));
        return;
    }
    QScreen* screen = screenOf(form);
    if (!screen)
        return;
    const double dpiX = screen->logicalDotsPerInchX();
    const double dpiY = screen->logicalDotsPerInchY();
    const CoreState& st = coreState();
    QSize screenTwips(st.giScreenWidth, st.giScreenHeight);
    if (screenTwips.isEmpty()) {
        const QSize px = screen->availableGeometry().size();
        screenTwips = QSize(PixelsToTwips(px.width(), dpiX), PixelsToTwips(px.height(), dpiY));
    }
    // A window not shown yet has its layout's size only once asked for it.
    if (!form->isVisible() && !form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    const QSize frame = form->frameGeometry().size();
    const QSize formTwips(PixelsToTwips(frame.width(), dpiX), PixelsToTwips(frame.height(), dpiY));
    const QPoint twips = CenteredTopLeft(screenTwips, formTwips, 300);
    form->move(screen->availableGeometry().topLeft() +
               QPoint(TwipsToPixels(twips.x(), dpiX), TwipsToPixels(twips.y(), dpiY)));
}

void SetTopmost(QWidget* form, bool on)
{
    form->setAttribute(Qt::WA_ShowWithoutActivating, true);
    form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    form->show();
}

void StoreScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize px = screen->geometry().size();
    coreState().giScreenWidth = PixelsToTwips(px.width(), screen->logicalDotsPerInchX());
    coreState().giScreenHeight = PixelsToTwips(px.height(), screen->logicalDotsPerInchY());
}

void StoreAppPath()
{
    coreState().gstrAppPath = config::ProgramFolder();
}

bool IsFormLoaded(const QString& formName)
{
    return ui::WindowRegistry::instance().IsFormLoaded(formName);
}

QString FindFieldName(const QStringList& fieldNames, const QString& text)
{
    for (const QString& name : fieldNames) {
        if (name.contains(text, Qt::CaseInsensitive))
            return name;
    }
    return {};
}

QString FindFieldName(const QSqlRecord& record, const QString& text)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return FindFieldName(names, text);
}

namespace {

// A horizontal dialog unit: a quarter of the font's average letter width.
double dialogUnit(const QFontMetrics& fm)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return fm.horizontalAdvance(letters) / 52.0 / 4.0;
}

// Draws item texts with their tab characters expanded at the list's tab stops (dialog units).
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(std::vector<std::int32_t> stops, bool repeat, QObject* parent)
        : QStyledItemDelegate(parent), m_stops(std::move(stops)), m_repeat(repeat)
    {
    }

    const std::vector<std::int32_t>& stops() const { return m_stops; }
    bool repeats() const { return m_repeat; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(
            opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(r, text, textOption(opt.fontMetrics));
        painter->restore();
    }

    // As wide as the text drawn at the stops: the list scrolls sideways only for what it draws.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QTextLayout drawn(opt.text, opt.font);
        drawn.setTextOption(textOption(opt.fontMetrics));
        drawn.beginLayout();
        const QTextLine line = drawn.createLine();
        drawn.endLayout();
        // The style's box around one letter, widened by what the text needs beyond it.
        opt.text = QStringLiteral("X");
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
        size.rwidth() += int(std::ceil(line.naturalTextWidth())) - opt.fontMetrics.horizontalAdvance(opt.text) + 4;
        return size;
    }

private:
    QTextOption textOption(const QFontMetrics& fm) const
    {
        const double unit = dialogUnit(fm);
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        to.setWrapMode(QTextOption::NoWrap);
        if (m_repeat) {
            if (!m_stops.empty() && m_stops.front() > 0)
                to.setTabStopDistance(m_stops.front() * unit);
        } else {
            QList<qreal> positions;
            for (std::int32_t s : m_stops)
                positions << s * unit;
            to.setTabArray(positions);
        }
        return to;
    }

    std::vector<std::int32_t> m_stops;
    bool m_repeat;
};

// The delegate's text starts this far right of an item's left edge.
int textInset(const QListWidget* list)
{
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.rect = QRect(0, 0, 400, opt.fontMetrics.height() + 4);
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.text = QStringLiteral("X");
    QStyle* style = list->style();
    return style->subElementRect(QStyle::SE_ItemViewItemText, &opt, list).left() + 2;
}

class ColumnTitles : public QWidget {
public:
    ColumnTitles(QListWidget* list, QStringList titles, QWidget* parent)
        : QWidget(parent), m_list(list), m_titles(std::move(titles))
    {
        setObjectName(QStringLiteral("ColumnTitles"));
        setMinimumHeight(fontMetrics().height() + 2);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_list)
            return;
        const std::vector<int> at = ListColumnPositions(m_list, int(m_titles.size()));
        const int origin = m_list->viewport()->mapTo(window(), QPoint()).x() - mapTo(window(), QPoint()).x();
        QPainter painter(this);
        for (int k = 0; k < m_titles.size(); ++k)
            painter.drawText(QRect(origin + at[std::size_t(k)], 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                             m_titles[k]);
    }

private:
    QPointer<QListWidget> m_list;
    QStringList m_titles;
};

void drawWithTabStops(QListWidget* list, std::vector<std::int32_t> stops, bool repeat)
{
    QAbstractItemDelegate* old = list->itemDelegate();
    list->setItemDelegate(new TabStopDelegate(std::move(stops), repeat, list));
    if (old && old->parent() == list && dynamic_cast<TabStopDelegate*>(old))
        old->deleteLater();
}

void installTabStops(QListWidget* list, std::vector<std::int32_t> stops, bool repeat)
{
    list->clear();
    drawWithTabStops(list, std::move(stops), repeat);
}

// The least tab stop in dialog units, `least` at the least, that lies clear to the right of each
// of texts as the list draws them.
std::int32_t tabStopPast(const QListWidget* list, const QStringList& texts, std::int32_t least)
{
    const QFontMetrics fm = list->fontMetrics();
    const double unit = dialogUnit(fm);
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, fm.horizontalAdvance(text));
    // A text reaching the stop would push its tab on to the next one: one letter's room is left.
    constexpr std::int32_t kGap = 4;
    return std::max(least, std::int32_t(std::ceil(widest / unit)) + kGap);
}

} // namespace

void SetListTabStops(QListWidget* list, const std::vector<std::int32_t>& stops)
{
    std::vector<std::int32_t> handed(stops.begin(), stops.empty() ? stops.end() : stops.end() - 1);
    // One stop handed over repeats at every multiple, as a single stop always does.
    const bool repeat = handed.size() == 1;
    installTabStops(list, std::move(handed), repeat);
}

void AlignListColumn(QListWidget* list, std::int32_t least)
{
    QStringList firsts;
    for (int i = 0; i < list->count(); ++i)
        firsts << list->item(i)->text().section(u'\t', 0, 0);
    drawWithTabStops(list, {tabStopPast(list, firsts, least)}, true);
}

std::vector<int> ListColumnPositions(const QListWidget* list, int count)
{
    const int inset = textInset(list);
    const auto* delegate = dynamic_cast<const TabStopDelegate*>(list->itemDelegate());
    const double unit = dialogUnit(list->fontMetrics());
    // Past the given stops the text layout's own default stops apply.
    const double fallback = QTextOption().tabStopDistance();
    const std::vector<std::int32_t> stops = delegate ? delegate->stops() : std::vector<std::int32_t>{};
    const bool repeats = delegate && delegate->repeats();
    std::vector<int> at;
    double x = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0 && repeats && !stops.empty() && stops.front() > 0)
            x = k * stops.front() * unit;
        else if (k > 0 && !repeats && std::size_t(k) <= stops.size())
            x = stops[std::size_t(k - 1)] * unit;
        else if (k > 0)
            x = (std::floor(x / fallback) + 1) * fallback;
        at.push_back(inset + int(std::lround(x)));
    }
    return at;
}

QWidget* ListColumnTitles(QListWidget* list, const QStringList& titles, QWidget* parent)
{
    return new ColumnTitles(list, titles, parent);
}

void SetListTabStop(QListWidget* list, std::int32_t stop)
{
    installTabStops(list, {stop}, true);
}

void ShowSystemLocked(ui::Prompter& prompter)
{
    prompter.msgBox(QString::fromUtf16(kSystemLockedText), ui::Buttons::OK, ui::Icon::Critical,
                    QStringLiteral("Database Operation"));
}

bool AcceptsQueryText(ui::Prompter& prompter, const QString& title, std::initializer_list<QString> texts)
{
    for (const QString& text : texts) {
        if (db::holdsNul(text)) {
            prompter.msgBox(db::nulTextRefusal(), ui::Buttons::OK, ui::Icon::Exclamation, title);
            return false;
        }
    }
    return true;
}

int ReturnNoChoice(QListWidget*)
{
    return 0;
}

bool StartProcess(const process::Command& command)
{
    return process::StartDetached(command);
}

bool RunNotepad(const QString& filePath)
{
    return StartProcess(process::TextEditorCommand(config::userSettings(), filePath));
}

} // namespace quendle::core
