/*
 * Tests NonAnalyticUpdate, the window's logic without widgets, over a test database. It covers the
 * project list, the abstract lists per project, opening an abstract under its record lock, and
 * edits and saves under the "ABS" table group. It also covers the Save Options question on
 * switching or closing, refusals that keep the edits, transfer to the pending system, the text
 * dialog, the pending window check, and the outline and match panel. The record services are
 * swapped for lambdas that log each load, save, question and caption into fixture fields, while
 * the abstract lists come from the linked subsystems.
 */
#include "main/SubsystemLinks.h"
#include "main/core/CoreState.h"
#include "main/projects/NonAnalyticUpdate.h"
#include "main/projects/tests/ProjectFixture.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"

using namespace quendle;
using namespace quendle::projects;

namespace {

// Line texts only, so a whole list is compared in one assertion.
QStringList texts(const std::vector<ProjectLine>& lines)
{
    QStringList out;
    for (const auto& l : lines)
        out << l.text;
    return out;
}

// Abstracts: 1 ADAMS (98, projects 5 and 12), 2 BAKER (98, project 12), 3 a long name (97),
// 4 (98, project 12, project 5 flag NULL). Services replaced: the grid holds DxDate and Remark.
class NonAnalytic : public testkit::ProjectDb {
protected:
    void SetUp() override
    {
        ProjectDb::SetUp();
        addAbstract(1, 0, 0, "00", 98, "ADAMS,ANN");
        addAbstract(2, 0, 0, "00", 98, "BAKER,BOB");
        addAbstract(3, 0, 0, "00", 97, "CONSTANTINOPOLOUS,CATHERINE");
        addAbstract(4, 0, 0, "00", 98, "DAVIS,DAN");
        // No abstract starts locked, so every open takes its lock fresh.
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL");
        flag(1, 5);
        flag(1, 12);
        flag(2, 12);
        flag(4, 12);
        // A NULL project 5 flag keeps abstract 4 out of that project's list.
        conn().execute("UPDATE ABSTRACTS SET Project5 = NULL WHERE AbsRefID = 4");
        layout = dataobjects::testkit::LayoutBuilder()
                     .field(390, "DxDate", 8, "D").entryCheck("D")
                     .field(2300, "Remark", 10).entryCheck("S")
                     .build();
        // The abstract lists are the program's (the case editor's); the record is replaced.
        linkSubsystems();
        auto& s = nonAnalyticServices();
        // Records the id, resets the grid to its title row and six columns, adds the two rows
        // unmarked, and reports only project 12 flagged.
        s.loadAbstract = [this](core::FieldGrid& grid, std::int64_t id) {
            loaded << id;
            grid.setRows(1);
            grid.setCols(6);
            grid.addRow({"DxDate", "01/15/2010", "390", QString::number(layout.IndexOfField("DxDate")), "0", ""});
            grid.addRow({"Remark", "", "2300", QString::number(layout.IndexOfField("Remark")), "0", ""});
            std::array<int, 21> f{};
            f[12] = -1;
            return f;
        };
        // Logs "id:Name=value,..." over the rows marked "1"; "2:" means a save of abstract 2 with
        // no marked row.
        s.saveAbstract = [this](std::int64_t id, const core::FieldGrid& grid, dataobjects::Abstracts*) {
            QStringList marked;
            for (int r = 1; r < grid.rows(); ++r)
                if (grid.text(r, 4) == "1")
                    marked << grid.text(r, 0) + "=" + grid.text(r, 1);
            saved << QString::number(id) + ":" + marked.join(",");
        };
        // Counts Save Options questions and answers with saveAnswer, where true means save.
        s.saveOptions = [this] {
            ++asked;
            return saveAnswer;
        };
        // Logs the caption; textSaves stands for whether the dialog saved.
        s.editText = [this](std::int64_t, const QString& caption) {
            textCaptions << caption;
            return textSaves;
        };
        // Counts the missing-fields dialog and returns ignoreAnswer; every call here is expected
        // to pass ignore as false.
        s.showMissing = [this](bool ignore) {
            missingShown++;
            EXPECT_FALSE(ignore);
            return ignoreAnswer;
        };
        s.loadOutline = [](std::int64_t id) { return std::vector<OutlineEntry>{{"Abstract " + QString::number(id), 0}}; };
        // The pending window is simulated by pendingOpen, which closePending clears.
        s.pendingLoaded = [this] { return pendingOpen; };
        s.closePending = [this] { pendingOpen = false; };
    }
    void TearDown() override
    {
        // Restores the linked services so later tests do not meet these fakes.
        resetNonAnalyticServices();
        ProjectDb::TearDown();
    }
    int lineOf(const std::vector<ProjectLine>& lines, std::int64_t data)
    {
        // Index of the line whose itemData equals data, or -1 when none does.
        for (int i = 0; i < int(lines.size()); ++i)
            if (lines[std::size_t(i)].itemData == data)
                return i;
        return -1;
    }
    // Opens abstract id under project line `project`.
    void openAbstract(NonAnalyticUpdate& w, std::int64_t project, std::int64_t id)
    {
        w.chooseProject(lineOf(w.projects, project));
        w.chooseAbstract(lineOf(w.abstracts, id));
        ASSERT_EQ(w.m_lCurrentAbsRefID, id);
    }
    void edit(NonAnalyticUpdate& w, int row, const QString& text)
    {
        // Choose, type, commit: the row gets the text and mark "1" when the value passes its
        // check.
        w.chooseRow(row);
        w.entry.txtItem = text;
        w.entry.commit(w.grdAbs);
    }

