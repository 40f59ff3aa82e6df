/*
 * Holds the Text window's logic: three fixed tabs of entries, each a caption with an item number,
 * one entry shown at a time. Selecting an entry finds the item's long-text position, reads its
 * length and its text through the buffer callback, and computes the gauge. Edits go back into the
 * buffer through leaveText only in the editable modes, and markTextFields stars the entries and
 * captions whose slots hold text. Save joins the text fields into remarks; close asks first when
 * something changed.
 */
#include "main/case_editor/frmTextModel.h"

#include "main/case_editor/CaseEditorState.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/ui/Prompter.h"

#include <cmath>
#include <utility>

namespace quendle::case_editor {

namespace {
struct Entry {
    const char16_t* text;
    int item;
};
const std::array<std::vector<Entry>, 3>& tabEntries()
{
    static const std::array<std::vector<Entry>, 3> tabs{
        std::vector<Entry>{{u"PE", 2520},
                           {u"X-Ray / Scan", 2530},
                           {u"Scopes", 2540},
                           {u"Lab Tests", 2550},
                           {u"OP", 2560},
                           {u"Path", 2570},
                           {u"Primary Site Title", 2580},
                           {u"Histology Title", 2590},
                           {u"Staging", 2600}},
        std::vector<Entry>{{u"Surgery", 2610},
                           {u"Radiation (Beam)", 2620},
                           {u"Radiation (Other)", 2630},
                           {u"Chemo", 2640},
                           {u"Hormone", 2650},
                           {u"BRM", 2660},
                           {u"Other", 2670}},
        std::vector<Entry>{{u"Remarks", 2680}, {u"Place of Diagnosis", 2690}, {u"Local-use Text", 9999}}};
    return tabs;
}
const QString kStar = QStringLiteral("*");
} // namespace

// The buffer is a callable, read afresh at each use, so it follows whatever buffer the caller
// holds at that moment; every tab caption starts without a star.
TextWindowModel::TextWindowModel(const dataobjects::NAACCRInfo& info, TextMode mode,
                                 std::function<dataobjects::TextItems*()> buffer, QString dialogText)
    : m_info(info), m_mode(mode), m_buffer(std::move(buffer)), m_dialogText(std::move(dialogText))
{
    for (int t = 0; t < 3; ++t)
        m_tabCaptions[t] = plainTabCaptions()[t];
}

const QStringList& TextWindowModel::plainTabCaptions()
{
    static const QStringList captions{QStringLiteral("Text &Dx"), QStringLiteral("Text &Rx"), QStringLiteral("Text &Misc")};
    return captions;
}

int TextWindowModel::gaugePercent(int length, int itemLength)
{
    // A length of zero or less gives 0 instead of dividing by zero. Example: 6 characters of a
    // 400-character item give 1.5, rounded to 2; 10 of 400 give 2.5, also rounded to 2.
    if (itemLength <= 0)
        return 0;
    // Halves go to the even neighbour (the default rounding mode).
    return static_cast<int>(std::nearbyint(100.0 * length / itemLength));
}

// The long-text position of an item: the first index whose prompt kind is "X"; 0 when none.
int TextWindowModel::textPosition(int item) const
{
    for (int p = 1; p <= m_info.FieldCount(); ++p)
        if (m_info.PromptKind(p) == QLatin1String("X") && m_info.ItemNumber(p) == item)
            return p;
    return 0;
}

void TextWindowModel::activate()
{
    // Each showTab re-marks that tab's caption, so all three captions show stars for text held at
    // opening; the last pass leaves the first tab shown.
    for (int t : {0, 1, 2, 0})
        showTab(t);
}

void TextWindowModel::showTab(int tab)
{
    if (tab < 0 || tab > 2)
        return;
    m_tab = tab;
    // Reset to plain so that markTextFields stars the caption again only while one of its items
    // still holds text.
    m_tabCaptions[tab] = plainTabCaptions()[tab];
    m_entries.clear();
    m_items.clear();
    for (const Entry& e : tabEntries()[tab]) {
        m_entries << QString::fromUtf16(e.text);
        m_items << e.item;
    }
    selectEntry(0);
    markTextFields(tab);
}

void TextWindowModel::selectEntry(int row)
{
    // Out-of-range rows, such as the -1 a cleared list reports, keep the previous selection.
    if (row < 0 || row >= m_items.size())
        return;
    m_selected = row;
    m_textItem = m_items[row];
    const int p = textPosition(m_textItem);
    m_gauge = 0;
    if (p == 0 || p > dataobjects::NAACCRInfo::MaxTextFields) {
        // An item without a long-text slot shows an empty, locked box.
        m_itemLength = 0;
        m_boxText.clear();
        m_locked = true;
        return;
    }
    m_itemLength = m_info.FieldLength(p);
    if (m_itemLength == 0) {
        m_boxText.clear();
        m_locked = true;
        return;
    }
    m_locked = !editable();
    const dataobjects::TextItems* buffer = m_buffer ? m_buffer() : nullptr;
    m_boxText = buffer ? (*buffer)[p] : QString();
    if (!m_boxText.isEmpty())
        m_gauge = gaugePercent(static_cast<int>(m_boxText.size()), m_itemLength);
}

bool TextWindowModel::acceptKey(QChar key, const QString& boxText)
{
    // Return is always discarded, as is every key in the viewing modes.
    if (!editable() || key == QChar(13))
        return false;
    const int p = m_info.IndexOfItem(m_textItem);
    // The length check applies only when the item is among the text fields; any other item accepts
    // every key. Surrounding blanks don't count: with a length of 10, a box holding 11 characters
    // after trimming rejects the key.
    for (int j = 1; j <= m_info.TextFieldCount(); ++j) {
        if (m_info.TextFieldItem(j) != m_textItem)
            continue;
        const int length = m_info.FieldLength(p);
        const QString trimmed = boxText.trimmed();
        if (trimmed.size() > length)
            return false;
        if (!boxText.isEmpty())
            m_gauge = gaugePercent(static_cast<int>(trimmed.size()), length);
        break;
    }
    return true;
}

void TextWindowModel::leaveText(const QString& boxText)
{
    const int p = m_info.IndexOfItem(m_textItem);
    if (p < 1 || p > dataobjects::NAACCRInfo::MaxTextFields)
        return;
    if (editable()) {
        dataobjects::TextItems* buffer = m_buffer ? m_buffer() : nullptr;
        // Only a text that differs from the slot counts as a change, so leaving an untouched box
        // sets nothing.
        if (buffer && boxText != (*buffer)[p]) {
            m_textChanged = true;
            if (m_mode == TextMode::UpdateCase) {
                // In UpdateCase mode the selected grid is flagged changed, provided it is one of
                // grids 1 to 3.
                const int slot = core::gridState().giSelectedGrid;
                if (slot >= 1 && slot <= 3)
                    caseEditorState().gridChanged(slot) = true;
            }
            (*buffer)[p] = boxText;
        }
    }
    m_boxText = boxText;
    markTextFields(m_tab);
}

void TextWindowModel::markTextFields(int tab)
{
    const dataobjects::TextItems* buffer = m_buffer ? m_buffer() : nullptr;
    if (!buffer || tab < 0 || tab > 2)
        return;
    for (int i = 0; i < m_entries.size(); ++i) {
        const int p = m_info.IndexOfItem(m_items[i]);
        if (p < 1 || p > dataobjects::NAACCRInfo::MaxTextFields || m_info.FieldLength(p) == 0)
            continue;
        QString& entry = m_entries[i];
        // Entry stars follow the slot's contents both ways, but a tab caption only gains a star
        // here; showTab's reset is what clears it.
        if (!entry.startsWith(kStar) && !(*buffer)[p].isEmpty()) {
            entry.prepend(kStar);
            if (!m_tabCaptions[tab].startsWith(kStar))
                m_tabCaptions[tab].prepend(kStar);
        } else if (entry.startsWith(kStar) && (*buffer)[p].isEmpty()) {
            entry.remove(0, 1);
        }
    }
}

QString TextWindowModel::save()
{
    QString remarks;
    if (editable()) {
        if (const dataobjects::TextItems* buffer = m_buffer ? m_buffer() : nullptr)
            remarks = m_info.JoinTextFields(*buffer);
    }
    m_textSaved = true;
    m_textChanged = false;
    return remarks;
}

std::optional<QString> TextWindowModel::close(ui::Prompter& prompter)
{
    std::optional<QString> remarks;
    // The question comes only after a change; leaveText has already written the edits into the
    // buffer, so No skips the remarks and textSaved but leaves the buffer as edited.
    if (m_textChanged &&
        prompter.msgBox(QStringLiteral("One or more text fields have been changed. Do you want to save the changes?"),
                        ui::Buttons::YesNo, ui::Icon::None, QStringLiteral("Quendle")) == ui::Answer::Yes)
        remarks = save();
    m_textChanged = false;
    return remarks;
}

} // namespace quendle::case_editor
