// Two administrators on two workstations at the same moment: one removes a configuration while the
// other saves it (by Save, or by Yes to Close's "save it now?"). Both take the configurations'
// table before its rows, so neither waits on the other in a circle: both land, or one is refused
// for what the other did (a save of a configuration removed meanwhile, a remove of one saved
// meanwhile), never with the words of a write conflict.
#include "main/edits/testkit/EditsTestSupport.h"

#include "main/core/testkit/Workstation.h"
#include "main/edits/ConfigDialogs.h"
#include "main/edits/EditConfigStore.h"
#include "main/edits/SystemPreferences.h"

#include <QSqlQuery>

using namespace quendle;
using namespace quendle::edits;
using namespace quendle::edits::testing;
using core::testing::Workstation;

namespace {

constexpr int kRounds = 12; // each order six times, each road three

const QString kRequired = QStringLiteral("Quendle Demo - Required");
const QString kQuestion = QStringLiteral("Pair\n\nDo you want to delete this configuration ?");
const QString kCloseQuestion = QStringLiteral("Pair\n\nConfiguration has not been saved.\nDo you wish to save it now?");
const QString kChangedMeanwhile =
    QStringLiteral("Pair\nThis configuration was changed by another user since it was chosen.\nNothing was deleted.");
const QString kRemovedMeanwhile =
    QStringLiteral("Pair\nThis configuration was deleted by another user since it was loaded.\nNothing was saved.");

enum SaverAction { Load, Save, Close };

class ConfigAtOnce : public StartedEdits {
protected:
    void SetUp() override
    {
        StartedEdits::SetUp();
        storePair();
    }
    // The configuration both administrators work on, with one edit's option of its own.
    void storePair()
    {
        conn().execute("DELETE FROM EditConfigExceptions WHERE configid = 5");
        conn().execute("DELETE FROM preferences WHERE configid = 5");
        conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, DisplayName, SkipEmpty, SuppressWarn, "
                       "EditSetName, LowerBDt, UpperDXDt, UpperFUDt) VALUES (5, 'Pair', 'A', 'PAIR', -1, 0, ?, "
                       "'01011973', '12312030', '12312030')",
                       {kRequired});
        conn().execute(
            "INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (5, 'Sex Required', -1)");
    }
    // The administrator who saves, in the System Preferences window: Load opens it on Pair and ticks
    // Suppress Warnings; Save is the File menu's Save; Close answers Yes to "save it now?".
    std::unique_ptr<Workstation> saver()
    {
        struct Window {
            std::unique_ptr<SystemPreferences> prefs;
        };
        auto window = std::make_shared<Window>();
        TrelkaLibrary* theEngine = &engine; // the child's copy of this test's engine
        const auto load = [window, theEngine](ui::ScriptedPrompter& prompter) -> QString {
            editState().gstrAbstractConfig = "Pair";
            window->prefs = std::make_unique<SystemPreferences>(prompter, *theEngine, *core::coreState().gconMain,
                                                                SystemPreferences::Dialogs{});
            if (!window->prefs->open())
                return "not loaded";
            window->prefs->form.suppressWarn = true;
            window->prefs->markChanged();
            return editState().gstrConfigName;
        };
        const auto save = [window](ui::ScriptedPrompter&) -> QString {
            return window->prefs->Save() ? "saved" : "not saved";
        };
        const auto close = [window](ui::ScriptedPrompter& prompter) -> QString {
            prompter.answer(ui::Answer::Yes); // "Do you wish to save it now?"
            return window->prefs->Close() ? "closed" : "kept open";
        };
        return std::make_unique<Workstation>(db().connectionString(), "ADM",
                                             std::vector<Workstation::Action>{load, save, close});
    }
    // The administrator who removes Pair in the removal dialog, answering Yes.
    std::unique_ptr<Workstation> remover()
    {
        const auto remove = [](ui::ScriptedPrompter& prompter) -> QString {
            auto& main = *core::coreState().gconMain;
            RemoveConfigChooser chooser;
            chooser.activate(main);
            prompter.answer(ui::Answer::Yes);
            return chooser.remove(prompter, main, "Pair") ? "asked" : "not asked";
        };
        return std::make_unique<Workstation>(db().connectionString(), "AD2", std::vector<Workstation::Action>{remove});
    }
    // The two actions at the same moment, in the order given, with Pair's row held meanwhile.
    void atOnce(Workstation& first, int firstAction, Workstation& second, int secondAction)
    {
        core::testing::runAtOnce(GetParam(), db().connectionString(),
                                 "SELECT configid FROM preferences WHERE configid = 5 FOR UPDATE", {first, firstAction},
                                 {second, secondAction});
    }
    // Pair as stored: its Suppress Warnings and its edits' options, or "none".
    QString storedPair()
    {
        QSqlQuery row = conn().exec("SELECT SuppressWarn FROM preferences WHERE configid = 5");
        if (!row.next())
            return QString("none, %1 options")
                .arg(conn().count("SELECT 1 FROM EditConfigExceptions WHERE configid = 5"));
        QString text = row.value(0).toInt() != 0 ? "warnings suppressed" : "warnings shown";
        QSqlQuery options = conn().exec("SELECT EditName, suppress FROM EditConfigExceptions WHERE configid = 5");
        while (options.next())
            text += ", " + options.value(0).toString() + (options.value(1).toInt() != 0 ? " suppressed" : "");
        return text;
    }
};