    dataobjects::NAACCRInfo layout;
    QList<std::int64_t> loaded;
    QStringList saved;
    QStringList textCaptions;
    bool saveAnswer = true;
    bool textSaves = false;
    bool ignoreAnswer = false;
    bool pendingOpen = false;
    int missingShown = 0;
    int asked = 0; // Save Options questions
};
QUENDLE_DB_TEST(NonAnalytic);

} // namespace

TEST_P(NonAnalytic, ProjectsAreTheNonAnalyticalOnesThenVoids)
{
    NonAnalyticUpdate w(layout);
    w.open();
    // Non-analytical projects (type 2) come first, then a final Voids line whose itemData is
    // kVoidsItem. With no type 2 project only Voids is left.
    EXPECT_EQ(texts(w.projects), (QStringList{"VOIDS", "OUTREACH", "Voids"}));
    EXPECT_EQ(w.projects.back().itemData, kVoidsItem);
    conn().execute("DELETE FROM PROJECTS WHERE PROJECTTYPE = 2");
    w.open();
    EXPECT_EQ(texts(w.projects), QStringList{"Voids"});
}

TEST_P(NonAnalytic, AbstractsAreListedUnderTheirHighestPriorityProjectUnlessIgnored)
{
    const auto& s = nonAnalyticServices();
    // ADAMS is flagged for both 5 and 12 but is listed only under 5 unless ignore is set. A voided
    // abstract (status 97) shows its name cut to 15 characters, a tab, then the id.
    EXPECT_EQ(texts(s.projectAbstracts(5, false)), QStringList{"ADAMS,ANN\t1"});
    EXPECT_EQ(texts(s.projectAbstracts(12, false)), (QStringList{"BAKER,BOB\t2", "DAVIS,DAN\t4"}));
    EXPECT_EQ(texts(s.projectAbstracts(12, true)), (QStringList{"ADAMS,ANN\t1", "BAKER,BOB\t2", "DAVIS,DAN\t4"}));
    EXPECT_EQ(texts(s.voidedAbstracts()), QStringList{"CONSTANTINOPOLO\t3"});
    // An unknown project yields no lines and this message.
    EXPECT_TRUE(s.projectAbstracts(13, false).empty());
    EXPECT_EQ(prompts->lastMessage().text(), "Unable to identify project.  Pending load is terminated.");
}

