// The shipped sample file imported into a new registry, as data/samples/README.md tells a new user
// to: what the import window, the pending list and the registry show afterwards.
#include "main/e2e/tests/RegistryDayFixture.h"
#include "main/import/frmQndImport.h"
#include "main/pending/PendingList.h"
#include "main/pending/frmPending.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/security/PasswordHash.h"
#include "testsupport/SourcePath.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <map>

namespace quendle::e2e::testing {
namespace {

class SampleImport : public RegistryDay {};

TEST_P(SampleImport, MostAbstractsFileAndAFewOfEachReasonWait)
{
    // A registrar who may import, and the registry's first analytic project.
    registry().execute("INSERT INTO USERS (USERID, NAME, PASSWORD, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                       "VALUES (?, ?, ?, -1, -1, -1, -1, 0)",
                       {"JDO", "DOE, JANE", security::hashPassword("ABCD12")});
    registry().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                       "VALUES (1, 'STATE', 1, 1)");
    ASSERT_NE(startProgram("JDO", "ABCD12"), nullptr) << shownTexts().join(" | ").toStdString();

    const QString file = home.filePath("IMPORTS/sample.txt");
    ASSERT_TRUE(QFile::copy(testsupport::sourcePath("data/samples/naaccr-abstracts-50.txt"), file));
    prompter->answerFile(file);
    prompter->answer(ui::Answer::Yes); // "Abstracts will be matched against the database ..."
    prompter->answer(ui::Answer::Yes); // "... Save imported data to the database?"
    QStringList shown;
    driver->when("frmQndImport", [&shown, this](QWidget* w) {
        auto* window = static_cast<import::frmQndImport*>(w);
        window->cmdSelect->click();
        driver->when("ReportPreview", [](QWidget* preview) { preview->close(); });
        window->cmdImport->click();
        for (QLabel* figure : {window->lblLoaded, window->lblNewCases, window->lblNewTumors, window->lblNewFacility,
                               window->lblPending})
            shown << figure->text();
        window->cmdClose->click();
    });
    click("mnuImportAbstracts");
    expectScriptPlayed();

    // The import window: loaded, new patients, new tumours, new facilities, pending.
    EXPECT_EQ(shown, QStringList({"50", "28", "3", "7", "12"}));
    // The import activity report's figures, from the import log.
    auto log = registry().exec("SELECT ABSIMPORTED, DisposedAtImport, NEWCASECOUNT, NewTumors, NewFacilities, "
                               "PendingTumorSequence, PendingTumorSequence_newtumor, PendingPatientLinkage, "
                               "PendingTumorLinkage, PendingConsolidation, PendingDuplicate, PendingEdit, PendingCS "
                               "FROM IMPORTLOG");
    ASSERT_TRUE(log.next());
    QList<int> figures;
    for (int c = 0; c < 13; ++c)
        figures << log.value(c).toInt();
    EXPECT_EQ(figures, QList<int>({50, 38, 28, 3, 7, 2, 2, 2, 2, 2, 0, 2, 0}));
    log.finish();
    EXPECT_EQ(count("SELECT 1 FROM PATIENTS"), 28);
    EXPECT_EQ(count("SELECT 1 FROM MEDICALSUM"), 31);
    // Filed: new patients, new tumours of patients in the file, and abstracts of tumours on file.
    for (const auto& [status1, abstracts] : std::map<int, int>{{101, 28}, {102, 3}, {103, 7}})
        EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE Status1 = ? AND Status2 = 0", {status1}), abstracts) << status1;

    // The pending list of the project: two abstracts for each reason.
    auto* window = openPendingList();
    ASSERT_NE(window, nullptr) << shownTexts().join(" | ").toStdString();
    std::map<QString, int> reasons;
    for (int row = 0; row < window->listModel()->rowCount(); ++row)
        ++reasons[window->listModel()->tooltipText(row).section(':', 0, 0)];
    const std::map<QString, int> expected{{"Sequence New Patient", 2}, {"Patient Linkage", 2},
                                          {"Tumor Linkage", 2},        {"Sequence New Tumor", 2},
                                          {"Data Item Consolidation", 2}, {"Edit", 2}};
    EXPECT_EQ(reasons, expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, SampleImport, ::testing::ValuesIn(db::testkit::testEngines()),
                         [](const ::testing::TestParamInfo<db::Engine>& info) {
                             return std::string(info.param == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
} // namespace quendle::e2e::testing
