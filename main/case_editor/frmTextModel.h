#pragma once

#include "platform/dataobjects/NAACCRInfo.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace quendle::ui {
class Prompter;
}

namespace quendle::case_editor {

// Who opened the Text or Notes window (giTextMode).
enum class TextMode { UpdateCase = 1, Pending = 2, NonAnalytic = 3, ViewCase = 4 };

// The Text window's logic: an abstract's long-text items on three tabs, shown one at a time and
// edited within each item's length in the caller's text-item buffer (slot k = dictionary index k).
class TextWindowModel {
public:
    // buffer: the mode's text-item buffer as it stands now (the pending window's follows its
    // selected slot); nullptr when there is none.
    TextWindowModel(const dataobjects::NAACCRInfo& info, TextMode mode,
                    std::function<dataobjects::TextItems*()> buffer, QString dialogText);

    TextMode mode() const { return m_mode; }
    bool editable() const { return m_mode == TextMode::UpdateCase || m_mode == TextMode::NonAnalytic; }
    QString caption() const { return QStringLiteral("Text for ") + m_dialogText; }

    static const QStringList& plainTabCaptions();
    const std::array<QString, 3>& tabCaptions() const { return m_tabCaptions; }
    int shownTab() const { return m_tab; }
    // The entries of the shown tab ("*" in front of an item that holds text) and their item numbers.
    const QStringList& entries() const { return m_entries; }
    const QList<int>& entryItems() const { return m_items; }
    int selectedEntry() const { return m_selected; }

    // Every tab shown once, then the first: the window's activation.
    void activate();
    void showTab(int tab);
    void selectEntry(int row);

    // The text box as the selected entry sets it.
    const QString& boxText() const { return m_boxText; }
    bool boxLocked() const { return m_locked; }
    int maxLength() const { return m_itemLength; }
    int gauge() const { return m_gauge; }
    int textItem() const { return m_textItem; }

    // A key typed into the box holding boxText: false when the key is discarded.
    bool acceptKey(QChar key, const QString& boxText);
    // The box left with its text: stored in the buffer when changed (modes 1 and 3), entries marked.
    // A change in mode 1 also marks the Update Case window's selected slot changed
    // (gblnGrid1Changed..3), so that its closing and outline ask about the unsaved texts.
    void leaveText(const QString& boxText);
    void markTextFields(int tab);

    // Save: rebuilds the combined remarks from the buffer (modes 1 and 3), sets textSaved and
    // clears textChanged. Returns the remarks text joined, or an empty text in modes 2 and 4.
    QString save();
    // Close: asks about changed texts and saves on Yes; always clears textChanged. Returns the
    // remarks when saved.
    std::optional<QString> close(ui::Prompter& prompter);

    bool textChanged() const { return m_textChanged; }
    bool textSaved() const { return m_textSaved; }

    static int gaugePercent(int length, int itemLength);

private:
    int textPosition(int item) const;

    const dataobjects::NAACCRInfo& m_info;
    TextMode m_mode;
    std::function<dataobjects::TextItems*()> m_buffer;
    QString m_dialogText;
    std::array<QString, 3> m_tabCaptions;
    int m_tab = 0;
    QStringList m_entries;
    QList<int> m_items;
    int m_selected = -1;
    QString m_boxText;
    bool m_locked = true;
    int m_itemLength = 0;
    int m_gauge = 0;
    int m_textItem = 0;
    bool m_textChanged = false;
    bool m_textSaved = false;
};

} // namespace quendle::case_editor