TEST_P(NonAnalytic, AProjectWithoutAbstractsSaysSo)
{
    NonAnalyticUpdate w(layout);
    w.open();
    // Flags cleared after the list was built: choosing project 12 finds nothing, says so and
    // disables the abstract list.
    conn().execute("UPDATE ABSTRACTS SET Project12 = 0");
    w.chooseProject(lineOf(w.projects, 12));
    EXPECT_EQ(prompts->lastMessage().text(), "No abstracts found for project OUTREACH");
    EXPECT_FALSE(w.absListEnabled);
    EXPECT_TRUE(w.abstracts.empty());
}

TEST_P(NonAnalytic, ChoosingAProjectEndsWithTheDefaultPointer)
{
    NonAnalyticUpdate w(layout);
    w.open();
    w.chooseProject(lineOf(w.projects, 12));
    ASSERT_FALSE(w.abstracts.empty());
    // The hourglass is gone both when abstracts are found and when none are.
    EXPECT_FALSE(ui::IsHourglassShown());
    conn().execute("UPDATE ABSTRACTS SET Project12 = 0");
    w.chooseProject(lineOf(w.projects, 12));
    EXPECT_FALSE(ui::IsHourglassShown());
}

TEST_P(NonAnalytic, OpeningAnAbstractLocksItAndReadiesTheFirstField)
{
    NonAnalyticUpdate w(layout);
    w.open();
    openAbstract(w, 12, 2);
    // Opening locks the record as AB, titles the grid frame "Abs#: id" and readies the first row,
    // DxDate, in the entry box.
    EXPECT_EQ(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 2").toString().trimmed(), "AB");
    EXPECT_EQ(w.fraGridCaption, "Abs#: 2");
    EXPECT_EQ(w.entry.field.giEditField, 390);
    EXPECT_EQ(w.entry.txtItem, "01/15/2010");

    // Another abstract held by another user: nothing is open, our lock on 2 is gone.
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID = 4");
    // The failed open also clears the entry box, so no field is chosen.
    w.chooseAbstract(lineOf(w.abstracts, 4));
    EXPECT_EQ(w.m_lCurrentAbsRefID, 0);
    EXPECT_TRUE(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 2").toString().trimmed().isEmpty());
    EXPECT_EQ(w.entry.field.giEditField, 0);
}

TEST_P(NonAnalytic, SaveCommitsTheEntryBoxAndWritesTheMarkedRows)
{
    NonAnalyticUpdate w(layout);
    w.open();
    // Save with no abstract open is refused with a message.
    EXPECT_FALSE(w.save());
    EXPECT_EQ(prompts->lastMessage().text(), "You must open an abstract first.");
    openAbstract(w, 12, 2);
    edit(w, 2, "NOTE");
    // Row 1 is chosen and typed into without a commit; save commits the entry box itself before
    // writing. Afterwards the changed flag is down and "ABS" is not held.
    w.chooseRow(1);
    w.entry.txtItem = "01/16/2010"; // refused for its slashes; the other change is still saved
    EXPECT_TRUE(w.save());
    EXPECT_EQ(prompts->lastMessage().text(), "No slashes are allowed in the date field.");
    EXPECT_EQ(saved, QStringList{"2:Remark=NOTE"});
    EXPECT_FALSE(w.entry.gblnDataChanged);
    EXPECT_FALSE(heldByUs("ABS"));

    // With the group held by another user the save fails and nothing more is logged.
    lockedByOther("ABS");
    edit(w, 2, "MORE");
    EXPECT_FALSE(w.save());
    EXPECT_EQ(saved.size(), 1);
}

TEST_P(NonAnalytic, LeavingChangesAsksAndDropsOrSaves)
{
    NonAnalyticUpdate w(layout);
    w.open();
    openAbstract(w, 12, 2);
    edit(w, 2, "NOTE");
    // Answering no drops the edit, lowers the flag and still opens abstract 4; answering yes on a
    // project switch saves 4's edit first.
    saveAnswer = false;
    w.chooseAbstract(lineOf(w.abstracts, 4));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(w.entry.gblnDataChanged); // dropped edits leave no stale flag
    EXPECT_EQ(w.m_lCurrentAbsRefID, 4);

    edit(w, 2, "KEEP");
    saveAnswer = true;
    w.chooseProject(lineOf(w.projects, 5));
    EXPECT_EQ(saved, QStringList{"4:Remark=KEEP"});
}

// A save refused for the table group another user holds past the wait: the lock service's one box
// says so and nothing is written; the window stays on the abstract, not read again, with every edit
// on screen and marked changed (a value still in the entry box is committed first), whether Save,
// the Save Options before a switch or a closing, or the text dialog's save asked for it; a text
// saved in the dialog alone is a change too. Close meanwhile asks, and stays when refused again;
// the group once free, the next Save writes them all. While the program ends the window goes, with
// the same one box.
TEST_P(NonAnalytic, ARefusedSaveKeepsTheAbstractAndItsEditsAfterOneBox)
{
    // The ways an edit can exist before the refused save: committed to the grid, only typed in the
    // box, none, or a text saved in the dialog with textSaves on for that one call.
    const auto committed = [this](NonAnalyticUpdate& w) { edit(w, 2, "NOTE"); };
    const auto typedOnly = [](NonAnalyticUpdate& w) {
        w.chooseRow(2);
        w.entry.txtItem = "NOTE";
    };
    const auto nothing = [](NonAnalyticUpdate&) {};
    const auto textSaved = [this](NonAnalyticUpdate& w) {
        textSaves = true;
        w.text();
        textSaves = false;
    };
    const struct {
        const char* name;
        std::function<void(NonAnalyticUpdate&)> type;
        std::function<void(NonAnalyticUpdate&)> act;
        bool ending;
        QString written; // by the Save once the group is free
    } roads[] = {
        {"Save", committed, [](NonAnalyticUpdate& w) { EXPECT_FALSE(w.save()); }, false, "2:Remark=NOTE"},
        {"Save with the value still in the entry box", typedOnly, [](NonAnalyticUpdate& w) { EXPECT_FALSE(w.save()); },
         false, "2:Remark=NOTE"},
        {"Save Options before a switch of abstract", committed,
         [this](NonAnalyticUpdate& w) { w.chooseAbstract(lineOf(w.abstracts, 4)); }, false, "2:Remark=NOTE"},
        {"Save Options before a switch of project", committed,
         [this](NonAnalyticUpdate& w) { w.chooseProject(lineOf(w.projects, 5)); }, false, "2:Remark=NOTE"},
        {"Save Options at Close", committed, [](NonAnalyticUpdate& w) { EXPECT_FALSE(w.close()); }, false,
         "2:Remark=NOTE"},
        {"the text dialog's save", committed, textSaved, false, "2:Remark=NOTE"},
        {"the text dialog's save, nothing else typed", nothing, textSaved, false, "2:"},
        {"Save Options at an Exit", committed, [](NonAnalyticUpdate& w) { EXPECT_FALSE(w.close()); }, false,
         "2:Remark=NOTE"},
        {"Save Options while the program ends on the idle log-out", committed,
         [](NonAnalyticUpdate& w) { EXPECT_TRUE(w.close()); }, true, ""},
    };
    // Each road starts from a fresh window, a free group and no closing state, opens abstract 2,
    // makes its edit, then has another user take "ABS" before acting.
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        core::testing::freeTableGroup(conn(), "ABS");
        core::coreState().gblnClosing = core::coreState().closingUnattended = false;
        saved.clear();
        NonAnalyticUpdate w(layout);
        w.open();
        openAbstract(w, 12, 2);
        road.type(w);
        lockedByOther("ABS");
        prompts->clear();
        loaded.clear();
        // gblnClosing marks a program exit, set for the Exit road and the idle log-out;
        // closingUnattended is set only for the log-out. That is the one road where close returns
        // true and the window drops abstract 2 and its record lock.
        core::coreState().gblnClosing = road.ending || QString(road.name).contains("Exit");
        core::coreState().closingUnattended = road.ending;
        road.act(w);
        // Exactly one message, the group-in-use text; no save is logged and the group stays with
        // ZZ.
        const QStringList oneBox{core::testing::groupInUseText("ABS")};
        EXPECT_EQ(core::testing::messageTexts(*prompts), oneBox);
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_EQ(value("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'ABS'").toString(), "ZZ");
        if (road.ending) {
            EXPECT_EQ(w.m_lCurrentAbsRefID, 0);
            EXPECT_TRUE(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 2").toString().trimmed().isEmpty());
            continue;
        }
        // Only the dialog-only road leaves the grid untouched, so its later save is "2:".
        const bool gridEdited = road.written != "2:";
        // Kept state: same abstract, project and abstract selections, no reload, changed flag up,
        // and the Remark row's value and mark as edited.
        const auto kept = [&] {
            EXPECT_EQ(w.m_lCurrentAbsRefID, 2);
            EXPECT_EQ(w.selectedProject, lineOf(w.projects, 12));
            EXPECT_EQ(w.selectedAbstract, lineOf(w.abstracts, 2));
            EXPECT_TRUE(loaded.isEmpty()); // not read again
            EXPECT_TRUE(w.entry.gblnDataChanged);
            EXPECT_EQ(w.grdAbs.text(2, 1), gridEdited ? "NOTE" : "");
            EXPECT_EQ(w.grdAbs.text(2, 4), gridEdited ? "1" : "0");
        };
        kept();
        if (gridEdited) {
            EXPECT_EQ(w.entry.field.giEditRow, 2);
            EXPECT_EQ(w.entry.txtItem, "NOTE");
        }
        // Clears the closing state so Close asks Save Options as a user's Close does.
        core::coreState().gblnClosing = false;
        // Close asks about the edits; refused again, the window stays with them.
        prompts->clear();
        asked = 0;
        EXPECT_FALSE(w.close());
        // Exactly one Save Options question.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(core::testing::messageTexts(*prompts), oneBox);
        EXPECT_TRUE(saved.isEmpty());
        kept();
        // The group free, the next Save writes them all, and nothing is left to ask about.
        core::testing::freeTableGroup(conn(), "ABS");
        prompts->clear();
        // road.written is exactly what the refusal kept; after the write the mark column is back
        // to "0".
        EXPECT_TRUE(w.save());
        EXPECT_EQ(saved, QStringList{road.written});
        EXPECT_FALSE(w.entry.gblnDataChanged);
        EXPECT_EQ(w.grdAbs.text(2, 4), "0");
        asked = 0;
        EXPECT_TRUE(w.close());
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(prompts->messages().empty());
    }
}

// The save at Close finds the registry busy with another workstation's write past the wait, or that
// write refusing it at the same moment: said once in plain words, and the window stays with the
// abstract and its edits, as after any refusal; the next Close saves them.
TEST_P(NonAnalytic, ACloseWhoseSaveAnotherWriteHoldsUpKeepsTheEdits)
{
    auto& services = nonAnalyticServices();
    // The linked fake saver, put back after each case.
    const auto save = services.saveAbstract;
    const struct {
        const char* name;
        AppError error;
    } causes[] = {
        {"busy", AppError(errnum::DatabaseBusy, "Quendle", db::databaseBusyText())},
        {"a write at the same moment", AppError(errnum::WriteConflict, "Quendle", db::writeConflictText())},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.name);
        saved.clear();
        NonAnalyticUpdate w(layout);
        w.open();
        openAbstract(w, 12, 2);
        edit(w, 2, "NOTE");
        // The saver throws the busy or write-conflict error for this case.
        services.saveAbstract = [&](std::int64_t, const core::FieldGrid&, dataobjects::Abstracts*) {
            throw cause.error;
        };
        prompts->clear();
        EXPECT_FALSE(w.close());
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{cause.error.description()});
        EXPECT_EQ(w.m_lCurrentAbsRefID, 2);
        EXPECT_TRUE(w.entry.gblnDataChanged);
        EXPECT_EQ(w.grdAbs.text(2, 1), "NOTE");
        EXPECT_EQ(w.grdAbs.text(2, 4), "1");
        // The record lock on abstract 2 stays with AB while the edit waits.
        EXPECT_EQ(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 2").toString().trimmed(), "AB");
        services.saveAbstract = save;
        prompts->clear();
        // With the saver restored, the next Close saves the edit and shows nothing.
        EXPECT_TRUE(w.close());
        EXPECT_EQ(saved, QStringList{"2:Remark=NOTE"});
        EXPECT_TRUE(prompts->messages().empty());
    }
}

// The "ABS" group another user holds for a moment is waited for: the save lands, nothing said.
TEST_P(NonAnalytic, ASaveWaitsForTheTableGroupHeldForAMoment)
{
    NonAnalyticUpdate w(layout);
    w.open();
    openAbstract(w, 12, 2);
    edit(w, 2, "NOTE");
    prompts->clear();
    int pauses = 0;
    // Holds "ABS" as ZZ briefly and counts each pause in pauses; one pause is expected before the
    // group comes free.
    core::testing::holdTableGroupForAMoment(conn(), "ABS", "ZZ", &pauses);
    EXPECT_TRUE(w.save());
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(saved, QStringList{"2:Remark=NOTE"});
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_FALSE(heldByUs("ABS"));
}

TEST_P(NonAnalytic, TransferChecksCriticalFieldsAsksAndSendsToPending)
{
    // Remark (item 2300) is critical for project 12 and is empty in the fake grid.
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (12, 2300)");
    NonAnalyticUpdate w(layout);
    w.open();
    w.transfer();
    EXPECT_EQ(prompts->lastMessage().text(), "No current abstract.");
    openAbstract(w, 12, 2);
    // Empty critical field: the missing-fields dialog shows and, not being ignored, the status
    // stays 98.
    w.transfer(); // Remark is empty and critical: the dialog, not ignored
    EXPECT_EQ(missingShown, 1);
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 2").toInt(), 98);

    ignoreAnswer = true;
    // Ignoring the missing fields but answering No to the question still transfers nothing.
    prompts->answer(ui::Answer::No);
    w.transfer();
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 2").toInt(), 98);

    prompts->answer(ui::Answer::Yes);
    // Yes moves the status to 99, reports success, closes the abstract, reloads the list to the
    // remaining abstract 4 and releases the group.
    w.transfer();
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 2").toInt(), 99);
    EXPECT_EQ(prompts->lastMessage().text(), "Abstract ID 2 is successfully transfered to Pending System.");
    EXPECT_EQ(w.m_lCurrentAbsRefID, 0);
    EXPECT_EQ(texts(w.abstracts), QStringList{"DAVIS,DAN\t4"});
    EXPECT_TRUE(w.absListEnabled);
    EXPECT_FALSE(heldByUs("ABS"));

    // With no critical fields the dialog is skipped; transferring the last abstract empties and
    // disables the list.
    w.chooseAbstract(0);
    conn().execute("DELETE FROM CRITICALFIELDS");
    prompts->answer(ui::Answer::Yes);
    w.transfer();
    EXPECT_TRUE(w.abstracts.empty());
    EXPECT_FALSE(w.absListEnabled);
}

TEST_P(NonAnalytic, ATransferDropsTheUnsavedEditsWithoutAskingLater)
{
    NonAnalyticUpdate w(layout);
    w.open();
    openAbstract(w, 12, 2);
    edit(w, 2, "NOTE");
    ASSERT_TRUE(w.entry.gblnDataChanged);
    prompts->answer(ui::Answer::Yes);
    // Edits pending at the transfer are neither saved nor kept: the changed flag is down
    // afterwards.
    w.transfer();
    ASSERT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 2").toInt(), 99);
    EXPECT_FALSE(w.entry.gblnDataChanged);
    // The next abstract opens without a Save Options question and nothing is saved.
    saveAnswer = true;
    w.chooseAbstract(lineOf(w.abstracts, 4));
    EXPECT_EQ(w.m_lCurrentAbsRefID, 4);
    EXPECT_TRUE(saved.isEmpty());
}

TEST_P(NonAnalytic, TextSavesUnderTheTableLockOnlyWhenTheDialogSaved)
{
    NonAnalyticUpdate w(layout);
    w.open();
    // Without an open abstract the text command only shows a message titled "Abstract Text".
    w.text();
    EXPECT_EQ(prompts->lastMessage().title(), "Abstract Text");
    openAbstract(w, 12, 2);
    // The dialog not saving leaves nothing to save; once it saves, exactly one abstract save
    // follows.
    w.text();
    EXPECT_EQ(textCaptions, QStringList{"Abs#: 2"});
    EXPECT_TRUE(saved.isEmpty());
    textSaves = true;
    w.text();
    EXPECT_EQ(saved.size(), 1);
}

TEST_P(NonAnalytic, ThePendingWindowAndThisOneAreNotOpenTogether)
{
    NonAnalyticUpdate w(layout);
    // With no pending window, activation goes ahead. With one open, No keeps it and refuses
    // activation, while Yes closes it and proceeds; the question carries the utility's title.
    EXPECT_TRUE(w.activate());
    pendingOpen = true;
    prompts->answer(ui::Answer::No);
    EXPECT_FALSE(w.activate());
    EXPECT_TRUE(pendingOpen);
    prompts->answer(ui::Answer::Yes);
    EXPECT_TRUE(w.activate());
    EXPECT_FALSE(pendingOpen);
    EXPECT_EQ(prompts->lastMessage().title(), "Non-analytic Abstract Update Utility");
}

TEST_P(NonAnalytic, ClosingReleasesTheRecordLock)
{
    NonAnalyticUpdate w(layout);
    w.open();
    openAbstract(w, 12, 2);
    // Closing with no edits succeeds and releases the record lock.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 2").toString().trimmed().isEmpty());
}

TEST_P(NonAnalytic, OutlineFollowsTheOpenAbstractAndTheMatchPanelOnlyEmptiesItsList)
{
    // A two-entry outline, so its size shows it was loaded for the opened abstract.
    nonAnalyticServices().loadOutline = [](std::int64_t id) {
        return std::vector<OutlineEntry>{{"Abstract " + QString::number(id), 0}, {"OUTREACH", 1}};
    };
    NonAnalyticUpdate w(layout);
    w.open();
    // Before any project the toggles work and leave the list empty; AccNum renames the column.
    EXPECT_TRUE(w.matchEnabled);
    w.lstMatch = QStringList{"stale"};
    // Button 2 down gives " Abstract ID"; released, the label goes back to " Case ID".
    w.toggleMatch(2, true);
    EXPECT_EQ(w.lblCaseID, " Abstract ID");
    EXPECT_TRUE(w.lstMatch.isEmpty());
    w.toggleMatch(2, false);
    EXPECT_EQ(w.lblCaseID, " Case ID");
    w.toggleMatch(0, true);

    // Opening an abstract loads its outline and disables the match panel with every button up.
    openAbstract(w, 12, 2);
    EXPECT_EQ(w.outline.size(), 2u);
    EXPECT_EQ(w.outline[0].text, "Abstract 2");
    EXPECT_FALSE(w.matchEnabled);
    EXPECT_EQ(w.matchDown, (std::array<bool, 3>{false, false, false}));
    // Disabled for good: a toggle changes nothing.
    w.toggleMatch(2, true);
    EXPECT_EQ(w.lblCaseID, " Case ID");

    // Another abstract refused by its lock: the outline is gone with the display.
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID = 4");
    w.chooseAbstract(lineOf(w.abstracts, 4));
    EXPECT_TRUE(w.outline.empty());
}