// What each workstation said and what is stored, after one round.
struct Round {
    QString saver;
    QString remover;
    QString stored;
    bool operator==(const Round&) const = default;
};

void PrintTo(const Round& r, std::ostream* os)
{
    *os << "{saver: " << r.saver.toStdString() << " | remover: " << r.remover.toStdString()
        << " | stored: " << r.stored.toStdString() << "}";
}

TEST_P(ConfigAtOnce, ARemoveAndASaveOfTheSameConfigurationBothLandOrOneIsToldWhatTheOtherDid)
{
    auto saving = saver();
    auto removing = remover();
    ASSERT_TRUE(saving->started() && removing->started());
    for (int round = 0; round < kRounds; ++round) {
        const bool saveFirst = round % 2 == 0;
        const SaverAction road = (round / 2) % 2 == 0 ? Save : Close;
        SCOPED_TRACE(QString("round %1: %2 first, by %3")
                         .arg(round)
                         .arg(saveFirst ? "the save" : "the remove", road == Save ? "Save" : "Close")
                         .toStdString());
        storePair();
        saving->go(Load);
        ASSERT_EQ(saving->outcome().toStdString(), "Pair");
        if (saveFirst)
            atOnce(*saving, road, *removing, 0);
        else
            atOnce(*removing, 0, *saving, road);
        const Round got{saving->outcome(), removing->outcome(), storedPair()};

        // What the saving workstation says when its save lands or is refused.
        const auto saverSays = [&](bool saved) {
            if (road == Save)
                return saved ? QString("saved") : "not saved\n" + kRemovedMeanwhile;
            return saved ? "closed\n" + kCloseQuestion : "kept open\n" + kCloseQuestion + "\n" + kRemovedMeanwhile;
        };
        // The save lands, and the remove, checked on Pair as it was chosen, is refused.
        const Round savedThenRefused{saverSays(true), "asked\n" + kQuestion + "\n" + kChangedMeanwhile,
                                     "warnings suppressed, Sex Required suppressed"};
        // The remove lands, and the save of Pair as loaded is refused; Close keeps the window.
        const Round removedThenRefused{saverSays(false), "asked\n" + kQuestion, "none, 0 options"};
        if (GetParam() == db::Engine::PostgreSQL) {
            EXPECT_EQ(got, saveFirst ? savedThenRefused : removedThenRefused);
        } else {
            // Started at once, either may write first; the remove may also choose Pair only once
            // the save is stored, and then removes it.
            const Round savedThenRemoved{savedThenRefused.saver, "asked\n" + kQuestion, "none, 0 options"};
            EXPECT_TRUE(got == savedThenRefused || got == removedThenRefused || got == savedThenRemoved)
                << ::testing::PrintToString(got);
        }
    }
}

QUENDLE_DB_TEST(ConfigAtOnce);

} // namespace
