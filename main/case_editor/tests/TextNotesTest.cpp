/*
 * Tests the Text and Notes window models, the Save Options prompt and the two windows built on the
 * models. textLayout builds a small dictionary once, and pos maps an item number to its index in a
 * TextItems buffer. The fixture hands the model a lambda that returns the test's buffer, so each
 * store the model makes can be checked there. The models read and write the shared caseEditorState
 * and gridState, so a test that sets them resets them afterwards. Notes models write straight into
 * the QString pointers they are given, one for the patient and one for the tumour.
 */
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/SavePrompt.h"
#include "main/case_editor/frmNotes.h"
#include "main/case_editor/frmNotesModel.h"
#include "main/case_editor/frmText.h"
#include "main/case_editor/frmTextModel.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

namespace quendle::case_editor {
namespace {

using dataobjects::TextItems;

// Text items: PE (8), Scopes (0 length), Surgery (20), Remarks (60); one plain field.
const dataobjects::NAACCRInfo& textLayout()
{
    // The layout is a function-local static, so it is built on first use and shared by every test.
    // The zero-length TextScopes entry is what the locked-box test relies on.
    static const auto info = dataobjects::testkit::LayoutBuilder()
                                 .text(2520, "TextPE", 8)
                                 .text(2540, "TextScopes", 0)
                                 .text(2610, "TextSurgery", 20)
                                 .text(2680, "TextRemarks", 60)
                                 .field(400, "PSite", 4)
                                 .build();
    return info;
}
int pos(int item)
{
    return textLayout().IndexOfItem(item);
}

class TextModel : public ::testing::Test {
protected:
    TextWindowModel model(TextMode mode)
    {
        // The title passed here becomes the caption "Text for G3 Abs".
        return TextWindowModel(textLayout(), mode, [this] { return &buffer; }, "G3 Abs");
    }
    TextItems buffer{};
    ui::ScriptedPrompter prompts;
};

TEST(TextGauge, RoundsHalfToEven)
{
    struct Case {
        int length, item, percent;
    };
    // Worked cases: 1/8 is 12.5 and rounds to 12; 3/8 is 37.5 and rounds to 38; 2/1000 is 0.2 and
    // rounds to 0; 8/8 is 100. A zero item length gives 0 instead of dividing.
    for (const Case& k : {Case{1, 8, 12}, Case{3, 8, 38}, Case{2, 1000, 0}, Case{8, 8, 100}, Case{0, 0, 0}})
        EXPECT_EQ(TextWindowModel::gaugePercent(k.length, k.item), k.percent) << k.length << "/" << k.item;
}

TEST_F(TextModel, ActivationMarksTabsAndSelectsFirstEntry)
{
    // The text is filled before activate, so activation already stars the Surgery entry and the Rx
    // tab.
    buffer[pos(2610)] = "excision";
    auto m = model(TextMode::UpdateCase);
    m.activate();
    EXPECT_EQ(m.caption(), "Text for G3 Abs");
    EXPECT_EQ(m.shownTab(), 0);
    EXPECT_EQ(m.tabCaptions()[0], "Text &Dx");
    EXPECT_EQ(m.tabCaptions()[1], "*Text &Rx");
    EXPECT_EQ(m.entries().first(), "PE");
    EXPECT_EQ(m.textItem(), 2520);
    EXPECT_EQ(m.maxLength(), 8);
    EXPECT_FALSE(m.boxLocked());
    m.showTab(1);
    EXPECT_EQ(m.entries().first(), "*Surgery");
    EXPECT_EQ(m.boxText(), "excision");
    // 8 characters of a 20-long item give 40.
    EXPECT_EQ(m.gauge(), 40);
}

TEST_F(TextModel, ZeroLengthAndUnknownItemsShowALockedEmptyBox)
{
    auto m = model(TextMode::UpdateCase);
    m.activate();
    m.selectEntry(2); // Scopes: length 0
    EXPECT_TRUE(m.boxLocked());
    EXPECT_EQ(m.boxText(), "");
    EXPECT_EQ(m.gauge(), 0);
    m.showTab(2);
    m.selectEntry(2); // Local-use Text, 9999: not in the dictionary
    EXPECT_EQ(m.textItem(), 9999);
    EXPECT_TRUE(m.boxLocked());
    // A locked box drops what is left in it and records no change.
    m.leaveText("ignored");
    EXPECT_FALSE(m.textChanged());
}

TEST_F(TextModel, KeysRespectModeEnterAndLength)
{
    auto edit = model(TextMode::UpdateCase);
    edit.activate();
    // Enter (13) is refused. The gauge counts the text before the key: 3 of 8 rounds to 38.
    EXPECT_FALSE(edit.acceptKey(QChar(13), "abc"));
    EXPECT_TRUE(edit.acceptKey('d', "abc"));
    EXPECT_EQ(edit.gauge(), 38);
    EXPECT_FALSE(edit.acceptKey(QChar(8), "123456789")); // already over the length: even Backspace
    for (TextMode mode : {TextMode::Pending, TextMode::ViewCase}) {
        auto view = model(mode);
        view.activate();
        EXPECT_TRUE(view.boxLocked());
        // In Pending and ViewCase modes the box is locked and every key is refused.
        EXPECT_FALSE(view.acceptKey('a', ""));
    }
}

TEST_F(TextModel, LeavingStoresChangesAndMarksEntries)
{
    // The flags and the selected grid are globals, so they are reset on both sides of the test.
    resetCaseEditorState();
    core::gridState().giSelectedGrid = 3;
    auto m = model(TextMode::UpdateCase);
    m.activate();
    m.leaveText("PE text");
    EXPECT_EQ(buffer[pos(2520)], "PE text");
    EXPECT_TRUE(m.textChanged());
    // The Update Case window's selected slot is marked changed, and only that one.
    EXPECT_TRUE(caseEditorState().gblnGrid3Changed);
    EXPECT_FALSE(caseEditorState().gblnGrid1Changed || caseEditorState().gblnGrid2Changed);
    EXPECT_EQ(m.entries().first(), "*PE");
    EXPECT_EQ(m.tabCaptions()[0], "*Text &Dx");
    // An empty text removes the entry's star, but the tab caption is recomputed only by showTab.
    m.leaveText("");
    EXPECT_EQ(m.entries().first(), "PE");
    EXPECT_EQ(m.tabCaptions()[0], "*Text &Dx"); // kept until the tab is shown again
    m.showTab(0);
    EXPECT_EQ(m.tabCaptions()[0], "Text &Dx");
    resetCaseEditorState();
    core::resetGridState();
}

TEST_F(TextModel, ReadOnlyModesStoreNothingAndSaveJoinsNothing)
{
    buffer[pos(2520)] = "x";
    auto m = model(TextMode::ViewCase);
    m.activate();
    m.leaveText("changed");
    EXPECT_EQ(buffer[pos(2520)], "x");
    // A read-only window joins nothing, yet still counts as saved.
    EXPECT_EQ(m.save(), "");
    EXPECT_TRUE(m.textSaved());
}

TEST_F(TextModel, SaveJoinsAndCloseAsksOnlyAfterAChange)
{
    auto m = model(TextMode::NonAnalytic);
    m.activate();
    // With no change, close returns no value and shows no prompt.
    EXPECT_FALSE(m.close(prompts));
    EXPECT_TRUE(prompts.messages().empty());

    m.leaveText("abc");
    // Answering No keeps the text in the buffer but clears the changed flag, and nothing counts as
    // saved.
    prompts.answer(ui::Answer::No);
    EXPECT_FALSE(m.close(prompts));
    EXPECT_EQ(prompts.messages().at(0).text(),
              "One or more text fields have been changed. Do you want to save the changes?");
    EXPECT_EQ(buffer[pos(2520)], "abc"); // the buffer keeps the text
    EXPECT_FALSE(m.textSaved());
    EXPECT_FALSE(m.textChanged());

    m.leaveText("abcd");
    prompts.answer(ui::Answer::Yes);
    // Answering Yes returns the joined remarks. Splitting them back through the layout recovers
    // each item.
    const auto remarks = m.close(prompts);
    ASSERT_TRUE(remarks);
    EXPECT_TRUE(m.textSaved());
    TextItems back{};
    textLayout().SplitTextFields(*remarks, back);
    EXPECT_EQ(back[pos(2520)], "abcd");
}

TEST_F(TextModel, PendingWithoutBufferMarksNothing)
{
    // A buffer lambda that returns null gives unstarred tabs and an empty box.
    TextWindowModel m(textLayout(), TextMode::Pending, [] { return nullptr; }, "x");
    m.activate();
    EXPECT_EQ(m.tabCaptions()[0], "Text &Dx");
    EXPECT_EQ(m.boxText(), "");
}

TEST(NotesModel, OpeningTextByModeAndKind)
{
    QString patient = "pat", tumor = "tum";
    struct Case {
        TextMode mode;
        const char* kind;
        const char* shown;
        bool saveVisible;
    };
    // The "A" kind in Pending mode shows the error text. ViewCase hides Save, and NonAnalytic
    // opens empty.
    for (const Case& k : {Case{TextMode::UpdateCase, "P", "pat", true}, Case{TextMode::UpdateCase, "M", "tum", true},
                          Case{TextMode::Pending, "A", "INVALID GRID TYPE.", true},
                          Case{TextMode::ViewCase, "P", "pat", false}, Case{TextMode::NonAnalytic, "P", "", true}}) {
        NotesWindowModel m(k.mode, k.kind, &patient, &tumor, "Patient: 1");
        EXPECT_EQ(m.initialText(), k.shown) << k.kind;
        EXPECT_EQ(m.saveVisible(), k.saveVisible);
        EXPECT_EQ(m.caption(), "Notes for Patient: 1");
    }
}

TEST(NotesModel, SaveStoresTrimmedTextInEditableModes)
{
    QString patient = "old", tumor;
    // Pending mode is editable and stores the text trimmed. ViewCase stores nothing. The "A" kind
    // stores nothing but still reports saved.
    NotesWindowModel m(TextMode::Pending, "P", &patient, &tumor, {});
    m.save("  new  ");
    EXPECT_EQ(patient, "new");
    EXPECT_TRUE(m.textSaved());
    NotesWindowModel view(TextMode::ViewCase, "P", &patient, &tumor, {});
    view.save("other");
    EXPECT_EQ(patient, "new");
    NotesWindowModel bad(TextMode::UpdateCase, "A", &patient, &tumor, {});
    bad.save("x");
    EXPECT_EQ(patient, "new");
    EXPECT_TRUE(bad.textSaved());
    NotesWindowModel empty(TextMode::UpdateCase, "M", &patient, &tumor, {});
    // The tumour text is set after construction, and the blank save still empties it through the
    // pointer.
    tumor = "t";
    empty.save("   ");
    EXPECT_EQ(tumor, "");
}

TEST(NotesModel, CloseAsksOnlyInUpdateModeForARealChange)
{
    QString patient = "note", tumor;
    {
        ui::ScriptedPrompter p;
        NotesWindowModel m(TextMode::UpdateCase, "P", &patient, &tumor, {});
        // A text equal to the stored one raises no question.
        m.close("note", p);
        EXPECT_TRUE(p.messages().empty());
    }
    {
        ui::ScriptedPrompter p;
        p.answer(ui::Answer::Yes);
        NotesWindowModel m(TextMode::UpdateCase, "P", &patient, &tumor, {});
        m.close("note ", p); // blanks do not count: Save would store the same
        EXPECT_TRUE(p.messages().empty());
        m.close("note 2", p);
        ASSERT_EQ(p.messages().size(), 1u);
        EXPECT_EQ(p.messages()[0].title(), "Notes");
        EXPECT_EQ(patient, "note 2");
        EXPECT_TRUE(m.textSaved());
    }
    {
        ui::ScriptedPrompter p;
        // Closing in Pending mode never asks and stores nothing.
        NotesWindowModel m(TextMode::Pending, "P", &patient, &tumor, {});
        m.close("changed", p);
        EXPECT_TRUE(p.messages().empty());
        EXPECT_EQ(patient, "note 2");
        EXPECT_FALSE(m.textSaved());
    }
}

TEST(SavePromptWindow, AnswersAndEmptiesTheDialogText)
{
    struct Case {
        int button; // 0 save, 1 don't save, 2 close box
        bool save;
    };
    for (const Case& k : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        // The string is made again each pass, because the prompt empties it whichever way it ends.
        QString text = "Patient: 12";
        SavePrompt prompt(text);
        EXPECT_EQ(prompt.windowTitle(), "Save Options");
        EXPECT_EQ(prompt.lblMsg->text(), "Patient: 12");
        prompt.show();
        if (k.button == 0)
            prompt.cmdSave->click();
        else if (k.button == 1)
            prompt.cmdCancel->click();
        else
            prompt.reject();
        EXPECT_EQ(prompt.saveChanges(), k.save) << k.button;
        EXPECT_EQ(text, "");
    }
}

TEST(TextWindow, ShowsTabsAndSavesThroughTheModel)
{
    TextItems buffer{};
    buffer[pos(2680)] = "remark";
    TextWindowModel m(textLayout(), TextMode::UpdateCase, [&] { return &buffer; }, "G1 Abs");
    ui::ScriptedPrompter prompts;
    frmText w(m, prompts);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Text for G1 Abs");
    // The Misc tab is starred because the remarks item holds text.
    EXPECT_EQ(w.tabMainText->tabText(2), "*Text &Misc");
    EXPECT_EQ(w.lstTextItems->item(0)->text(), "PE");
    w.txtAllText->setPlainText("typed");
    // Save stores the box into the selected first entry (PE) and sets savedRemarks.
    w.cmdSave->click();
    EXPECT_EQ(buffer[pos(2520)], "typed");
    ASSERT_TRUE(w.savedRemarks);
    EXPECT_TRUE(m.textSaved());
}

TEST(NotesWindow, ViewModeHidesSave)
{
    QString patient = "n", tumor;
    NotesWindowModel m(TextMode::ViewCase, "P", &patient, &tumor, "Patient: 3");
    ui::ScriptedPrompter prompts;
    frmNotes w(m, prompts);
    w.show();
    EXPECT_FALSE(w.cmdSave->isVisible());
    EXPECT_TRUE(w.txtNotes->isReadOnly());
    EXPECT_EQ(w.txtNotes->toPlainText(), "n");
    // Closing a ViewCase window never marks the text saved.
    w.cmdClose->click();
    EXPECT_FALSE(m.textSaved());
}

} // namespace
} // namespace quendle::case_editor
